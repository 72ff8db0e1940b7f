/*
 * Turns the worksheet into one comment line of words and such a line back into a worksheet.
 * Writing walks the kind's rows and appends a word for a row that is entered, adjusted or carried.
 * Reading splits the line, checks the words under the kind's own rules and gathers them in a local
 * WorksheetRecord, returning at the first problem. The sheet itself is changed in apply_record
 * alone, which takes a finished record and resets the sheet before filling it. The kind decides
 * how a row's text is understood, so it has to be known before any row word is read.
 */
#include "library/worksheet_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "devices/device_table.h"
#include "platform/text.h"

namespace library {

namespace {

using worksheet::DeviceKind;
using worksheet::sheet;

constexpr const char* kHexDigits = "0123456789ABCDEF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The prefix must end the line or be followed by a blank: "* rows:bjt" is no rows line, while a
// bare "* rows:" is one and read_record then refuses it for having no device kind.
bool starts_line(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix &&
         (line.size() == prefix.size() || is_blank(line[prefix.size()]));
}

// A null result is how the callers tell a plain text row from a choice row, once numeric rows are
// ruled out.
const worksheet::ChoiceRow* choice_of(const DeviceKind& kind, int k) {
  for (const worksheet::ChoiceRow& choice : kind.choices)
    if (choice.row == k) return &choice;
  return nullptr;
}

// The note row: the last plain text row after the manufacturer (row 3 of the
// DARLINGTON BJT, whose rows 4 and 5 are choices); -1 when there is none.
int note_row(const DeviceKind& kind) {
  // The scan stops above row 1, so the manufacturer is never taken for the note. With
  // last_text_row 5 and choices on 5 and 4 it passes both and returns 3.
  for (int k = kind.last_text_row; k > 1; --k)
    if (choice_of(kind, k) == nullptr) return k;
  return -1;
}

// A kind without a note row gives -1 there, which no row number equals, so only row 1 carries.
bool carries(const DeviceKind& kind, int k) { return k == 1 || k == note_row(kind); }

// The row's flag as the user left it: a row the kind marks as not applying
// keeps its flag in saved_row8_flag when a choice keeps it, and is
// otherwise at its default.
int flag_of(const DeviceKind& kind, const worksheet::Worksheet& ws, int k) {
  const int flag = ws.entered[k];
  if (flag < worksheet::kNotApplicable) return flag;
  // A row that no choice keeps counts as 0, so rows_line writes no entered word for it.
  for (const worksheet::ChoiceRow& choice : kind.choices)
    if (choice.keeps_flag_of == k) return ws.saved_row8_flag;
  return 0;
}

// The bytes are taken as unsigned, because a negative char would index before the digit table.
// Byte 0xE9 gives 14 and 9, so "%E9".
std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c > ' ' && c < 127 && c != '%') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  return out;
}

// Lower case digits are read too, although escaped writes upper case; -1 marks anything else, the
// end of the text included.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes escaped, or gives nullopt when a % lacks its two digits: in "A%2" the low digit lies past
// the end and becomes -1.
std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the %.
    i += 2;
  }
  return out;
}

// The shortest decimal that reads back to the same double.
std::string number_text(double v) {
  char buffer[64];
  // to_chars ignores the locale and writes no terminating zero, so the string is built from the
  // range up to end.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The text a choice row is recorded by: the text it shows when that names
// its alternative, else the alternative's own text.
std::string choice_text(const worksheet::ChoiceRow& choice, const std::string& shown, int code) {
  // Keeps the user's spelling as long as it still leads to the same code when the line is read.
  if (worksheet::choice_code(choice, shown) == code) return shown;
  for (int i = 0; i < choice.count(); ++i)
    if (choice.alternatives[i].code == code) return choice.alternatives[i].text;
  return shown;
}

// 'text' in single quotes. (Built by appending: g++ 12 warns wrongly
// (-Wrestrict) about a literal added to a string.)
std::string quoted(std::string_view text) {
  std::string out(1, '\'');
  out.append(text);
  out += '\'';
  return out;
}

// The words are views into text, which must outlive them. Runs of blanks give no empty word, so
// read_record may look at word[0] without a length test.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Makes the kind the current one while a record is read, so that the rows'
// own rules (entry_problem, the choice rows) are the kind's.
class KindForReading {
 public:
  explicit KindForReading(const DeviceKind* kind) : before_(worksheet::current_kind) {
    worksheet::current_kind = kind;
  }
  // Runs on the early returns of read_record as well, so a refused line leaves the current kind as
  // it was.
  ~KindForReading() { worksheet::current_kind = before_; }
  KindForReading(const KindForReading&) = delete;
  KindForReading& operator=(const KindForReading&) = delete;

 private:
  const DeviceKind* before_;
};

// Returns "" for a good row and completes it on the way: value for a numeric row, code for a
// choice row, upper case for row 0. The row number must already be in the kind's range, and the
// kind must be current for entry_problem.
std::string row_problem(const DeviceKind& kind, RecordedRow& row) {
  const int k = row.row;
  const std::string where = platform::format_text("row %d: ", k);
  if (row.state == RowState::carried && !carries(kind, k))
    return where + "only the manufacturer and the note are carried (~)";
  if (row.state == RowState::adjusted && k <= kind.last_text_row)
    return where + "only a numeric row keeps a replaced value (:)";
  if (k > kind.last_text_row) {
    const char* first = row.text.c_str();
    const char* last = first + row.text.size();
    double v = 0;
    // The whole text has to be the number: "5k" stops before the end and is refused. from_chars
    // also accepts "inf" and "nan", which the isfinite test keeps out.
    const auto [end, error] = std::from_chars(first, last, v);
    if (row.text.empty() || error != std::errc() || end != last || !std::isfinite(v))
      return where + "'" + row.text + "' is not a number";
    row.value = v;
    return "";
  }
  if (const worksheet::ChoiceRow* choice = choice_of(kind, k)) {
    // Code 0 means that no alternative matches, so a choice row never gets the value that stands
    // for a row at its default.
    row.code = worksheet::choice_code(*choice, row.text);
    if (row.code == 0)
      return where + "'" + row.text + "' names none of " + worksheet::choice_names(kind, k);
    return "";
  }
  // The length is that of the unescaped text, so "%20" counts as one character.
  if (static_cast<int>(row.text.size()) > worksheet::kTextCapacity)
    return where + platform::format_text("more than %d characters", worksheet::kTextCapacity);
  if (const std::string problem = worksheet::entry_problem(k, row.text); !problem.empty())
    return where + problem;
  if (k == 0) row.text = platform::to_upper(row.text);
  return "";
}

// A setting word ("specs=0"); "" when it was read.
std::string read_setting(std::string_view word, const DeviceKind& kind, WorksheetRecord& record,
                         std::set<std::string>& seen) {
  const size_t eq = word.find('=');
  const std::string name(word.substr(0, eq));
  // "form" passes this test so that it reaches its own message below instead of being called
  // unknown.
  if (eq == std::string_view::npos || (name != "specs" && name != "date" && name != "form"))
    return "unknown setting '" + std::string(word) + "'";
  // The set belongs to the caller and lasts for the whole line; a repeated setting is refused
  // rather than letting the last one win.
  if (!seen.insert(name).second) return "setting '" + name + "' given twice";
  const std::optional<std::string> value = unescaped(word.substr(eq + 1));
  if (!value) return quoted(word) + ": a % is followed by two hex digits";
  if (name == "specs") {
    if (*value != "0" && *value != "1") return "specs is 0 or 1, not '" + *value + "'";
    record.include_specs = *value == "1";
  } else if (name == "date") {
    const bool printable =
        std::all_of(value->begin(), value->end(), [](char c) { return c > ' ' && c < 127; });
    // An empty value is refused because an empty month_year already means that there is no date.
    if (value->empty() || !printable) return "date '" + *value + "' is no month/year";
    record.month_year = *value;
  } else {
    // No kind has a model form besides its default one yet.
    return "no model form '" + *value + "' for " + kind.kind_name;
  }
  return "";
}

}  // namespace

bool is_rows_line(std::string_view line) { return starts_line(line, kRowsPrefix); }
bool is_point_line(std::string_view line) { return starts_line(line, kPointPrefix); }

std::string rows_line(const DeviceKind& kind, const worksheet::Worksheet& ws) {
  std::string line = std::string(kRowsPrefix) + " " + devices::command_name(kind);
  if (!ws.settings.include_specs) line += " specs=0";
  const std::string& date = ws.settings.date_text;
  // The sheet holds the date with a blank in front. It is dropped here and put back by
  // apply_record: " 03/97" is written as "date=03/97".
  const size_t first = date.find_first_not_of(' ');
  if (first != std::string::npos) line += " date=" + escaped(date.substr(first));
  for (int k = 0; k <= kind.last_field() && k < worksheet::kMaxRows; ++k) {
    const int flag = flag_of(kind, ws, k);
    const std::string word = std::to_string(k);
    // An entered value goes before a replaced one: 0.2 typed into row 6 gives "6=0.2", and "6:0.2"
    // when the row went back to its default.
    if (k > kind.last_text_row) {
      if (flag != 0) {
        line += " " + word + "=" + number_text(ws.values[k]);
      } else if (ws.adjusted_from[k]) {
        line += " " + word + ":" + number_text(*ws.adjusted_from[k]);
      }
    } else if (const worksheet::ChoiceRow* choice = choice_of(kind, k)) {
      // For a choice row the flag is the code of the chosen alternative, not just a yes.
      if (flag != 0)
        line += " " + word + "=" + escaped(choice_text(*choice, ws.row_texts[k], flag));
    } else if (flag != 0) {
      line += " " + word + "=" + escaped(ws.row_texts[k]);
    } else if (carries(kind, k) && !ws.row_texts[k].empty()) {
      line += " " + word + "~" + escaped(ws.row_texts[k]);
    }
  }
  return line;
}

std::vector<std::string> record_lines() {
  const DeviceKind* kind = worksheet::current_kind;
  if (kind == nullptr || sheet.worksheet_device != kind->device_index) return {};
  // rfind from position 0 tests only the start of the line.
  if (sheet.listing.lines[0].rfind("*SRC=", 0) != 0) return {};
  // The worksheet keeps no data-sheet points of its own yet: the rows line
  // is all there is to write.
  return {rows_line(*kind, sheet)};
}

RecordRead read_record(std::string_view rows, const std::vector<std::string>& point_lines) {
  RecordRead read;
  if (!is_rows_line(rows)) {
    read.problem = "not a rows line";
    return read;
  }
  const std::vector<std::string_view> words =
      words_of(rows.substr(std::string_view(kRowsPrefix).size()));
  if (words.empty()) {
    read.problem = "no device kind";
    return read;
  }
  // Filled locally and moved to the result at the very end, so a caller never sees half a record.
  WorksheetRecord record;
  record.kind = devices::kind_of_command_name(words[0]);
  if (record.kind == nullptr) {
    read.problem = "unknown device kind '" + std::string(words[0]) + "'";
    return read;
  }
  const DeviceKind& kind = *record.kind;
  // Has to stand after the null test and live until the return, since the row checks below depend
  // on the current kind.
  KindForReading reading(record.kind);
  std::set<std::string> settings;
  std::set<int> rows_seen;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // A leading digit makes the word a row; anything else is tried as a setting.
    if (word[0] < '0' || word[0] > '9') {
      read.problem = read_setting(word, kind, record, settings);
      if (!read.problem.empty()) return read;
      continue;
    }
    // The first mark splits the word: "12=a:b" is row 12 with the text "a:b".
    const size_t mark = word.find_first_of("=~:");
    const std::string_view number = word.substr(0, mark);
    // At most three digits keeps stoi from overflowing. The number is not empty, as the word
    // starts with a digit.
    if (mark == std::string_view::npos || number.size() > 3 ||
        number.find_first_not_of("0123456789") != std::string_view::npos) {
      read.problem = quoted(word) + ": a row is its number, then =, ~ or : and its text";
      return read;
    }
    RecordedRow row;
    row.row = std::stoi(std::string(number));
    row.state = word[mark] == '='   ? RowState::entered
                : word[mark] == '~' ? RowState::carried
                                    : RowState::adjusted;
    // Comes before row_problem and the record, because apply_record uses the number as an index
    // without testing it again.
    if (row.row > kind.last_field() || row.row >= worksheet::kMaxRows) {
      read.problem = platform::format_text("row %d: %s has no such row", row.row, kind.kind_name);
      return read;
    }
    // Compares numbers, not spellings or marks, so "4=40 04=40" and "1=Mot 1~Mot" are both
    // refused.
    if (!rows_seen.insert(row.row).second) {
      read.problem = platform::format_text("row %d named twice", row.row);
      return read;
    }
    const std::optional<std::string> text = unescaped(word.substr(mark + 1));
    if (!text) {
      read.problem = quoted(word) + ": a % is followed by two hex digits";
      return read;
    }
    row.text = *text;
    read.problem = row_problem(kind, row);
    if (!read.problem.empty()) return read;
    record.rows.push_back(std::move(row));
  }
  // The words may come in any order, while the record promises row order. No two rows are equal,
  // so the order is unambiguous.
  std::sort(record.rows.begin(), record.rows.end(),
            [](const RecordedRow& a, const RecordedRow& b) { return a.row < b.row; });
  for (const std::string& line : point_lines) {
    const std::string_view text =
        std::string_view(line).substr(std::string_view(kPointPrefix).size());
    const size_t first = text.find_first_not_of(" \t");
    if (!is_point_line(line) || first == std::string_view::npos) {
      read.problem = "'" + line + "' is no data-sheet point";
      return read;
    }
    record.points.emplace_back(text.substr(first));
  }
  read.record = std::move(record);
  return read;
}

// The record must have a kind, as read_record ensures. The kind and the reset come first, since
// rows missing from the record have to be at their defaults.
void apply_record(const WorksheetRecord& record) {
  const DeviceKind& kind = *record.kind;
  worksheet::apply_kind(kind);
  worksheet::reset_worksheet(kind.last_field(), kind.device_index);
  sheet.last_entry_row = 0;
  // Otherwise flag_of could report a flag kept from the model before.
  sheet.saved_row8_flag = 0;
  sheet.last_manufacturer.clear();
  sheet.last_note.clear();
  for (const RecordedRow& row : record.rows) {
    const int k = row.row;
    if (row.state == RowState::carried) {
      // Only the text is set: the row stays not entered, which is what makes rows_line write "~"
      // again.
      sheet.row_texts[k] = row.text;
      (k == 1 ? sheet.last_manufacturer : sheet.last_note) = row.text;
      continue;
    }
    if (row.state == RowState::adjusted) {
      // The row keeps its default value and flag; just the typed number is remembered.
      sheet.adjusted_from[k] = row.value;
      continue;
    }
    if (k > kind.last_text_row) {
      sheet.values[k] = row.value;
      sheet.entered[k] = 1;
    } else if (choice_of(kind, k) != nullptr) {
      // The code doubles as the entered flag, the form in which rows_line reads it back.
      sheet.entered[k] = row.code;
    } else {
      sheet.row_texts[k] = row.text;
      sheet.entered[k] = 1;
    }
  }
  sheet.settings.include_specs = record.include_specs;
  sheet.settings.date_text = record.month_year.empty() ? "" : " " + record.month_year;
  sheet.settings.from_model = true;
  // The worksheet holds no data-sheet points of its own yet: the point
  // lines read with the rows line wait in record.points for the worksheet
  // that takes them.
}

}  // namespace library
