// How the axes of a curve (check/curves.h) are laid out when it is drawn,
// on the screen or in a file: their ends and ticks, and the tick labels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/curves.h"

namespace check {

// A drawn axis: its ends, as logarithms on a logarithmic axis, and its
// ticks (values, not logarithms). A logarithmic axis spans whole decades
// (at most ten below its top; what lies further down is not drawn) and has
// a tick at each decade, or at every second or third where there are more
// than fit; a linear axis runs between multiples of its tick step, 1, 2 or
// 5 times a power of ten.
struct Scale {
  bool logarithmic = false;
  double lo = 0, hi = 1;
  std::vector<double> ticks;
};

// The scale of the curve's x or y axis over all its series, marks and
// points, with at most `most_ticks` ticks (2 or more).
Scale x_scale(const Curve& curve, int most_ticks);
Scale y_scale(const Curve& curve, int most_ticks);

// Where a value lies on the scale, from 0 (lo) to 1 (hi), or none for a
// value off the scale (or not positive on a logarithmic one).
std::optional<double> scale_position(const Scale& scale, double value);

// A tick label: up to three significant digits with an SI prefix and no
// unit ("100m", "2.5", "10k", "0").
std::string tick_label(double value);

// The label of an axis: "IC (A)", "hFE".
std::string axis_label(const Axis& axis);

// A family member's level as a line's end shows it: "VGS = 4.1 V" -> "4.1V";
// a label without " = " stays ("MT2+").
std::string short_level(const std::string& label);

}  // namespace check
