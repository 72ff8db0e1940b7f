// A curve drawn on the in-memory console: where the cells of a known line
// land, the marks, the axes and the legend, in both forms a terminal shows
// (braille where it speaks UTF-8, the plain characters elsewhere).
#include "viewer/curve_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "check/curve_support.h"
#include "platform/glyphs.h"
#include "platform/memory_console.h"

namespace {

using platform::MemoryConsole;

using curve_support::straight_line;

// The area of the tests and what follows from it: the y tick labels are at
// most four characters ("100k"), so the plot starts five columns in, and
// has 80 - 5 = 75 columns (150 dots) and 20 - 3 = 17 lines (68 dots).
constexpr viewer::PlotArea kArea = {.left = 1, .top = 2, .width = 80, .height = 20};
constexpr int kPlotLeft = 6, kPlotTop = 3, kPlotColumns = 75, kPlotRows = 17;

// The console cell of decade k (0 to 6) along both axes of the line.
struct Spot {
  int column, line;
};
Spot decade(int k) {
  const int px = static_cast<int>(std::lround(k / 6.0 * (kPlotColumns * 2 - 1)));
  const int py = static_cast<int>(std::lround(k / 6.0 * (kPlotRows * 4 - 1)));
  return {kPlotLeft + px / 2, kPlotTop + kPlotRows - 1 - py / 4};
}

TEST(CurvePlotTest, AStraightLineOnLogarithmicAxesLandsOnItsCells) {
  MemoryConsole con;
  viewer::draw_curve_plot(con, straight_line(), kArea, {});
  for (int k = 0; k <= 6; ++k) {
    SCOPED_TRACE(k);
    const Spot s = decade(k);
    const platform::Cell& cell = con.cell(s.column, s.line);
    if (k == 3) {
      EXPECT_EQ(cell.ch, viewer::kFigureMark);  // the figure at x = 1 covers the line
      continue;
    }
    if (k == 1) {
      EXPECT_EQ(cell.ch, viewer::kPointMark);
      continue;
    }
    EXPECT_NE(cell.dots, 0) << con.screen_text();
    // Off the line, nothing: the cells a quarter of the plot above and below.
    if (s.line - 4 >= kPlotTop) {
      EXPECT_EQ(con.cell(s.column, s.line - 4).dots, 0);
    }
    if (s.line + 4 < kPlotTop + kPlotRows) {
      EXPECT_EQ(con.cell(s.column, s.line + 4).dots, 0);
    }
  }
  // The ticks of both axes at the decades, with their labels.
  const std::string bottom = con.line_text(kArea.top + kArea.height - 1);
  // (The last tick's label would run into the axis' label: it is left out.)
  EXPECT_EQ(bottom.find("1k"), std::string::npos);
  for (const char* label : {"1m", "10m", "100m", "1", "10", "100"})
    EXPECT_NE(bottom.find(label), std::string::npos) << label;
  EXPECT_EQ(bottom.substr(bottom.size() - 5), "X (A)");
  EXPECT_EQ(con.line_text(decade(4).line).substr(0, 7), " 10k┤");
  EXPECT_EQ(con.line_text(decade(6).line).substr(0, 7), "  1M┤");
  EXPECT_EQ(con.line_text(decade(0).line).substr(0, 7), "   1┤");
  // The y axis' label and the legend on the first line.
  const std::string top = con.line_text(kArea.top);
  EXPECT_EQ(top.substr(0, 1), "Y");
  EXPECT_NE(top.find("default"), std::string::npos);
  EXPECT_NE(top.find("O figure"), std::string::npos);
  EXPECT_NE(top.find("x point"), std::string::npos);
  EXPECT_EQ(top.find("refined"), std::string::npos);
}

// The same drawing read in the two forms: the braille cells as UTF-8
// patterns, or as the plain characters a terminal without UTF-8 shows,
// which follow the line's slope; the marks are the same letters in both.
TEST(CurvePlotTest, TheLineReadsAsBrailleOrAsPlainCharacters) {
  MemoryConsole con;
  viewer::draw_curve_plot(con, straight_line(), kArea, {});
  const Spot s = decade(5);
  const std::string bytes = con.line_bytes(s.line);
  const std::string text = con.line_text(s.line);
  EXPECT_NE(std::string("/-'.").find(bytes[static_cast<size_t>(s.column - 1)]), std::string::npos)
      << bytes;
  // The UTF-8 line has a braille character (U+2800..U+28FF: E2 A0..A3 xx).
  EXPECT_NE(text.find("\xE2\xA0"), std::string::npos);
  for (int line = kArea.top; line < kArea.top + kArea.height; ++line)
    for (char c : con.line_bytes(line))
      EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 || static_cast<unsigned char>(c) >= 0xB0)
          << "only ASCII and the line-drawing bytes";
  EXPECT_NE(con.line_bytes(decade(3).line).find(viewer::kFigureMark), std::string::npos);
}

// The refined model's line is drawn dashed in its own attribute and plain
// character; with both models the legend names both.
TEST(CurvePlotTest, TheRefinedModelIsDashedInItsOwnLook) {
  check::Curve c = straight_line();
  check::Series refined = c.series[0];
  refined.model = check::Model::refined_model;
  for (double& y : refined.y) y *= 100;  // two decades above: no cell in common
  c.series.push_back(refined);
  viewer::PlotLook look;
  look.refined_model = 0x1E;
  MemoryConsole con;
  viewer::draw_curve_plot(con, c, kArea, look);
  int refined_dots = 0, default_dots = 0;
  for (int line = kPlotTop; line < kPlotTop + kPlotRows; ++line)
    for (int column = kPlotLeft; column < kPlotLeft + kPlotColumns; ++column) {
      const platform::Cell& cell = con.cell(column, line);
      if (cell.dots == 0) continue;
      const int dots = __builtin_popcount(cell.dots);
      if (cell.attr == 0x1E) {
        refined_dots += dots;
        EXPECT_EQ(cell.ch, viewer::kRefinedPlain);
      } else {
        default_dots += dots;
      }
    }
  // Two lines of one length: the dashed one sets about half the dots.
  EXPECT_GT(refined_dots, 30);
  EXPECT_LT(refined_dots, default_dots * 3 / 4);
  EXPECT_NE(con.line_text(kArea.top).find("refined"), std::string::npos);
}

TEST(CurvePlotTest, PlainCharactersFollowTheShapeOfTheDots) {
  using platform::braille_bit;
  struct Case {
    const char* name;
    unsigned char dots;
    char plain;
  } kCases[] = {
      {"none", 0, ' '},
      {"top row", static_cast<unsigned char>(braille_bit(0, 0) | braille_bit(0, 1)), '\''},
      {"middle", static_cast<unsigned char>(braille_bit(1, 0) | braille_bit(2, 1)), '-'},
      {"bottom row", static_cast<unsigned char>(braille_bit(3, 0) | braille_bit(3, 1)), '.'},
      {"left column",
       static_cast<unsigned char>(braille_bit(0, 0) | braille_bit(1, 0) | braille_bit(2, 0) |
                                  braille_bit(3, 0)),
       '|'},
      {"rising",
       static_cast<unsigned char>(braille_bit(0, 1) | braille_bit(1, 1) | braille_bit(2, 0) |
                                  braille_bit(3, 0)),
       '/'},
      {"falling",
       static_cast<unsigned char>(braille_bit(0, 0) | braille_bit(1, 0) | braille_bit(2, 1) |
                                  braille_bit(3, 1)),
       '\\'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(viewer::plain_of_dots(c.dots), c.plain);
  }
}

// A family's members are named at the end of their lines; two that end in
// one place are named one below the other.
TEST(CurvePlotTest, FamilyMembersAreNamedAtTheEndOfTheirLines) {
  check::Curve c;
  c.name = "ID(VDS)";
  c.x = {"VDS", "V", false};
  c.y = {"ID", "A", false};
  for (double level : {4.0, 5.0, 5.0001}) {
    check::Series s;
    s.label = level == 4.0 ? "VGS = 4 V" : (level == 5.0 ? "VGS = 5 V" : "VGS = 6 V");
    s.level = level;
    for (int i = 0; i <= 10; ++i) {
      s.x.push_back(i);
      s.y.push_back(level == 4.0 ? 0.5 * i : i);
    }
    c.series.push_back(s);
  }
  MemoryConsole con;
  viewer::draw_curve_plot(con, c, kArea, {});
  const std::string screen = con.screen_text();
  EXPECT_NE(screen.find("4V"), std::string::npos) << screen;
  EXPECT_NE(screen.find("5V"), std::string::npos) << screen;
  EXPECT_NE(screen.find("6V"), std::string::npos) << screen;
}

}  // namespace
