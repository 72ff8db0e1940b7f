// The cell console as every screen uses it, through the in-memory backend.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "platform/text.h"

namespace {

using platform::MemoryConsole;

// A line's text without the trailing blanks.
std::string trimmed(const MemoryConsole& con, int line) {
  return platform::without_trailing_blanks(con.line_text(line));
}

TEST(ConsoleTest, ControlBytesMoveLikeAPcConsole) {
  struct Case {
    const char* name;
    const char* text;
    const char* line1;
    const char* line2;
    int x, y;
  } kCases[] = {
      {"carriage return", "AB\rC", "CB", "", 2, 1},
      {"line feed keeps the column", "AB\nC", "AB", "  C", 4, 2},
      {"both", "AB\r\nC", "AB", "C", 2, 2},
      {"backspace overwrites", "ABC\b\bX", "AXC", "", 3, 1},
      {"backspace stops at column 1", "\b\bA", "A", "", 2, 1},
      {"bell writes nothing", "A\aB", "AB", "", 3, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemoryConsole con;
    con.write(c.text);
    EXPECT_EQ(trimmed(con, 1), c.line1);
    EXPECT_EQ(trimmed(con, 2), c.line2);
    EXPECT_EQ(con.where_x(), c.x);
    EXPECT_EQ(con.where_y(), c.y);
  }
}

TEST(ConsoleTest, WrapAtColumn80WaitsForTheNextPrintableByte) {
  MemoryConsole con;
  con.go_to(79, 1);
  con.write("XY");
  EXPECT_EQ(con.where_x(), 80);
  EXPECT_EQ(con.where_y(), 1) << "no wrap yet";
  con.write("\r\nZ");
  EXPECT_EQ(trimmed(con, 2), "Z") << "\\r\\n after column 80 gives no empty line";

  con.go_to(80, 3);
  con.write("AB");
  EXPECT_EQ(con.cell(80, 3).ch, 'A');
  EXPECT_EQ(trimmed(con, 4), "B");
  EXPECT_EQ(con.where_x(), 2);

  // The cursor still reads 80 after Q, so clearing from the cursor without regard to the pending
  // wrap would wipe the Q.
  con.go_to(80, 5);
  con.write("Q");
  con.clear_eol();
  EXPECT_EQ(con.cell(80, 5).ch, 'Q') << "clearing after a full line clears nothing";
}

// "last" leaves the cursor at column 5. The line feed scrolls the screen by one line and keeps the
// column, hence the four blanks before "next".
TEST(ConsoleTest, ScrollsAtLine25InTheCurrentAttribute) {
  MemoryConsole con;
  con.write("first");
  con.go_to(1, 25);
  con.write("last");
  con.set_attr(0x1E);
  con.write("\nnext");
  EXPECT_EQ(trimmed(con, 24), "last");
  EXPECT_EQ(trimmed(con, 25), "    next");
  EXPECT_EQ(trimmed(con, 1), "") << "line 1 scrolled away";
  EXPECT_EQ(con.cell(1, 25).attr, 0x1E) << "the new line is blank in the current attribute";
  EXPECT_EQ(con.where_y(), 25);

  con.go_to(80, 25);
  con.write("AB");
  EXPECT_EQ(con.cell(80, 24).ch, 'A');
  EXPECT_EQ(con.cell(1, 25).ch, 'B') << "wrapping at the bottom right scrolls";
}

// The terminal's height decides the console's lines: a taller one gives as
// many (at most kMaxLines), new lines blank, the status line the last and
// the windows ending above it; 24 lines keep 25 with line 24 left out.
TEST(ConsoleTest, ATallerTerminalGivesTheConsoleMoreLines) {
  // Below 25 rows the console keeps its 25 lines and a status line at 25, but shows 24 and ends
  // the windows at 23; a terminal of 20 rows is treated like one of 24.
  struct Case {
    int rows;
    int lines, screen_lines, status_line, last_window_line;
  } const kCases[] = {
      {25, 25, 25, 25, 24},
      {24, 25, 24, 25, 23},
      {43, 43, 43, 43, 42},
      {20, 25, 24, 25, 23},
      {500, platform::kMaxLines, platform::kMaxLines, platform::kMaxLines, platform::kMaxLines - 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rows);
    MemoryConsole con;
    con.set_screen_lines(c.rows);
    EXPECT_EQ(con.lines(), c.lines);
    EXPECT_EQ(con.screen_lines(), c.screen_lines);
    EXPECT_EQ(con.status_line(), c.status_line);
    EXPECT_EQ(con.last_window_line(), c.last_window_line);
  }

  // Lines gained by growing take attribute 7 even though 0x1E is current, unlike a line gained by
  // scrolling.
  MemoryConsole con;
  con.set_attr(0x1E);
  con.clear_screen();
  con.set_screen_lines(43);
  EXPECT_EQ(con.cell(1, 25).attr, 0x1E);
  EXPECT_EQ(con.cell(1, 26).attr, 7) << "a new line is blank";
  // Positions are limited by the present height: 99 becomes 43 here, where a 25-line console gives
  // 25.
  con.go_to(1, 99);
  EXPECT_EQ(con.where_y(), 43);
  con.write("bottom\nnext");
  EXPECT_EQ(trimmed(con, 42), "bottom") << "the screen scrolls at its last line";
  EXPECT_EQ(trimmed(con, 43), "      next");
  con.set_screen_lines(30);
  EXPECT_EQ(con.where_y(), 30) << "a shorter terminal keeps the cursor on the screen";
  // Every cell is plain ASCII here, one byte each in UTF-8, so a line takes 80 bytes and one more.
  EXPECT_EQ(con.screen_text().size(), 30u * 81u);
}

// Clearing starts with the cursor's own cell: column 5 changes, while column 4 keeps its letter
// and attribute 7.
TEST(ConsoleTest, ClearingUsesTheCurrentAttribute) {
  MemoryConsole con;
  con.write("ABCDEFGH");
  con.go_to(5, 1);
  con.set_attr(0x4F);
  con.clear_eol();
  EXPECT_EQ(trimmed(con, 1), "ABCD");
  EXPECT_EQ(con.cell(4, 1).attr, 7);
  EXPECT_EQ(con.cell(5, 1).attr, 0x4F);
  EXPECT_EQ(con.cell(80, 1).attr, 0x4F);
  EXPECT_EQ(con.where_x(), 5) << "the cursor stays";

  con.set_attr(0x70);
  con.go_to(10, 10);
  con.clear_screen();
  EXPECT_EQ(con.where_x(), 1);
  EXPECT_EQ(con.where_y(), 1);
  EXPECT_EQ(con.cell(1, 1).ch, ' ');
  EXPECT_EQ(con.cell(80, 25).attr, 0x70);
}

// Coordinates count from 1 and are clamped at both ends. A line-drawing character takes several
// bytes in the UTF-8 text but one in line_bytes, which therefore stays at 80.
TEST(ConsoleTest, PositionsClampAndLineDrawingReadsAsUtf8) {
  MemoryConsole con;
  con.go_to(0, 0);
  EXPECT_EQ(con.where_x(), 1);
  EXPECT_EQ(con.where_y(), 1);
  con.go_to(200, 99);
  EXPECT_EQ(con.where_x(), 80);
  EXPECT_EQ(con.where_y(), 25);

  con.go_to(1, 2);
  con.write(std::string(1, platform::kTopLeft2) + platform::repeat(platform::kHLine2, 2) + "x");
  EXPECT_EQ(trimmed(con, 2), "╔══x");
  EXPECT_EQ(con.line_bytes(2).size(), 80u);
}

// A braille cell reads as its pattern in UTF-8 and as its plain character
// in the screen bytes; text written over it is plain again.
TEST(ConsoleTest, BrailleCellsReadAsTheirPatternOrTheirPlainCharacter) {
  MemoryConsole con;
  con.go_to(79, 3);
  // The arguments of braille_bit are the dot's row, 0 to 3, and its column, 0 or 1. Top left is
  // 0x01 and bottom right 0x80; together they give the pattern U+2881.
  con.put_dots(platform::braille_bit(0, 0) | platform::braille_bit(3, 1), '/');
  con.put_dots(0xFF, '#');  // the last column
  con.put_dots(0x01, '.');  // wraps to the next line, as a printable byte does
  // A braille pattern takes three bytes in UTF-8, so the last six bytes are columns 79 and 80.
  // After the x is written, the last four hold one pattern and one plain letter.
  EXPECT_EQ(con.line_text(3).substr(con.line_text(3).size() - 6), "⢁⣿");
  EXPECT_EQ(con.line_bytes(3).substr(78), "/#");
  EXPECT_EQ(trimmed(con, 4), "⠁");
  EXPECT_EQ(con.where_x(), 2);
  con.go_to(80, 3);
  con.write("x");
  EXPECT_EQ(con.cell(80, 3).dots, 0);
  EXPECT_EQ(con.line_text(3).substr(con.line_text(3).size() - 4), "⢁x");
}

// An extended key arrives as 0 and then a second code, which can look printable: 59 for F1 is ';'.
// The console has to remember the 0 to keep that code off the screen.
TEST(ConsoleTest, ReadKeyEchoWritesOnlyPrintableKeys) {
  MemoryConsole con;
  con.push_text("a");
  con.push_key(13);
  con.push_ext(platform::kF1);
  EXPECT_EQ(con.read_key_echo(), 'a');
  EXPECT_EQ(con.read_key_echo(), 13);
  EXPECT_EQ(con.read_key_echo(), 0);
  EXPECT_EQ(con.read_key_echo(), 59);
  EXPECT_EQ(trimmed(con, 1), "a") << "the second code of F1 (';') is not echoed";

  con.push_ext(platform::kF1);
  con.push_text("b");
  EXPECT_EQ(con.read_key_echo(), 0);
  // Only the second code of the half-read F1 is dropped; the b pushed before this call stays and
  // is read next. The memory of the 0 must go as well, or b would be taken for a second code and
  // not echoed.
  con.discard_waiting_keys();
  EXPECT_EQ(con.read_key_echo(), 'b') << "the dropped second code is gone";
  EXPECT_EQ(trimmed(con, 1), "ab") << "and the next key is echoed again";
  // With no keys left the memory console throws instead of waiting, so a test that pushes too few
  // keys fails and does not hang.
  EXPECT_THROW(con.read_key(), platform::KeysExhausted);
}

}  // namespace
