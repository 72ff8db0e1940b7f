// The bytes that bring a terminal from what it shows to the console's cells:
// lines that moved by whole lines moved by the terminal's scroll region, only
// the cells that changed, the shortest way for the cursor to get to them,
// and an attribute sent only where it changes (it stays in effect from one
// present to the next). The terminal's own strings come in from outside
// (terminfo, in terminal_console.cpp), so this part draws on any terminal
// and can be tried without one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

// What a terminal offers for drawing, as its own bytes ("" when it lacks
// the capability). Positions are 0-based terminal lines and columns.
struct TerminalStrings {
  std::string clear;            // clears the screen, cursor to the top left
  std::string clear_to_end;     // clears from the cursor to the end of the line
  std::string normal;           // normal attributes
  std::string default_colours;  // the terminal's own colours again
  std::string bold;
  std::string reverse;
  std::string hide_cursor;
  std::string show_cursor;
  std::string carriage_return;
  std::string cursor_left;      // one column to the left
  std::string scroll_forward;   // at the bottom of the scroll region: its lines up by one
  std::string scroll_reverse;   // at the top of the scroll region: its lines down by one
  std::string line_drawing_on;  // the alternate character set, and back
  std::string line_drawing_off;
  bool clear_keeps_colour = false;  // clearing fills with the current background
  bool last_cell_scrolls = false;   // writing the bottom right cell scrolls
  // The strings that take a number, made when first needed ("" when the
  // terminal has no such string).
  std::string (*move_to)(int line, int column) = nullptr;
  std::string (*to_column)(int column) = nullptr;
  std::string (*to_line)(int line) = nullptr;
  std::string (*foreground)(int colour) = nullptr;
  std::string (*background)(int colour) = nullptr;
  // The scroll region from line `top` to line `bottom`, both included (the
  // cursor's place is not known afterwards), and the region's lines moved
  // up or down by `count` lines, the cursor on its bottom or top line.
  std::string (*scroll_region)(int top, int bottom) = nullptr;
  std::string (*scroll_forward_by)(int count) = nullptr;
  std::string (*scroll_reverse_by)(int count) = nullptr;
};

// How a console byte goes out: its bytes, and whether they belong to the
// alternate (line-drawing) character set.
struct TerminalGlyph {
  std::array<char, 4> bytes{};
  unsigned char length = 0;
  bool line_drawing = false;
};

// How a console attribute goes out; colours -1 are the terminal's own.
struct TerminalLook {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const TerminalLook&) const = default;
};

// The console's cells, of which the first `lines` are drawn.
using ConsoleCells = std::array<std::array<Cell, kColumns>, kMaxLines>;

// The terminal as the drawing knows it: its strings and size, what it
// shows, where its cursor is and which attribute is in effect.
struct TerminalOutput {
  TerminalStrings strings;
  std::array<TerminalGlyph, 256> glyphs{};
  // How a braille cell (Cell::dots) goes out, by its pattern; a length of 0:
  // as its plain character (show_braille).
  std::array<TerminalGlyph, 256> braille{};
  std::array<TerminalLook, 256> looks{};
  std::array<bool, 256> plain_looks{};  // the attributes that look as the terminal's own
  int rows = kLines;
  int columns = kColumns;
  int lines = kLines;  // the console's lines (Console::lines)

  // What the terminal shows (valid only with `shown_valid`): each console
  // line's cells, or blanks in the terminal's own colours where `blank`
  // is set (after clearing, or where the scroll region brought in a line).
  ConsoleCells shown{};
  std::array<bool, kMaxLines> blank{};
  // A hash of each line shown, where `shown_hashed` (the scroll's reckoning
  // makes them when it needs them).
  std::array<std::uint64_t, kMaxLines> shown_hash{};
  std::array<bool, kMaxLines> shown_hashed{};
  bool shown_valid = false;
  // Where the cursor is; -1 when not known (after the last column, say).
  int cursor_line = -1;
  int cursor_column = -1;
  // The attribute in effect, when known.
  bool look_known = false;
  TerminalLook look;
  int line_drawing = -1;  // the alternate set: 1 on, 0 off, -1 not known
  int cursor_shown = -1;  // 1 shown, 0 hidden, -1 not known
  // The strings made for each position, line and column, once made.
  std::array<std::array<std::string, kColumns>, kMaxLines> moves;
  std::array<std::string, kColumns> column_moves;
  std::array<std::string, kMaxLines> line_moves;
  std::array<std::string, 16> foregrounds;
  std::array<std::string, 16> backgrounds;
  std::array<std::string, kMaxLines> forward_by;  // scroll_forward_by(count), by count
  std::array<std::string, kMaxLines> reverse_by;
  std::string whole_region;  // the scroll region of all `whole_region_rows` lines
  int whole_region_rows = 0;
  bool uses_line_drawing = false;         // some glyph is in the alternate set
  bool normal_ends_line_drawing = false;  // the normal string ends the alternate set
};

// Sets the strings, glyphs and looks, and forgets everything shown.
void set_terminal(TerminalOutput& out, const TerminalStrings& strings,
                  const std::array<TerminalGlyph, 256>& glyphs,
                  const std::array<TerminalLook, 256>& looks);

// Whether braille cells go out as their patterns (a terminal that speaks
// UTF-8) or as their plain characters; forgets everything shown.
void show_braille(TerminalOutput& out, bool shown);

// The terminal was drawn on by someone else or changed its size: nothing
// it shows, nor its cursor or attribute, is known any more.
void forget_terminal(TerminalOutput& out);

// The terminal line (0-based) that shows console line `line` (1-based) of
// a console of `lines` lines, -1 when the terminal has no room for it: a
// terminal with fewer rows than the console shows its first rows - 1 lines
// and the last (the status line) on its last row, so on 24 lines line 24
// of 25 is left out and line 25 goes to the last line.
int terminal_line(int line, int rows, int lines = kLines);
// The console line (1-based) that terminal line `at` (0-based) shows.
int console_line(int at, int rows, int lines = kLines);

// Appends to `bytes` what turns the terminal into the first out.lines lines
// of `cells` (the whole screen when nothing shown is known), with the
// cursor at the terminal position (`line`, `column`), shown or hidden. The
// attribute and character set of the last cell drawn stay in effect (`out`
// knows them), so that the next present of a cell in that look sends only
// the cell.
void render(TerminalOutput& out, const ConsoleCells& cells, int line, int column,
            bool cursor_visible, std::string& bytes);

// Appends what leaves the terminal as someone else expects to find it:
// normal attributes, the normal character set and the cursor shown.
void release(TerminalOutput& out, std::string& bytes);

// Appends a cleared screen with lines of plain text at the given terminal
// lines, the cursor hidden; afterwards nothing shown is known.
void render_plain(TerminalOutput& out, const std::array<std::pair<int, std::string_view>, 3>& lines,
                  std::string& bytes);

}  // namespace platform
