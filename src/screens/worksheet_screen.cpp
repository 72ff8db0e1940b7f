#include "screens/worksheet_screen.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/model_check.h"
#include "check/refine.h"
#include "devices/device_table.h"
#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/field_editor.h"
#include "screens/library_browser.h"
#include "screens/library_options.h"
#include "screens/save_dialogue.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/curve_window.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"

namespace worksheet {

ScreenState screen;

namespace {

using platform::console;

constexpr int kValueColumn = 45;  // the value cell covers columns 45 to 53
using viewer::WindowMode;

constexpr const char* kSubcircuitStatus =
    " F1=Help F2=Subct F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";
constexpr const char* kModelStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";

void draw_window_title() {
  const auto& view = viewer::view_state;
  const char* kind = devices::kind_name(ui::device_index);
  std::string title;
  if (view.lower_window_mode == WindowMode::check) {
    title = "[ MODEL CHECK ]";
  } else if (view.lower_window_mode == WindowMode::plot) {
    title = viewer::curve_window_title();
  } else if (view.lower_window_mode == WindowMode::listing) {
    title = platform::format_text("[ %s ]", sheet.listing.listing_title.c_str());
  } else if (view.subcircuit_mode == 1) {
    title = platform::format_text("[ %s SUBCIRCUIT HELP ]", kind);
  } else {
    title = platform::format_text("[ %s MODEL HELP ]", kind);
  }
  std::string line;
  ui::lines_through(line, 40 - static_cast<int>(title.size()) / 2);
  line += title;
  ui::lines_through(line, platform::kColumns);
  line.resize(platform::kColumns);
  auto& c = console();
  c.set_attr(ui::palette.attr_dim);
  c.go_to(1, view.separator_line);
  c.write(line);
}

void draw_status_line() {
  auto& c = console();
  c.set_attr(ui::palette.attr_highlight);
  c.go_to(1, c.status_line());
  c.write(viewer::view_state.subcircuit_mode == 1 ? kSubcircuitStatus : kModelStatus);
  c.clear_eol();
}

// Keeps the cursor row on the form: at least one line above the last form
// line, and at the end of the rows the last form line stays empty.
void scroll_form(int n) {
  int& top = screen.form_scroll;
  const int row = sheet.current_field;
  if (row > top + n - 2) top = row - n + 2;
  if (top > sheet.last_field - n + 2) top = sheet.last_field - n + 2;
  if (row < top) top = row;
  if (top < 0 || n > sheet.last_field) top = 0;
}

// The help window follows the cursor: the help file's line about row k is
// line k + 5.
void follow_help() {
  auto& view = viewer::view_state;
  view.view_top_line = sheet.current_field == 0 ? 0 : sheet.current_field + 5;
  view.view_draw_only = true;
  viewer::text_viewer();
  view.view_draw_only = false;
}

int cell_attr(int row) {
  if (row == sheet.current_field) return ui::palette.attr_highlight;
  if (sheet.entered[row] != 0) return ui::palette.attr_entered;
  return ui::palette.attr_computed;
}

void draw_form(int n, bool print_labels) {
  auto& c = console();
  for (int i = 0; i < n; ++i) {
    const int row = screen.form_scroll + i;
    const int line = screen.form_top_line + i;
    c.set_attr(ui::palette.attr_window);
    c.go_to(1, line);
    if (row > sheet.last_field) {
      c.clear_eol();
      continue;
    }
    if (print_labels) {
      // The label is screen text as it stands ("50%" is shown as "50%").
      c.write(std::string_view(sheet.row_labels[row]).substr(0, platform::kColumns));
      c.clear_eol();
    }
    c.go_to(kValueColumn, line);
    c.set_attr(cell_attr(row));
    c.write(cell_text(row));
  }
}

void show_notice(const std::string& text) {
  ui::screen_texts.message_text = text;
  ui::notice(20);
}

// Stores the text typed into row. A text the row cannot take is refused
// with a notice that says why: the row keeps its text and its flag
// (flag_before), and false is returned.
bool store_typed(int row, const std::string& typed, int flag_before) {
  const std::string problem = store_entry(row, typed, flag_before);
  if (problem.empty()) return true;
  show_notice(problem);
  return false;
}

// Recomputation: a worksheet with any row from 1 on entered has changed.
ScreenResult ask_recompute() {
  for (int k = 1; k <= sheet.last_field && k < kMaxRows; ++k) {
    if (sheet.entered[k] != 0) {
      sheet.worksheet_mode = kModeChanged;
      break;
    }
  }
  console().set_attr(ui::palette.attr_window);
  return ScreenResult::recompute;
}

enum class KeyAction { go_on, recompute, redraw, leave };

constexpr const char* kCheckRunning = "SIMULATING THE MODEL IN NGSPICE, ONE MOMENT PLEASE";

// F6: the model on screen through its figures in ngspice, with a notice
// that stays up (it waits for no key) while the simulator runs.
void run_model_check() {
  ui::screen_texts.message_text = kCheckRunning;
  ui::show_message(20);
  console().present();
  check::check_current_model();
  // The notice may have covered form lines.
  screen.drawn_scroll = kRelabelAll;
}

constexpr const char* kRefineRunning = "REFINING THE MODEL IN NGSPICE, ONE MOMENT PLEASE";

// F7: the model refined figure by figure in ngspice, with a notice that
// stays up while the simulator runs. The refined listing takes the
// listing's place (and counts as a change to save); when nothing could be
// simulated the check window says why.
void run_refinement() {
  ui::screen_texts.message_text = kRefineRunning;
  ui::show_message(20);
  console().present();
  const std::vector<std::string> shown(sheet.listing.lines.begin(),
                                       sheet.listing.lines.begin() + sheet.listing.last_line + 1);
  auto& view = viewer::view_state;
  const bool refined = check::refine_current_model();
  show_notices(take_recorded());
  sheet.listing.listing_title = check::listing_title(view.subcircuit_mode);
  if (refined) {
    if (check::refined_view.refinement.listing != shown) sheet.worksheet_mode = kModeChanged;
    view.lower_window_mode = WindowMode::listing;
  } else {
    check::last_check = check::refined_view.refinement.before;
    view.lower_window_mode = WindowMode::check;
  }
  view.view_top_line = 0;
  screen.drawn_scroll = kRelabelAll;
}

// F6: the check, then its table in the lower window.
void check_model() {
  run_model_check();
  viewer::view_state.lower_window_mode = WindowMode::check;
  viewer::view_state.view_top_line = 0;
}

// The lower window takes the keys until Tab or Esc. F6, F7 and Ctrl+S
// pressed there work as from the form, and the window takes the keys again:
// with the check's table, the refined listing, or after saving on the
// screen drawn anew. The labels are reloaded at the next key.
void work_in_window(int n, viewer::ViewerEnd end) {
  for (;; end = viewer::text_viewer()) {
    switch (end) {
      case viewer::ViewerEnd::back:
        screen.relabel_pending = true;
        return;
      case viewer::ViewerEnd::check:
        check_model();
        break;
      case viewer::ViewerEnd::refine:
        run_refinement();
        break;
      case viewer::ViewerEnd::save:
        library::save_to_library();
        // The save's screens covered the form; the window draws its own frame.
        screen.drawn_scroll = kRelabelAll;
        draw_form(n, true);
        break;
    }
  }
}

void work_in_window(int n) { work_in_window(n, viewer::text_viewer()); }

// The second code of a function or cursor key pressed in a cell.
KeyAction function_key(int code, int n) {
  auto& view = viewer::view_state;
  switch (code) {
    case platform::kF1:
      view.lower_window_mode = WindowMode::help;
      work_in_window(n);
      return KeyAction::go_on;
    case platform::kF2:
      if (view.lower_window_mode == WindowMode::help) view.view_top_line = 0;
      if (view.lower_window_mode == WindowMode::check) view.view_top_line = view.listing_top_line;
      view.lower_window_mode = WindowMode::listing;
      work_in_window(n);
      return KeyAction::go_on;
    case platform::kF6:
      check_model();
      work_in_window(n);
      return KeyAction::go_on;
    case platform::kF7:
      run_refinement();
      work_in_window(n);
      return KeyAction::go_on;
    case platform::kF8:
      // The plot window covers the lower part of the form: the form and the
      // lower window are drawn again.
      // A worksheet key pressed in the help or listing it turned to is done.
      if (const viewer::ViewerEnd end = viewer::open_curve_window(); end != viewer::ViewerEnd::back)
        work_in_window(n, end);
      screen.drawn_scroll = kRelabelAll;
      view.view_draw_only = true;
      return KeyAction::redraw;
    case platform::kF3:
      give_back_row(sheet.last_entry_row);
      ++sheet.current_field;
      sheet.cursor_moved_only = false;
      return KeyAction::recompute;
    case platform::kF4:
      for (int k = sheet.last_text_row + 1; k <= sheet.last_field && k < kMaxRows; ++k)
        give_back_row(k);
      sheet.current_field = 0;
      sheet.cursor_moved_only = false;
      return KeyAction::recompute;
    case platform::kF5:
      // The settings may have changed what the listing holds: recompute.
      library::library_options();
      // A model to reopen from the library's browser: this worksheet is
      // left as with Esc, its save offered first.
      if (library::reopen_request.pending) return KeyAction::leave;
      screen.drawn_scroll = kRelabelAll;
      view.view_draw_only = true;
      sheet.cursor_moved_only = true;
      return KeyAction::recompute;
    case platform::kUp:
      --sheet.current_field;
      break;
    case platform::kDown:
      ++sheet.current_field;
      break;
    case platform::kHome:
      sheet.current_field = 0;
      break;
    case platform::kEnd:
      sheet.current_field = sheet.last_field;
      break;
    case platform::kPageUp:
      screen.form_scroll -= n;
      sheet.current_field -= n;
      break;
    case platform::kPageDown:
      screen.form_scroll += n;
      sheet.current_field += n;
      break;
    default:
      break;
  }
  return KeyAction::go_on;
}

// The form and one key after another, until a key needs the generator or
// a full redraw (nothing: back to the title bar and the window's title).
std::optional<ScreenResult> handle_keys(int n) {
  auto& c = console();
  auto& view = viewer::view_state;
  for (;;) {
    if (c.lines() != screen.drawn_lines) {
      // The terminal changed its height: the lower window and the status
      // line move, and the whole screen is drawn again.
      screen.drawn_scroll = kRelabelAll;
      view.view_draw_only = true;
      return std::nullopt;
    }
    draw_status_line();
    if (sheet.current_field > sheet.last_field) sheet.current_field = sheet.last_field;
    if (sheet.current_field < 0) sheet.current_field = 0;
    scroll_form(n);
    if (view.lower_window_mode == WindowMode::help) follow_help();
    const bool print_labels = screen.form_scroll != screen.drawn_scroll;
    screen.drawn_scroll = screen.form_scroll;
    draw_form(n, print_labels);

    // The cell's text is the screen's own: whatever a key shows meanwhile
    // (a notice, the check, a save) never becomes the row's entry.
    const std::string prepared = edit_text(sheet.current_field);
    const int flag_before = sheet.entered[sheet.current_field];
    std::string cell = prepared;
    c.go_to(kValueColumn, screen.form_top_line + sheet.current_field - screen.form_scroll);
    const int u = edit_field(cell, kCellWidth);
    sheet.last_entry_row = sheet.current_field;

    switch (u) {
      case platform::kCtrlE:
        library::launch_editor(ui::app_config.library_file);
        screen.drawn_scroll = kRelabelAll;
        view.view_draw_only = true;
        sheet.cursor_moved_only = true;
        return ask_recompute();
      case platform::kTab: {
        const bool plot = view.lower_window_mode == WindowMode::plot;
        work_in_window(n);
        if (plot) {
          // The plot window covered the lower part of the form.
          screen.drawn_scroll = kRelabelAll;
          view.view_draw_only = true;
        }
        return std::nullopt;
      }
      case platform::kCtrlS:
        library::save_to_library();
        screen.drawn_scroll = kRelabelAll;
        view.view_draw_only = true;
        return std::nullopt;
      case platform::kEsc:
        if (sheet.worksheet_mode == kModeChanged) library::save_to_library();
        screen.leave_requested = true;
        return ScreenResult::leave;
      case 0: {
        const KeyAction action = function_key(c.read_key(), n);
        if (action == KeyAction::recompute) return ask_recompute();
        if (action == KeyAction::redraw) return std::nullopt;
        if (action == KeyAction::leave) {
          if (sheet.worksheet_mode == kModeChanged) library::save_to_library();
          screen.leave_requested = true;
          return ScreenResult::leave;
        }
        break;
      }
      default:
        break;
    }

    if (u == platform::kEnter || u == kFieldEscape) ++sheet.current_field;
    const int row = sheet.last_entry_row;
    const bool typed = sheet.entered[row] != 0 && !platform::equals_nocase(cell, prepared);
    if (screen.relabel_pending) {
      // The labels are reloaded after a screen that covered the form; an
      // entry typed with this key is kept all the same.
      screen.relabel_pending = false;
      const bool stored = typed && store_typed(row, cell, flag_before);
      sheet.cursor_moved_only = !stored;
      return ScreenResult::reload;
    }
    c.set_cursor_visible(false);
    if (sheet.entered[row] != 0) {
      if (!typed) {
        // Nothing changed, no recomputation. A choice row still takes the
        // code of the text it shows: the field editor's flag 1 would
        // otherwise turn a shown "Ge" into alternative 1 at the next pass.
        if (const ChoiceRow* choice = choice_row(row)) read_choice(*choice, row, prepared);
        continue;
      }
      if (!store_typed(row, cell, flag_before)) {
        // The notice covered the form.
        screen.drawn_scroll = kRelabelAll;
        view.view_draw_only = true;
        return std::nullopt;
      }
    }
    sheet.cursor_moved_only = !typed;
    return ask_recompute();
  }
}

// The help file is named together with the labels, so a save regeneration
// leaves the viewer's file alone.
void load_labels(const DeviceKind& kind) {
  viewer::view_state.help_file_name = kind.help_file;
  load_row_labels(kind);
}

void begin_screen_recomputation() {
  begin_recomputation();
  screen.refusal_retried = false;
}

}  // namespace

void show_notices(const std::vector<Notice>& notices) {
  for (const Notice& notice : notices) {
    if (first_showing(notice)) show_notice(notice.text());
    if (notice.kind == NoticeKind::math_error) screen.relabel_pending = true;
  }
}

void take_listing_settings() {
  if (sheet.settings.from_model) return;
  sheet.settings.include_specs = ui::app_config.include_specs != 0;
  sheet.settings.date_text = ui::app_config.date_text;
}

void run_worksheet(const DeviceKind& kind) {
  apply_kind(kind);
  viewer::view_state.subcircuit_mode = kind.subcircuit_mode;
  viewer::view_state.help_start_line = kind.help_start_line;
  viewer::view_state.separator_line = kind.separator_line;
  int silent_passes = 0;
  if (sheet.worksheet_mode != kModeRegenerate) {
    if (sheet.worksheet_device != ui::device_index) {
      reset_worksheet(kind.last_field(), ui::device_index);
      viewer::view_state.listing_top_line = 0;  // the listing view starts at its top
    }
    screen.form_top_line = 2;
    load_labels(kind);
  }
  begin_screen_recomputation();
  screen.leave_requested = false;
  for (;;) {
    begin_pass();
    const PassRecord pass = run_pass(kind);
    show_notices(pass.notices);
    if (pass.refused) {
      if (!screen.refusal_retried) {
        // The pass runs once more first, so that the screen shows the
        // refused row with the default it returned to.
        screen.refusal_retried = true;
        continue;
      }
      // Refused again with the rows from the refused one on at their
      // defaults: the rows above cause it, and the user has to change one of
      // them. Esc there leaves the device.
      screen.relabel_pending = true;
      worksheet_screen();  // leaving (Esc) is in screen.leave_requested
      begin_screen_recomputation();
      if (screen.leave_requested) break;
      continue;
    }
    screen.refusal_retried = false;
    if (silent_passes > 0) {
      --silent_passes;
      continue;
    }
    // A refined listing on show stays while nothing changed (and is made
    // again for a new name); otherwise the default listing is back.
    take_listing_settings();
    std::vector<Notice> notices = build_listing(kind);
    check::keep_refined_listing();
    for (const Notice& notice : take_recorded()) notices.push_back(notice);
    show_notices(notices);
    if (sheet.worksheet_mode == kModeRegenerate) return;
    sheet.listing.listing_title = check::listing_title(kind.subcircuit_mode);
    const ScreenResult result = worksheet_screen();
    begin_screen_recomputation();
    if (result == ScreenResult::leave) break;
    if (result == ScreenResult::reload) load_labels(kind);
    // A reload runs one pass, unless an entry was typed with the key that
    // asked for it: an entry is always followed by the silent passes.
    if (result != ScreenResult::reload || !sheet.cursor_moved_only)
      silent_passes = kind.silent_passes;
  }
  screen.leave_requested = false;
}

ScreenResult worksheet_screen() {
  auto& view = viewer::view_state;
  const int n = view.separator_line - screen.form_top_line;
  view.help_line_at_entry = view.help_start_line;
  if (view.lower_window_mode == WindowMode::listing ||
      view.lower_window_mode == WindowMode::check || view.lower_window_mode == WindowMode::plot)
    view.view_draw_only = true;

  for (;;) {
    if (sheet.worksheet_mode == kModeRegenerate) {
      library::save_to_library();
      return ScreenResult::leave;
    }
    if (view.view_draw_only) {
      viewer::text_viewer();
      view.view_draw_only = false;
    }
    draw_window_title();
    ui::draw_device_title_bar(devices::kind_name(ui::device_index), ui::palette.attr_highlight);
    screen.drawn_lines = console().lines();
    if (const std::optional<ScreenResult> result = handle_keys(n)) return *result;
  }
}

void reset_screen_state() { screen = ScreenState{}; }

}  // namespace worksheet
