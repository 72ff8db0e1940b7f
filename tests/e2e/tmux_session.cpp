/*
 * Drives a real tmux server by shell commands and turns the pane it captures into styled cells.
 * The session's methods build their commands on tmux(), which names the private socket, and pass
 * them to run(). start() has to come first, since sending and capturing address the session "zv"
 * it creates. Captured bytes go through parse_capture(), where a Rendition follows the colour
 * escapes and labels the cells. Because keys are sent without waiting for the program to react,
 * tests follow them with wait_for(), which captures until a condition such as menu_shown() holds.
 */
#include "e2e/tmux_session.h"

#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The graphic rendition in force: colours and the flags that change how a
// cell looks.
struct Rendition {
  std::string fg = "default", bg = "default";
  bool bold = false, dim = false, reverse = false, blink = false, underline = false;

  // Equal states give equal strings, which is what lets cells be compared by style: bold red on
  // the default background is "31/default bold".
  std::string key() const {
    return fg + "/" + bg + (bold ? " bold" : "") + (dim ? " dim" : "") + (reverse ? " rev" : "") +
           (blink ? " blink" : "") + (underline ? " ul" : "");
  }

  // Applies the codes of one escape in order, on top of what is already set. An empty list resets
  // like code 0, and codes not handled here change nothing.
  void apply(const std::vector<int>& p) {
    if (p.empty()) {
      *this = Rendition{};
      return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        *this = Rendition{};
      } else if (v == 1) {
        bold = true;
      } else if (v == 2) {
        dim = true;
      } else if (v == 4) {
        underline = true;
      } else if (v == 5) {
        blink = true;
      } else if (v == 7) {
        reverse = true;
      } else if (v == 22) {
        // SGR has one code that ends both bold and dim.
        bold = dim = false;
      } else if (v == 24) {
        underline = false;
      } else if (v == 25) {
        blink = false;
      } else if (v == 27) {
        reverse = false;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg = std::to_string(v);
      } else if (v == 39) {
        fg = "default";
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg = std::to_string(v);
      } else if (v == 49) {
        bg = "default";
      } else if (v == 38 || v == 48) {
        std::string colour;
        // The operands are skipped once read, or 38;5;1 would also switch on blink and bold. The
        // "c" keeps palette colour 31 ("c31") apart from the basic colour code 31.
        if (i + 2 < p.size() && p[i + 1] == 5) {
          colour = std::to_string(p[i + 2]).insert(0, 1, 'c');
          i += 2;
        } else if (i + 4 < p.size() && p[i + 1] == 2) {
          colour = "rgb" + std::to_string(p[i + 2]) + "," + std::to_string(p[i + 3]) + "," +
                   std::to_string(p[i + 4]);
          i += 4;
        }
        (v == 38 ? fg : bg) = colour;
      }
    }
  }
};

constexpr auto kWaitLimit = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

}  // namespace

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes: close them, add an escaped quote, open
      // them again. it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  // Waits for the command to end. The result is a wait status, not the plain exit code, so callers
  // compare it with 0 only.
  const int rc = pclose(p);
  if (status != nullptr) *status = rc;
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool tmux_installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

const ScreenCell& Capture::at(int column, int line) const {
  // Static because a reference to it is returned. Its style has no "/", so it never equals one
  // made by Rendition::key().
  static const ScreenCell kNone{"", "<outside>"};
  if (line < 1 || line > static_cast<int>(lines.size())) return kNone;
  const auto& l = lines[line - 1];
  if (column < 1 || column > static_cast<int>(l.size())) return kNone;
  return l[column - 1];
}

std::string Capture::row_text(int line) const {
  std::string s;
  if (line < 1 || line > static_cast<int>(lines.size())) return s;
  for (const ScreenCell& c : lines[line - 1]) s += c.ch;
  return s;
}

std::string Capture::cells_text(int line, int first, int last) const {
  std::string s;
  // Columns outside the pane add nothing, so the result can be shorter than the range.
  for (int column = first; column <= last; ++column) s += at(column, line).ch;
  return s;
}

Capture parse_capture(const std::string& raw) {
  Capture cap;
  // Lives across line ends: a colour set on one row stays in force on the next until an escape
  // changes it.
  Rendition r;
  std::vector<ScreenCell> line;
  auto end_line = [&] {
    cap.lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '\n') {
      end_line();
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < raw.size() && raw[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      // -1 means no digit since the last separator, so an empty field counts as 0: ";31" gives 0
      // and 31.
      int value = -1;
      while (j < raw.size() &&
             ((raw[j] >= '0' && raw[j] <= '9') || raw[j] == ';' || raw[j] == ':')) {
        if (raw[j] == ';' || raw[j] == ':') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (raw[j] - '0');
        }
        ++j;
      }
      if (value >= 0) params.push_back(value);
      // Sequences with another final byte are stepped over without effect.
      if (j < raw.size() && raw[j] == 'm') r.apply(params);
      i = j + 1;
      continue;
    }
    if (c == 0x1B) {  // another escape (character set and the like): skip it
      i += 2;
      continue;
    }
    // The lead byte tells the length of the UTF-8 character, so a box-drawing character of three
    // bytes becomes one cell.
    size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    ScreenCell cell{raw.substr(i, len), r.key()};
    line.push_back(cell);
    cap.text += cell.ch;
    i += len;
    if (i < raw.size() && raw[i] == '\n') cap.text += '\n';
  }
  // Keeps a last row that has no line end; after a final line end there is nothing left to add.
  if (!line.empty()) end_line();
  return cap;
}

TmuxSession::TmuxSession() {
  std::string tmpl = (fs::temp_directory_path() / "zv-e2e-XXXXXX").string();
  if (mkdtemp(tmpl.data()) != nullptr) folder_ = tmpl;
  // The server's socket lives in the folder, so it goes with it.
  socket_ = (folder_ / "tmux.socket").string();
}

TmuxSession::~TmuxSession() {
  // The server goes first, so that its program is not still using the folder while it is removed.
  // The error text is dropped because there may be no server.
  run(tmux() + " kill-server 2>/dev/null");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string TmuxSession::tmux() const { return "tmux -u -S " + quoted(socket_); }

bool TmuxSession::start(const std::string& binary) { return start(binary, folder_); }

bool TmuxSession::start(const std::string& binary, const fs::path& working_folder) {
  return start(binary, working_folder, PaneSetup{});
}

bool TmuxSession::start(const std::string& binary, const fs::path& working_folder,
                        const PaneSetup& setup) {
  {
    // The inner block closes the file, so its text is on disk before tmux reads it.
    std::ofstream conf(folder_ / "tmux.conf");
    // A status line would take a row from the pane. The short escape time keeps tmux from holding
    // back a lone Esc for long.
    conf << "set -g status off\nset -g escape-time 10\n";
  }
  // The environment settings stay unquoted so that several, parted by blanks, reach env as
  // separate words.
  const std::string program = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 " + setup.environment + " " +
                              quoted(binary) + "; echo EXIT=$? > status";
  int status = 0;
  // Two shells read the program: the outer quotes are for the one run() starts, the inner ones for
  // the one tmux starts. With -d the call returns while the program runs on, so success does not
  // mean its screen is drawn.
  run(tmux() + " -f " + quoted((folder_ / "tmux.conf").string()) + " new-session -d -s zv -x " +
          std::to_string(setup.columns) + " -y " + std::to_string(setup.lines) + " -c " +
          quoted(working_folder.string()) + " " + quoted(program) + " 2>&1",
      &status);
  return status == 0;
}

std::string TmuxSession::pane_size() const {
  return run(tmux() + " display -p -t zv '#{pane_width}x#{pane_height}'");
}

Capture TmuxSession::capture() const {
  // -e keeps the colour escapes and -N the trailing blanks, so coloured blanks at a row's end
  // remain cells.
  return parse_capture(run(tmux() + " capture-pane -p -e -N -t zv 2>/dev/null"));
}

// The keys are unquoted: "Left Enter" sends two keys, and characters special to the shell need
// quoting by the caller.
void TmuxSession::send(const std::string& keys) const { run(tmux() + " send-keys -t zv " + keys); }

void TmuxSession::type(char ch) const {
  run(tmux() + " send-keys -t zv -l " + quoted(std::string(1, ch)));
}

bool TmuxSession::wait_for(const std::function<bool(const Capture&)>& condition,
                           Capture* last) const {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    Capture cap = capture();
    const bool ok = condition(cap);
    // Stored before either return, so a failing test can print the screen that did not match.
    if (last != nullptr) *last = cap;
    if (ok) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::wait_for_file(const std::string& name, std::string* content) const {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    *content = read_file(folder_ / name);
    // The line end shows the writer has finished the line; a file just created and still empty
    // does not count.
    if (content->find('\n') != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool menu_shown(const Capture& cap) {
  // All three texts are required, so a half-drawn menu does not pass.
  return cap.text.find("SELECT DEVICE TYPE") != std::string::npos &&
         cap.text.find("[ Current Library File: ZV24.LIB ]") != std::string::npos &&
         cap.text.find("Esc=Exit") != std::string::npos;
}

std::string offered_answer(const Capture& cap) {
  constexpr int kAnswersLine = 22;  // "[yes][no]" of a question at row 20
  const std::string answers = "[yes][no]";
  // Starts at 2 so that a box cell lies to the left; the nine characters fit up to column 72.
  for (int column = 2; column + 8 <= 80; ++column) {
    if (cap.cells_text(kAnswersLine, column, column + 8) != answers) continue;
    const std::string box = cap.at(column - 1, kAnswersLine).style;
    const std::string yes = cap.at(column, kAnswersLine).style;
    // "[yes]" fills five columns, so "[no]" begins at column + 5.
    const std::string no = cap.at(column + 5, kAnswersLine).style;
    // Exactly one answer must differ from the box. If both or neither do, no answer is reported
    // and a polling caller looks again.
    if (yes != box && no == box) return "yes";
    if (no != box && yes == box) return "no";
    return "";
  }
  return "";
}

}  // namespace e2e
