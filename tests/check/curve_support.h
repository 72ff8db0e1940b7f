// A curve of known shape for the tests of the plots: y = 1000 x on
// logarithmic axes, x over the six decades from 1m to 1k (so the axes run
// over whole decades, 1m to 1k and 1 to 1M), 61 samples; a checked figure
// F at (1, 1000) and a data-sheet point P at (10m, 10).
#pragma once

#include <cmath>

#include "check/curves.h"

namespace curve_support {

inline check::Curve straight_line() {
  check::Curve c;
  c.name = "Y(X)";
  c.condition = "Z = 1 V";
  c.x = {"X", "A", true};
  c.y = {"Y", "", true};
  check::Series s;
  for (int i = 0; i <= 60; ++i) {
    const double x = std::pow(10.0, -3 + i / 10.0);
    s.x.push_back(x);
    s.y.push_back(1000 * x);
  }
  c.series.push_back(s);
  c.marks.push_back({.figure = "F", .x = 1, .y = 1000, .level = {}, .checked = true});
  c.points.push_back({.figure = "P", .x = 0.01, .y = 10, .level = {}, .checked = false});
  return c;
}

}  // namespace curve_support
