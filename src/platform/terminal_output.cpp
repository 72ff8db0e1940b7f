#include "platform/terminal_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/glyphs.h"

namespace platform {

namespace {

using Row = std::array<Cell, kColumns>;

// The longest run of unchanged cells written over rather than moved across.
constexpr int kLongestRewrite = 12;
// About what moving the cursor to a line costs, as the scroll's reckoning
// counts it.
constexpr int kMoveBytes = 7;
// The most scrolls of one present (one per window that moved, say).
constexpr int kMostScrolls = 4;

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
  enum class Way { position, column, line, rewrite, carriage, left } way = Way::position;
  std::string& position = out.moves[line][column];
  if (position.empty() && s.move_to != nullptr) position = s.move_to(line, column);
  size_t best = position.empty() ? static_cast<size_t>(-1) : position.size();
  if (out.cursor_line >= 0) {
    if (out.cursor_line == line) {
      if (column == out.cursor_column - 1 && !s.cursor_left.empty() &&
          s.cursor_left.size() < best) {
        best = s.cursor_left.size();
        way = Way::left;
      }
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
    case Way::left:
      bytes += s.cursor_left;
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

// --- Lines that moved by whole lines. ---

// About the bytes that drawing `row` costs where the terminal shows `shown`
// (blanks in its own colours with `from_blank`): the glyphs of the cells
// that differ, one clearing for trailing blanks where it clears as them,
// and a move of the cursor. 0 when nothing differs.
int draw_cost(const TerminalOutput& out, const Row& row, const Row& shown, bool from_blank) {
  const int blanks = blanks_from(row);
  int cost = 0;
  for (int c = 0; c < kColumns; ++c) {
    const Cell& cell = row[c];
    const bool changed =
        from_blank ? !(is_blank(cell) && out.plain_looks[cell.attr]) : !same_cell(cell, shown[c]);
    if (!changed) continue;
    if (c >= blanks && clears_as(out, out.looks[cell.attr])) {
      cost += static_cast<int>(out.strings.clear_to_end.size());
      break;
    }
    cost += glyph_of(out, cell).length;
  }
  return cost > 0 ? cost + kMoveBytes : 0;
}

// A hash of a line's cells, eight bytes at a time.
std::uint64_t line_hash(const Row& row) {
  static_assert(sizeof(Row) % sizeof(std::uint64_t) == 0);
  std::uint64_t h = 14695981039346656037ULL;
  const auto* bytes = reinterpret_cast<const unsigned char*>(row.data());
  for (size_t k = 0; k < sizeof(Row); k += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    h = (h ^ word) * 1099511628211ULL;
    h ^= h >> 29;
  }
  return h;
}

const std::string& whole_region(TerminalOutput& out) {
  if (out.whole_region_rows != out.rows) {
    out.whole_region = out.strings.scroll_region(0, out.rows - 1);
    out.whole_region_rows = out.rows;
  }
  return out.whole_region;
}

// The bytes that move the region's lines by `count`, the cursor already on
// its edge: the one-line string `count` times or the counted one, whichever
// is shorter (appended to `bytes` when given); their length.
size_t scroll_by(TerminalOutput& out, bool up, int count, std::string* bytes = nullptr) {
  const TerminalStrings& s = out.strings;
  const std::string& one = up ? s.scroll_forward : s.scroll_reverse;
  std::string (*by)(int) = up ? s.scroll_forward_by : s.scroll_reverse_by;
  const size_t repeated = one.size() * static_cast<size_t>(count);
  const bool counted =
      by != nullptr &&
      (one.empty() ||
       (count > 1 &&
        made((up ? out.forward_by : out.reverse_by)[count], by, count).size() < repeated));
  if (counted) {
    const std::string& text = made((up ? out.forward_by : out.reverse_by)[count], by, count);
    if (bytes != nullptr) *bytes += text;
    return text.size();
  }
  if (bytes != nullptr)
    for (int k = 0; k < count; ++k) *bytes += one;
  return repeated;
}

// A move of lines by the scroll region: lines top..bottom (terminal lines)
// go up (or down) by `count`; `saves` is what it saves in bytes, about.
struct Scroll {
  int top = 0;
  int bottom = 0;
  int count = 0;
  bool up = true;
  int saves = 0;
};

// What the scroll's reckoning knows through one render of the terminal
// lines that show console lines, by terminal line; each figure is made when
// first needed, and again for the lines a scroll moved.
struct Lines {
  int n = 0;
  int changed = 0;                        // lines that differ from what they show
  std::array<int, kMaxLines> console{};   // the console line (0-based) of each terminal line
  std::array<bool, kMaxLines> differs{};  // it differs from what it shows
  std::array<int, kMaxLines> in_place{};  // the cost of drawing it over what it shows, -1 not made
  std::array<int, kMaxLines> from_blank{};  // the cost of drawing it over blanks, -1 not made
  std::array<bool, kMaxLines> want_hashed{};
  std::array<std::uint64_t, kMaxLines> want_hash{};  // of the cells it should show
};

// Whether terminal line `t` differs from what it shows.
void reckon_line(const TerminalOutput& out, const ConsoleCells& cells, Lines& lines, int t) {
  const int l = lines.console[t];
  if (lines.differs[t]) --lines.changed;
  lines.differs[t] =
      out.blank[l] || std::memcmp(cells[l].data(), out.shown[l].data(), sizeof(Row)) != 0;
  if (lines.differs[t]) ++lines.changed;
  lines.in_place[t] = -1;
  lines.want_hashed[t] = false;
}

Lines lines_of(const TerminalOutput& out, const ConsoleCells& cells, int console_lines) {
  Lines lines;
  lines.n = std::min(out.rows, console_lines);
  lines.from_blank.fill(-1);
  for (int t = 0; t < lines.n; ++t) {
    lines.console[t] = console_line(t, out.rows, console_lines) - 1;
    reckon_line(out, cells, lines, t);
  }
  return lines;
}

// The hashes of what each line shows (kept from present to present) and
// of what the lines that differ should show.
void hash_lines(TerminalOutput& out, const ConsoleCells& cells, Lines& lines) {
  for (int t = 0; t < lines.n; ++t) {
    const int l = lines.console[t];
    if (!out.blank[l] && !out.shown_hashed[l]) {
      out.shown_hash[l] = line_hash(out.shown[l]);
      out.shown_hashed[l] = true;
    }
    if (lines.want_hashed[t]) continue;
    lines.want_hash[t] = lines.differs[t] ? line_hash(cells[l]) : out.shown_hash[l];
    lines.want_hashed[t] = true;
  }
}

// Whether terminal line `t` should show what terminal line `from` shows.
// The last line does not move where its last cell is never written.
bool moved_from(const TerminalOutput& out, const ConsoleCells& cells, const Lines& lines, int t,
                int from) {
  const int shown = lines.console[from];
  if (from == out.rows - 1 && out.strings.last_cell_scrolls) return false;
  return !out.blank[shown] && lines.want_hash[t] == out.shown_hash[shown] &&
         std::memcmp(cells[lines.console[t]].data(), out.shown[shown].data(), sizeof(Row)) == 0;
}

int in_place_cost(const TerminalOutput& out, const ConsoleCells& cells, Lines& lines, int t) {
  if (lines.in_place[t] < 0) {
    const int l = lines.console[t];
    lines.in_place[t] = lines.differs[t] ? draw_cost(out, cells[l], out.shown[l], out.blank[l]) : 0;
  }
  return lines.in_place[t];
}

// What bringing in lines first..last as blanks costs more than drawing
// them over what they show.
int blank_loss(const TerminalOutput& out, const ConsoleCells& cells, Lines& lines, int first,
               int last) {
  int loss = 0;
  for (int t = first; t <= last; ++t) {
    if (lines.from_blank[t] < 0) {
      const Row& want = cells[lines.console[t]];
      lines.from_blank[t] = draw_cost(out, want, want, true);
    }
    loss += lines.from_blank[t] - in_place_cost(out, cells, lines, t);
  }
  return loss;
}

// The move of lines by the scroll region that saves the most bytes, with
// `saves` 0 when none saves any. A run of lines that moved by `count` is
// taken whole where the lines it brings in stay the same (moving up, its
// top; moving down, its bottom), and cut short at the other end where the
// lines the region brings in would cost more drawn from blanks.
Scroll best_scroll(TerminalOutput& out, const ConsoleCells& cells, Lines& lines) {
  const TerminalStrings& s = out.strings;
  Scroll best;
  const bool can_up = !s.scroll_forward.empty() || s.scroll_forward_by != nullptr;
  const bool can_down = !s.scroll_reverse.empty() || s.scroll_reverse_by != nullptr;
  if (s.scroll_region == nullptr || s.move_to == nullptr || (!can_up && !can_down)) return best;
  // One line drawn again costs less than any move of the region.
  if (lines.changed < 2) return best;
  hash_lines(out, cells, lines);
  // Nothing to reckon unless a line that changed shows elsewhere.
  bool elsewhere = false;
  for (int t = 0; t < lines.n && !elsewhere; ++t) {
    if (!lines.differs[t]) continue;
    for (int from = 0; from < lines.n && !elsewhere; ++from)
      elsewhere = from != t && moved_from(out, cells, lines, t, from);
  }
  if (!elsewhere) return best;
  std::array<int, kMaxLines + 1> gains{};  // prefix sums of the in-place costs
  for (int t = 0; t < lines.n; ++t) gains[t + 1] = gains[t] + in_place_cost(out, cells, lines, t);
  const int region = 2 * static_cast<int>(whole_region(out).size()) + 2 * kMoveBytes;
  for (int count = 1; count < lines.n; ++count) {
    if (can_up) {
      const int cost = region + static_cast<int>(scroll_by(out, true, count));
      // Line t shows what line t + count shows; lines t+1..t+count come in blank.
      for (int t = 0; t + count < lines.n;) {
        if (!moved_from(out, cells, lines, t, t + count)) {
          ++t;
          continue;
        }
        const int top = t;
        for (; t + count < lines.n && moved_from(out, cells, lines, t, t + count); ++t) {
          if (gains[t + 1] - gains[top] <= cost) continue;
          const int saves =
              gains[t + 1] - gains[top] - blank_loss(out, cells, lines, t + 1, t + count) - cost;
          if (saves > best.saves) best = Scroll{top, t + count, count, true, saves};
        }
      }
    }
    if (can_down) {
      const int cost = region + static_cast<int>(scroll_by(out, false, count));
      // Line t shows what line t - count shows; lines first-count..first-1 come in blank.
      for (int t = count; t < lines.n;) {
        if (!moved_from(out, cells, lines, t, t - count)) {
          ++t;
          continue;
        }
        int bottom = t;
        while (bottom + 1 < lines.n &&
               moved_from(out, cells, lines, bottom + 1, bottom + 1 - count))
          ++bottom;
        for (int first = t; first <= bottom; ++first) {
          if (gains[bottom + 1] - gains[first] <= cost) break;
          const int saves = gains[bottom + 1] - gains[first] -
                            blank_loss(out, cells, lines, first - count, first - 1) - cost;
          if (saves > best.saves) best = Scroll{first - count, bottom, count, false, saves};
        }
        t = bottom + 1;
      }
    }
  }
  return best;
}

// Sends the move, in normal attributes (the lines it brings in are then
// blanks in the terminal's own colours), and moves what the drawing knows
// of the lines with it.
void apply_scroll(TerminalOutput& out, const ConsoleCells& cells, const Scroll& scroll,
                  Lines& lines, std::string& bytes) {
  if (!out.look_known || !(out.look == TerminalLook{})) reset_look(out, bytes);
  const bool whole = scroll.top == 0 && scroll.bottom == out.rows - 1;
  if (!whole) bytes += out.strings.scroll_region(scroll.top, scroll.bottom);
  const int edge = scroll.up ? scroll.bottom : scroll.top;
  std::string& position = out.moves[edge][0];
  if (position.empty()) position = out.strings.move_to(edge, 0);
  bytes += position;
  scroll_by(out, scroll.up, scroll.count, &bytes);
  if (!whole) bytes += whole_region(out);
  out.cursor_line = out.cursor_column = -1;
  auto take = [&out, &lines](int t, int from) {
    const int to = lines.console[t];
    const int l = lines.console[from];
    out.shown[to] = out.shown[l];
    out.blank[to] = out.blank[l];
    out.shown_hash[to] = out.shown_hash[l];
    out.shown_hashed[to] = out.shown_hashed[l];
  };
  if (scroll.up) {
    for (int t = scroll.top; t + scroll.count <= scroll.bottom; ++t) take(t, t + scroll.count);
    for (int t = scroll.bottom - scroll.count + 1; t <= scroll.bottom; ++t)
      out.blank[lines.console[t]] = true;
  } else {
    for (int t = scroll.bottom; t - scroll.count >= scroll.top; --t) take(t, t - scroll.count);
    for (int t = scroll.top; t < scroll.top + scroll.count; ++t) out.blank[lines.console[t]] = true;
  }
  for (int t = scroll.top; t <= scroll.bottom; ++t) reckon_line(out, cells, lines, t);
}

}  // namespace

void set_terminal(TerminalOutput& out, const TerminalStrings& strings,
                  const std::array<TerminalGlyph, 256>& glyphs,
                  const std::array<TerminalLook, 256>& looks) {
  out.strings = strings;
  out.glyphs = glyphs;
  out.looks = looks;
  for (int b = 0; b < 256; ++b) out.plain_looks[b] = looks[b] == TerminalLook{};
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
  for (std::string& s : out.forward_by) s.clear();
  for (std::string& s : out.reverse_by) s.clear();
  out.whole_region_rows = 0;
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
  const int lines = std::clamp(out.lines, kLines, kMaxLines);
  if (!out.shown_valid) {
    // Nothing known: clear, and draw every cell but the blanks clearing made.
    reset_look(out, bytes);
    if (!out.strings.clear.empty()) {
      bytes += out.strings.clear;
      out.cursor_line = out.cursor_column = 0;
    }
    out.blank.fill(true);
    out.shown_valid = true;
  } else {
    Lines reckoning = lines_of(out, cells, lines);
    for (int k = 0; k < kMostScrolls; ++k) {
      const Scroll scroll = best_scroll(out, cells, reckoning);
      if (scroll.saves <= 0) break;
      apply_scroll(out, cells, scroll, reckoning, bytes);
    }
  }
  int drawn_attr = -1;
  for (int l = 1; l <= lines; ++l) {
    const int at = terminal_line(l, out.rows, lines);
    if (at < 0) continue;
    const Row& row = cells[l - 1];
    Row& shown = out.shown[l - 1];
    const bool from_blank = out.blank[l - 1];
    if (!from_blank && std::memcmp(shown.data(), row.data(), sizeof row) == 0) continue;
    const int blanks = blanks_from(row);
    for (int c = 0; c < kColumns; ++c) {
      const Cell& cell = row[c];
      const bool changed =
          from_blank ? !(is_blank(cell) && out.plain_looks[cell.attr]) : !same_cell(cell, shown[c]);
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
    out.blank[l - 1] = false;
    out.shown_hashed[l - 1] = false;
  }
  // A cursor on a line a short terminal leaves out waits on the line above
  // the status line.
  const int shown_at = terminal_line(std::clamp(line, 1, lines), out.rows, lines);
  const int at = shown_at >= 0 ? shown_at : out.rows - 2;
  move(out, at, std::clamp(column, 0, kColumns - 1), cells[console_line(at, out.rows, lines) - 1],
       bytes);
  if (cursor_visible) show_cursor(out, true, bytes);
}

void release(TerminalOutput& out, std::string& bytes) {
  end_with_normal_look(out, bytes);
  show_cursor(out, true, bytes);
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
