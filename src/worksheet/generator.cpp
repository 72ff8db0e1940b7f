/*
 * Runs a device kind's passes and output step over the shared `sheet`, and supplies the helpers
 * those steps call. apply_kind comes first, since choice_row searches the kind it makes current.
 * run_pass and build_listing let the kind do the work, then hand back the notices recorded.
 * row_value, default_part_name and the carry helpers fill in only rows that are not entered.
 */
#include "worksheet/generator.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/checked_math.h"
#include "platform/glyphs.h"
#include "platform/text.h"

namespace worksheet {

const DeviceKind* current_kind = nullptr;

namespace {

constexpr int kLabelEndColumn = 41;
constexpr int kFirstVerticalColumn = 43;
constexpr int kUnitCellColumn = 12;  // column of the unit within the value cell

}  // namespace

void apply_kind(const DeviceKind& kind) {
  current_kind = &kind;
  sheet.last_text_row = kind.last_text_row;
  sheet.last_field = kind.last_field();
}

void load_row_labels(const DeviceKind& kind) {
  for (int k = 0; k <= kind.last_field(); ++k)
    sheet.row_labels[k] = label_line(kind.rows[k], kind.cell_width);
}

PassRecord run_pass(const DeviceKind& kind) {
  PassRecord record;
  record.refused = kind.pass() == PassResult::restart;
  record.notices = take_recorded();
  return record;
}

std::vector<Notice> build_listing(const DeviceKind& kind) {
  kind.build_output();
  return take_recorded();
}

// A 4-character label fills columns 38 to 41, and column 42 stays blank. With a cell_width of 14
// the cell ends in column 57, the tee takes 58 and 22 line glyphs reach column 80.
std::string label_line(const RowSpec& row, int cell_width) {
  std::string line(kFirstVerticalColumn - 1, ' ');
  std::string label = row.label;
  if (static_cast<int>(label.size()) > kLabelEndColumn) label.resize(kLabelEndColumn);
  line.replace(kLabelEndColumn - label.size(), label.size(), label);
  line += platform::kVLine1;
  std::string cell(cell_width, ' ');
  std::string unit = row.unit;
  // The unit is cut to fit: 3 characters at width 14, 4 at width 15. Below width 11 replace would
  // throw.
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
  if (current_kind == nullptr) return nullptr;
  for (const ChoiceRow& choice : current_kind->choices)
    if (choice.row == k) return &choice;
  return nullptr;
}

int choice_code(const ChoiceRow& choice, std::string_view text) {
  int code = 0;
  for (int i = 0; i < choice.count(); ++i)
    if (platform::starts_with_nocase(text, choice.alternatives[i].text))
      code = choice.alternatives[i].code;
  return code;
}

// The fallback goes through choice_row, so apply_kind(kind) must have run before. For "Type (P/N)"
// open is 5 and close 9, which gives the 3 characters "P/N".
std::string choice_names(const DeviceKind& kind, int k) {
  const std::string label = kind.rows[k].label;
  const size_t close = label.rfind(')');
  const size_t open = close == std::string::npos ? std::string::npos : label.rfind('(', close);
  if (open != std::string::npos) return label.substr(open + 1, close - open - 1);
  std::string names;
  if (const ChoiceRow* choice = choice_row(k)) {
    for (int i = 0; i < choice->count(); ++i) {
      if (i > 0) names += '/';
      names += choice->alternatives[i].text;
    }
  }
  return names;
}

// A row not entered is overwritten on every call, so its default follows the rows it is worked out
// from.
double row_value(int k, long double default_value) {
  if (!is_entered(k)) sheet.values[k] = platform::to_stored(default_value);
  return sheet.values[k];
}

double adjusted(int k, long double v) {
  adjust_entry(k, platform::to_stored(v));
  return sheet.values[k];
}

namespace {

// Where long double is wider, a limit of one third lies just above the double nearest to it, and a
// held third would test as below. The range test also avoids an undefined conversion.
long double as_held(long double limit) {
  return std::fabs(limit) > DBL_MAX ? limit : static_cast<double>(limit);
}

}  // namespace

bool below(long double value, long double limit) { return value < as_held(limit); }
bool above(long double value, long double limit) { return value > as_held(limit); }

void set_row_text(int k, const char* text) { sheet.row_texts[k] = text; }

// Reads row 0, last_manufacturer, spec_text and last_note as they stand, so they must be set
// before the call.
std::string source_line(const std::string& device, const std::string& type) {
  const std::string& name = sheet.row_texts[0];
  return platform::format_text("*SRC=%s;%s;%s;%s;%s%s%s %s", name.c_str(), name.c_str(),
                               device.c_str(), type.c_str(), sheet.last_manufacturer.c_str(),
                               sheet.spec_text.c_str(), sheet.settings.date_text.c_str(),
                               sheet.last_note.c_str());
}

void default_part_name(const char* name) {
  if (!is_entered(0)) sheet.row_texts[0] = name;
}

// The row is filled before it is saved, so an unentered row leaves last_manufacturer unchanged.
void carry_manufacturer() {
  if (!is_entered(1)) sheet.row_texts[1] = sheet.last_manufacturer;
  sheet.last_manufacturer = sheet.row_texts[1];
}

void carry_note(int row) {
  if (!is_entered(row)) sheet.row_texts[row] = sheet.last_note;
  sheet.last_note = sheet.row_texts[row];
}

}  // namespace worksheet
