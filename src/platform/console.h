// The text console every screen draws on: 80 columns and 25 lines, or more
// lines on a taller terminal.
//
// Drawing goes into a record of cells (character and attribute); a backend
// shows the cells and delivers keys. Two backends exist: the ncurses terminal
// of the program (terminal_console.h) and the in-memory console of the tests
// and the benchmarks (memory_console.h).
//
// Positions are 1-based: columns 1 to 80, lines 1 to lines() (25 unless the
// terminal is taller). An attribute is background * 16 + foreground, with
// the 16 classic text colours.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

constexpr int kColumns = 80;
constexpr int kLines = 25;      // the lines of the classic screen, and the fewest the console has
constexpr int kMaxLines = 100;  // the most it has, on a terminal as tall or taller

// Three bytes without padding, so that whole lines compare as bytes.
struct Cell {
  char ch = ' ';           // one screen byte (glyphs.h)
  unsigned char attr = 7;  // background * 16 + foreground
  // A braille pattern (the dots of U+2800 + dots, glyphs.h), shown in place
  // of `ch` where the terminal speaks UTF-8; `ch` is then the plain
  // character shown elsewhere. 0: the cell shows `ch`.
  unsigned char dots = 0;
};
static_assert(sizeof(Cell) == 3, "a cell is three bytes");

class Console {
 public:
  virtual ~Console() = default;

  // Cursor position; go_to clamps into the screen.
  void go_to(int column, int line);
  int where_x() const;
  int where_y() const { return y_; }

  void set_attr(int attr) { attr_ = attr; }
  int attr() const { return attr_; }

  // Writes text at the cursor in the current attribute, like a PC console:
  // "\r" returns to column 1, "\n" moves one line down (scrolling the screen
  // at the bottom), "\b" moves one column left, other bytes fill a cell and
  // advance; writing past column 80 wraps to the next line.
  void write(std::string_view text);
  void put_char(char c);
  // A braille cell at the cursor in the current attribute (Cell::dots):
  // the pattern where the terminal speaks UTF-8, else `plain`; the cursor
  // advances as for a printable byte.
  void put_dots(unsigned char dots, char plain);

  // Fills the screen with blanks in the current attribute; cursor to 1,1.
  void clear_screen();
  // Blanks from the cursor to column 80 in the current attribute.
  void clear_eol();

  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

  const Cell& cell(int column, int line) const;
  // The screen bytes of one line (80 bytes; a braille cell gives its plain
  // character).
  std::string line_bytes(int line) const;
  // One line as a person sees it on a terminal that speaks UTF-8: line
  // drawing and braille in UTF-8 (80 characters).
  std::string line_text(int line) const;

  // The console's lines: 25, or as many as a taller terminal has (at most
  // kMaxLines). The screens keep to their places from the top; the lower
  // window of the worksheet and of the menu help takes the extra lines.
  int lines() const { return lines_; }
  // The last line, the status or prompt line: line 25 on the classic screen.
  int status_line() const { return lines_; }
  // Lines the terminal shows: lines(), or 24 on a terminal of 24 lines,
  // which shows lines 1 to 23 and line 25 (the status line) and leaves line
  // 24 out.
  int screen_lines() const { return screen_lines_; }
  // The last line a window of text may use: the one above the status line,
  // or 23 on 24 lines.
  int last_window_line() const { return screen_lines_ < lines_ ? screen_lines_ - 1 : lines_ - 1; }

  // Keyboard. read_key shows the screen first (not between the two codes of
  // a function key) and returns the next code; a function or cursor key
  // gives 0 and, at the next call, its second code.
  int read_key();
  // read_key, and echo a printable key at the cursor (never the second code
  // of a two-code key, which is not a typed character).
  int read_key_echo();
  virtual bool key_waiting() = 0;
  // Throws away keys typed ahead, the second code of a half-read two-code
  // key included.
  virtual void discard_waiting_keys() = 0;

  // Shows the cells (the terminal copies them out; the memory console does
  // nothing).
  virtual void present() {}
  // Hands the terminal to another program and takes it back.
  virtual void suspend() {}
  virtual void resume() {}

 protected:
  virtual int next_key() = 0;
  // The screen changed so much that the backend should repaint it whole.
  void scroll_up();
  // Backends call this when discard_waiting_keys drops the second code of a
  // two-code key: the next code is a key of its own again.
  void forget_second_code() { second_code_due_ = false; }
  // The terminal's lines: a taller one gives the console as many (at most
  // kMaxLines; new lines are blank), 25 give 25, fewer 25 of which 24 are
  // shown.
  void set_screen_lines(int rows);

  std::array<std::array<Cell, kColumns>, kMaxLines> cells_{};  // lines() of them in use

 private:
  int x_ = 1;  // 81 means: the next printable byte wraps first
  int y_ = 1;
  int attr_ = 7;
  bool cursor_visible_ = true;
  bool second_code_due_ = false;  // read_key returned the 0 of a two-code key
  int lines_ = kLines;
  int screen_lines_ = kLines;
};

// The console the program draws on.
Console& console();
void set_console(Console* console);

}  // namespace platform
