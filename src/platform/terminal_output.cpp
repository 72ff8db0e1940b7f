#include "platform/terminal_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/glyphs.h"

namespace platform {

namespace {

using Row = std::array<Cell, kColumns>;

// The longest run of unchanged cells written over rather than moved across.
constexpr int kLongestRewrite = 12;

const std::string& made(std::string& slot, std::string (*make)(int), int value) {
  if (slot.empty()) slot = make(value);
  return slot;
}

bool same_cell(const Cell& a, const Cell& b) {
  return a.ch == b.ch && a.attr == b.attr && a.dots == b.dots;
}

// How the cell goes out: its braille pattern, or its byte.
const TerminalGlyph& glyph_of(const TerminalOutput& out, const Cell& cell) {
  if (cell.dots != 0 && out.braille[cell.dots].length != 0) return out.braille[cell.dots];
  return out.glyphs[static_cast<unsigned char>(cell.ch)];
}

// Whether the cell can be written again as it stands, with the attribute
// and character set now in effect.
bool writes_as_is(const TerminalOutput& out, const Cell& cell) {
  if (!out.look_known || !(out.looks[cell.attr] == out.look)) return false;
  if (!out.uses_line_drawing) return true;
  return out.line_drawing == (glyph_of(out, cell).line_drawing ? 1 : 0);
}

// The bytes of cells [from, to) of a row written again as they stand, or
// -1 when one of them cannot be.
int rewrite_length(const TerminalOutput& out, const Row& row, int from, int to) {
  if (to - from > kLongestRewrite) return -1;
  int length = 0;
  for (int k = from; k < to; ++k) {
    if (!writes_as_is(out, row[k])) return -1;
    length += glyph_of(out, row[k]).length;
  }
  return length;
}

void append_glyphs(const TerminalOutput& out, const Row& row, int from, int to,
                   std::string& bytes) {
  for (int k = from; k < to; ++k) {
    const TerminalGlyph& g = glyph_of(out, row[k]);
    bytes.append(g.bytes.data(), g.length);
  }
}

// Moves the cursor to (`line`, `column`) the shortest way: the cells of
// `row` before `column` are what the terminal shows on that line, so the
// cursor may also pass over them by writing them again.
void move(TerminalOutput& out, int line, int column, const Row& row, std::string& bytes) {
  if (out.cursor_line == line && out.cursor_column == column) return;
  const TerminalStrings& s = out.strings;
  enum class Way { position, column, line, rewrite, carriage } way = Way::position;
  std::string& position = out.moves[line][column];
  if (position.empty() && s.move_to != nullptr) position = s.move_to(line, column);
  size_t best = position.empty() ? static_cast<size_t>(-1) : position.size();
  if (out.cursor_line >= 0) {
    if (out.cursor_line == line) {
      if (column > out.cursor_column) {
        const int rewrite = rewrite_length(out, row, out.cursor_column, column);
        if (rewrite >= 0 && static_cast<size_t>(rewrite) < best) {
          best = static_cast<size_t>(rewrite);
          way = Way::rewrite;
        }
      }
      if (s.to_column != nullptr) {
        const std::string& to = made(out.column_moves[column], s.to_column, column);
        if (to.size() < best) {
          best = to.size();
          way = Way::column;
        }
      }
    } else if (out.cursor_column == column && s.to_line != nullptr) {
      const std::string& to = made(out.line_moves[line], s.to_line, line);
      if (to.size() < best) {
        best = to.size();
        way = Way::line;
      }
    }
    if (!s.carriage_return.empty() && (out.cursor_line == line || s.to_line != nullptr)) {
      const int carriage_rewrite = rewrite_length(out, row, 0, column);
      if (carriage_rewrite >= 0) {
        size_t length = s.carriage_return.size() + static_cast<size_t>(carriage_rewrite);
        if (out.cursor_line != line) length += made(out.line_moves[line], s.to_line, line).size();
        if (length < best) {
          best = length;
          way = Way::carriage;
        }
      }
    }
  }
  switch (way) {
    case Way::position:
      bytes += position;
      break;
    case Way::column:
      bytes += out.column_moves[column];
      break;
    case Way::line:
      bytes += out.line_moves[line];
      break;
    case Way::rewrite:
      append_glyphs(out, row, out.cursor_column, column, bytes);
      break;
    case Way::carriage:
      bytes += s.carriage_return;
      if (out.cursor_line != line) bytes += out.line_moves[line];
      append_glyphs(out, row, 0, column, bytes);
      break;
  }
  out.cursor_line = line;
  out.cursor_column = column;
}

void reset_look(TerminalOutput& out, std::string& bytes) {
  bytes += out.strings.default_colours;
  bytes += out.strings.normal;
  out.look = TerminalLook{};
  out.look_known = true;
  // The reset ends the alternate set where it holds the string for that.
  if (out.uses_line_drawing) out.line_drawing = out.normal_ends_line_drawing ? 0 : -1;
}

void set_look(TerminalOutput& out, const TerminalLook& want, std::string& bytes) {
  if (out.look_known && out.look == want) return;
  const TerminalLook& now = out.look;
  if (!out.look_known || (now.bold && !want.bold) || (now.reverse && !want.reverse) ||
      (now.fg >= 0 && want.fg < 0) || (now.bg >= 0 && want.bg < 0))
    reset_look(out, bytes);
  const TerminalStrings& s = out.strings;
  if (want.bold && !out.look.bold) bytes += s.bold;
  if (want.reverse && !out.look.reverse) bytes += s.reverse;
  if (want.fg >= 0 && want.fg != out.look.fg && s.foreground != nullptr)
    bytes += made(out.foregrounds[want.fg & 15], s.foreground, want.fg & 15);
  if (want.bg >= 0 && want.bg != out.look.bg && s.background != nullptr)
    bytes += made(out.backgrounds[want.bg & 15], s.background, want.bg & 15);
  out.look = want;
}

// Writes the cell at the cursor; `drawn_attr` is the attribute whose look
// is in effect (-1 when it may not be), so that a run of cells of one
// attribute checks the look once.
void put(TerminalOutput& out, const Cell& cell, int& drawn_attr, std::string& bytes) {
  const TerminalGlyph& g = glyph_of(out, cell);
  if (cell.attr != drawn_attr) {
    set_look(out, out.looks[cell.attr], bytes);
    drawn_attr = cell.attr;
  }
  if (out.uses_line_drawing) {
    const int want = g.line_drawing ? 1 : 0;
    if (out.line_drawing != want) {
      bytes += want != 0 ? out.strings.line_drawing_on : out.strings.line_drawing_off;
      out.line_drawing = want;
    }
  }
  if (g.length == 1)
    bytes.push_back(g.bytes[0]);
  else
    bytes.append(g.bytes.data(), g.length);
  // After the last column the terminal may wrap at once or at the next
  // character: the cursor's place is not known.
  if (++out.cursor_column >= out.columns) out.cursor_line = out.cursor_column = -1;
}

// Whether clearing to the end of the line shows blanks in this look.
bool clears_as(const TerminalOutput& out, const TerminalLook& look) {
  // Wider terminals: clearing would colour the cells right of the console.
  return !out.strings.clear_to_end.empty() && out.columns == kColumns && !look.reverse &&
         (out.strings.clear_keeps_colour || look.bg < 0);
}

bool is_blank(const Cell& cell) { return cell.ch == ' ' && cell.dots == 0; }

// The first column from which the row holds only blanks of one attribute.
int blanks_from(const Row& row) {
  int from = kColumns;
  while (from > 0 && is_blank(row[from - 1]) && row[from - 1].attr == row[kColumns - 1].attr)
    --from;
  return from;
}

void show_cursor(TerminalOutput& out, bool shown, std::string& bytes) {
  if (out.cursor_shown == (shown ? 1 : 0)) return;
  bytes += shown ? out.strings.show_cursor : out.strings.hide_cursor;
  out.cursor_shown = shown ? 1 : 0;
}

void end_with_normal_look(TerminalOutput& out, std::string& bytes) {
  if (!out.look_known || !(out.look == TerminalLook{})) reset_look(out, bytes);
  if (out.uses_line_drawing && out.line_drawing != 0) {
    bytes += out.strings.line_drawing_off;
    out.line_drawing = 0;
  }
}

}  // namespace

void set_terminal(TerminalOutput& out, const TerminalStrings& strings,
                  const std::array<TerminalGlyph, 256>& glyphs,
                  const std::array<TerminalLook, 256>& looks) {
  out.strings = strings;
  out.glyphs = glyphs;
  out.looks = looks;
  out.uses_line_drawing = false;
  for (const TerminalGlyph& g : glyphs)
    out.uses_line_drawing = out.uses_line_drawing || g.line_drawing;
  out.normal_ends_line_drawing = !strings.line_drawing_off.empty() &&
                                 strings.normal.find(strings.line_drawing_off) != std::string::npos;
  for (auto& line : out.moves)
    for (std::string& s : line) s.clear();
  for (std::string& s : out.column_moves) s.clear();
  for (std::string& s : out.line_moves) s.clear();
  for (std::string& s : out.foregrounds) s.clear();
  for (std::string& s : out.backgrounds) s.clear();
  forget_terminal(out);
}

void show_braille(TerminalOutput& out, bool shown) {
  for (int dots = 0; dots < 256; ++dots) {
    TerminalGlyph& g = out.braille[dots];
    g = TerminalGlyph{};
    if (!shown || dots == 0) continue;
    std::string text;
    append_utf8(text, braille_to_unicode(static_cast<unsigned char>(dots)));
    std::memcpy(g.bytes.data(), text.data(), text.size());
    g.length = static_cast<unsigned char>(text.size());
  }
  forget_terminal(out);
}

void forget_terminal(TerminalOutput& out) {
  out.shown_valid = false;
  out.cursor_line = out.cursor_column = -1;
  out.look_known = false;
  out.line_drawing = -1;
  out.cursor_shown = -1;
}

int terminal_line(int line, int rows, int lines) {
  if (rows >= lines || line < rows) return line - 1;
  return line == lines ? rows - 1 : -1;
}

int console_line(int at, int rows, int lines) {
  return rows < lines && at == rows - 1 ? lines : at + 1;
}

void render(TerminalOutput& out, const ConsoleCells& cells, int line, int column,
            bool cursor_visible, std::string& bytes) {
  if (!cursor_visible) show_cursor(out, false, bytes);
  // Nothing known: clear, and draw every cell but the blanks clearing made.
  const bool fresh = !out.shown_valid;
  if (fresh) {
    reset_look(out, bytes);
    if (!out.strings.clear.empty()) {
      bytes += out.strings.clear;
      out.cursor_line = out.cursor_column = 0;
    }
  }
  const TerminalLook plain{};
  int drawn_attr = -1;
  const int lines = std::clamp(out.lines, kLines, kMaxLines);
  for (int l = 1; l <= lines; ++l) {
    const int at = terminal_line(l, out.rows, lines);
    if (at < 0) continue;
    const Row& row = cells[l - 1];
    Row& shown = out.shown[l - 1];
    if (!fresh && std::memcmp(shown.data(), row.data(), sizeof row) == 0) continue;
    const int blanks = blanks_from(row);
    for (int c = 0; c < kColumns; ++c) {
      const Cell& cell = row[c];
      const bool changed =
          fresh ? !(is_blank(cell) && out.looks[cell.attr] == plain) : !same_cell(cell, shown[c]);
      if (!changed) continue;
      if (at == out.rows - 1 && c == out.columns - 1 && out.strings.last_cell_scrolls) continue;
      const TerminalLook& look = out.looks[cell.attr];
      if (c >= blanks && clears_as(out, look) &&
          static_cast<size_t>(kColumns - c) > out.strings.clear_to_end.size()) {
        move(out, at, c, row, bytes);
        set_look(out, look, bytes);
        drawn_attr = cell.attr;
        bytes += out.strings.clear_to_end;
        break;
      }
      if (out.cursor_line != at || out.cursor_column != c) move(out, at, c, row, bytes);
      put(out, cell, drawn_attr, bytes);
    }
    shown = row;
  }
  out.shown_valid = true;
  // A cursor on a line a short terminal leaves out waits on the line above
  // the status line.
  const int shown_at = terminal_line(std::clamp(line, 1, lines), out.rows, lines);
  const int at = shown_at >= 0 ? shown_at : out.rows - 2;
  move(out, at, std::clamp(column, 0, kColumns - 1), cells[console_line(at, out.rows, lines) - 1],
       bytes);
  end_with_normal_look(out, bytes);
  if (cursor_visible) show_cursor(out, true, bytes);
}

void render_plain(TerminalOutput& out, const std::array<std::pair<int, std::string_view>, 3>& lines,
                  std::string& bytes) {
  show_cursor(out, false, bytes);
  reset_look(out, bytes);
  bytes += out.strings.clear;
  for (const auto& [line, text] : lines) {
    if (out.strings.move_to != nullptr) bytes += out.strings.move_to(line, 0);
    bytes += text;
  }
  const int shown = out.cursor_shown;
  forget_terminal(out);
  out.look_known = true;  // normal, from the reset
  out.cursor_shown = shown;
}

}  // namespace platform
