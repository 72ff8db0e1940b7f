/*
 * Keeps the screen as a grid of cells with a cursor and a current attribute, and turns written
 * text into changes of that grid. The cursor counts from 1, the cells from 0. After a full line x_
 * stands one past the last column, and the wrap waits for the next printable character. read_key
 * calls present before it waits for a key. set_console must have run before console() is used.
 */
#include "platform/console.h"

#include <algorithm>
#include <cassert>

#include "platform/glyphs.h"

namespace platform {

namespace {
Console* current_console = nullptr;
}  // namespace

Console& console() {
  assert(current_console != nullptr);
  return *current_console;
}

void set_console(Console* c) { current_console = c; }

void Console::go_to(int column, int line) {
  x_ = std::clamp(column, 1, kColumns);
  y_ = std::clamp(line, 1, lines_);
}

// A waiting wrap is reported as the last column.
int Console::where_x() const { return std::min(x_, kColumns); }

void Console::scroll_up() {
  for (int l = 0; l + 1 < lines_; ++l) cells_[l] = cells_[l + 1];
  for (Cell& c : cells_[lines_ - 1]) c = Cell{' ', static_cast<unsigned char>(attr_)};
}

void Console::set_screen_lines(int rows) {
  const int lines = std::clamp(rows, kLines, kMaxLines);
  // Lines that join the grid are blanked, so nothing from an earlier, taller screen reappears.
  for (int l = lines_; l < lines; ++l) cells_[l].fill(Cell{});
  lines_ = lines;
  // Below kLines rows the grid still keeps kLines lines, but screen_lines_ is one less.
  screen_lines_ = rows < kLines ? kLines - 1 : lines;
  y_ = std::min(y_, lines_);
}

void Console::put_char(char c) {
  switch (c) {
    case '\r':
      x_ = 1;
      return;
    case '\n':
      if (y_ == lines_) {
        scroll_up();
      } else {
        ++y_;
      }
      // Drops a waiting wrap, so a full line followed by a newline moves down one line, not two.
      if (x_ > kColumns) x_ = kColumns;
      return;
    case '\b':
      if (x_ > kColumns) x_ = kColumns;
      if (x_ > 1) --x_;
      return;
    case '\a':
      return;
    default:
      break;
  }
  if (x_ > kColumns) {
    x_ = 1;
    if (y_ == lines_) {
      scroll_up();
    } else {
      ++y_;
    }
  }
  cells_[y_ - 1][x_ - 1] = Cell{c, static_cast<unsigned char>(attr_)};
  ++x_;
}

void Console::put_dots(unsigned char dots, char plain) {
  put_char(plain);
  if (plain == '\r' || plain == '\n' || plain == '\b' || plain == '\a') return;
  // put_char has just filled the cell before the cursor.
  Cell& cell = x_ > 1 ? cells_[y_ - 1][x_ - 2] : cells_[y_ - 1][0];
  cell.dots = dots;
}

void Console::write(std::string_view text) {
  const auto attr = static_cast<unsigned char>(attr_);
  size_t i = 0;
  while (i < text.size()) {
    // The bytes that fit on the line before a control byte go in at once.
    if (x_ <= kColumns) {
      Cell* cell = &cells_[y_ - 1][x_ - 1];
      // At column kColumns - 2 there is room for 3 bytes.
      const size_t room = std::min(static_cast<size_t>(kColumns - x_ + 1), text.size() - i);
      size_t n = 0;
      for (; n < room; ++n) {
        const char c = text[i + n];
        if (c == '\r' || c == '\n' || c == '\b' || c == '\a') break;
        cell[n] = Cell{c, attr};
      }
      x_ += static_cast<int>(n);
      i += n;
      // With n at 0 a control byte is next, which put_char handles, as it does a waiting wrap.
      if (n > 0) continue;
    }
    put_char(text[i++]);
  }
}

void Console::clear_screen() {
  for (int l = 0; l < lines_; ++l)
    for (Cell& c : cells_[l]) c = Cell{' ', static_cast<unsigned char>(attr_)};
  x_ = 1;
  y_ = 1;
}

void Console::clear_eol() {
  for (int col = x_; col <= kColumns; ++col)
    cells_[y_ - 1][col - 1] = Cell{' ', static_cast<unsigned char>(attr_)};
}

const Cell& Console::cell(int column, int line) const {
  return cells_[std::clamp(line, 1, lines_) - 1][std::clamp(column, 1, kColumns) - 1];
}

std::string Console::line_bytes(int line) const {
  std::string s;
  for (const Cell& c : cells_[std::clamp(line, 1, lines_) - 1]) s += c.ch;
  return s;
}

std::string Console::line_text(int line) const {
  std::string text;
  for (const Cell& c : cells_[std::clamp(line, 1, lines_) - 1]) {
    if (c.dots != 0)
      append_utf8(text, braille_to_unicode(c.dots));
    else
      append_utf8(text, glyph_to_unicode(static_cast<unsigned char>(c.ch)));
  }
  return text;
}

int Console::read_key() {
  if (!second_code_due_) present();
  int k = next_key();
  // A 0 announces a second code; the next call fetches it without presenting again.
  second_code_due_ = k == 0;
  return k;
}

int Console::read_key_echo() {
  // Taken before read_key changes it: in the pair 0, 72 the 72 is not echoed as "H".
  bool second_code = second_code_due_;
  int k = read_key();
  if (!second_code && k >= 32 && k < 127) put_char(static_cast<char>(k));
  return k;
}

}  // namespace platform
