// The plot window of the worksheet: the curves of the model on screen
// (check::last_curves), one at a time. With the keys it takes the lower
// part of the screen from line kCurveTitleLine down; drawn as the lower
// window (plot mode, view_draw_only) it fits below the window's title line.
// Once the model changes, its title says the curves are out of date, as
// the check's table does.
#pragma once

#include <string>

#include "viewer/curve_plot.h"
#include "viewer/text_viewer.h"

namespace viewer {

// The title line of the plot window while it has the keys.
constexpr int kCurveTitleLine = 7;

struct CurveWindow {
  int shown = 0;  // the curve on show, an index into check::last_curves.curves
};
extern CurveWindow curve_window;

// F8 in the worksheet: simulates the curves of the model on screen when
// they are out of date, with a notice that stays up while ngspice runs;
// then the lower window shows them and the plot window takes the keys.
// Returns how the window was left (curve_viewer).
ViewerEnd open_curve_window();

// The plot window. With view_state.view_draw_only it only draws the plot
// below the separator line. Otherwise it draws its frame and the plot from
// kCurveTitleLine down and takes keys until Tab or Esc: Left and Page Up
// show the curve before, Right and Page Down the one after (round the end),
// Home and End the first and the last; F8 simulates them again when they
// are out of date; F1 and F2 turn the lower window to the help and the
// listing. Returns why it ended: Tab or Esc, or a worksheet key pressed in
// the help or listing it turned to (text_viewer).
ViewerEnd curve_viewer();

// The window's title: "[ CURVE 2/6: VCE(sat)(IC), IB = IC/10 ]", with
// " OUT OF DATE, F8" before the closing bracket once the model has
// changed; "[ CURVES: F8 ]" before any.
std::string curve_window_title();

// The plot's attributes in the palette's scheme: in colour on the lower
// window's background, in monochrome (colour flag 0 or NO_COLOR) grey and
// white, where the dashes and the letters tell the parts apart.
PlotLook plot_look();

// Back to the start state (tests).
void reset_curve_window();

}  // namespace viewer
