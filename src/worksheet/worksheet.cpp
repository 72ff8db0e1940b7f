#include "worksheet/worksheet.h"

#include <cmath>
#include <utility>

#include "platform/text.h"
#include "worksheet/generator.h"
#include "worksheet/value_format.h"

namespace worksheet {

Worksheet sheet;

namespace {

// Rows k.. go back to their defaults; what was typed into them is gone.
void clear_entered_from(int k) {
  for (int j = k; j <= sheet.last_field && j < kMaxRows; ++j) {
    if (j < 0) continue;
    sheet.entered[j] = 0;
    sheet.adjusted_from[j].reset();
  }
}

// The cursor goes to the row a notice names, unless the recomputation came
// from a mere cursor move.
void put_cursor_on(int k) {
  if (!sheet.cursor_moved_only) sheet.current_field = k;
}

constexpr int kSignedRow = 8;  // a typed number keeps its sign here on every device

// The unit row k's label prints, "" when no device is current.
std::string_view row_unit_text(int k) {
  if (current_kind == nullptr || k < 0 || k > current_kind->last_field()) return "";
  return current_kind->rows[k].unit;
}

// A text a numeric row cannot read as a number in its unit: the notice that
// says what it takes.
std::string number_problem(int k, std::string_view text) {
  if (row_number(text, row_unit_text(k))) return "";
  const bool named = current_kind != nullptr && k >= 0 && k <= current_kind->last_field();
  const std::string name =
      named ? current_kind->rows[k].short_name : platform::format_text("Row %d", k);
  return number_notice(name, row_unit_text(k));
}

}  // namespace

std::string entry_problem(int k, std::string_view text) {
  for (unsigned char c : text)
    if (c < 32 || c >= 127) return kAsciiOnlyMessage;
  const int last_text_row =
      current_kind != nullptr ? current_kind->last_text_row : sheet.last_text_row;
  if (k > last_text_row) return number_problem(k, text);
  if (choice_row(k) != nullptr) return "";
  if (text.find(';') != std::string_view::npos)
    return k == 0 ? kNameCharsMessage : kSemicolonMessage;
  if (k == 0 && text.find_first_of(kNameBreakers) != std::string_view::npos)
    return kNameCharsMessage;
  return "";
}

std::string choice_notice(int k) {
  const std::string names = current_kind != nullptr ? choice_names(*current_kind, k) : "";
  return "NO SUCH CHOICE - TYPE ONE OF  " + names;
}

bool read_choice(const ChoiceRow& choice, int row, const std::string& text) {
  const int code = choice_code(choice, text);
  if (code == 0) return false;
  sheet.entered[row] = code;
  // Turning enhancement keeps row 8's flag for the switch back; typed again
  // on an enhancement device, row 8 already holds the marker and the kept
  // flag stays.
  const int kept = choice.keeps_flag_of;
  if (kept >= 0 && kept < kMaxRows && code == 1 && sheet.entered[kept] < kNotApplicable)
    sheet.saved_row8_flag = sheet.entered[kept];
  return true;
}

std::string store_entry(int r, const std::string& text, int flag_before) {
  if (std::string problem = entry_problem(r, text); !problem.empty()) {
    sheet.entered[r] = flag_before;
    return problem;
  }
  if (r > sheet.last_text_row) {
    double v = row_number(text, row_unit_text(r)).value_or(0);
    const bool keeps_sign = current_kind != nullptr && current_kind->keeps_every_sign;
    if (!keeps_sign && r != kSignedRow) v = std::fabs(v);
    sheet.values[r] = v;
    sheet.adjusted_from[r].reset();
    return "";
  }
  if (const ChoiceRow* choice = choice_row(r)) {
    if (read_choice(*choice, r, text)) return "";
    // A text that matches no choice (a typing slip, or too short to tell
    // the choices apart) keeps the row as it was.
    sheet.entered[r] = flag_before;
    return choice_notice(r);
  }
  sheet.row_texts[r] = r == 0 ? platform::to_upper(text) : text;
  return "";
}

std::string Notice::text() const {
  switch (kind) {
    case NoticeKind::adjusted:
      return kAdjustMessage;
    case NoticeKind::refused:
      return kRejectMessage;
    case NoticeKind::math_error:
      break;
  }
  return platform::format_text(kMathErrorFormat, error);
}

void begin_recomputation() {
  sheet.notices_shown.clear();
  sheet.notices_before_pass = 0;
}

void begin_pass() { sheet.notices_before_pass = sheet.notices_shown.size(); }

bool first_showing(const Notice& notice) {
  for (size_t i = 0; i < sheet.notices_before_pass && i < sheet.notices_shown.size(); ++i)
    if (sheet.notices_shown[i] == notice) return false;
  sheet.notices_shown.push_back(notice);
  return true;
}

void adjust_entry(int k, double v) {
  sheet.recorded.push_back({NoticeKind::adjusted, k});
  // An adjusted default keeps the typed value an earlier pass replaced.
  std::optional<double> typed;
  if (k >= 0 && k < kMaxRows)
    typed = sheet.entered[k] == 1 ? sheet.values[k] : sheet.adjusted_from[k];
  sheet.values[k] = v;
  put_cursor_on(k);
  clear_entered_from(k);
  if (k >= 0 && k < kMaxRows) sheet.adjusted_from[k] = typed;
}

void give_back_row(int k) {
  if (k < 0 || k >= kMaxRows) return;
  sheet.entered[k] = 0;
  sheet.adjusted_from[k].reset();
}

void reject_entry(int k) {
  sheet.last_entry_row = k;
  sheet.recorded.push_back({NoticeKind::refused, k});
  clear_entered_from(k);
  put_cursor_on(k);
}

void math_error_hook(int kind) {
  sheet.recorded.push_back({NoticeKind::math_error, sheet.last_entry_row, kind});
  sheet.entered[sheet.last_entry_row] = 0;
  put_cursor_on(sheet.last_entry_row);
}

std::vector<Notice> take_recorded() { return std::exchange(sheet.recorded, {}); }

void reset_worksheet(int n, int device) {
  sheet.worksheet_device = device;
  sheet.worksheet_mode = kModeSaved;
  sheet.current_field = 0;
  sheet.settings.from_model = false;
  for (int k = 0; k <= n && k < kMaxRows; ++k) give_back_row(k);
}

void reset_worksheet_state() { sheet = Worksheet{}; }

}  // namespace worksheet
