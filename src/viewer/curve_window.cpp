/*
 * Shows the curves of the last simulation one at a time, with a title, a plot and a key loop. The
 * title, the plot and the keys all get the report through current_report(), so curves of another
 * device kind count as none, and they share the index curve_window.shown, which outlives the
 * window. open_curve_window() simulates first if needed and selects plot mode before it hands over
 * to curve_viewer(), which draws the frame and plot anew before each key.
 */
#include "viewer/curve_window.h"

#include <algorithm>
#include <string>

#include "check/curves.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"

namespace viewer {

CurveWindow curve_window;

namespace {

using platform::console;

constexpr const char* kCurvesRunning = "SIMULATING THE CURVES IN NGSPICE, ONE MOMENT PLEASE";
constexpr const char* kCurveStatus =
    "   Left, Right, PgUp, PgDn = Curve    F8 = Simulate   F1 = Help   Tab = Window";

// The curves of the model on screen as last simulated, when they are
// this model's kind.
const check::CurveReport* current_report() {
  // The report is matched by device kind alone: curves of an earlier state of the same model still
  // pass, and curves_out_of_date() is what marks them.
  const check::CurveReport& report = check::last_curves;
  const worksheet::DeviceKind* kind = worksheet::current_kind;
  if (kind == nullptr || report.device != kind->device_index) return nullptr;
  return &report;
}

void simulate_with_notice() {
  ui::screen_texts.message_text = kCurvesRunning;
  ui::show_message(20);
  // The simulation holds up this thread of control until it returns, so the notice has to be
  // presented before the call.
  console().present();
  check::simulate_current_curves();
  // The new report may hold other curves, so the old index means nothing in it.
  curve_window.shown = 0;
}

// Lines first to last of the console, blank in the window's attribute,
// with a text from the first of them on, broken between words.
void blank_lines(int first, int last, int attr, const std::string& text) {
  auto& c = console();
  c.set_attr(attr);
  // All the lines are cleared before any text is written, so those the text does not reach stay
  // blank; text that needs more lines than there are is dropped.
  for (int line = first; line <= last; ++line) {
    c.go_to(1, line);
    c.clear_eol();
  }
  constexpr size_t kWidth = platform::kColumns - 2;
  std::string rest = text;
  for (int line = first; line <= last && !rest.empty(); ++line) {
    size_t cut = rest.size();
    if (cut > kWidth) {
      // The search includes position kWidth itself, so a word that ends exactly at the edge stays
      // whole. With 80 columns kWidth is 78, and a space at index 78 gives a full line of 78
      // characters. Without a usable space the text is cut hard at kWidth, which also keeps the
      // loop moving.
      cut = rest.rfind(' ', kWidth);
      if (cut == std::string::npos || cut == 0) cut = kWidth;
    }
    c.go_to(2, line);
    c.write(rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
}

// The plot (or why there is none) in lines first to last.
void draw_plot(int first, int last) {
  auto& c = console();
  const PlotLook look = plot_look();
  const check::CurveReport* report = current_report();
  if (report == nullptr) {
    blank_lines(first, last, look.text,
                "No curves of this model yet: F8 simulates them in ngspice.");
    return;
  }
  if (report->curves.empty()) {
    blank_lines(first, last, look.text, report->unavailable);
    return;
  }
  // The index may stem from a longer report. It is stored back clamped, so that the arrow keys
  // step from the curve on show; the check for no curves above keeps the upper bound at 0 or more.
  curve_window.shown =
      std::clamp(curve_window.shown, 0, static_cast<int>(report->curves.size()) - 1);
  const check::Curve& curve = report->curves[static_cast<size_t>(curve_window.shown)];
  // What went wrong takes the window's last line, where there is room.
  const bool problem_line = !curve.problems.empty() && last - first + 1 > 6;
  const int plot_last = problem_line ? last - 1 : last;
  draw_curve_plot(
      c, curve,
      {.left = 1, .top = first, .width = platform::kColumns, .height = plot_last - first + 1},
      look);
  if (problem_line) {
    c.set_attr(ui::palette.attr_alert);
    c.go_to(1, last);
    c.write(curve.problems.front().substr(0, platform::kColumns));
    c.clear_eol();
  }
}

}  // namespace

std::string curve_window_title() {
  const check::CurveReport* report = current_report();
  if (report == nullptr || report->curves.empty()) return "[ CURVES: F8 ]";
  const int count = static_cast<int>(report->curves.size());
  // curve_viewer() asks for the title before draw_plot() has clamped the stored index, so the
  // title clamps a copy of its own.
  const int shown = std::clamp(curve_window.shown, 0, count - 1);
  const check::Curve& curve = report->curves[static_cast<size_t>(shown)];
  std::string title =
      platform::format_text("[ CURVE %d/%d: %s", shown + 1, count, curve.name.c_str());
  if (!curve.condition.empty()) title += ", " + curve.condition;
  if (check::curves_out_of_date()) title += "  OUT OF DATE, F8";
  title += " ]";
  return title;
}

PlotLook plot_look() {
  if (ui::app_config.no_color || ui::app_config.color_flag == 0)
    return {
        .text = 7, .axes = 7, .default_model = 15, .refined_model = 7, .figure = 15, .point = 15};
  // Keeps only the background bits of the panel's attribute and leaves the low four free for each
  // foreground: a panel of 0x3F would give 0x30, and 0x34 for the refined model.
  const int background = ui::palette.attr_panel & 0x70;
  return {.text = background | 0,  // black
          .axes = background | 0,
          .default_model = background | 1,  // blue
          .refined_model = background | 4,  // red
          .figure = background | 15,        // white
          .point = background | 5};         // magenta
}

ViewerEnd open_curve_window() {
  if (check::curves_out_of_date()) simulate_with_notice();
  view_state.lower_window_mode = WindowMode::plot;
  // If this stayed set, curve_viewer() would draw once and return without taking a key.
  view_state.view_draw_only = false;
  return curve_viewer();
}

ViewerEnd curve_viewer() {
  auto& c = console();
  if (view_state.view_draw_only) {
    draw_plot(view_state.separator_line + 1, c.last_window_line());
    return ViewerEnd::back;
  }
  c.set_cursor_visible(false);
  for (;;) {
    // The plot fills the window to its last line, which a terminal that
    // changed its height moves.
    draw_window_frame(kCurveTitleLine, curve_window_title(), kCurveStatus);
    draw_plot(kCurveTitleLine + 1, c.last_window_line());
    const int key = c.read_key();
    if (key == platform::kTab || key == platform::kEsc) return ViewerEnd::back;
    // A function or arrow key arrives as 0 followed by a second code, read below; other plain keys
    // only cause a redraw.
    if (key != 0) continue;
    const check::CurveReport* report = current_report();
    const int count = report != nullptr ? static_cast<int>(report->curves.size()) : 0;
    int& shown = curve_window.shown;
    switch (c.read_key()) {
      case platform::kLeft:
      case platform::kPageUp:
        // Adding count before the modulo keeps the result from going negative: with 6 curves, 0
        // goes to 5. The test on count also prevents a division by zero when there is no report.
        if (count > 0) shown = (shown + count - 1) % count;
        break;
      case platform::kRight:
      case platform::kPageDown:
        if (count > 0) shown = (shown + 1) % count;
        break;
      case platform::kHome:
        shown = 0;
        break;
      case platform::kEnd:
        shown = std::max(0, count - 1);
        break;
      case platform::kF8:
        if (check::curves_out_of_date()) simulate_with_notice();
        break;
      case platform::kF1:
        // The mode must change before the call, since text_viewer() in plot mode comes straight
        // back here. Its result is passed on, so leaving the help leaves this window too.
        view_state.lower_window_mode = WindowMode::help;
        view_state.view_top_line = view_state.help_start_line;
        view_state.help_file_name = view_state.loaded_file_name;
        return text_viewer();
      case platform::kF2:
        view_state.lower_window_mode = WindowMode::listing;
        view_state.view_top_line = view_state.listing_top_line;
        return text_viewer();
      default:
        break;
    }
  }
}

void reset_curve_window() { curve_window = CurveWindow{}; }

}  // namespace viewer
