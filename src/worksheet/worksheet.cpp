#include "worksheet/worksheet.h"

#include "platform/text.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet_screen.h"

namespace worksheet {

Worksheet sheet;

namespace {

void clear_entered_from(int k) {
  for (int j = k; j <= sheet.last_field && j < kMaxRows; ++j)
    if (j >= 0) sheet.entered[j] = 0;
}

int show_notice(const std::string& text, int row) {
  sheet.notice_row = row;
  shell::screen_texts.message_text = text;
  return shell::message_box(20, shell::kNotice, 0);
}

}  // namespace

int adjust_entry(int k, double v) {
  int key = show_notice(kAdjustMessage, k);
  sheet.values[k] = v;
  sheet.current_field = k;
  clear_entered_from(k);
  return key;
}

int reject_entry(int k) {
  sheet.last_entry_row = k;
  show_notice(kRejectMessage, k);
  clear_entered_from(k);
  sheet.current_field = k;
  screen.relabel_pending = true;
  return worksheet_screen();
}

void math_error_hook(int kind) {
  show_notice(platform::format_text(kMathErrorFormat, kind), sheet.last_entry_row);
  sheet.entered[sheet.last_entry_row] = 0;
  sheet.current_field = sheet.last_entry_row;
  screen.relabel_pending = true;
}

void reset_worksheet(int n) {
  sheet.worksheet_device = shell::device_index;
  sheet.worksheet_mode = kModeSaved;
  sheet.current_field = 0;
  viewer::view_state.listing_top_line = 0;
  for (int k = 0; k <= n && k < kMaxRows; ++k) sheet.entered[k] = 0;
}

void reset_worksheet_state() { sheet = Worksheet{}; }

}  // namespace worksheet
