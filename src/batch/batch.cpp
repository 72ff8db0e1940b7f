#include "batch/batch.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "devices/device_table.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "shell/device_menu.h"
#include "shell/program.h"
#include "shell/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"
#include "worksheet/worksheet_screen.h"

namespace batch {

namespace {

using worksheet::sheet;

constexpr const char* kUsage =
    "usage: zentravi-gen DEVICE [ROW=TEXT ...] [--rows] [--json] [--no-specs] [--date]\n"
    "\n"
    "Builds the SPICE model of one device from data-sheet figures, exactly as\n"
    "the ZENTRAVI worksheet would: each ROW=TEXT is typed into its row and\n"
    "confirmed with Enter, in the order given; every other row keeps its default.\n"
    "\n"
    "  DEVICE     diode, zener-diode, bjt, power-bjt, darlington-bjt, jfet, mosfet,\n"
    "             power-mosfet, igbt, scr, triac, sidac (any case; blank, '-' or\n"
    "             '_' between words)\n"
    "  ROW        the row number, or the row's short name: the symbol its label\n"
    "             ends with (IF, VM, trr ...; ICsat and ICon for the BJT's two IC\n"
    "             rows), or name, manufacturer, note, type\n"
    "  TEXT       what you would type into the cell (a number in the row's unit,\n"
    "             or a text)\n"
    "\n"
    "  --rows     after the listing, a table of every row and its value\n"
    "  --json     one JSON object: device, rows, listing and notices\n"
    "  --no-specs leave the data summary out of the *SRC= line\n"
    "  --date     put the month/year into the *SRC= line\n"
    "  --help     this text\n"
    "\n"
    "The listing goes to standard output, the worksheet's notices to standard\n"
    "error. Exit status: 0 done; 1 a row is refused on every pass (or the\n"
    "worksheet never comes to rest); 2 a wrong device, row or argument.\n";

struct Options {
  bool rows = false;
  bool json = false;
  bool no_specs = false;
  bool date = false;
  bool help = false;
  std::string device;
  std::vector<std::pair<std::string, std::string>> entries;  // ROW, TEXT as given
};

struct Entry {
  int row;
  std::string text;
};

struct Notice {
  int row;
  std::string text;
};

// Thrown from the key provider to end the run from inside the worksheet.
struct Stop {
  bool runaway;  // the worksheet never came to rest (a fault of the program)
};

// What the scripted run has seen so far. One instance per run_batch call,
// reached from the notice sink (a plain function) through this pointer.
struct Run {
  const worksheet::DeviceKind* kind = nullptr;
  std::vector<Entry> entries;
  size_t next_entry = 0;
  std::vector<Notice> notices;
  int refused_row = -1;             // row of the last refusal
  size_t entries_at_refusal = 0;    // next_entry when it happened
  bool refused_again = false;       // the same row refused with no entry between
  bool leaving = false;             // every entry typed: Esc from now on
  int idle_keys = 0;                // do-nothing keys given since the last entry
  int provider_calls = 0;
};
Run* active_run = nullptr;

std::string normalized_device_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    char d = (c == '-' || c == '_') ? ' ' : c;
    if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += d;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return platform::to_upper(out);
}

// The menu's kind names as the command line writes them: "power-mosfet".
std::string cli_device_name(const char* kind_name) {
  std::string s = kind_name;
  for (char& c : s) c = (c == ' ') ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

std::optional<int> find_device(const std::string& name) {
  const std::string wanted = normalized_device_name(name);
  for (int i = 0; i < devices::kDeviceCount; ++i)
    if (wanted == devices::kDeviceTable[i].kind_name) return i;
  return std::nullopt;
}

std::optional<int> find_row(const worksheet::DeviceKind& kind, const std::string& name) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    if (name.size() > 3) return std::nullopt;
    int k = std::stoi(name);
    if (k <= kind.last_field) return k;
    return std::nullopt;
  }
  for (int k = 0; k <= kind.last_field; ++k)
    if (platform::equals_nocase(name, kind.rows[k].short_name)) return k;
  return std::nullopt;
}

// Parses the arguments; returns an error text, or "" when they are fine.
std::string parse_arguments(const std::vector<std::string>& args, Options& options) {
  for (const std::string& a : args) {
    if (a == "--rows") {
      options.rows = true;
    } else if (a == "--json") {
      options.json = true;
    } else if (a == "--no-specs") {
      options.no_specs = true;
    } else if (a == "--date") {
      options.date = true;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return "unknown option '" + a + "'";
    } else if (options.device.empty()) {
      options.device = a;
    } else {
      size_t eq = a.find('=');
      if (eq == std::string::npos || eq == 0) return "expected ROW=TEXT, got '" + a + "'";
      options.entries.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    }
  }
  if (!options.help && options.device.empty()) return "no device given";
  return "";
}

const char* row_name(const worksheet::DeviceKind& kind, int row) {
  return (row >= 0 && row <= kind.last_field) ? kind.rows[row].short_name : "?";
}

void collect_notice(const std::string& text) {
  Run& run = *active_run;
  const int row = sheet.notice_row;
  run.notices.push_back(Notice{row, text});
  if (text == worksheet::kRejectMessage) {
    if (row == run.refused_row && run.next_entry == run.entries_at_refusal) run.refused_again = true;
    run.refused_row = row;
    run.entries_at_refusal = run.next_entry;
  }
}

// Called whenever the worksheet waits for a key: the cursor rests in the
// cell of row current_field (or, after the last entry, a save question may
// be open). Gives one step of the script at a time, so that a refusal or an
// adjustment that moves the cursor is followed from where it really is.
bool next_keys(platform::MemoryConsole& con) {
  Run& run = *active_run;
  if (run.refused_again) throw Stop{false};
  if (++run.provider_calls > 100000) throw Stop{true};
  if (run.leaving) {
    con.push_key(platform::kEsc);  // Esc again answers the save question
    return true;
  }
  if (worksheet::screen.relabel_pending && run.idle_keys < 2) {
    // A computational error asks for a recomputation at the next key, which
    // would also drop what that key typed: give one that does nothing, so
    // the listing is recomputed and the next entry is taken.
    ++run.idle_keys;
    con.push_ext(platform::kF10);
    return true;
  }
  if (run.next_entry >= run.entries.size()) {
    run.leaving = true;
    con.push_key(platform::kEsc);  // leave the worksheet
    return true;
  }
  const Entry& entry = run.entries[run.next_entry];
  const int at = sheet.current_field;
  if (at < entry.row) {
    con.push_ext(platform::kDown);
  } else if (at > entry.row) {
    con.push_ext(platform::kUp);
  } else {
    con.push_text(entry.text);
    con.push_key(platform::kEnter);
    ++run.next_entry;
    run.idle_keys = 0;
  }
  return true;
}

void set_start_dates(bool with_date) {
  const platform::Date d = platform::today();
  shell::app_config.full_date = platform::format_text("%02d-%02d-%02d", d.month, d.day, d.year % 100);
  shell::app_config.month_year = platform::format_text("%02d/%02d", d.month, d.year % 100);
  shell::app_config.include_date = with_date ? 1 : 0;
  shell::update_date_text();
}

std::string state_of(int k) {
  const int flag = sheet.entered[k];
  if (flag >= worksheet::kNotApplicable) return "n/a";
  return flag != 0 ? "entered" : "computed";
}

std::string trimmed(std::string s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += platform::format_text("\\u%04x", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void write_rows_table(const worksheet::DeviceKind& kind, std::ostream& out) {
  out << "\n";
  out << platform::format_text("%3s  %-12s %-11s %-6s %s\n", "row", "name", "value", "unit", "state");
  for (int k = 0; k <= kind.last_field; ++k) {
    out << platform::format_text("%3d  %-12s %-11s %-6s %s\n", k, kind.rows[k].short_name,
                                 trimmed(worksheet::cell_text(k)).c_str(), kind.rows[k].unit,
                                 state_of(k).c_str());
  }
}

void write_json(const worksheet::DeviceKind& kind, const std::vector<Notice>& notices,
                std::ostream& out) {
  out << "{\n  \"device\": " << json_string(devices::kind_name(kind.device_index)) << ",\n";
  out << "  \"rows\": [\n";
  for (int k = 0; k <= kind.last_field; ++k) {
    const worksheet::RowSpec& r = kind.rows[k];
    out << "    {\"row\": " << k << ", \"name\": " << json_string(r.short_name)
        << ", \"label\": " << json_string(r.label) << ", \"unit\": " << json_string(r.unit)
        << ", \"value\": ";
    if (k <= kind.last_text_row) {
      out << json_string(sheet.row_texts[k]);
    } else {
      out << platform::format_text("%.17g", sheet.values[k]);
    }
    out << ", \"cell\": " << json_string(trimmed(worksheet::cell_text(k)))
        << ", \"entered\": " << sheet.entered[k] << ", \"state\": " << json_string(state_of(k))
        << "}" << (k < kind.last_field ? "," : "") << "\n";
  }
  out << "  ],\n  \"listing\": [\n";
  for (int i = 0; i <= sheet.listing.last_line; ++i)
    out << "    " << json_string(sheet.listing.lines[i]) << (i < sheet.listing.last_line ? "," : "")
        << "\n";
  out << "  ],\n  \"notices\": [\n";
  for (size_t i = 0; i < notices.size(); ++i)
    out << "    {\"row\": " << notices[i].row << ", \"name\": " << json_string(row_name(kind, notices[i].row))
        << ", \"text\": " << json_string(notices[i].text) << "}" << (i + 1 < notices.size() ? "," : "")
        << "\n";
  out << "  ]\n}\n";
}

}  // namespace

int run_batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  const std::string problem = parse_arguments(args, options);
  if (!problem.empty()) {
    err << "zentravi-gen: " << problem << " (see zentravi-gen --help)\n";
    return 2;
  }
  if (options.help) {
    out << kUsage;
    return 0;
  }
  const std::optional<int> device = find_device(options.device);
  if (!device) {
    std::string names;
    for (int i = 0; i < devices::kDeviceCount; ++i)
      names += std::string(i ? ", " : "") + cli_device_name(devices::kDeviceTable[i].kind_name);
    err << "zentravi-gen: unknown device '" << options.device << "' (one of: " << names << ")\n";
    return 2;
  }
  const worksheet::DeviceKind* kind = devices::kDeviceTable[*device].kind;
  if (kind == nullptr) {
    err << "zentravi-gen: the " << devices::kind_name(*device)
        << " generator is not available in this version\n";
    return 2;
  }

  Run run;
  run.kind = kind;
  for (const auto& [row, text] : options.entries) {
    std::optional<int> k = find_row(*kind, row);
    if (!k) {
      err << "zentravi-gen: " << devices::kind_name(*device) << " has no row '" << row << "'\n";
      return 2;
    }
    run.entries.push_back(Entry{*k, text});
  }

  platform::MemoryConsole con;
  platform::set_console(&con);
  shell::reset_program_state();
  shell::app_config.include_specs = options.no_specs ? 0 : 1;
  set_start_dates(options.date);
  shell::notice_sink = collect_notice;
  platform::set_device_error_hook(nullptr);  // no file is touched; nobody could answer
  active_run = &run;
  con.on_empty = next_keys;

  // Open the device as the menu does, with the listing in the lower window
  // so that no help file is needed.
  shell::device_index = *device;
  shell::screen_texts.screen_title = devices::kind_name(*device);
  viewer::view_state.lower_window_mode = 2;
  viewer::view_state.view_top_line = 0;
  viewer::view_state.view_draw_only = true;
  sheet.current_field = 0;
  worksheet::screen.drawn_scroll = 50;

  std::optional<Stop> stopped;
  try {
    devices::run_device(*device);
  } catch (const Stop& stop) {
    stopped = stop;
  }
  active_run = nullptr;
  shell::notice_sink = nullptr;
  platform::set_console(nullptr);

  for (const Notice& n : run.notices)
    err << "row " << n.row << " (" << row_name(*kind, n.row) << "): " << n.text << "\n";
  if (stopped && stopped->runaway) {
    err << "zentravi-gen: the worksheet did not come to rest\n";
    return 1;
  }
  if (stopped) {
    err << "zentravi-gen: row " << run.refused_row << " (" << row_name(*kind, run.refused_row)
        << ") is refused on every pass; the worksheet would wait for another row to change\n";
    return 1;
  }

  if (options.json) {
    write_json(*kind, run.notices, out);
  } else {
    for (int i = 0; i <= sheet.listing.last_line; ++i) out << sheet.listing.lines[i] << "\n";
    if (options.rows) write_rows_table(*kind, out);
  }
  return 0;
}

}  // namespace batch
