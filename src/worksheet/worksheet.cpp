#include "worksheet/worksheet.h"

#include "platform/text.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet_screen.h"

namespace worksheet {

Worksheet sheet;

namespace {

void clear_entered_from(int k) {
  for (int j = k; j <= sheet.last_field && j < kMaxRows; ++j)
    if (j >= 0) sheet.entered[j] = 0;
}

// Shows a notice unless an earlier pass of this recomputation showed the
// same text for the same row (the silent passes and the pass run again
// after a refusal would repeat it). Within one pass each notice is shown:
// a row replaced twice tells it twice. Returns the key, 0 when it was not
// shown again.
int show_notice(const std::string& text, int row) {
  for (size_t i = 0; i < sheet.notices_before_pass && i < sheet.notices_shown.size(); ++i)
    if (sheet.notices_shown[i].second == row && sheet.notices_shown[i].first == text) return 0;
  sheet.notices_shown.emplace_back(text, row);
  sheet.notice_row = row;
  ui::screen_texts.message_text = text;
  return ui::message_box(20, ui::kNotice, 0);
}

// The cursor goes to the row a notice names, unless the recomputation came
// from a mere cursor move: then it stays where the user moved it, so that a
// notice repeated on every pass never keeps the user from the other rows.
void put_cursor_on(int k) {
  if (!screen.cursor_moved_only) sheet.current_field = k;
}

}  // namespace

std::string entry_problem(int k, std::string_view text) {
  for (unsigned char c : text)
    if (c < 32 || c >= 127) return kAsciiOnlyMessage;
  const int last_text_row =
      current_kind != nullptr ? current_kind->last_text_row : sheet.last_text_row;
  if (k > last_text_row || choice_row(k) != nullptr) return "";
  if (text.find(';') != std::string_view::npos)
    return k == 0 ? kNameCharsMessage : kSemicolonMessage;
  if (k == 0 && text.find_first_of(" =(),") != std::string_view::npos) return kNameCharsMessage;
  return "";
}

std::string choice_notice(int k) {
  const std::string names = current_kind != nullptr ? choice_names(*current_kind, k) : "";
  return "NO SUCH CHOICE - TYPE ONE OF  " + names;
}

void begin_recomputation() {
  sheet.notices_shown.clear();
  sheet.notices_before_pass = 0;
  screen.refusal_retried = false;
}

void begin_pass() { sheet.notices_before_pass = sheet.notices_shown.size(); }

int adjust_entry(int k, double v) {
  int key = show_notice(kAdjustMessage, k);
  sheet.values[k] = v;
  put_cursor_on(k);
  clear_entered_from(k);
  return key;
}

int reject_entry(int k) {
  sheet.last_entry_row = k;
  show_notice(kRejectMessage, k);
  clear_entered_from(k);
  put_cursor_on(k);
  if (!screen.refusal_retried) {
    // The pass runs once more first, so that the screen shows the refused
    // row with the default it returned to.
    screen.refusal_retried = true;
    return 1;
  }
  // Refused again with the rows from k on at their defaults: the rows above
  // cause it, and the user has to change one of them.
  screen.relabel_pending = true;
  const int result = worksheet_screen();
  begin_recomputation();
  return result;
}

void math_error_hook(int kind) {
  show_notice(platform::format_text(kMathErrorFormat, kind), sheet.last_entry_row);
  sheet.entered[sheet.last_entry_row] = 0;
  put_cursor_on(sheet.last_entry_row);
  screen.relabel_pending = true;
}

void reset_worksheet(int n) {
  sheet.worksheet_device = ui::device_index;
  sheet.worksheet_mode = kModeSaved;
  sheet.current_field = 0;
  viewer::view_state.listing_top_line = 0;
  for (int k = 0; k <= n && k < kMaxRows; ++k) sheet.entered[k] = 0;
}

void reset_worksheet_state() { sheet = Worksheet{}; }

}  // namespace worksheet
