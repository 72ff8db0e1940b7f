/*
 * Draws a family of curves with marks, axes, labels and a legend into a rectangle of console
 * cells. Values pass through the axis scales to pixels, two across and four down in each cell,
 * with y counted from the bottom. Series and marks are first gathered in a Canvas, which is then
 * written out cell by cell. Curve names, axes, tick labels and the legend go straight to the
 * console afterwards, so the order of drawing decides what stays visible.
 */
#include "viewer/curve_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "check/curve_scale.h"
#include "platform/glyphs.h"
#include "platform/text.h"

namespace viewer {

namespace {

using check::axis_label;
using check::short_level;
using check::tick_label;

using check::Scale;

// The pixel of a value on an axis of `pixels` pixels (0 at lo), or none
// outside the scale.
std::optional<int> pixel(const Scale& s, double v, int pixels) {
  const std::optional<double> t = check::scale_position(s, v);
  if (!t) return std::nullopt;
  // The scale's ends fall on the first and last pixel: with 100 pixels, position 0.5 gives 49.5,
  // rounded to pixel 50.
  return std::clamp(static_cast<int>(std::lround(*t * (pixels - 1))), 0, pixels - 1);
}

// The plot's cells while it is drawn: dots and which series set them last.
struct Canvas {
  int columns = 0, rows = 0;  // cells
  std::vector<unsigned char> dots;
  // One owner per cell, since a cell has a single attribute: the last series to touch it colours
  // the other series' dots there too.
  std::vector<int> owner;    // the series' index, -1 none
  std::vector<char> letter;  // a mark's letter, 0 none
  std::vector<int> letter_attr;

  Canvas(int c, int r)
      : columns(c),
        rows(r),
        dots(static_cast<size_t>(c * r), 0),
        owner(static_cast<size_t>(c * r), -1),
        letter(static_cast<size_t>(c * r), 0),
        letter_attr(static_cast<size_t>(c * r), 0) {}

  // Pixel (px, py), py counted from the bottom.
  void set(int px, int py, int series) {
    if (px < 0 || py < 0 || px >= columns * 2 || py >= rows * 4) return;
    // Pixels count upwards but cells and dot rows count downwards. With 5 rows, py 0 gives
    // from_top 19, which is cell row 4, dot row 3; px 7 is the right dot of column 3.
    const int from_top = rows * 4 - 1 - py;
    const size_t cell = static_cast<size_t>((from_top / 4) * columns + px / 2);
    // Dots add up, so lines that cross in a cell both stay visible.
    dots[cell] |= platform::braille_bit(from_top % 4, px % 2);
    owner[cell] = series;
  }

  // A letter takes a whole cell, and a later one in the same cell replaces it. The dots below are
  // kept but not shown.
  void put_letter(int px, int py, char c, int attr) {
    if (px < 0 || py < 0 || px >= columns * 2 || py >= rows * 4) return;
    const int from_top = rows * 4 - 1 - py;
    const size_t cell = static_cast<size_t>((from_top / 4) * columns + px / 2);
    letter[cell] = c;
    letter_attr[cell] = attr;
  }
};

// A line of pixels from a to b; `dashed` leaves out every other pair.
void draw_line(Canvas& canvas, int x0, int y0, int x1, int y1, int series, bool dashed, int& step) {
  // Integer line stepping (Bresenham): dy is held negative, so error weighs both directions in one
  // number. From (0,0) to (3,1) it sets (0,0), (1,0), (2,1) and (3,1).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    // Steps 0 and 1 are drawn, 2 and 3 left out. step belongs to the caller, so the dashes run on
    // across short segments instead of starting afresh at each point.
    if (!dashed || (step / 2) % 2 == 0) canvas.set(x0, y0, series);
    ++step;
    // Tested after drawing and before moving, so both ends are set and a line of length zero still
    // gives one pixel.
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    // Uses the same e2 as the test above, not the changed error; both may hold in one pass, which
    // makes a diagonal step.
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void write_at(platform::Console& c, int column, int line, int attr, const std::string& text) {
  c.go_to(column, line);
  c.set_attr(attr);
  c.write(text);
}

}  // namespace

// Chooses one character that resembles a cell's dots: tall shapes by their slant, flat ones by
// their mean height. Row 0 is the top.
char plain_of_dots(unsigned char dots) {
  if (dots == 0) return ' ';
  int rows = 0, top = 4, bottom = -1, count = 0;
  double row_sum = 0, upper_column = 0, lower_column = 0;
  int upper = 0, lower = 0;
  bool columns[2] = {false, false};
  for (int r = 0; r < 4; ++r) {
    bool in_row = false;
    for (int c = 0; c < 2; ++c) {
      if ((dots & platform::braille_bit(r, c)) == 0) continue;
      in_row = true;
      columns[c] = true;
      ++count;
      row_sum += r;
      if (r < 2) {
        upper_column += c;
        ++upper;
      } else {
        lower_column += c;
        ++lower;
      }
    }
    if (in_row) {
      ++rows;
      top = std::min(top, r);
      bottom = std::max(bottom, r);
    }
  }
  // Dots two or more rows apart count as a steep line. The mean column of the upper half against
  // the lower gives the slant: top right with bottom left has a = 1, b = 0, hence '/'.
  if (bottom - top >= 2) {
    if (!(columns[0] && columns[1]) || upper == 0 || lower == 0) return '|';
    const double a = upper_column / upper, b = lower_column / lower;
    if (a > b + 0.25) return '/';
    if (b > a + 0.25) return '\\';
    return '|';
  }
  // Rows 0 and 1 with one dot each have mean 0.5 and give an apostrophe; a dash in row 1 gives
  // '-'; rows 2 and 3 average 2.5 and give '.'.
  const double mean = row_sum / count;
  if (mean < 0.75) return '\'';
  if (mean < 2.25) return '-';
  return '.';
}

void draw_curve_plot(platform::Console& c, const check::Curve& curve, const PlotArea& area,
                     const PlotLook& look) {
  // A smaller area is still drawn 24 wide and 5 high, so the caller needs that much room. Three
  // lines of the height go to the legend, the x axis and its labels.
  const int width = std::max(24, area.width);
  const int height = std::max(5, area.height);
  const int plot_rows = height - 3;

  // The blank area.
  for (int line = area.top; line < area.top + height; ++line)
    write_at(c, area.left, line, look.text, std::string(static_cast<size_t>(width), ' '));

  // Scales over every series, mark and point.
  const Scale y = check::y_scale(curve, plot_rows / 2 + 1);
  int margin = 1;
  // The widest y label fixes the margin, and only then is the width left for the x scale known:
  // width 60 with labels up to 4 wide leaves 55 columns, or 110 pixels.
  for (double t : y.ticks) margin = std::max(margin, static_cast<int>(tick_label(t).size()));
  margin += 1;  // the axis
  const int plot_columns = width - margin;
  const Scale x = check::x_scale(curve, std::max(2, plot_columns / 9));
  const int x_pixels = plot_columns * 2, y_pixels = plot_rows * 4;

  // The series, the default model's first: the refined model's lie over
  // them, dashed.
  Canvas canvas(plot_columns, plot_rows);
  for (size_t k = 0; k < curve.series.size(); ++k) {
    const check::Series& s = curve.series[k];
    const bool refined = s.model == check::Model::refined_model;
    int step = 0;
    std::optional<std::pair<int, int>> last;
    for (size_t i = 0; i < s.x.size(); ++i) {
      const std::optional<int> px = pixel(x, s.x[i], x_pixels);
      const std::optional<int> py = pixel(y, s.y[i], y_pixels);
      // A point off either scale breaks the line; the next point inside starts a new piece instead
      // of being joined across the gap.
      if (!px || !py) {
        last.reset();
        continue;
      }
      const std::pair<int, int> here{*px, *py};
      if (last)
        draw_line(canvas, last->first, last->second, here.first, here.second, static_cast<int>(k),
                  refined, step);
      else
        canvas.set(here.first, here.second, static_cast<int>(k));
      last = here;
    }
  }
  // The marks over the series: the points, then the figures.
  for (const check::Mark& m : curve.points) {
    const std::optional<int> px = pixel(x, m.x, x_pixels), py = pixel(y, m.y, y_pixels);
    if (px && py) canvas.put_letter(*px, *py, kPointMark, look.point);
  }
  for (const check::Mark& m : curve.marks) {
    const std::optional<int> px = pixel(x, m.x, x_pixels), py = pixel(y, m.y, y_pixels);
    // Drawn after the points, so a figure replaces a point in the same cell.
    if (px && py) canvas.put_letter(*px, *py, m.checked ? kFigureMark : kOtherMark, look.figure);
  }

  // The cells of the plot.
  const int first_line = area.top + 1;
  const int plot_left = area.left + margin;
  for (int r = 0; r < plot_rows; ++r) {
    c.go_to(plot_left, first_line + r);
    for (int col = 0; col < plot_columns; ++col) {
      const size_t cell = static_cast<size_t>(r * plot_columns + col);
      // A letter wins over dots, and dots over a blank. Where dots are set the owner is valid,
      // because set() writes both together.
      if (canvas.letter[cell] != 0) {
        c.set_attr(canvas.letter_attr[cell]);
        c.put_char(canvas.letter[cell]);
      } else if (canvas.dots[cell] != 0) {
        const check::Series& s = curve.series[static_cast<size_t>(canvas.owner[cell])];
        const bool refined = s.model == check::Model::refined_model;
        c.set_attr(refined ? look.refined_model : look.default_model);
        c.put_dots(canvas.dots[cell], refined ? kRefinedPlain : plain_of_dots(canvas.dots[cell]));
      } else {
        c.set_attr(look.text);
        c.put_char(' ');
      }
    }
  }
  // A family's members named at the end of their lines, below a name
  // already there.
  std::vector<std::pair<int, int>> names;  // row, first column
  for (const check::Series& s : curve.series) {
    if (s.model != check::Model::default_model || s.label.empty() || s.x.empty()) continue;
    const std::optional<int> px = pixel(x, s.x.back(), x_pixels);
    const std::optional<int> py = pixel(y, s.y.back(), y_pixels);
    if (!px || !py) continue;
    const std::string name = short_level(s.label);
    const int width_of_name = static_cast<int>(name.size());
    // The name ends in the column of the line's last point: px 109 is column 54, so a three-letter
    // name starts at 52. Near the left edge it starts at 0 instead.
    const int column = std::max(0, *px / 2 - width_of_name + 1);
    int row = plot_rows - 1 - *py / 4;
    // Moving down may meet a name already passed in this round, so the search repeats until a full
    // round moves nothing. The row only grows, so it ends.
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [r, first] : names)
        if (r == row && std::abs(first - column) < width_of_name + 1) {
          ++row;
          moved = true;
        }
    }
    // A name pushed below the plot is left out, or it would overwrite the x axis.
    if (row >= plot_rows) continue;
    names.emplace_back(row, column);
    write_at(c, plot_left + column, first_line + row, look.default_model, name);
  }

  // The y axis, its ticks and their labels.
  const int axis_column = plot_left - 1;
  for (int r = 0; r < plot_rows; ++r)
    write_at(c, axis_column, first_line + r, look.axes, std::string(1, platform::kVLine1));
  for (double t : y.ticks) {
    const std::optional<int> py = pixel(y, t, y_pixels);
    if (!py) continue;
    const int line = first_line + plot_rows - 1 - *py / 4;
    const std::string label = tick_label(t);
    // Right-aligned against the axis; the margin was sized from these same labels, so they stay
    // inside the area.
    write_at(c, axis_column - static_cast<int>(label.size()), line, look.text, label);
    write_at(c, axis_column, line, look.axes, std::string(1, platform::kTeeLeft1));
  }
  // The x axis, its ticks, their labels and the axis' label at the right.
  const int axis_line = area.top + height - 2;
  // (Built by appending: g++ 12 warns wrongly (-Wrestrict) about a
  // one-character string joined to another in the optimised build.)
  std::string axis(1, platform::kBottomLeft1);
  axis.append(static_cast<size_t>(plot_columns), platform::kHLine1);
  write_at(c, axis_column, axis_line, look.axes, axis);
  const std::string x_name = axis_label(curve.x);
  const int name_column = area.left + width - static_cast<int>(x_name.size());
  // The first column the next tick label may use; it keeps a blank between neighbours.
  int free_from = area.left;
  for (double t : x.ticks) {
    const std::optional<int> px = pixel(x, t, x_pixels);
    if (!px) continue;
    const int column = plot_left + *px / 2;
    write_at(c, column, axis_line, look.axes, std::string(1, platform::kTeeDown1));
    const std::string label = tick_label(t);
    const int from = std::max(free_from, column - static_cast<int>(label.size()) / 2);
    // A label that would leave no blank before the axis name is dropped, while its tick stays.
    if (from + static_cast<int>(label.size()) >= name_column) continue;
    write_at(c, from, axis_line + 1, look.text, label);
    free_from = from + static_cast<int>(label.size()) + 1;
  }
  write_at(c, name_column, axis_line + 1, look.text, x_name);

  // The first line: the y axis' label, and the legend at the right.
  write_at(c, area.left, area.top, look.text, axis_label(curve.y));
  bool has[2] = {false, false};
  for (const check::Series& s : curve.series)
    has[s.model == check::Model::refined_model ? 1 : 0] = true;
  bool checked_marks = false, other_marks = false;
  for (const check::Mark& m : curve.marks) (m.checked ? checked_marks : other_marks) = true;
  int column = area.left + width;
  // Entries are placed from right to left, each call moving column by the text plus three: key,
  // blank and a trailing blank. The calls therefore run in reverse of the reading order, and
  // draw_key must write just one cell at the cursor.
  auto entry = [&](const char* text, auto draw_key) {
    column -= static_cast<int>(std::string(text).size()) + 3;
    c.go_to(column, area.top);
    draw_key();
    write_at(c, column + 1, area.top, look.text, std::string(" ") + text);
  };
  if (!curve.points.empty())
    entry("point", [&] {
      c.set_attr(look.point);
      c.put_char(kPointMark);
    });
  if (checked_marks || other_marks)
    entry("figure", [&] {
      c.set_attr(look.figure);
      // Both kinds of mark share one entry, which shows the checked mark's letter if there is one.
      c.put_char(checked_marks ? kFigureMark : kOtherMark);
    });
  if (has[1])
    entry("refined", [&] {
      c.set_attr(look.refined_model);
      c.put_dots(0x02, kRefinedPlain);  // a dash of the dashed line
    });
  if (has[0])
    entry("default", [&] {
      c.set_attr(look.default_model);
      c.put_dots(0x12, '-');  // a piece of the line
    });
}

}  // namespace viewer
