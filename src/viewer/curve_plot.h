// One curve (check/curves.h) drawn with the console's cells: the series as
// braille dots, each braille cell with a plain character beneath it for a
// terminal without UTF-8, the figures and data-sheet points as letters of
// their own, axes with tick labels and units, logarithmic where the curve
// says, and a legend. Colours come from the caller and are never needed:
// the refined model's line is dotted and its plain character differs, the
// marks are letters.
#pragma once

#include <string>

#include "check/curves.h"
#include "platform/console.h"

namespace viewer {

// Where the plot goes: columns left .. left + width - 1 and lines top ..
// top + height - 1 of the console (1-based). At least 24 x 5.
struct PlotArea {
  int left = 1;
  int top = 1;
  int width = platform::kColumns;
  int height = 10;
};

// The attributes of what the plot shows.
struct PlotLook {
  int text = 7;            // the background, labels and the legend
  int axes = 7;            // the axis lines and ticks
  int default_model = 15;  // the default model's series
  int refined_model = 14;  // the refined model's series
  int figure = 12;         // the worksheet's figures
  int point = 13;          // the data-sheet points
};

// The plain characters and letters the plot uses.
constexpr char kFigureMark = 'O';    // a figure the check simulates there
constexpr char kOtherMark = 'o';     // another worksheet figure (a 50 % gain point)
constexpr char kPointMark = 'x';     // a data-sheet point
constexpr char kRefinedPlain = ':';  // a cell of the refined model's series

// Draws the curve into the area: the first line holds the y axis' label
// and the legend, the last two the x axis, its tick labels and its label,
// the lines between them the plot with the y tick labels on its left.
void draw_curve_plot(platform::Console& console, const check::Curve& curve, const PlotArea& area,
                     const PlotLook& look);

// The plain character of a braille pattern, from the shape of its dots:
// '|' for a vertical run, '/' and '\' for slopes, '\'' near the top, '-'
// across the middle, '.' near the bottom. ' ' for no dots.
char plain_of_dots(unsigned char dots);

}  // namespace viewer
