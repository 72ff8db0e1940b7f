#include "worksheet/generator.h"

#include <cstring>

#include "check/refine.h"
#include "platform/checked_math.h"
#include "platform/glyphs.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet_screen.h"

namespace worksheet {

const DeviceKind* current_kind = nullptr;

namespace {

constexpr int kLabelEndColumn = 41;
constexpr int kFirstVerticalColumn = 43;
constexpr int kUnitCellColumn = 12;  // column of the unit within the value cell

void apply_settings(const DeviceKind& kind) {
  current_kind = &kind;
  screen.subcircuit_mode = kind.subcircuit_mode;
  viewer::view_state.help_start_line = kind.help_start_line;
  sheet.last_text_row = kind.last_text_row;
  sheet.last_field = kind.last_field;
  viewer::view_state.separator_line = kind.separator_line;
}

// The help file is named together with the labels, so a save regeneration
// leaves the viewer's file alone.
void load_row_labels(const DeviceKind& kind) {
  viewer::view_state.help_file_name = kind.help_file;
  for (int k = 0; k <= kind.last_field; ++k)
    sheet.row_labels[k] = label_line(kind.rows[k], kind.cell_width);
}

}  // namespace

std::string label_line(const RowSpec& row, int cell_width) {
  std::string line(kFirstVerticalColumn - 1, ' ');
  std::string label = row.label;
  if (static_cast<int>(label.size()) > kLabelEndColumn) label.resize(kLabelEndColumn);
  line.replace(kLabelEndColumn - label.size(), label.size(), label);
  line += platform::kVLine1;
  std::string cell(cell_width, ' ');
  std::string unit = row.unit;
  if (!unit.empty())
    cell.replace(kUnitCellColumn - 1,
                 std::min<size_t>(unit.size(), cell_width - kUnitCellColumn + 1), unit);
  line += cell;
  if (row.affects == nullptr) {
    int tee_column = static_cast<int>(line.size()) + 1;
    line += platform::kTeeRight1;
    line += platform::repeat(platform::kHLine1, 80 - tee_column);
  } else {
    line += platform::kVLine1;
    if (row.affects[0] != '\0') {
      line += ' ';
      line += row.affects;
    }
  }
  if (line.size() > 80) line.resize(80);
  return line;
}

const ChoiceRow* choice_row(int k) {
  if (current_kind == nullptr || current_kind->choices == nullptr) return nullptr;
  for (const ChoiceRow* choice = current_kind->choices; choice->row != -1; ++choice)
    if (choice->row == k) return choice;
  return nullptr;
}

int choice_code(const ChoiceRow& choice, std::string_view text) {
  int code = 0;
  for (int i = 0; i < choice.count; ++i)
    if (platform::starts_with_nocase(text, choice.alternatives[i].text))
      code = choice.alternatives[i].code;
  return code;
}

std::string choice_names(const DeviceKind& kind, int k) {
  const std::string label = kind.rows[k].label;
  const size_t close = label.rfind(')');
  const size_t open = close == std::string::npos ? std::string::npos : label.rfind('(', close);
  if (open != std::string::npos) return label.substr(open + 1, close - open - 1);
  std::string names;
  if (const ChoiceRow* choice = choice_row(k)) {
    for (int i = 0; i < choice->count; ++i) {
      if (i > 0) names += '/';
      names += choice->alternatives[i].text;
    }
  }
  return names;
}

double row_value(int k, long double default_value) {
  if (!is_entered(k)) sheet.values[k] = platform::to_stored(default_value);
  return sheet.values[k];
}

void set_row_text(int k, const char* text) { sheet.row_texts[k] = text; }

std::string source_line(const std::string& device, const std::string& type) {
  const std::string& name = sheet.row_texts[0];
  return platform::format_text("*SRC=%s;%s;%s;%s;%s%s%s %s", name.c_str(), name.c_str(),
                               device.c_str(), type.c_str(), sheet.last_manufacturer.c_str(),
                               sheet.spec_text.c_str(), ui::app_config.date_text.c_str(),
                               sheet.last_note.c_str());
}

void default_part_name(const char* name) {
  if (!is_entered(0)) sheet.row_texts[0] = name;
}

void carry_manufacturer() {
  if (!is_entered(1)) sheet.row_texts[1] = sheet.last_manufacturer;
  sheet.last_manufacturer = sheet.row_texts[1];
}

void carry_note(int row) {
  if (!is_entered(row)) sheet.row_texts[row] = sheet.last_note;
  sheet.last_note = sheet.row_texts[row];
}

void run_generator(const DeviceKind& kind) {
  apply_settings(kind);
  int silent_passes = 0;
  if (sheet.worksheet_mode != kModeRegenerate) {
    if (sheet.worksheet_device != ui::device_index) reset_worksheet(kind.last_field);
    screen.form_top_line = 2;
    load_row_labels(kind);
  }
  begin_recomputation();
  screen.leave_requested = false;
  for (;;) {
    begin_pass();
    if (kind.pass() == PassResult::restart) {
      // A refusal that showed the screen: Esc there leaves the device.
      if (screen.leave_requested) break;
      continue;
    }
    screen.refusal_retried = false;
    if (silent_passes > 0) {
      --silent_passes;
      continue;
    }
    // A script (the batch command) looks at the listing only when it leaves:
    // the listing is built then, from this same pass, and not after every
    // entry. A refined listing on show stays while nothing changed (and is
    // made again for a new name); otherwise the default listing is back.
    const bool scripted = screen.script != nullptr && sheet.worksheet_mode != kModeRegenerate;
    if (!scripted) {
      kind.build_output();
      check::keep_refined_listing();
    }
    if (sheet.worksheet_mode == kModeRegenerate) return;
    sheet.listing.listing_title = check::listing_title(kind.subcircuit_mode);
    const int result = worksheet_screen();
    begin_recomputation();
    if (result == 0) {
      if (scripted) {
        kind.build_output();
        check::keep_refined_listing();
      }
      break;
    }
    if (result == 2) load_row_labels(kind);
    // A reload runs one pass, unless an entry was typed with the key that
    // asked for it: an entry is always followed by the silent passes.
    if (result != 2 || !screen.cursor_moved_only) silent_passes = kind.silent_passes;
  }
  screen.leave_requested = false;
}

}  // namespace worksheet
