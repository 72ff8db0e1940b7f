#include "ui/app_config.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/screen_kit.h"

namespace ui {

AppConfig app_config;

namespace {

constexpr size_t kMaxLineLength = 149;  // characters read of the first line
constexpr size_t kMaxFieldLength = 30;  // characters kept of each text field

// The first line of the file as it was read: at most 149 characters, and a
// line feed that is met stays in the line and ends it.
std::string first_line(const std::string& bytes) {
  const size_t limit = std::min(bytes.size(), kMaxLineLength);
  const size_t line_feed = bytes.find('\n');
  if (line_feed != std::string::npos && line_feed < limit) return bytes.substr(0, line_feed + 1);
  return bytes.substr(0, limit);
}

// The line without its line end ("\n" or "\r\n"); a line of fewer than six
// fields then does not carry the line end into a text setting.
std::string without_line_end(std::string line) {
  if (!line.empty() && line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return line;
}

// Splits at every comma; two commas in a row give an empty field.
std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// A text field: at most 30 characters are taken, then what the setting can
// hold.
std::string text_field(const std::string& field, int capacity) {
  return field.substr(0, std::min(kMaxFieldLength, static_cast<size_t>(capacity)));
}

// A numeric field: blanks skipped, an optional sign, then the digits up to
// the first other character. No digits -> 0. The result is kept within the
// range of a signed 16-bit flag.
// number_field("  -12x") -> -12, number_field("yes") -> 0
int number_field(const std::string& field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    if (value > 100000) value = 100000;  // far outside the range already
  }
  if (negative) value = -value;
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int>(value);
}

void apply_line(const std::string& line) {
  const std::vector<std::string> fields = split_fields(without_line_end(line));
  const size_t n = fields.size();
  if (n > 0) app_config.library_path = text_field(fields[0], kLibraryPathCapacity);
  if (n > 1) app_config.library_file = text_field(fields[1], kLibraryFileCapacity);
  if (n > 2) app_config.editor_command = text_field(fields[2], kEditorCommandCapacity);
  if (n > 3) app_config.color_flag = number_field(fields[3]);
  if (n > 4) app_config.include_specs = number_field(fields[4]);
  if (n > 5) app_config.include_date = number_field(fields[5]);
}

}  // namespace

void load_config() {
  const platform::Date date = platform::today();
  const int year = date.year % 100;
  app_config.full_date = platform::format_text("%02d-%02d-%02d", date.month, date.day, year);
  app_config.month_year = platform::format_text("%02d/%02d", date.month, year);

  platform::console().set_cursor_visible(false);

  const platform::ReadResult file = platform::read_file(kConfigFileName);
  if (file.status == platform::FileStatus::ok && !file.bytes.empty()) {
    app_config.config_line_at_start = first_line(file.bytes);
    apply_line(app_config.config_line_at_start);
  }

  update_date_text();
  const char* no_color = std::getenv("NO_COLOR");
  app_config.no_color = no_color != nullptr && *no_color != '\0';
  apply_palette();
}

std::string config_line() {
  return platform::format_text("%s,%s,%s,%d,%d,%d", app_config.library_path.c_str(),
                               app_config.library_file.c_str(), app_config.editor_command.c_str(),
                               app_config.color_flag, app_config.include_specs,
                               app_config.include_date);
}

void update_date_text() {
  app_config.date_text = app_config.include_date != 0 ? " " + app_config.month_year : std::string();
}

bool write_config_if_changed() {
  const std::string line = config_line();
  if (line == app_config.config_line_at_start) return true;
  if (!platform::write_file_atomic(kConfigFileName, line)) return false;
  // The file now holds the current settings.
  app_config.config_line_at_start = line;
  return true;
}

void reset_app_config() { app_config = AppConfig{}; }

}  // namespace ui
