// One worksheet key through the real program on a pseudo-terminal, against
// a bare ncurses loop that reads a key and redraws one line (CPU per key;
// each burst of keys to the program is followed by the same burst to the
// loop, and the ratio of the two CPU times in all is read), and the bytes
// the program writes to the terminal per key, against the least a terminal
// needs: for each key, the fewer bytes of two bare ncurses programs that
// turn the screen before the key into the screen after it (curses sends the
// cells that changed and moves lines that moved with the scroll region; the
// second may also insert and delete lines), and for a typed character also
// the glyphs of the cells that change, where those are fewer still.
#define NCURSES_WIDECHAR 1
#include <benchmark/benchmark.h>
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "devices/diode.h"
#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "platform/terminal_map.h"
#include "ratios.h"
#include "screens/worksheet_screen.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

namespace fs = std::filesystem;

// A program on the slave side of a pseudo-terminal of 80 x 25.
class PtyProgram {
 public:
  // Starts the binary in `folder`; false when it could not be started.
  bool start(const std::string& binary, const fs::path& folder) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("NO_COLOR");
      unsetenv("ESCDELAY");
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  void send(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Everything the program writes until it has been quiet for `quiet`.
  std::string drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(60)) const {
    std::string out;
    char buffer[65536];
    for (;;) {
      struct pollfd p {
        fd_, POLLIN, 0
      };
      if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return out;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
  }

  // The CPU time the program has used so far, in nanoseconds.
  long long cpu_ns() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    long long run = 0;
    in >> run;
    return run;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

struct KeyKind {
  const char* name;
  std::string terminal;      // the bytes the terminal sends for the keys
  std::vector<int> program;  // the same keys as program codes
  std::string setup;         // typed once before, not measured
  std::vector<int> setup_program;
};

// Each pair of keys leaves the worksheet as it was, so it can be repeated.
// The cursor keys with the help in the lower window (it follows the cursor:
// from the first row its six lines change, further down they move by a
// line) and with the listing there (only the cells change); a digit typed
// into a cell and taken back (the first pair opens the cell's editing);
// the help text scrolled in the lower window (Tab enters it).
const KeyKind kKinds[] = {
    {"down_up_help", "\x1bOB\x1bOA", {0, platform::kDown, 0, platform::kUp}, "", {}},
    {"down_up_help_moves",
     "\x1bOB\x1bOA",
     {0, platform::kDown, 0, platform::kUp},
     "\x1bOB\x1bOB\x1bOB\x1bOB",
     {0, platform::kDown, 0, platform::kDown, 0, platform::kDown, 0, platform::kDown}},
    {"down_up_listing",
     "\x1bOB\x1bOA",
     {0, platform::kDown, 0, platform::kUp},
     "\x1bOQ\x1b",
     {0, platform::kF2, platform::kEsc}},
    {"digit_backspace", "1\x7f", {'1', platform::kBackspace}, "", {}},
    {"typed_digit", "1\x7f", {'1', platform::kBackspace}, "1\x7f", {'1', platform::kBackspace}},
    {"viewer_down_up",
     "\x1bOB\x1bOA",
     {0, platform::kDown, 0, platform::kUp},
     "\t\x1bOB",
     {platform::kTab, 0, platform::kDown}},
    {"f2_esc", "\x1bOQ\x1b", {0, platform::kF2, platform::kEsc}, "", {}},
};
constexpr int kPairsPerBurst = 10;

// The terminal's bytes of each key of a kind, one string per key.
std::vector<std::string> terminal_keys(const KeyKind& kind) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < kind.terminal.size(); ++i) {
    const bool escape =
        kind.terminal[i] == '\x1b' && i + 2 < kind.terminal.size() && kind.terminal[i + 1] == 'O';
    keys.push_back(kind.terminal.substr(i, escape ? 3 : 1));
    if (escape) i += 2;
  }
  return keys;
}

fs::path program_folder() {
  static fs::path folder;
  if (!folder.empty()) return folder;
  std::string path = (fs::temp_directory_path() / "zvbench-XXXXXX").string();
  if (mkdtemp(path.data()) == nullptr) return folder;
  folder = path;
  for (const auto& entry : fs::directory_iterator(ZV_HELP_DIR))
    fs::copy_file(entry.path(), folder / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  return folder;
}

std::string repeated(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

// The CPU time a burst of the kind's pairs costs the program on `pty`, in
// nanoseconds; adds what it wrote to `bytes`.
long long burst_cpu(const PtyProgram& pty, const KeyKind& kind, long long& bytes) {
  const long long before = pty.cpu_ns();
  pty.send(repeated(kind.terminal, kPairsPerBurst));
  bytes += static_cast<long long>(pty.drain().size());
  return pty.cpu_ns() - before;
}

// CPU per key of the program in the diode worksheet, each burst followed by
// the same burst to the bare loop, so that both see the same load of the
// machine: "per_yardstick" is the ratio of the two CPU times in all, and
// "bare_loop_us" the bare loop's per key. Before the timed bursts, the
// program's bytes of each key, one key at a time: per key and for the
// first key of each pair.
void key_cpu(benchmark::State& state, const KeyKind& kind) {
  PtyProgram program;
  PtyProgram bare;
  if (!program.start(ZV_PROGRAM_BINARY, program_folder()) ||
      !bare.start(ZV_BARE_KEY_LOOP, program_folder())) {
    state.SkipWithError("cannot start the program");
    return;
  }
  program.drain(std::chrono::milliseconds(300));
  bare.drain(std::chrono::milliseconds(100));
  program.send("\r" + kind.setup);  // the menu opens the diode
  program.drain(std::chrono::milliseconds(300));
  const std::vector<std::string> keys = terminal_keys(kind);
  long long all = 0;
  long long first = 0;
  for (int pair = 0; pair < kPairsPerBurst; ++pair) {
    for (size_t k = 0; k < keys.size(); ++k) {
      program.send(keys[k]);
      const long long n =
          static_cast<long long>(program.drain(std::chrono::milliseconds(30)).size());
      all += n;
      if (k == 0) first += n;
    }
  }
  state.counters["bytes_one_by_one"] =
      static_cast<double>(all) / static_cast<double>(kPairsPerBurst * keys.size());
  state.counters["bytes_first_key"] = static_cast<double>(first) / kPairsPerBurst;
  constexpr int kKeysPerPair = 2;
  long long bytes = 0;
  long long bare_bytes = 0;
  long long own = 0;
  long long other = 0;
  long iterations = 0;
  for (auto _ : state) {
    const long long cpu = burst_cpu(program, kind, bytes);
    other += burst_cpu(bare, kind, bare_bytes);
    own += cpu;
    state.SetIterationTime(static_cast<double>(cpu) * 1e-9 / (kPairsPerBurst * kKeysPerPair));
    ++iterations;
  }
  if (iterations > 0 && other > 0) {
    const double keys_sent = static_cast<double>(iterations * kPairsPerBurst * kKeysPerPair);
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / keys_sent;
    state.counters["per_yardstick"] = static_cast<double>(own) / static_cast<double>(other);
    state.counters["bare_loop_us"] = static_cast<double>(other) * 1e-3 / keys_sent;
  }
}

// --- The least bytes a terminal needs: screens replayed by bare ncurses. ---

using Screen = std::array<std::array<platform::Cell, platform::kColumns>, platform::kLines>;

Screen snapshot(const platform::Console& c) {
  Screen s;
  for (int line = 1; line <= platform::kLines; ++line)
    for (int column = 1; column <= platform::kColumns; ++column)
      s[line - 1][column - 1] = c.cell(column, line);
  return s;
}

// The screens of the diode worksheet after each key of the kind, as the
// program's own drawing code makes them (on the in-memory console).
std::vector<Screen> worksheet_screens(const KeyKind& kind) {
  static platform::MemoryConsole con;
  platform::set_console(&con);
  app::reset_program_state();
  con.clear_keys();
  fs::current_path(program_folder());
  ui::device_index = 0;
  viewer::view_state.view_top_line = 0;
  worksheet::sheet.current_field = 0;
  viewer::view_state.view_draw_only = true;
  worksheet::screen.drawn_scroll = 50;
  std::vector<Screen> screens;
  size_t next = 0;
  int pairs = 0;
  for (int code : kind.setup_program) con.push_key(code);
  con.on_empty = [&](platform::MemoryConsole& c) {
    screens.push_back(snapshot(c));
    if (pairs == kPairsPerBurst) {
      worksheet::sheet.worksheet_mode = worksheet::kModeSaved;
      c.push_key(platform::kEsc);  // leave
      c.push_key(platform::kEsc);
      return true;
    }
    // One program code at a time, except the two of a function key.
    const int code = kind.program[next];
    c.push_key(code);
    if (code == 0) c.push_key(kind.program[++next]);
    if (++next == kind.program.size()) {
      next = 0;
      ++pairs;
    }
    return true;
  };
  worksheet::run_worksheet(devices::kDiode);
  con.on_empty = nullptr;
  platform::set_console(nullptr);
  return screens;
}

// Draws the cells of s that differ from `before` (all of them without it).
void draw_screen(const Screen& s, const Screen* before = nullptr) {
  for (int line = 0; line < platform::kLines; ++line) {
    for (int column = 0; column < platform::kColumns; ++column) {
      const platform::Cell& cell = s[line][column];
      if (before != nullptr && (*before)[line][column].ch == cell.ch &&
          (*before)[line][column].attr == cell.attr)
        continue;
      const platform::TerminalColour tc =
          platform::terminal_colour(cell.attr, COLORS >= 16 ? 16 : 8);
      attr_t attrs = A_NORMAL;
      if (tc.bold) attrs |= A_BOLD;
      if (tc.reverse) attrs |= A_REVERSE;
      short pair = 0;
      if (tc.fg >= 0) {
        static short pairs[16][8] = {};
        static short next_pair = 1;
        if (pairs[tc.fg][tc.bg] == 0) {
          init_pair(next_pair, static_cast<short>(tc.fg), static_cast<short>(tc.bg));
          pairs[tc.fg][tc.bg] = next_pair++;
        }
        pair = pairs[tc.fg][tc.bg];
      }
      wchar_t text[2] = {
          static_cast<wchar_t>(platform::glyph_to_unicode(static_cast<unsigned char>(cell.ch))), 0};
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(line, column, &cc);
    }
  }
  refresh();
}

// The bytes a bare ncurses program writes to go from each screen to the
// next, one entry per step; `scrolling` lets curses move lines with the
// terminal's scroll region (and insert and delete lines) where it finds
// that shorter. Adds the replaying program's CPU time to `cpu`.
std::vector<long long> replay(const std::vector<Screen>& screens, bool scrolling, long long& cpu) {
  std::vector<long long> steps;
  int fd = -1;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) return steps;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    initscr();
    start_color();
    use_default_colors();
    raw();
    noecho();
    idlok(stdscr, scrolling ? TRUE : FALSE);
    draw_screen(screens[0]);
    for (size_t i = 1; i < screens.size(); ++i) {
      char go = 0;
      if (read(STDIN_FILENO, &go, 1) != 1) break;
      draw_screen(screens[i], &screens[i - 1]);
    }
    endwin();
    _exit(0);
  }
  auto drain = [&](int quiet_ms) {
    std::string out;
    char buffer[65536];
    for (;;) {
      struct pollfd p {
        fd, POLLIN, 0
      };
      if (poll(&p, 1, quiet_ms) <= 0) return out;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
  };
  drain(200);
  auto cpu_ns = [pid] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long run = 0;
    in >> run;
    return run;
  };
  const long long cpu_before = cpu_ns();
  for (size_t i = 1; i < screens.size(); ++i) {
    if (write(fd, "g", 1) != 1) break;
    steps.push_back(static_cast<long long>(drain(40).size()));
  }
  cpu += cpu_ns() - cpu_before;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(fd);
  return steps;
}

// The bytes of the glyphs of the cells that differ between two screens:
// what no terminal can do without once the look of those cells is in
// effect and nothing scrolls (for a typed character, its least).
long long changed_glyph_bytes(const Screen& before, const Screen& after) {
  long long bytes = 0;
  for (int line = 0; line < platform::kLines; ++line) {
    for (int column = 0; column < platform::kColumns; ++column) {
      const platform::Cell& a = before[line][column];
      const platform::Cell& b = after[line][column];
      if (a.ch != b.ch || a.attr != b.attr)
        bytes += static_cast<long long>(platform::glyphs_to_utf8(std::string(1, b.ch)).size());
    }
  }
  return bytes;
}

// The least bytes per key: for each step, the fewer of the two replays;
// for the pairs' first keys also the glyphs of the cells that change where
// those are fewer still.
void least_bytes(benchmark::State& state, const KeyKind& kind) {
  const std::vector<Screen> screens = worksheet_screens(kind);
  if (screens.size() < 2) {
    state.SkipWithError("no screens");
    return;
  }
  long long least = 0;
  long long first = 0;
  long long cells_only = 0;
  long long scrolled = 0;
  long long cpu = 0;
  long iterations = 0;
  for (auto _ : state) {
    long long scrolled_cpu = 0;
    const std::vector<long long> plain = replay(screens, false, cpu);
    const std::vector<long long> scroll = replay(screens, true, scrolled_cpu);
    if (plain.size() != screens.size() - 1 || scroll.size() != plain.size()) {
      state.SkipWithError("the replay ended early");
      return;
    }
    for (size_t i = 0; i < plain.size(); ++i) {
      const long long fewer = std::min(plain[i], scroll[i]);
      least += fewer;
      if (i % 2 == 0) first += std::min(fewer, changed_glyph_bytes(screens[i], screens[i + 1]));
      cells_only += plain[i];
      scrolled += scroll[i];
    }
    ++iterations;
  }
  // Each step is one program key (a function key counts once), the pairs'
  // first keys the even steps. The time is the replaying program's CPU per
  // step: a bare ncurses program that makes the same change of the screen,
  // drawing only the cells that change.
  const double keys = static_cast<double>(screens.size() - 1);
  if (iterations > 0) {
    state.counters["bytes_per_key"] = static_cast<double>(least) / (keys * iterations);
    state.counters["bytes_first_key"] =
        static_cast<double>(first) / (keys / 2 * static_cast<double>(iterations));
    state.counters["bytes_cells_only"] = static_cast<double>(cells_only) / (keys * iterations);
    state.counters["bytes_scrolling"] = static_cast<double>(scrolled) / (keys * iterations);
    state.counters["cpu_us_per_key"] = static_cast<double>(cpu) * 1e-3 / (keys * iterations);
  }
}

void register_all() {
  for (const KeyKind& kind : kKinds) {
    benchmark::RegisterBenchmark((std::string("key_cpu/program/") + kind.name).c_str(),
                                 [&kind](benchmark::State& s) { key_cpu(s, kind); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark((std::string("key_bytes/bare_replay/") + kind.name).c_str(),
                                 [&kind](benchmark::State& s) { least_bytes(s, kind); })
        ->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  struct Kind {
    const char* name;
    const char* label;
    double bytes_target;  // bytes per key at most this times the least
  };
  const Kind kinds[] = {
      {"down_up_listing", "Down, Up (the listing)", 1.1},
      {"digit_backspace", "a digit, Backspace", 1.1},
      {"down_up_help", "Down, Up (help follows: new lines)", 1.1},
      {"down_up_help_moves", "Down, Up (help follows: moves a line)", 1.3},
      {"viewer_down_up", "Down, Up (help window scrolled)", 1.3},
      {"f2_esc", "F2, Esc", 1.1},
  };
  std::vector<bench::Ratio> ratios;
  for (const Kind& k : kinds)
    ratios.push_back({std::string("CPU per key, ") + k.label + " : bare key loop",
                      std::string("key_cpu/program/") + k.name, "", "per_yardstick", 1.5});
  for (const Kind& k : kinds)
    ratios.push_back({std::string("bytes per key, ") + k.label + " : least",
                      std::string("key_cpu/program/") + k.name,
                      std::string("key_bytes/bare_replay/") + k.name, "bytes_per_key",
                      k.bytes_target});
  ratios.push_back({"bytes of a typed character (a digit) : least", "key_cpu/program/typed_digit",
                    "key_bytes/bare_replay/typed_digit", "bytes_first_key", 1.2});
  bench::run_with_ratios(argc, argv, ratios);
  std::error_code ec;
  fs::remove_all(program_folder(), ec);
  return 0;
}
