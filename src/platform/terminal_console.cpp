#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termcap.h>  // tputs, without the capability names term.h defines
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/terminal_map.h"
#include "platform/terminal_output.h"

namespace platform {

namespace {

// --- The terminal's state: one terminal per program. ---

volatile sig_atomic_t curses_active = 0;  // between newterm/resume and endwin
bool utf8 = false;                        // the locale speaks UTF-8
int colours = 0;                          // colours usable, 0 when none
bool notice_shown = false;                // the too-small notice is on screen
std::deque<int> queued;                   // program codes read but not yet taken
QuitHook quit_hook = nullptr;             // Esc or F10 at the too-small notice

// The program draws the terminal itself from its terminfo strings, sending
// only what changed in one write per present; curses reads the keys and
// gives the terminal back. What the terminal shows is forgotten whenever
// curses draws on it (start, size change, resume).
TerminalOutput output;
std::string output_bytes;  // kept between presents, so that it stays allocated

// What restores the terminal from a signal handler without curses: the
// terminal modes of the shell and the capabilities that undo ours.
struct termios shell_modes;
bool have_shell_modes = false;
char reset_sequence[256];
size_t reset_length = 0;

// The signals that end the program, with their actions before ours.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                  SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction previous_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

constexpr int kMaxFailedReads = 100;  // reads failing in a row: the terminal is gone

// --- Restoring the terminal. ---

// A terminfo string capability, or nullptr when the terminal has none.
const char* capability(const char* name) {
  const char* cap = tigetstr(const_cast<char*>(name));
  return cap == nullptr || cap == reinterpret_cast<const char*>(-1) ? nullptr : cap;
}

// Appends a terminfo string capability to the reset sequence, if present.
void add_reset_capability(const char* name) {
  const char* cap = capability(name);
  if (cap == nullptr) return;
  size_t n = std::strlen(cap);
  if (reset_length + n >= sizeof reset_sequence) return;
  std::memcpy(reset_sequence + reset_length, cap, n);
  reset_length += n;
}

// Normal attributes and character set, visible cursor, keypad off, main
// screen back.
void build_reset_sequence() {
  reset_length = 0;
  for (const char* name : {"sgr0", "rmacs", "cnorm", "rmkx", "rmcup"}) add_reset_capability(name);
}

// Undoes what curses did to the terminal with async-signal-safe calls only.
void reset_from_signal() {
  if (!curses_active) return;
  curses_active = 0;
  if (reset_length > 0) {
    ssize_t written = ::write(STDOUT_FILENO, reset_sequence, reset_length);
    (void)written;
  }
  if (have_shell_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}

// For every ending signal: give the terminal back, then let the signal take
// its former course (the default action, or the handler it had before).
void on_ending_signal(int sig) {
  reset_from_signal();
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    if (kEndingSignals[i] == sig) ::sigaction(sig, &previous_actions[i], nullptr);
  }
  // Delivered when this handler returns (a fault happens again at once).
  ::raise(sig);
}

// Installs the signal handlers once, before curses starts (so curses keeps
// its own hands off SIGINT and SIGTERM). Signals ignored on entry, such as
// SIGHUP under nohup, stay ignored.
void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    int sig = kEndingSignals[i];
    ::sigaction(sig, nullptr, &previous_actions[i]);
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &action, nullptr);
  }
  std::atexit(restore_terminal);
}

// --- Starting curses. ---

// The user's locale for characters, but numbers keep the "C" form that
// the model text and the number entry rely on.
void set_locale_once() {
  static bool done = false;
  if (done) return;
  done = true;
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const char* codeset = nl_langinfo(CODESET);
  utf8 = codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void start_colours() {
  colours = 0;
  if (!has_colors() || start_color() == ERR) return;
  use_default_colors();
  colours = COLORS >= 16 ? 16 : (COLORS >= 8 ? 8 : 0);
}

// --- The terminal's strings. ---

std::string* padded_target = nullptr;
int append_to_target(int c) {
  padded_target->push_back(static_cast<char>(c));
  return c;
}

// A capability string as the terminal takes it (padding applied).
std::string terminal_bytes(const char* text) {
  std::string bytes;
  if (text == nullptr) return bytes;
  padded_target = &bytes;
  tputs(text, 1, append_to_target);
  padded_target = nullptr;
  return bytes;
}

std::string plain_string(const char* name) { return terminal_bytes(capability(name)); }

// The strings that take numbers, kept for their expansion on demand.
const char* cup_text = nullptr;
const char* hpa_text = nullptr;
const char* vpa_text = nullptr;
const char* setaf_text = nullptr;
const char* setab_text = nullptr;
const char* csr_text = nullptr;
const char* indn_text = nullptr;
const char* rin_text = nullptr;

std::string move_to_text(int line, int column) {
  return terminal_bytes(tiparm(cup_text, line, column));
}
std::string to_column_text(int column) { return terminal_bytes(tiparm(hpa_text, column)); }
std::string to_line_text(int line) { return terminal_bytes(tiparm(vpa_text, line)); }
std::string foreground_text(int colour) { return terminal_bytes(tiparm(setaf_text, colour)); }
std::string background_text(int colour) { return terminal_bytes(tiparm(setab_text, colour)); }
std::string region_text(int top, int bottom) {
  return terminal_bytes(tiparm(csr_text, top, bottom));
}
std::string forward_by_text(int count) { return terminal_bytes(tiparm(indn_text, count)); }
std::string reverse_by_text(int count) { return terminal_bytes(tiparm(rin_text, count)); }

// How each console byte goes out on this terminal: UTF-8 where the locale
// speaks it, else ASCII, with line drawing from the alternate set.
TerminalGlyph glyph_for(unsigned char byte, bool has_line_drawing) {
  TerminalGlyph g;
  if (utf8) {
    const std::string text = glyphs_to_utf8(std::string(1, static_cast<char>(byte)));
    g.length = static_cast<unsigned char>(std::min(text.size(), g.bytes.size()));
    std::memcpy(g.bytes.data(), text.data(), g.length);
    return g;
  }
  g.length = 1;
  const char32_t shown_as = glyph_to_unicode(byte);
  if (shown_as < 0x80) {
    g.bytes[0] = static_cast<char>(shown_as);
    return g;
  }
  g.bytes[0] = '?';
  const char letter = acs_letter(byte);
  if (letter == 0) return g;
  const chtype shown = NCURSES_ACS(letter);
  const char ch = static_cast<char>(shown & A_CHARTEXT);
  if (ch == 0) return g;
  g.bytes[0] = ch;
  g.line_drawing = has_line_drawing && (shown & A_ALTCHARSET) != 0;
  return g;
}

void set_output_strings() {
  TerminalStrings s;
  s.clear = plain_string("clear");
  s.clear_to_end = plain_string("el");
  s.normal = plain_string("sgr0");
  s.default_colours = colours > 0 ? plain_string("op") : "";
  s.bold = plain_string("bold");
  s.reverse = plain_string("rev");
  s.hide_cursor = plain_string("civis");
  s.show_cursor = plain_string("cnorm");
  s.carriage_return = plain_string("cr");
  s.cursor_left = plain_string("cub1");
  s.line_drawing_on = plain_string("smacs");
  s.line_drawing_off = plain_string("rmacs");
  s.clear_keeps_colour = tigetflag(const_cast<char*>("bce")) > 0;
  s.last_cell_scrolls =
      tigetflag(const_cast<char*>("am")) > 0 && tigetflag(const_cast<char*>("xenl")) <= 0;
  cup_text = capability("cup");
  hpa_text = capability("hpa");
  vpa_text = capability("vpa");
  setaf_text = colours > 0 ? capability("setaf") : nullptr;
  setab_text = colours > 0 ? capability("setab") : nullptr;
  if (cup_text != nullptr) s.move_to = move_to_text;
  if (hpa_text != nullptr) s.to_column = to_column_text;
  if (vpa_text != nullptr) s.to_line = to_line_text;
  if (setaf_text != nullptr) s.foreground = foreground_text;
  if (setab_text != nullptr) s.background = background_text;
  // The scroll region and the strings that move its lines; without the
  // region, lines that moved are drawn again.
  csr_text = capability("csr");
  if (csr_text != nullptr) {
    s.scroll_region = region_text;
    s.scroll_forward = plain_string("ind");
    s.scroll_reverse = plain_string("ri");
    indn_text = capability("indn");
    rin_text = capability("rin");
    if (indn_text != nullptr) s.scroll_forward_by = forward_by_text;
    if (rin_text != nullptr) s.scroll_reverse_by = reverse_by_text;
  }
  // Without both colour strings the terminal is drawn as one without colours.
  const int usable = s.foreground != nullptr && s.background != nullptr ? colours : 0;
  const bool has_line_drawing = !s.line_drawing_on.empty() && !s.line_drawing_off.empty();
  std::array<TerminalGlyph, 256> glyphs;
  std::array<TerminalLook, 256> looks;
  for (int b = 0; b < 256; ++b) {
    glyphs[b] = glyph_for(static_cast<unsigned char>(b), has_line_drawing);
    const TerminalColour tc = terminal_colour(b, usable);
    looks[b] = TerminalLook{tc.fg, tc.bg, tc.bold, tc.reverse};
  }
  set_terminal(output, s, glyphs, looks);
  show_braille(output, utf8);
}

// Takes over the terminal; ends the program with a message when it cannot.
void start_curses() {
  set_locale_once();
  if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &shell_modes) == 0) {
    have_shell_modes = true;
  }
  install_signal_handlers();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "ZENTRAVI cannot use this terminal (TERM=%s).\n", term ? term : "");
    std::exit(2);
  }
  curses_active = 1;
  build_reset_sequence();
  raw();  // Ctrl+C, Ctrl+S and Ctrl+Q reach the program; no flow control
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // A lone Esc arrives at once, unless the user chose another delay.
  const char* delay = std::getenv("ESCDELAY");
  if (delay == nullptr || *delay == '\0') set_escdelay(25);
  start_colours();
  set_output_strings();
  refresh();  // curses clears the screen once, before the program draws on it
  forget_terminal(output);
}

// --- Drawing. ---

// 24 lines will do: line 24 of the console is then left out.
bool too_small() { return getmaxx(stdscr) < kColumns || getmaxy(stdscr) < kLines - 1; }

// Sends the bytes to the terminal; a terminal gone is left to the reading
// side, which ends the program.
void send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void show_size_notice() {
  char size[64];
  std::snprintf(size, sizeof size, "This terminal has %d x %d.", getmaxx(stdscr), getmaxy(stdscr));
  output_bytes.clear();
  render_plain(output,
               {{{0, "ZENTRAVI needs a terminal of at least 80 x 24 characters."},
                 {2, size},
                 {4, "Make it larger, or press Esc to leave."}}},
               output_bytes);
  send(output_bytes);
  notice_shown = true;
}

// Before curses draws on the terminal: normal attributes and character set
// and the cursor shown, as curses believes them to be.
void hand_to_curses() {
  output_bytes.clear();
  release(output, output_bytes);
  send(output_bytes);
  forget_terminal(output);
}

// Before curses gives the terminal back: the terminal as curses left it,
// the cursor on the last line in the terminal and in curses' own idea of it.
void give_back_cursor() {
  hand_to_curses();
  mvcur(-1, -1, getmaxy(stdscr) - 1, 0);
}

// Curses learns of a size change only from its own signal handler; after
// another program had the terminal, ask the terminal itself.
void adopt_terminal_size() {
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row != getmaxy(stdscr) || ws.ws_col != getmaxx(stdscr))
    resizeterm(ws.ws_row, ws.ws_col);
}

// --- Reading keys. ---

// The codes of an Esc that curses delivered, with what is already waiting
// after it. What curses made a key of (or a plain key) is left to be read
// next; the rest of a sequence curses did not know is dropped whole, Esc
// and all; a second Esc hides its own sequence from curses ("Esc F2"
// typed at once arrives as ESC ESC O Q), so that one is decoded here.
std::vector<int> codes_after_esc() {
  std::vector<int> codes;
  bool from_curses = true;  // the pending Esc is the one curses gave
  wtimeout(stdscr, 0);
  for (;;) {
    wint_t ch = 0;
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) break;
    if (got == KEY_CODE_YES) {
      ungetch(static_cast<int>(ch));
      break;
    }
    if (ch == 27) {
      codes.push_back(27);
      from_curses = false;
      continue;
    }
    if (ch != '[' && ch != 'O') {
      unget_wch(static_cast<wchar_t>(ch));
      break;
    }
    // A control sequence: parameters up to its final byte (0x40..0x7E); a
    // single-shift sequence ("ESC O x") is one byte more.
    std::string sequence(1, static_cast<char>(ch));
    const bool csi = ch == '[';
    while (wget_wch(stdscr, &ch) == OK) {
      sequence += static_cast<char>(ch);
      if (!csi || (ch >= 0x40 && ch <= 0x7E)) break;
    }
    if (!from_curses) {
      const std::vector<int> key = escape_sequence_codes(sequence);
      codes.insert(codes.end(), key.begin(), key.end());
    }
    return codes;
  }
  codes.push_back(27);
  return codes;
}

// Ctrl+Z: the terminal goes back to the shell and the program stops, as
// other full-screen programs do; after fg it takes the terminal again and
// repaints. A shell without job control (SIGTSTP ignored) keeps it running.
void stop_for_shell(TerminalConsole& terminal) {
  struct sigaction previous {};
  ::sigaction(SIGTSTP, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  terminal.suspend();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  ::raise(SIGTSTP);  // stopped here until the shell continues the program
  ::sigaction(SIGTSTP, &previous, nullptr);
  terminal.resume();
}

// Reads one terminal key into the queue of program codes. With `wait` it
// blocks until a key the program knows arrives; without, it returns false
// when nothing is waiting. Size changes repaint; while the terminal is too
// small, keys are dropped (nothing of the program can be seen).
bool read_into_queue(TerminalConsole& terminal, bool wait) {
  int failures = 0;
  for (;;) {
    wtimeout(stdscr, wait ? -1 : 0);
    wint_t ch = 0;
    int got = wget_wch(stdscr, &ch);
    if (got == ERR) {
      if (!wait) return false;
      if (errno != EINTR && ++failures >= kMaxFailedReads) {
        restore_terminal();  // the terminal is gone: end as on a hang-up
        ::signal(SIGHUP, SIG_DFL);
        ::raise(SIGHUP);
        std::_Exit(1);
      }
      continue;
    }
    failures = 0;
    bool function_key = got == KEY_CODE_YES;
    if (function_key && ch == KEY_RESIZE) {
      hand_to_curses();
      refresh();  // curses has its own picture of the new size to put out first
      terminal.present();
      continue;
    }
    if (!function_key && ch == kCtrlZ) {
      stop_for_shell(terminal);
      continue;
    }
    std::vector<int> codes = !function_key && ch == 27
                                 ? codes_after_esc()
                                 : program_codes(function_key, static_cast<int>(ch));
    if (codes.empty()) continue;
    if (too_small()) {
      // Nothing of the program can be seen: keys are dropped, but Esc and
      // F10 end it as a confirmed exit would.
      if ((codes[0] == 27 || codes == std::vector<int>{0, 68}) && quit_hook != nullptr) quit_hook();
      continue;
    }
    queued.insert(queued.end(), codes.begin(), codes.end());
    return true;
  }
}

}  // namespace

TerminalConsole::TerminalConsole() { start_curses(); }

TerminalConsole::~TerminalConsole() { restore_terminal(); }

bool TerminalConsole::key_waiting() {
  if (!queued.empty()) return true;
  if (!curses_active) return false;
  return read_into_queue(*this, false);
}

void TerminalConsole::discard_waiting_keys() {
  queued.clear();
  forget_second_code();
  if (curses_active) flushinp();
}

void TerminalConsole::present() {
  if (!curses_active) return;
  if (too_small()) {
    show_size_notice();
    return;
  }
  const int rows = getmaxy(stdscr);
  const int columns = getmaxx(stdscr);
  set_screen_lines(rows);
  if (notice_shown || rows != output.rows || columns != output.columns || lines() != output.lines) {
    output.rows = rows;
    output.columns = columns;
    output.lines = lines();
    forget_terminal(output);
    notice_shown = false;
  }
  output_bytes.clear();
  render(output, cells_, where_y(), where_x() - 1, cursor_visible(), output_bytes);
  send(output_bytes);
}

void TerminalConsole::suspend() {
  if (!curses_active) return;
  give_back_cursor();
  def_prog_mode();
  endwin();
  curses_active = 0;
}

void TerminalConsole::resume() {
  if (curses_active) return;
  reset_prog_mode();
  curses_active = 1;
  adopt_terminal_size();
  clearok(curscr, TRUE);
  refresh();  // curses takes the terminal again (its screen, keypad and modes)
  forget_terminal(output);
  present();
}

int TerminalConsole::next_key() {
  if (queued.empty() && curses_active) read_into_queue(*this, true);
  if (queued.empty()) return 27;  // no terminal to read from
  int code = queued.front();
  queued.pop_front();
  return code;
}

void set_quit_hook(QuitHook hook) { quit_hook = hook; }

void restore_terminal() {
  if (!curses_active) return;
  give_back_cursor();
  endwin();
  curses_active = 0;
}

}  // namespace platform
