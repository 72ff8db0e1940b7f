// The drawing of the terminal, played into a small emulator of an
// ANSI-style terminal: after any sequence of screens, the terminal must show
// exactly the console's cells, with the cursor where it was asked to be and
// normal attributes in effect, on terminals with and without the optional
// strings.
#include "platform/terminal_output.h"

#include <gtest/gtest.h>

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
  bool braille = false;  // braille cells as their patterns, else as their plain characters
  int lines = kLines;    // the console's lines
};

// The variant by its name in test listings (not its bytes, which hold a
// pointer and change from build to build).
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

const Variant kVariants[] = {
    {"xterm_like", 25, 80, true, true, false, true, false, false, true},
    {"no_erase_colour_no_column_moves", 25, 80, false, false, false, true, false},
    {"twenty_four_lines", 24, 80, true, true, false, true, false},
    {"wider_and_taller", 30, 100, true, true, false, true, false},
    {"last_cell_scrolls", 25, 80, true, true, true, true, false},
    {"monochrome_line_drawing", 25, 80, false, true, false, false, true},
    {"line_drawing_ended_by_normal", 25, 80, true, true, false, true, true, true},
    // A taller console on a terminal as tall (and wider), and one the
    // terminal has become shorter than: its first lines and the status line.
    {"taller_console_132_by_43", 43, 132, true, true, false, true, false, false, false, 43},
    {"console_taller_than_the_terminal", 30, 80, true, true, false, true, false, false, false, 43},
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
  bool line_drawing = false;
};

// An ANSI-style terminal that understands the strings above.
class Emulator {
 public:
  Emulator(const Variant& v)
      : v_(v),
        screen_(static_cast<size_t>(v.rows), std::vector<Shown>(static_cast<size_t>(v.columns))) {}

  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i + 1);
      } else if (b == '\r') {
        column_ = 0;
        pending_wrap_ = false;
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

  void scribble() {
    for (auto& row : screen_)
      for (Shown& s : row) s.glyph.assign(1, '#');
    look_ = {3, 5, true, false};
  }

 private:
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
    if (line_ + 1 < v_.rows) {
      ++line_;
      return;
    }
    screen_.erase(screen_.begin());
    screen_.emplace_back(static_cast<size_t>(v_.columns));
  }

  Shown blank() const {
    Shown s;
    if (v_.erase_keeps_colour) s.look.bg = look_.bg;
    return s;
  }

  size_t escape(const std::string& bytes, size_t i) {
    if (bytes[i] == '(') {
      line_drawing_ = bytes[i + 1] == '0';
      return i + 2;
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
    switch (pick(7)) {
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
    expect_shows(e, out, cells, v, name);
    if (HasFatalFailure()) return;
    const int at = terminal_line(line, v.rows, v.lines);
    ASSERT_EQ(e.line(), at < 0 ? v.rows - 2 : at) << name;
    ASSERT_EQ(e.column(), column) << name;
    ASSERT_EQ(e.cursor_shown(), visible) << name;
    ASSERT_EQ(e.look(), TerminalLook{}) << name << ": normal attributes at the end";
    ASSERT_FALSE(e.line_drawing()) << name;
    // The same cells again: nothing to send but the cursor's move.
    bytes.clear();
    render(out, cells, line, column, visible, bytes);
    ASSERT_EQ(bytes, "") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalOutputTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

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
  EXPECT_EQ(e.at(2, 0).glyph + e.at(2, 5).glyph, "sd");
  EXPECT_EQ(e.at(1, 0).glyph, " ");
  EXPECT_FALSE(e.cursor_shown());
  // Afterwards the whole screen comes back.
  bytes.clear();
  render(out, cells, 3, 4, true, bytes);
  e.feed(bytes);
  expect_shows(e, out, cells, kVariants[0], "after the notice");
  EXPECT_EQ(e.at(2, 5).glyph, " ");
}

// On 24 lines a cursor on the left-out line 24 waits on the line above; the
// way there may write that line's own cells again, never line 24's.
TEST(TerminalOutputPlainTest, ACursorOnTheLeftOutLineWaitsOnTheLineAbove) {
  const Variant& v = kVariants[1];  // no column moves: writing cells again is shortest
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
