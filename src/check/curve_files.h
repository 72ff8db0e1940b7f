// The curves of a model (check/curves.h) as files: one SVG document with a
// grid of plots, and the sampled data as CSV.
#pragma once

#include <string>

#include "check/curves.h"

namespace check {

// An SVG document: the title, then one plot per curve, two to a row, each
// with its name and condition, axes with ticks, tick labels and units
// (logarithmic where the curve is), a grid, the default model's series as
// solid lines and the refined model's dashed, a family's members named at
// the end of their lines, the worksheet's figures as circles (filled where
// the check simulates them), the data-sheet points as crosses, a legend,
// and what went wrong with a curve in red. Self-contained: no scripts, no
// fonts or files from elsewhere (the generic sans-serif family). A report
// without curves gives a document that says why.
std::string curves_svg(const CurveReport& report, const std::string& title);

// The sampled data as CSV: for each curve a block headed by
// "curve,series,<x axis (unit)>,<y axis (unit)>" ("curve,series,IC (A),hFE"),
// one line per sample ("hFE(IC),default,1.5e-05,120.3"), the series named
// "default" or "refined" with a family member's level after it ("default
// VGS = 4 V"), the worksheet's figures and the data-sheet points after the
// samples as series "figure VM" and "point VF"; a blank line between blocks.
// Numbers with six significant digits, SI units.
std::string curves_csv(const CurveReport& report);

}  // namespace check
