/*
 * Turns a finished CurveReport into text, an SVG page or CSV, without simulating anything or
 * writing to disk. For the page, curves_svg works out the grid and calls plot_svg for each curve,
 * which takes its two scales from curve_scale and sends samples, marks and points through place to
 * get pixels. Order matters in SVG, since later elements cover earlier ones: background and grid
 * come first, then lines, marks, legend and problems. The CSV takes the samples straight from the
 * report, so it also holds values too low for a drawn logarithmic axis.
 */
#include "check/curve_files.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "check/curve_scale.h"
#include "platform/text.h"

namespace check {

namespace {

using platform::format_text;

// The page: plots of kPlotWidth x kPlotHeight, two to a row.
constexpr int kColumnsOfPlots = 2;
// With the frame margins below, a plot leaves 420 - 58 - 14 = 348 by 290 - 40 - 42 = 208 pixels
// for the curve; the 40 above the frame hold the title, the legend and the y axis label.
constexpr int kPlotWidth = 420;
constexpr int kPlotHeight = 290;
constexpr int kGap = 16;
constexpr int kHeader = 44;
// Inside a plot: the frame's distance from its edges.
constexpr int kFrameLeft = 58, kFrameRight = 14, kFrameTop = 40, kFrameBottom = 42;

constexpr const char* kDefaultColour = "#1d4f91";
constexpr const char* kRefinedColour = "#c8501e";
constexpr const char* kFigureColour = "#f2c200";
constexpr const char* kPointColour = "#1a8f3c";
constexpr const char* kProblemColour = "#c00000";

// Makes text fit for element content and for quoted attributes. The output is plain ASCII: a byte
// below 0x20 or from 0x80 up becomes one '?', so a two-byte UTF-8 character shows as two, and a
// tab or line break is replaced as well.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control bytes have no place in XML; bytes from 0x80 may not be
        // UTF-8 (a model name is the program's bytes).
        out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) ? '?'
                                                                                               : c;
    }
  }
  return out;
}

struct Frame {
  double left, top, width, height;
};

// Maps a value pair to pixels inside the frame, or to nothing when either coordinate is off its
// scale. SVG's y grows downwards, hence 1 - ty: a value at the top of the scale lands on the
// frame's top edge.
std::optional<std::pair<double, double>> place(const Frame& f, const Scale& x, const Scale& y,
                                               double vx, double vy) {
  const std::optional<double> tx = scale_position(x, vx), ty = scale_position(y, vy);
  if (!tx || !ty) return std::nullopt;
  return std::make_pair(f.left + *tx * f.width, f.top + (1 - *ty) * f.height);
}

// Only the text is escaped; extra goes into the tag as it is, so it must be ready markup that
// begins with a space.
std::string text_at(double x, double y, const char* anchor, int size, const std::string& text,
                    const char* extra = "") {
  return format_text(
      "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" font-size=\"%d\"%s>%s</text>\n", x, y, anchor,
      size, extra, escaped(text).c_str());
}

// One plot, its top left corner at (left, top).
std::string plot_svg(const Curve& curve, double left, double top) {
  std::string out = format_text("<g transform=\"translate(%.0f,%.0f)\">\n", left, top);
  const Frame f{kFrameLeft, kFrameTop, kPlotWidth - kFrameLeft - kFrameRight,
                kPlotHeight - kFrameTop - kFrameBottom};
  const Scale x = x_scale(curve, 7), y = y_scale(curve, 7);
  out +=
      format_text("<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", kPlotWidth, kPlotHeight);
  std::string title = curve.name;
  if (!curve.condition.empty()) title += ", " + curve.condition;
  out += text_at(8, 16, "start", 13, title, " font-weight=\"bold\"");

  // The grid, the ticks' labels and the axes' labels.
  for (double t : x.ticks) {
    const std::optional<double> p = scale_position(x, t);
    if (!p) continue;
    const double px = f.left + *p * f.width;
    out +=
        format_text("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
                    px, f.top, px, f.top + f.height);
    out += text_at(px, f.top + f.height + 14, "middle", 10, tick_label(t));
  }
  for (double t : y.ticks) {
    const std::optional<double> p = scale_position(y, t);
    if (!p) continue;
    const double py = f.top + (1 - *p) * f.height;
    out +=
        format_text("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
                    f.left, py, f.left + f.width, py);
    out += text_at(f.left - 5, py + 3.5, "end", 10, tick_label(t));
  }
  out += format_text(
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
      "stroke=\"#444444\"/>\n",
      f.left, f.top, f.width, f.height);
  out += text_at(f.left + f.width, f.top + f.height + 32, "end", 11, axis_label(curve.x));
  out += text_at(8, f.top - 6, "start", 11, axis_label(curve.y));

  // The series: each run of points on the scales one polyline. A family's
  // member is named at the end of its line, below a name already there.
  std::vector<std::pair<double, double>> names;
  for (const Series& s : curve.series) {
    const bool refined = s.model == Model::refined_model;
    std::vector<std::string> runs(1);
    std::optional<std::pair<double, double>> last;
    for (size_t i = 0; i < s.x.size(); ++i) {
      const auto p = place(f, x, y, s.x[i], s.y[i]);
      if (!p) {
        // A sample off the scales ends the run, which leaves a gap in the line instead of a stroke
        // across it. Several in a row add no further runs, as the last one is still empty.
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      runs.back() +=
          format_text("%s%.1f,%.1f", runs.back().empty() ? "" : " ", p->first, p->second);
      last = p;
    }
    for (const std::string& points : runs) {
      // Points are joined by spaces, so a run without one holds a single point or none and has no
      // line to draw.
      if (points.find(' ') == std::string::npos) continue;
      out += format_text(
          "<polyline points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\"%s/>\n",
          points.c_str(), refined ? kRefinedColour : kDefaultColour,
          refined ? " stroke-dasharray=\"6 3\"" : "");
    }
    if (!refined && !s.label.empty() && last) {
      const double nx = std::min(last->first + 3, f.left + f.width - 2);
      double ny = last->second - 3;
      // A move can bring the name onto another one, so the search starts again until nothing
      // overlaps. It ends because each move goes down by more than 1 pixel: a name at y 104
      // meeting one at 100 goes to 110.
      for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [ox, oy] : names)
          if (std::fabs(ox - nx) < 30 && std::fabs(oy - ny) < 9) {
            ny = oy + 10;
            moved = true;
          }
      }
      names.emplace_back(nx, ny);
      out += text_at(nx, ny, "end", 9, short_level(s.label),
                     format_text(" fill=\"%s\"", kDefaultColour).c_str());
    }
  }
  // The marks over the lines.
  for (const Mark& m : curve.points) {
    const auto p = place(f, x, y, m.x, m.y);
    if (!p) continue;
    out +=
        format_text("<path d=\"M%.1f %.1fl7 7m0 -7l-7 7\" stroke=\"%s\" stroke-width=\"1.8\"/>\n",
                    p->first - 3.5, p->second - 3.5, kPointColour);
  }
  for (const Mark& m : curve.marks) {
    const auto p = place(f, x, y, m.x, m.y);
    if (!p) continue;
    out += format_text(
        "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\" stroke=\"#000000\" "
        "stroke-width=\"1.2\"><title>%s</title></circle>\n",
        p->first, p->second, m.checked ? kFigureColour : "#ffffff", escaped(m.figure).c_str());
  }

  // The legend at the top right, right to left: each entry's key (drawn
  // by `key` ending at the x it is given) before its text.
  double at = kPlotWidth - 8;
  // Lays out one legend entry leftwards from at, with the text width estimated as 6 pixels a
  // character. For "point" the text ends at 412, at drops by 5 * 6 + 4 to 378, where the key ends,
  // and the next entry's text ends at 348.
  auto entry = [&](const std::string& text, auto key) {
    out += text_at(at, 30, "end", 10, text);
    at -= 6.0 * static_cast<double>(text.size()) + 4;
    out += key(at);
    at -= 30;
  };
  bool has_default = false, has_refined = false;
  for (const Series& s : curve.series)
    (s.model == Model::refined_model ? has_refined : has_default) = true;
  auto line_key = [](const char* colour, const char* dash) {
    return [=](double end) {
      return format_text(
          "<line x1=\"%.1f\" y1=\"26.5\" x2=\"%.1f\" y2=\"26.5\" stroke=\"%s\" "
          "stroke-width=\"1.6\"%s/>\n",
          end - 20, end, colour, dash);
    };
  };
  // The order of these calls is the order from right to left, so "default" ends up leftmost. An
  // entry appears only for what the curve holds.
  if (!curve.points.empty())
    entry("point", [](double end) {
      return format_text(
          "<path d=\"M%.1f 23l7 7m0 -7l-7 7\" stroke=\"%s\" stroke-width=\"1.8\"/>\n", end - 8,
          kPointColour);
    });
  if (!curve.marks.empty())
    entry("figure", [](double end) {
      return format_text(
          "<circle cx=\"%.1f\" cy=\"26.5\" r=\"4\" fill=\"%s\" stroke=\"#000000\" "
          "stroke-width=\"1.2\"/>\n",
          end - 5, kFigureColour);
    });
  if (has_refined) entry("refined", line_key(kRefinedColour, " stroke-dasharray=\"6 3\""));
  if (has_default) entry("default", line_key(kDefaultColour, ""));

  // What went wrong, in the frame's upper part.
  double line = f.top + 14;
  for (const std::string& problem : curve.problems) {
    // Stops before the text leaves the frame: lines start at y 54 and step by 13 up to 244, which
    // gives room for 15 problems; later ones are not drawn.
    if (line > f.top + f.height - 4) break;
    out += text_at(f.left + 6, line, "start", 10, problem,
                   format_text(" fill=\"%s\"", kProblemColour).c_str());
    line += 13;
  }
  out += "</g>\n";
  return out;
}

// A field is quoted only when it holds a comma, a quote or a line feed, and quotes inside are
// doubled, so a"b becomes "a""b".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string curves_svg(const CurveReport& report, const std::string& title) {
  const int count = static_cast<int>(report.curves.size());
  // Rounds up, so 5 curves take (5 + 1) / 2 = 3 rows. An empty report still gets one row, which
  // gives the message about why it is empty a place on the page.
  const int rows = std::max(1, (count + kColumnsOfPlots - 1) / kColumnsOfPlots);
  const int width = kColumnsOfPlots * kPlotWidth + (kColumnsOfPlots + 1) * kGap;
  const int height = kHeader + rows * (kPlotHeight + kGap);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += format_text(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "font-family=\"sans-serif\">\n",
      width, height, width, height);
  out += format_text("<rect width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n", width, height);
  out += text_at(kGap, 28, "start", 17, title, " font-weight=\"bold\"");
  if (!report.unavailable.empty())
    out += text_at(kGap, kHeader + 20, "start", 12, report.unavailable,
                   format_text(" fill=\"%s\"", kProblemColour).c_str());
  for (int i = 0; i < count; ++i) {
    const int column = i % kColumnsOfPlots, row = i / kColumnsOfPlots;
    out += plot_svg(report.curves[static_cast<size_t>(i)], kGap + column * (kPlotWidth + kGap),
                    kHeader + row * (kPlotHeight + kGap));
  }
  out += "</svg>\n";
  return out;
}

std::string curves_csv(const CurveReport& report) {
  std::string out;
  for (const Curve& curve : report.curves) {
    if (!out.empty()) out += "\n";
    out += "curve,series," + csv_field(axis_label(curve.x)) + "," + csv_field(axis_label(curve.y)) +
           "\n";
    const std::string name = csv_field(curve.name);
    for (const Series& s : curve.series) {
      // The level joins the model name before quoting, so that a label with a comma stays one
      // field.
      std::string series = model_name(s.model);
      if (!s.label.empty()) series += " " + s.label;
      series = csv_field(series);
      // Indexing y by the length of x relies on both being equally long, as kept_series leaves
      // them.
      for (size_t i = 0; i < s.x.size(); ++i)
        out += name + "," + series + format_text(",%.6g,%.6g\n", s.x[i], s.y[i]);
    }
    for (const Mark& m : curve.marks)
      out += name + "," + csv_field("figure " + m.figure) + format_text(",%.6g,%.6g\n", m.x, m.y);
    for (const Mark& m : curve.points)
      out += name + "," + csv_field("point " + m.figure) + format_text(",%.6g,%.6g\n", m.x, m.y);
  }
  return out;
}

}  // namespace check
