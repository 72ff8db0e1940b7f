// The drawing of the terminal, played into a small emulator of an
// ANSI-style terminal: after any sequence of screens, the terminal must show
// exactly the console's cells, with the cursor where it was asked to be, the
// attributes in effect that the drawing believes and the whole screen as the
// scroll region, on terminals with and without the optional strings.
#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string number(int n) { return std::to_string(n); }
std::string cup(int line, int column) {
  return "\x1b[" + number(line + 1) + ";" + number(column + 1) + "H";
}
std::string hpa(int column) { return "\x1b[" + number(column + 1) + "G"; }
std::string vpa(int line) { return "\x1b[" + number(line + 1) + "d"; }
std::string setaf(int colour) {
  return colour < 8 ? "\x1b[3" + number(colour) + "m" : "\x1b[9" + number(colour - 8) + "m";
}
std::string setab(int colour) { return "\x1b[4" + number(colour & 7) + "m"; }
std::string csr(int top, int bottom) {
  return "\x1b[" + number(top + 1) + ";" + number(bottom + 1) + "r";
}
std::string indn(int count) { return "\x1b[" + number(count) + "S"; }
std::string rin(int count) { return "\x1b[" + number(count) + "T"; }

struct Variant {
  const char* name;
  int rows;
  int columns;
  bool erase_keeps_colour;
  bool column_and_line_moves;
  bool last_cell_scrolls;
  bool colours;       // else bold and reverse stand for the attributes
  bool line_drawing;  // byte 0xC4 from the alternate set, else as UTF-8
  bool normal_ends_line_drawing = false;
  bool braille = false;         // braille cells as their patterns, else as their plain characters
  int lines = kLines;           // the console's lines
  bool scroll_region = true;    // csr, ind and ri
  bool scroll_by_count = true;  // indn and rin
};

// The variant by its name in test listings (not its bytes, which hold a
// pointer and change from build to build).
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

const Variant kVariants[] = {
    {"xterm_like", 25, 80, true, true, false, true, false, false, true},
    {"no_erase_colour_no_column_moves", 25, 80, false, false, false, true, false, false, false,
     kLines, true, false},
    {"twenty_four_lines", 24, 80, true, true, false, true, false},
    {"twenty_four_lines_no_erase_colour", 24, 80, false, true, false, true, false, false, false,
     kLines, true, false},
    {"wider_and_taller", 30, 100, true, true, false, true, false},
    {"last_cell_scrolls", 25, 80, true, true, true, true, false},
    {"monochrome_line_drawing", 25, 80, false, true, false, false, true},
    {"line_drawing_ended_by_normal", 25, 80, true, true, false, true, true, true},
    // A taller console on a terminal as tall (and wider), and one the
    // terminal has become shorter than: its first lines and the status line.
    {"taller_console_132_by_43", 43, 132, true, true, false, true, false, false, false, 43},
    {"console_taller_than_the_terminal", 30, 80, true, true, false, true, false, false, false, 43},
    {"no_scroll_region", 25, 80, true, true, false, true, false, false, false, kLines, false,
     false},
    {"no_scroll_region_twenty_four_lines", 24, 80, false, true, false, true, false, false, false,
     kLines, false, false},
};

TerminalStrings strings_of(const Variant& v) {
  TerminalStrings s;
  s.clear = "\x1b[H\x1b[2J";
  s.clear_to_end = "\x1b[K";
  s.normal = v.normal_ends_line_drawing ? "\x1b(B\x1b[m" : "\x1b[m";
  s.default_colours = v.colours ? "\x1b[39;49m" : "";
  s.bold = "\x1b[1m";
  s.reverse = "\x1b[7m";
  s.hide_cursor = "\x1b[?25l";
  s.show_cursor = "\x1b[?25h";
  s.carriage_return = "\r";
  s.line_drawing_on = "\x1b(0";
  s.line_drawing_off = "\x1b(B";
  s.clear_keeps_colour = v.erase_keeps_colour;
  s.last_cell_scrolls = v.last_cell_scrolls;
  s.move_to = cup;
  if (v.column_and_line_moves) {
    s.to_column = hpa;
    s.to_line = vpa;
    s.cursor_left = "\b";
  }
  if (v.scroll_region) {
    s.scroll_region = csr;
    s.scroll_forward = "\n";
    s.scroll_reverse = "\x1bM";
  }
  if (v.scroll_by_count) {
    s.scroll_forward_by = indn;
    s.scroll_reverse_by = rin;
  }
  if (v.colours) {
    s.foreground = setaf;
    s.background = setab;
  }
  return s;
}

constexpr unsigned char kLineByte = 0xC4;

void set_up(TerminalOutput& out, const Variant& v) {
  std::array<TerminalGlyph, 256> glyphs;
  std::array<TerminalLook, 256> looks;
  for (int b = 0; b < 256; ++b) {
    TerminalGlyph& g = glyphs[b];
    g.length = 1;
    g.bytes[0] = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
    if (b == kLineByte) {
      if (v.line_drawing) {
        g.bytes[0] = 'q';
        g.line_drawing = true;
      } else {
        g.length = 3;
        g.bytes = {'\xE2', '\x94', '\x80', 0};
      }
    }
    looks[b] = v.colours ? TerminalLook{b & 15, (b >> 4) & 7, false, false}
                         : TerminalLook{-1, -1, (b & 8) != 0, (b & 0x70) == 0x70};
  }
  set_terminal(out, strings_of(v), glyphs, looks);
  show_braille(out, v.braille);
  out.rows = v.rows;
  out.columns = v.columns;
  out.lines = v.lines;
}

// What the emulated terminal shows in one cell.
struct Shown {
  std::string glyph = " ";
  TerminalLook look;
  // Tells a horizontal line from the letter: in the alternate set both arrive as the byte 'q', and
  // the emulator stores the byte, not the shape.
  bool line_drawing = false;
};

// An ANSI-style terminal that understands the strings above.
class Emulator {
 public:
  Emulator(const Variant& v)
      : v_(v),
        screen_(static_cast<size_t>(v.rows), std::vector<Shown>(static_cast<size_t>(v.columns))),
        bottom_(v.rows - 1) {}

  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i + 1);
      } else if (b == '\r') {
        column_ = 0;
        pending_wrap_ = false;
        ++i;
      } else if (b == '\n') {  // down a line; at the region's bottom its lines go up
        pending_wrap_ = false;
        if (line_ == bottom_)
          scroll(true, 1);
        else if (line_ + 1 < v_.rows)
          ++line_;
        ++i;
      } else if (b == '\b') {
        pending_wrap_ = false;
        if (column_ > 0) --column_;
        ++i;
      } else {
        const size_t n = b < 0x80 ? 1 : (b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4));
        put(bytes.substr(i, n));
        i += n;
      }
    }
  }

  const Shown& at(int line, int column) const { return screen_[line][column]; }
  int line() const { return line_; }
  int column() const { return column_; }
  const TerminalLook& look() const { return look_; }
  bool cursor_shown() const { return cursor_shown_; }
  bool line_drawing() const { return line_drawing_; }
  bool whole_region() const { return top_ == 0 && bottom_ == v_.rows - 1; }

  // Spoils every glyph and the current attributes but leaves the cursor and its visibility alone.
  // The next render has to repaint everything and may not assume normal attributes.
  void scribble() {
    for (auto& row : screen_)
      for (Shown& s : row) s.glyph.assign(1, '#');
    look_ = {3, 5, true, false};
  }

 private:
  // Writing in the last column has two behaviours. Usually the cursor stays there with
  // pending_wrap_ set, and only the next glyph moves to the following line: on 80 columns, a glyph
  // at column 79 leaves column_ at 79. With last_cell_scrolls the wrap happens at once, which on
  // the bottom line scrolls the screen.
  void put(const std::string& glyph) {
    if (pending_wrap_) wrap();
    screen_[line_][column_] = Shown{glyph, look_, line_drawing_};
    if (column_ + 1 < v_.columns) {
      ++column_;
    } else if (v_.last_cell_scrolls) {
      wrap();
    } else {
      pending_wrap_ = true;
    }
  }

  void wrap() {
    pending_wrap_ = false;
    column_ = 0;
    if (line_ == bottom_)
      scroll(true, 1);
    else if (line_ + 1 < v_.rows)
      ++line_;
  }

  Shown blank() const {
    Shown s;
    if (v_.erase_keeps_colour) s.look.bg = look_.bg;
    return s;
  }

  // The lines of the scroll region up (or down) by `count`; the lines that
  // come in are blank, as erasing leaves them.
  void scroll(bool up, int count) {
    for (int k = 0; k < count; ++k) {
      const std::vector<Shown> blank_line(static_cast<size_t>(v_.columns), blank());
      if (up) {
        screen_.erase(screen_.begin() + top_);
        screen_.insert(screen_.begin() + bottom_, blank_line);
      } else {
        screen_.erase(screen_.begin() + bottom_);
        screen_.insert(screen_.begin() + top_, blank_line);
      }
    }
  }

  size_t escape(const std::string& bytes, size_t i) {
    if (bytes[i] == '(') {
      line_drawing_ = bytes[i + 1] == '0';
      return i + 2;
    }
    if (bytes[i] == 'M') {  // up a line; at the region's top its lines go down
      pending_wrap_ = false;
      if (line_ == top_)
        scroll(false, 1);
      else if (line_ > 0)
        --line_;
      return i + 1;
    }
    EXPECT_EQ(bytes[i], '[');
    ++i;
    std::string params;
    while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) params += bytes[i++];
    const char final = bytes[i++];
    std::vector<int> p;
    size_t from = 0;
    if (!params.empty() && params[0] != '?') {
      for (;;) {
        const size_t end = params.find(';', from);
        p.push_back(std::stoi(
            params.substr(from, end - from).empty() ? "0" : params.substr(from, end - from)));
        if (end == std::string::npos) break;
        from = end + 1;
      }
    }
    pending_wrap_ = false;
    switch (final) {
      case 'H':
        line_ = p.empty() ? 0 : p[0] - 1;
        column_ = p.size() < 2 ? 0 : p[1] - 1;
        break;
      case 'G':
        column_ = p[0] - 1;
        break;
      case 'd':
        line_ = p[0] - 1;
        break;
      case 'J':
        for (auto& row : screen_)
          for (Shown& s : row) s = blank();
        break;
      case 'K':
        for (int c = column_; c < v_.columns; ++c) screen_[line_][c] = blank();
        break;
      case 'r':  // the scroll region; the cursor goes home
        top_ = p.empty() ? 0 : p[0] - 1;
        bottom_ = p.size() < 2 ? v_.rows - 1 : p[1] - 1;
        EXPECT_LT(top_, bottom_);
        EXPECT_GE(top_, 0);
        EXPECT_LT(bottom_, v_.rows);
        line_ = column_ = 0;
        break;
      case 'S':
      case 'T':
        scroll(final == 'S', p.empty() ? 1 : p[0]);
        break;
      case 'm':
        if (p.empty()) p.push_back(0);
        for (int n : p) {
          if (n == 0)
            look_ = TerminalLook{};
          else if (n == 1)
            look_.bold = true;
          else if (n == 7)
            look_.reverse = true;
          else if (n >= 30 && n <= 37)
            look_.fg = n - 30;
          else if (n >= 90 && n <= 97)
            look_.fg = n - 90 + 8;
          else if (n == 39)
            look_.fg = -1;
          else if (n >= 40 && n <= 47)
            look_.bg = n - 40;
          else if (n == 49)
            look_.bg = -1;
          else
            ADD_FAILURE() << "unknown attribute " << n;
        }
        break;
      case 'l':
      case 'h':
        EXPECT_EQ(params, "?25");
        cursor_shown_ = final == 'h';
        break;
      default:
        ADD_FAILURE() << "unknown sequence " << params << final;
    }
    EXPECT_GE(line_, 0);
    EXPECT_LT(line_, v_.rows);
    EXPECT_GE(column_, 0);
    EXPECT_LT(column_, v_.columns);
    return i;
  }

  Variant v_;
  std::vector<std::vector<Shown>> screen_;
  int line_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  TerminalLook look_;
  bool line_drawing_ = false;
  bool cursor_shown_ = true;
  int top_ = 0;  // the scroll region, lines top_..bottom_
  int bottom_;
};

// The terminal shows the cells: blanks by their background (a blank has no
// foreground to see), everything else by glyph and look.
void expect_shows(const Emulator& e, const TerminalOutput& out, const ConsoleCells& cells,
                  const Variant& v, const std::string& step) {
  for (int l = 1; l <= v.lines; ++l) {
    const int at = terminal_line(l, v.rows, v.lines);
    if (at < 0) continue;
    for (int c = 0; c < kColumns; ++c) {
      if (v.last_cell_scrolls && at == v.rows - 1 && c == v.columns - 1) continue;
      const Cell& cell = cells[l - 1][c];
      const bool pattern = cell.dots != 0 && v.braille;
      const TerminalGlyph& g =
          pattern ? out.braille[cell.dots] : out.glyphs[static_cast<unsigned char>(cell.ch)];
      if (pattern) {
        // U+2800 + dots in UTF-8.
        const std::string want = {'\xE2', static_cast<char>(0xA0 | (cell.dots >> 6)),
                                  static_cast<char>(0x80 | (cell.dots & 0x3F))};
        ASSERT_EQ(std::string(g.bytes.data(), g.length), want);
      }
      const TerminalLook& want = out.looks[cell.attr];
      const Shown& s = e.at(at, c);
      const std::string where = step + " line " + number(l) + " column " + number(c + 1);
      ASSERT_EQ(s.glyph, std::string(g.bytes.data(), g.length)) << where;
      ASSERT_EQ(s.look.bg, want.bg) << where;
      ASSERT_EQ(s.look.reverse, want.reverse) << where;
      if (cell.ch != ' ' || cell.dots != 0) {
        ASSERT_EQ(s.look.fg, want.fg) << where;
        ASSERT_EQ(s.look.bold, want.bold) << where;
        ASSERT_EQ(s.line_drawing, g.line_drawing) << where;
      }
    }
  }
}

// After a render: the terminal shows the cells, the cursor waits where it
// was asked to, the whole screen is the scroll region again, and the
// attribute and character set in effect are the ones the drawing believes.
void expect_rendered(const Emulator& e, const TerminalOutput& out, const ConsoleCells& cells,
                     const Variant& v, int line, int column, bool visible,
                     const std::string& step) {
  expect_shows(e, out, cells, v, step);
  if (::testing::Test::HasFatalFailure()) return;
  const int at = terminal_line(line, v.rows, v.lines);
  ASSERT_EQ(e.line(), at < 0 ? v.rows - 2 : at) << step;
  ASSERT_EQ(e.column(), column) << step;
  ASSERT_EQ(e.cursor_shown(), visible) << step;
  ASSERT_TRUE(e.whole_region()) << step << ": the scroll region left set";
  ASSERT_TRUE(out.look_known) << step;
  ASSERT_EQ(e.look(), out.look) << step << ": the attribute the drawing believes in effect";
  if (out.line_drawing >= 0) {
    ASSERT_EQ(e.line_drawing(), out.line_drawing == 1) << step;
  }
}

class TerminalOutputTest : public ::testing::TestWithParam<Variant> {};

TEST_P(TerminalOutputTest, ScreensOfEveryKindShowAsTheCellsAfterOneRenderEach) {
  const Variant& v = GetParam();
  TerminalOutput out;
  set_up(out, v);
  Emulator e(v);
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const unsigned char chars[] = {' ', ' ', ' ', 'A', 'B', 'x', '=', kLineByte};
  const unsigned char attrs[] = {0x17, 0x1F, 0x70, 0x30, 0x07, 0x74, 0x1E};
  ConsoleCells cells{};
  for (auto& row : cells)
    for (Cell& cell : row) cell = Cell{' ', 0x17};
  for (int step = 0; step < 400; ++step) {
    switch (pick(8)) {
      case 0:  // a few cells anywhere
        for (int k = pick(6); k >= 0; --k)
          cells[pick(v.lines)][pick(kColumns)] =
              Cell{static_cast<char>(chars[pick(8)]), attrs[pick(7)]};
        break;
      case 1: {  // a run on a line, in one attribute
        auto& row = cells[pick(v.lines)];
        const int from = pick(kColumns);
        const unsigned char attr = attrs[pick(7)];
        for (int c = from; c < std::min(kColumns, from + 1 + pick(40)); ++c)
          row[c] = Cell{static_cast<char>(chars[pick(8)]), attr};
        break;
      }
      case 2: {  // a line that ends in blanks
        auto& row = cells[pick(v.lines)];
        const unsigned char attr = attrs[pick(7)];
        for (int c = pick(kColumns); c < kColumns; ++c) row[c] = Cell{' ', attr};
        break;
      }
      case 3:  // the text of a few lines moves
        for (int l = pick(v.lines), n = 1 + pick(6); n > 0 && l < v.lines; --n, ++l)
          std::rotate(cells[l].begin(), cells[l].begin() + 1 + pick(3), cells[l].end());
        break;
      case 5: {  // a run of braille cells (a plot), their plain characters beneath
        auto& row = cells[pick(v.lines)];
        const int from = pick(kColumns);
        for (int c = from; c < std::min(kColumns, from + 1 + pick(20)); ++c)
          row[c] = Cell{static_cast<char>(chars[3 + pick(3)]), attrs[pick(7)],
                        static_cast<unsigned char>(pick(256))};
        break;
      }
      case 4:  // the terminal was drawn on by someone else
        e.scribble();
        forget_terminal(out);
        break;
      case 6: {  // a band of lines moves up or down by whole lines, new lines come in
        const int first = pick(v.lines - 1);
        const int last = first + 1 + pick(v.lines - 1 - first);
        const int by = 1 + pick(last - first);
        if (pick(2) == 0) {
          std::rotate(cells.begin() + first, cells.begin() + first + by, cells.begin() + last + 1);
        } else {
          std::rotate(cells.begin() + first, cells.begin() + last + 1 - by,
                      cells.begin() + last + 1);
        }
        for (int k = pick(3); k > 0; --k)
          cells[first + pick(last - first + 1)][pick(kColumns)] =
              Cell{static_cast<char>(chars[pick(8)]), attrs[pick(7)]};
        break;
      }
      default:  // only the cursor moves
        break;
    }
    const int line = 1 + pick(v.lines);
    const int column = pick(kColumns);
    const bool visible = pick(3) != 0;
    std::string bytes;
    render(out, cells, line, column, visible, bytes);
    e.feed(bytes);
    const std::string name = "step " + number(step);
    expect_rendered(e, out, cells, v, line, column, visible, name);
    if (HasFatalFailure()) return;
    // The same cells again: nothing to send but the cursor's move.
    bytes.clear();
    render(out, cells, line, column, visible, bytes);
    ASSERT_EQ(bytes, "") << name;
  }
}

// A screen of `lines` lines with a window of lines `first`..`last`
// (1-based) that shows a text of 60 lines from line `top` on: each line its
// own text, in the window's colour to the end of the line. The rest of the
// screen stays.
ConsoleCells window_screen(int lines, int first, int last, int top) {
  ConsoleCells cells{};
  for (int l = 1; l <= lines; ++l) {
    const std::string text = "form line " + number(l) + " ==== " + number(l * 37 % 101);
    for (int c = 0; c < kColumns; ++c)
      cells[l - 1][c] = Cell{c < static_cast<int>(text.size()) ? text[c] : ' ', 0x17};
  }
  for (int l = first; l <= last; ++l) {
    const int k = top + l - first;
    std::string text = k < 60 ? " text line " + number(k) + ":" : "";
    for (int w = 0; k < 60 && w < 8 + k % 5; ++w) text += " word" + number((k * 7 + w) % 10);
    for (int c = 0; c < kColumns; ++c) {
      const bool in_text = c < static_cast<int>(text.size());
      cells[l - 1][c] =
          Cell{in_text ? text[c] : ' ', static_cast<unsigned char>(k % 3 ? 0x30 : 0x3E)};
    }
  }
  return cells;
}

struct ScrollCase {
  const char* name;
  int first;                // the window's lines, 1-based
  int last;                 // 0: the line above the status line
  std::vector<int> tops;    // the text line on the window's first line, one screen each
  bool small_steps_scroll;  // a move by a line costs less than half of drawing it again
};

const ScrollCase kScrollCases[] = {
    {"help_following_the_cursor", 19, 24, {6, 7, 8, 7, 6, 12, 11, 5}, true},
    {"viewer_stepping_and_paging", 2, 24, {0, 1, 2, 1, 24, 23, 3, 4, 0}, true},
    {"window_at_the_top", 1, 6, {10, 11, 10, 9, 13, 12}, true},
    // On 24 lines the window's line 24 is left out, line 25 comes after 23.
    {"window_down_to_the_last_line", 20, 25, {3, 4, 5, 4, 3, 8, 2}, false},
    {"window_down_to_the_status_line", 19, 0, {6, 7, 8, 7, 6, 12}, true},
    {"window_moved_by_most_of_its_lines", 10, 17, {0, 6, 0, 7, 1}, false},
};

// Whole-line moves of a window, on every terminal: the screen after the
// bytes is the screen asked for; with a scroll region a move by one line
// costs less than half of what the same terminal without one needs.
TEST_P(TerminalOutputTest, WindowsThatMoveByWholeLinesShowAsTheCells) {
  const Variant& v = GetParam();
  Variant without = v;
  without.scroll_region = without.scroll_by_count = false;
  for (const ScrollCase& c : kScrollCases) {
    SCOPED_TRACE(c.name);
    TerminalOutput out;
    TerminalOutput plain;
    set_up(out, v);
    set_up(plain, without);
    Emulator e(v);
    Emulator e_plain(without);
    for (size_t k = 0; k < c.tops.size(); ++k) {
      const int last = c.last > 0 ? c.last : v.lines - 1;
      const ConsoleCells cells = window_screen(v.lines, c.first, last, c.tops[k]);
      std::string bytes;
      std::string plain_bytes;
      render(out, cells, 3, 44, true, bytes);
      render(plain, cells, 3, 44, true, plain_bytes);
      e.feed(bytes);
      e_plain.feed(plain_bytes);
      const std::string name = "screen " + number(static_cast<int>(k));
      expect_rendered(e, out, cells, v, 3, 44, true, name);
      expect_rendered(e_plain, plain, cells, without, 3, 44, true, name + " without the region");
      if (HasFatalFailure()) return;
      if (!v.scroll_region) {
        EXPECT_EQ(bytes, plain_bytes) << name;
      } else if (c.small_steps_scroll && k > 0 && std::abs(c.tops[k] - c.tops[k - 1]) == 1) {
        EXPECT_LT(2 * bytes.size(), plain_bytes.size()) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalOutputTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// A character typed into a cell sends the cell and nothing else once its
// look is in effect (the cursor follows by itself); Backspace sends the
// blank with a step left before and after it.
TEST(TerminalOutputPlainTest, ATypedCharacterSendsItsCellAndTheCursorsMoveAlone) {
  const Variant& v = kVariants[0];
  TerminalOutput out;
  set_up(out, v);
  Emulator e(v);
  ConsoleCells cells{};
  for (auto& row : cells)
    for (Cell& cell : row) cell = Cell{'.', 0x17};
  for (int c = 44; c < 53; ++c) cells[2][c] = Cell{' ', 0x70};
  struct Step {
    const char* name;
    int column;  // the cell typed into (0-based), and the cursor after
    char ch;
    int cursor;
    std::string bytes;  // "" when not fixed (the look is set once)
  };
  const Step steps[] = {
      {"first digit", 44, '1', 45, ""},  {"second digit", 45, '2', 46, "2"},
      {"third digit", 46, '3', 47, "3"}, {"backspace", 46, ' ', 46, "\b \b"},
      {"digit again", 46, '4', 47, "4"},
  };
  std::string bytes;
  render(out, cells, 3, 44, true, bytes);
  e.feed(bytes);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    cells[2][step.column].ch = step.ch;
    bytes.clear();
    render(out, cells, 3, step.cursor, true, bytes);
    e.feed(bytes);
    expect_rendered(e, out, cells, v, 3, step.cursor, true, step.name);
    if (!step.bytes.empty()) {
      EXPECT_EQ(bytes, step.bytes);
    }
  }
}

// Before someone else draws on the terminal: normal attributes, the normal
// character set and the cursor shown, whatever the last present left.
TEST(TerminalOutputPlainTest, ReleaseLeavesNormalAttributesAndTheCursorShown) {
  const Variant& v = kVariants[6];  // the line drawing from the alternate set
  ASSERT_TRUE(v.line_drawing);
  TerminalOutput out;
  set_up(out, v);
  Emulator e(v);
  ConsoleCells cells{};
  cells[24][79] = Cell{static_cast<char>(kLineByte), 0x7F};
  std::string bytes;
  render(out, cells, 25, 79, false, bytes);
  e.feed(bytes);
  ASSERT_TRUE(e.line_drawing());
  bytes.clear();
  release(out, bytes);
  e.feed(bytes);
  EXPECT_EQ(e.look(), TerminalLook{});
  EXPECT_FALSE(e.line_drawing());
  EXPECT_TRUE(e.cursor_shown());
}

TEST(TerminalOutputPlainTest, TheSizeNoticeClearsAndLeavesNothingKnown) {
  TerminalOutput out;
  set_up(out, kVariants[0]);
  Emulator e(kVariants[0]);
  ConsoleCells cells{};
  std::string bytes;
  render(out, cells, 1, 0, true, bytes);
  e.feed(bytes);
  bytes.clear();
  render_plain(out, {{{0, "first"}, {2, "second"}, {4, "third"}}}, bytes);
  e.feed(bytes);
  // Rows count from 0 here: "second" stands on row 2, with 's' in column 0 and 'd' in column 5.
  // The blank on row 1 below shows that the earlier screen was cleared.
  EXPECT_EQ(e.at(2, 0).glyph + e.at(2, 5).glyph, "sd");
  EXPECT_EQ(e.at(1, 0).glyph, " ");
  EXPECT_FALSE(e.cursor_shown());
  // Afterwards the whole screen comes back.
  bytes.clear();
  render(out, cells, 3, 4, true, bytes);
  e.feed(bytes);
  expect_shows(e, out, cells, kVariants[0], "after the notice");
  // This cell held the 'd' of the notice. A renderer that still relied on its record from before
  // the notice would have left it standing.
  EXPECT_EQ(e.at(2, 5).glyph, " ");
}

// On 24 lines a cursor on the left-out line 24 waits on the line above; the
// way there may write that line's own cells again, never line 24's.
TEST(TerminalOutputPlainTest, ACursorOnTheLeftOutLineWaitsOnTheLineAbove) {
  const Variant& v = kVariants[1];  // no column moves: writing cells again is shortest
  // The row count is changed in a copy before set_up and Emulator see it, so both work with 24
  // rows.
  Variant short_terminal = v;
  short_terminal.rows = 24;
  TerminalOutput out;
  set_up(out, short_terminal);
  Emulator e(short_terminal);
  ConsoleCells cells{};
  for (Cell& cell : cells[22]) cell = Cell{'A', 0x17};
  for (Cell& cell : cells[23]) cell = Cell{'B', 0x17};
  std::string bytes;
  render(out, cells, 23, 0, true, bytes);
  e.feed(bytes);
  bytes.clear();
  cells[22][0].ch = 'C';  // drawn just before the cursor's move, in the look it passes over
  render(out, cells, 24, 5, true, bytes);
  e.feed(bytes);
  expect_shows(e, out, cells, short_terminal, "cursor on line 24");
  EXPECT_EQ(e.line(), 22);
  EXPECT_EQ(e.column(), 5);
}

}  // namespace
}  // namespace platform
