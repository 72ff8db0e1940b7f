#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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

namespace platform {

namespace {

// --- The terminal's state: one terminal per program. ---

volatile sig_atomic_t curses_active = 0;  // between newterm/resume and endwin
bool utf8 = false;                        // the locale speaks UTF-8
int colours = 0;                          // colours usable, 0 when none
bool notice_shown = false;                // the too-small notice is on screen
int cursor_state = -1;                    // last curs_set value
std::deque<int> queued;                   // program codes read but not yet taken
QuitHook quit_hook = nullptr;             // Esc or F10 at the too-small notice

// The cells last handed to curses, so that a present passes on only what
// changed; invalid after a resize, a resume, the size notice or a stop.
std::array<std::array<Cell, kColumns>, kLines> shown_cells;
bool shown_valid = false;
int shown_rows = 0;  // terminal lines when shown_cells were drawn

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

// Appends a terminfo string capability to the reset sequence, if present.
void add_reset_capability(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(cap);
  if (reset_length + n >= sizeof reset_sequence) return;
  std::memcpy(reset_sequence + reset_length, cap, n);
  reset_length += n;
}

// Normal attributes, visible cursor, keypad off, main screen back.
void build_reset_sequence() {
  reset_length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) add_reset_capability(name);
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
  shown_valid = false;
}

// --- Drawing. ---

// 24 lines will do: line 24 of the console is then left out.
bool too_small() { return getmaxx(stdscr) < kColumns || getmaxy(stdscr) < kLines - 1; }

// The terminal line (0-based) that shows console line `line` (1-based), -1
// when the terminal has no room for it.
int terminal_line(int line, int rows) {
  if (rows >= kLines || line < kLines - 1) return line - 1;
  return line == kLines ? kLines - 2 : -1;
}

void show_cursor(bool visible) {
  int state = visible ? 1 : 0;
  if (state == cursor_state) return;
  curs_set(state);
  cursor_state = state;
}

// The colour pair for a pair of curses colours, made when first needed.
short colour_pair(int fg, int bg) {
  static short pairs[16][8] = {};  // 0: not made yet
  static short next_pair = 1;
  short& pair = pairs[fg][bg];
  if (pair == 0 && next_pair < COLOR_PAIRS && next_pair < 256) {
    init_pair(next_pair, static_cast<short>(fg), static_cast<short>(bg));
    pair = next_pair++;
  }
  return pair;
}

struct Look {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

Look look_of(int attr) {
  TerminalColour tc = terminal_colour(attr, colours);
  Look look;
  if (tc.bold) look.attrs |= A_BOLD;
  if (tc.reverse) look.attrs |= A_REVERSE;
  if (tc.fg >= 0) look.pair = colour_pair(tc.fg, tc.bg);
  return look;
}

void draw_cell(int line, int column, const Cell& cell) {
  unsigned char byte = static_cast<unsigned char>(cell.ch);
  Look look = look_of(cell.attr);
  if (utf8 || byte < 0x80) {
    wchar_t text[2] = {static_cast<wchar_t>(glyph_to_unicode(byte)), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, look.attrs, look.pair, nullptr);
    mvadd_wch(line, column, &cc);
    return;
  }
  char letter = acs_letter(byte);
  chtype ch = letter != 0 ? NCURSES_ACS(letter) : static_cast<chtype>('?');
  mvaddch(line, column, ch | look.attrs | COLOR_PAIR(look.pair));
}

void show_size_notice() {
  erase();
  show_cursor(false);
  mvaddstr(0, 0, "ZENTRAVI needs a terminal of at least 80 x 24 characters.");
  mvprintw(2, 0, "This terminal has %d x %d.", getmaxx(stdscr), getmaxy(stdscr));
  mvaddstr(4, 0, "Make it larger, or press Esc to leave.");
  refresh();
  notice_shown = true;
  shown_valid = false;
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
      shown_valid = false;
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

TerminalConsole::TerminalConsole() {
  start_curses();
  show_cursor(cursor_visible());
}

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
  if (notice_shown) {
    erase();
    notice_shown = false;
  }
  const int rows = getmaxy(stdscr);
  set_screen_lines(rows);
  if (rows != shown_rows) shown_valid = false;
  for (int line = 1; line <= kLines; ++line) {
    const int at = terminal_line(line, rows);
    if (at < 0) continue;
    const auto& cells = cells_[line - 1];
    auto& shown = shown_cells[line - 1];
    if (shown_valid && std::memcmp(shown.data(), cells.data(), sizeof cells) == 0) continue;
    for (int column = 0; column < kColumns; ++column) {
      if (shown_valid && shown[column].ch == cells[column].ch &&
          shown[column].attr == cells[column].attr)
        continue;
      draw_cell(at, column, cells[column]);
      shown[column] = cells[column];
    }
  }
  shown_valid = true;
  shown_rows = rows;
  const int cursor_line = terminal_line(where_y(), rows);
  move(cursor_line < 0 ? kLines - 3 : cursor_line, where_x() - 1);
  show_cursor(cursor_visible());
  refresh();
}

void TerminalConsole::suspend() {
  if (!curses_active) return;
  show_cursor(true);
  def_prog_mode();
  endwin();
  curses_active = 0;
}

void TerminalConsole::resume() {
  if (curses_active) return;
  reset_prog_mode();
  curses_active = 1;
  adopt_terminal_size();
  cursor_state = -1;
  clearok(curscr, TRUE);
  shown_valid = false;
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
  curs_set(1);
  endwin();
  curses_active = 0;
  cursor_state = -1;
}

}  // namespace platform
