/*
 * Runs the worksheet without a terminal: command-line words become options and row entries, the
 * entries are typed into the worksheet, and the listing, tables or JSON go to one stream and the
 * messages to the other. Control enters at run_batch, which parses, settles the device and the
 * rows, tests the texts, types, and then refines, checks or draws curves as asked. The steps share
 * program-wide state (the sheet, the configuration, the current kind, the last check), so
 * type_into resets it first and whatever reads cells has to run after it. Argument problems found
 * before the typing end with status 2, and later results are ranked into one exit status.
 */
#include "batch/batch.h"

#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "app/program_state.h"
#include "check/curve_files.h"
#include "check/curves.h"
#include "check/model_check.h"
#include "check/refine.h"
#include "devices/device_table.h"
#include "library/library_index.h"
#include "library/lint.h"
#include "library/reopen.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "worksheet/generator.h"
#include "worksheet/typed_entries.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"

namespace batch {

namespace {

using platform::trimmed;
using worksheet::sheet;

// Written with operator<< and not through a format function, so a single "%" in it stands for
// itself. The exit statuses it lists are the ones run_batch and run_lint return, so the two have
// to change together.
constexpr const char* kUsage =
    "usage: zentravi-gen DEVICE [ROW=TEXT ...] [--rows] [--check] [--refine] [--json]\n"
    "                    [--tolerance PERCENT] [--plot FILE.svg] [--curves FILE.csv]\n"
    "                    [--no-specs] [--date]\n"
    "       zentravi-gen --reopen LIBRARY NAME [ROW=TEXT ...] [the options above]\n"
    "       zentravi-gen --lint [--modes] [--check] LIBRARY ...\n"
    "       zentravi-gen --help [DEVICE]\n"
    "       zentravi-gen --version\n"
    "\n"
    "Builds the SPICE model of one device from data-sheet figures, exactly as\n"
    "the ZENTRAVI worksheet would: each ROW=TEXT is typed into its row and\n"
    "confirmed with Enter, in the order given. The cursor is put on the row\n"
    "directly, so every entry causes exactly one recomputation (for the diode\n"
    "with its five silent fitting passes), whatever row came before it. Every\n"
    "other row keeps its default.\n"
    "\n"
    "  DEVICE     diode, zener-diode or zener, bjt, power-bjt or pbjt,\n"
    "             darlington-bjt, darlington or darl, jfet, mosfet,\n"
    "             power-mosfet, pmos or pmosfet, igbt, scr, triac, sidac (any\n"
    "             case; blank, '-' or '_' between words)\n"
    "  ROW        the row number, or the row's short name: the symbol its label\n"
    "             ends with (IF, VM, trr ...), or name, manufacturer, note, type;\n"
    "             any case, parentheses optional (VCEsat for VCE(SAT));\n"
    "             zentravi-gen --help DEVICE lists them\n"
    "  TEXT       what you would type into the cell: a number in the row's unit,\n"
    "             optionally with a scale suffix (f p n u m k meg g t) and the\n"
    "             unit (trr=4ns, IF=500m, VR=0.5kV), or a text; at most 9 plain\n"
    "             ASCII characters\n"
    "\n"
    "  --rows         after the listing, a table of every row and its value\n"
    "  --check        after that, the model check: the data-sheet figures\n"
    "                 simulated in ngspice (libngspice0), each with its error\n"
    "  --refine       the refined listing in place of the default one: the\n"
    "                 parameters moved until ngspice gives every figure within\n"
    "                 2 %; with --check the refined model's table\n"
    "  --tolerance PERCENT\n"
    "                 the check (implied) marks a figure further than PERCENT\n"
    "                 from its data-sheet value (10 without the option), and such\n"
    "                 a figure fails it with exit status 3\n"
    "  --json         one JSON object: device, rows, listing and notices (and\n"
    "                 with --check the check and ngspice's messages; with\n"
    "                 --refine both listings and both checks)\n"
    "  --plot FILE    the model's characteristic curves simulated in ngspice,\n"
    "                 written to FILE as one SVG document (a grid of plots, the\n"
    "                 worksheet's figures marked; with --refine the refined\n"
    "                 model dashed beside the default one)\n"
    "  --curves FILE  the same curves' samples written to FILE as CSV\n"
    "  --no-specs     leave the data summary out of the *SRC= line\n"
    "  --date         put the month/year into the *SRC= line\n"
    "  --reopen LIBRARY NAME\n"
    "                 start from the worksheet of the model NAME (any case; the\n"
    "                 last copy of the name) as it was saved in LIBRARY, with the\n"
    "                 *SRC= settings it was saved with unless --no-specs or\n"
    "                 --date is given; ROW=TEXT entries then change it\n"
    "  --lint         check each LIBRARY and print one line per finding,\n"
    "                 FILE:LINE: message: a name defined twice (in one file or\n"
    "                 across them, in any case), a .SUBCKT without its .ENDS, a\n"
    "                 stray .ENDS or one naming another subcircuit, a statement\n"
    "                 line longer than 80 characters, characters outside ASCII, a\n"
    "                 *SRC= line naming another model, a rows line that cannot\n"
    "                 be read, and what ngspice says when it loads each model;\n"
    "                 with --check, each model whose worksheet is known also\n"
    "                 goes through its model check\n"
    "  --modes        with --lint, also load each model in ngspice's ps and lt\n"
    "                 compatibility modes and report one that loads in one mode\n"
    "                 and not in another\n"
    "  -h, --help     this text; with a DEVICE, that device's rows\n"
    "  -V, --version  the program's name and version\n"
    "  --             ends the options\n"
    "\n"
    "The listing goes to standard output, the worksheet's notices to standard\n"
    "error, each once per entry and naming the entry that caused it. Exit\n"
    "status: 0 done; 1 a row is refused on every pass (or the worksheet never\n"
    "comes to rest), or the output could not be written; 2 a wrong device, row\n"
    "or argument; 3 the model check failed: ngspice printed an error or a\n"
    "warning, a circuit gave no value (refused, not converged, out of time),\n"
    "or ngspice could not be loaded, and likewise for a curve of --plot or\n"
    "--curves (its file is written all the same, with what went wrong in red\n"
    "in the SVG; 1 when such a file cannot be written). A figure far from its\n"
    "data-sheet value is marked in the table but does not fail the check,\n"
    "unless it is beyond the --tolerance given; 4 after --refine, some figure\n"
    "stays more than 2 % from its data-sheet value. With --reopen also 2: the\n"
    "library cannot be read, holds no model NAME, or the model's worksheet is\n"
    "not known or cannot be read. --lint: 0 no finding, 1 findings, 2 a\n"
    "library could not be read, 3 ngspice could not be loaded.\n";

// Starts the messages on the error stream. notice_line passes it as a "%s" argument, not as part
// of a format.
constexpr const char* kPrefix = "zentravi-gen: ";
constexpr size_t kEchoedLength = 60;  // an argument quoted back is cut after this many bytes

// An argument as a message quotes it back: at most kEchoedLength bytes (never
// in the middle of a UTF-8 character), then "…".
std::string echoed(std::string_view text) {
  // A text of exactly 60 bytes comes back whole, without the ellipsis.
  if (text.size() <= kEchoedLength) return std::string(text);
  // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back while the first byte
  // to be left out is one. With a two-byte character in bytes 59 and 60, text[60] is its second
  // byte, cut becomes 59 and the character is dropped whole. Reading text[cut] stays in range
  // because the text is longer than 60 bytes here.
  size_t cut = kEchoedLength;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

// Filled by parse_arguments and only read afterwards. An empty string in plot, curves or reopen
// means the option was not given. With --lint the file names go to libraries, and device and
// entries stay empty.
struct Options {
  bool rows = false;
  bool check = false;
  bool refine = false;
  bool json = false;
  bool no_specs = false;
  bool date = false;
  bool help = false;
  bool version = false;
  // Kept empty without the option, because only a tolerance the user gave can fail the run; the
  // default percentage merely marks figures in the table.
  std::optional<double> tolerance;  // --tolerance: percent
  std::string plot;                 // --plot FILE: the curves as SVG
  std::string curves;               // --curves FILE: the curves as CSV
  std::string reopen;               // --reopen: the library
  bool lint = false;
  bool modes = false;
  std::vector<std::string> libraries;                        // --lint's files
  std::string device;                                        // with --reopen, the model's name
  // Order and repeats are kept: a row given twice is typed twice, the later text after the earlier
  // one.
  std::vector<std::pair<std::string, std::string>> entries;  // ROW, TEXT as given
};

// An entry whose row name has been resolved to a number. Its index in the vector matters, because
// the worksheet's notices name their entry by that index.
struct Entry {
  int row;
  std::string text;
  std::string given;  // "ROW=TEXT" as on the command line
};

// Brings a typed name to the one spelling that is compared: '-' and '_' count as blanks, runs of
// blanks shrink to one, blanks at both ends go, and letters become upper case. "-power__Mosfet "
// becomes "POWER MOSFET".
std::string normalized_device_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    char d = (c == '-' || c == '_') ? ' ' : c;
    // An empty result drops leading separators and a blank at its end drops repeated ones, so at
    // most one trailing blank is left for the loop below.
    if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += d;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return platform::to_upper(out);
}

// The menu's kind names as the command line writes them: "power-mosfet".
std::string cli_device_name(int device) { return devices::command_name(*devices::kind_of(device)); }

// The shorter names a user types for a kind, beside its menu name
// (compared as normalized_device_name writes them).
struct ShortName {
  const char* name;
  const char* kind_name;
};
// Both columns must be in the normalized spelling, since find_device normalizes only what the user
// typed and then compares exactly. The second column must equal a kind_name of the device table,
// or the short name finds nothing.
constexpr ShortName kShortNames[] = {
    {"ZENER", "ZENER DIODE"},   {"PBJT", "POWER BJT"},    {"DARLINGTON", "DARLINGTON BJT"},
    {"DARL", "DARLINGTON BJT"}, {"PMOS", "POWER MOSFET"}, {"PMOSFET", "POWER MOSFET"},
};

// Gives the index into the device table, or nothing when no kind matches. "pmos" is normalized to
// "PMOS", replaced by "POWER MOSFET", and then looked up like a full name.
std::optional<int> find_device(const std::string& name) {
  std::string wanted = normalized_device_name(name);
  // Going on after a hit does no harm: no full name in the table is also one of its short names,
  // so a name is replaced at most once.
  for (const ShortName& s : kShortNames)
    if (wanted == s.name) wanted = s.kind_name;
  for (int i = 0; i < devices::kDeviceCount; ++i)
    if (wanted == devices::kDeviceTable[i]->kind_name) return i;
  return std::nullopt;
}

// "diode, zener-diode, bjt, ...": every kind by its command-line name.
std::string device_names() {
  std::string names;
  for (int i = 0; i < devices::kDeviceCount; ++i)
    names += std::string(i ? ", " : "") + cli_device_name(i);
  return names;
}

// A row name as it is compared: upper case, without parentheses, so that
// "VCEsat" names the row "VCE(SAT)" and no shell quoting is needed.
std::string row_key(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '(' && c != ')') key += c;
  return platform::to_upper(key);
}

// A name made of digits alone is taken as a row number and is not tried as a short name; anything
// else is compared through row_key on both sides. If two rows had the same key, the lower row
// would win.
std::optional<int> find_row(const worksheet::DeviceKind& kind, const std::string& name) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    // At most three digits keep std::stoi from throwing on a number too large for an int. "007" is
    // row 7, while "0007" is refused although its value would fit.
    if (name.size() > 3) return std::nullopt;
    int k = std::stoi(name);
    if (k <= kind.last_field()) return k;
    return std::nullopt;
  }
  const std::string wanted = row_key(name);
  for (int k = 0; k <= kind.last_field(); ++k)
    if (wanted == row_key(kind.rows[k].short_name)) return k;
  return std::nullopt;
}

// A row number outside 0 to last_field() gives "?" instead of an index beyond kind.rows, so
// notices and refusals can be printed whatever row they carry.
const char* row_name(const worksheet::DeviceKind& kind, int row) {
  return (row >= 0 && row <= kind.last_field()) ? kind.rows[row].short_name : "?";
}

// Why TEXT cannot be typed into the row, or "" when it can: the cell holds
// nine characters of plain ASCII, the field editor takes "{", "|", "}" and
// "~" only as the first character, and the row's own rules apply.
std::string text_problem(int row, const std::string& text) {
  // The loop variable is unsigned because, where char is signed, bytes from 128 up would be
  // negative and count as control characters. This test lets such bytes through.
  for (unsigned char c : text)
    if (c < 32 || c == 127) return "control characters cannot be typed into a cell";
  // The length is counted in bytes, so a character that takes two bytes in UTF-8 uses up two of
  // the places.
  if (text.size() > static_cast<size_t>(worksheet::kCellWidth))
    return platform::format_text("at most %d characters", worksheet::kCellWidth);
  // The search starts at index 1, so "{" and "{AB" pass and "A{" is refused.
  if (text.size() > 1 && text.find_first_of("{|}~", 1) != std::string::npos)
    return "'{', '|', '}' and '~' can only be typed as the first character";
  // A choice row accepts only its listed texts; code 0 means the text is none of them. The names
  // for the message come from worksheet::current_kind, so the caller must have set that to the
  // device's kind first.
  if (const worksheet::ChoiceRow* choice = worksheet::choice_row(row);
      choice != nullptr && worksheet::choice_code(*choice, text) == 0)
    return "one of " + worksheet::choice_names(*worksheet::current_kind, row);
  return worksheet::entry_problem(row, text);
}

// Parses the arguments with getopt_long; returns an error text, or "" when
// they are fine.
std::string parse_arguments(const std::vector<std::string>& args, Options& options) {
  // The values start at 256, above every character code, so a long option cannot be mistaken for
  // 'h', 'V' or the ':' and '?' that getopt_long returns for errors.
  enum {
    kRows = 256,
    kJson,
    kNoSpecs,
    kDate,
    kCheck,
    kRefine,
    kTolerance,
    kPlot,
    kCurves,
    kReopen,
    kLint,
    kModes
  };
  // --help and --version return the letters of -h and -V and so share their cases. The all-zero
  // element ends the table. getopt_long also takes unambiguous beginnings of names, so a new name
  // can make an abbreviation ambiguous: "--ref" is --refine, but "--re" fits --reopen too.
  static const option kLong[] = {
      {"rows", no_argument, nullptr, kRows},
      {"json", no_argument, nullptr, kJson},
      {"check", no_argument, nullptr, kCheck},
      {"refine", no_argument, nullptr, kRefine},
      {"tolerance", required_argument, nullptr, kTolerance},
      {"plot", required_argument, nullptr, kPlot},
      {"curves", required_argument, nullptr, kCurves},
      {"no-specs", no_argument, nullptr, kNoSpecs},
      {"date", no_argument, nullptr, kDate},
      {"reopen", required_argument, nullptr, kReopen},
      {"lint", no_argument, nullptr, kLint},
      {"modes", no_argument, nullptr, kModes},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long wants writable char pointers, and args is const, so the words are copied. The
  // pointers are taken only after storage is full, because growing it could move the strings they
  // point into. optarg points into these copies too, which is why its text is stored as
  // std::string or parsed before the function returns.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  // Takes the place of the program name; the scan begins at element 1.
  storage.push_back("zentravi-gen");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  // The closing null pointer that argv has by convention. It is not counted in the argument count,
  // and the --lint branch leaves it out with end() - 1.
  argv.push_back(nullptr);

  // optind is a global of the C library. In glibc the value 0 also resets the scanner's internal
  // state, such as a position inside a group of short options, which 1 would leave as it was.
  optind = 0;  // a fresh scan on every call
  // Keeps getopt_long from printing to the process's standard error itself; the problem text goes
  // back to the caller, which writes it to its own stream.
  opterr = 0;
  std::string problem;
  // The problem is tested before the next option is fetched, so the first wrong option ends the
  // scan and its message is the one shown. The leading ':' in the short options makes a missing
  // value come back as ':' instead of '?'.
  for (int c; problem.empty() && (c = getopt_long(static_cast<int>(storage.size()), argv.data(),
                                                  ":hV", kLong, nullptr)) != -1;) {
    switch (c) {
      case kRows:
        options.rows = true;
        break;
      case kCheck:
        options.check = true;
        break;
      case kRefine:
        options.refine = true;
        break;
      case kPlot:
        options.plot = optarg;
        break;
      case kCurves:
        options.curves = optarg;
        break;
      case kJson:
        options.json = true;
        break;
      case kTolerance: {
        const std::optional<double> percent = worksheet::row_number(optarg, "%");
        // Written as "not above 0" rather than "0 or less" so that a NaN is refused as well.
        if (!percent || !(*percent > 0)) {
          problem = "--tolerance takes a percentage above 0, such as 5, not '" +
                    std::string(optarg) + "'";
        } else {
          // The check is switched on too, so that --tolerance alone has a report to be measured
          // against.
          options.tolerance = *percent;
          options.check = true;
        }
        break;
      }
      case kNoSpecs:
        options.no_specs = true;
        break;
      case kDate:
        options.date = true;
        break;
      case kReopen:
        options.reopen = optarg;
        break;
      case kLint:
        options.lint = true;
        break;
      case kModes:
        options.modes = true;
        break;
      case 'h':
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      // The option without its value was the last word, and optind has already moved past it, so
      // it stands at optind - 1.
      case ':':
        problem = "option '" + std::string(argv[optind - 1]) + "' needs a value";
        break;
      // getopt_long returns '?' for an unknown name, an ambiguous abbreviation and a value given
      // to an option that takes none, such as --rows=1; they all end here.
      default:
        problem = "unknown option '" + echoed(argv[optind - 1]) + "'";
        break;
    }
  }
  if (!problem.empty()) return problem;
  // Decided only after the scan, so --lint and --reopen exclude each other in whichever order they
  // are given.
  if (options.lint) {
    if (!options.reopen.empty()) return "--lint and --reopen do not go together";
    // By now the words that are not options stand from optind on, and every one of them is a
    // library. None is read as ROW=TEXT.
    options.libraries.assign(argv.begin() + optind, argv.end() - 1);
    if (options.libraries.empty() && !options.help) return "no library given to --lint";
    return "";
  }
  if (options.modes) return "--modes goes with --lint";
  // The first word is the device, or the model's name after --reopen, and the others are entries:
  // "diode IF=500m trr=4ns" gives the device "diode" and two entries.
  for (int i = optind; i < static_cast<int>(storage.size()); ++i) {
    const std::string a = argv[i];  // getopt_long put the options first
    if (options.device.empty()) {
      options.device = a;
      continue;
    }
    // The cut is at the first '=', so TEXT may hold further ones. An empty ROW ("=5") is refused
    // here, while an empty TEXT ("IF=") passes and is left to text_problem.
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) return "expected ROW=TEXT, got '" + echoed(a) + "'";
    options.entries.emplace_back(a.substr(0, eq), a.substr(eq + 1));
  }
  // --help and --version may stand without a device. After --reopen the missing word is a model's
  // name, hence the other message.
  if (!options.help && !options.version && options.device.empty())
    return options.reopen.empty() ? "no device given" : "no model name given to --reopen";
  return "";
}

// Belongs between the program-wide reset, which would undo it, and the copying of date_text into
// the sheet's settings in type_into. The date text is brought up to date on both paths, not only
// when a date is wanted.
void set_start_dates(bool with_date) {
  ui::app_config.include_date = with_date ? 1 : 0;
  if (with_date) {
    // Month 3 of the year 2025 gives "03/25": two digits each, the year taken modulo 100.
    const platform::Date d = platform::today();
    ui::app_config.month_year = platform::format_text("%02d/%02d", d.month, d.year % 100);
  }
  ui::update_date_text();
}

// Flags from kNotApplicable up are tested first, because they are not zero either and would
// otherwise read as "entered". The answer is about the sheet as it stands, so it is meaningful
// only after type_into.
std::string state_of(int k) {
  const int flag = sheet.entered[k];
  if (flag >= worksheet::kNotApplicable) return "n/a";
  return flag != 0 ? "entered" : "computed";
}

// n.entry is an index into entries, so this must be the same vector, in the same order, that was
// given to type_into. A negative index means that no typed entry caused the notice, and the
// "after" part is left out.
std::string notice_line(const worksheet::DeviceKind& kind, const std::vector<Entry>& entries,
                        const worksheet::EntryNotice& n) {
  std::string line = platform::format_text("%srow %d (%s): %s", kPrefix, n.notice.row,
                                           row_name(kind, n.notice.row), n.notice.text().c_str());
  if (n.entry >= 0) line += " (after " + entries[n.entry].given + ")";
  return line + "\n";
}

// The heading and the rows use the same column widths and have to change together. The values come
// from the shared sheet, not from kind, which supplies only names and units.
void write_rows_table(const worksheet::DeviceKind& kind, std::ostream& out) {
  out << "\n";
  out << platform::format_text("%3s  %-12s %-11s %-6s %s\n", "row", "name", "value", "unit",
                               "state");
  for (int k = 0; k <= kind.last_field(); ++k) {
    out << platform::format_text("%3d  %-12s %-11s %-6s %s\n", k, kind.rows[k].short_name,
                                 trimmed(worksheet::cell_text(k)).c_str(), kind.rows[k].unit,
                                 state_of(k).c_str());
  }
}

// --help DEVICE: every row's number, name, unit, default and label.
void write_device_rows(const worksheet::DeviceKind& kind, std::ostream& out) {
  out << platform::format_text("%s rows (zentravi-gen %s ROW=TEXT ...):\n\n",
                               devices::kind_name(kind.device_index),
                               cli_device_name(kind.device_index).c_str());
  out << platform::format_text("%3s  %-12s %-6s %-11s %s\n", "row", "name", "unit", "default",
                               "label");
  for (int k = 0; k <= kind.last_field(); ++k) {
    const std::string label = trimmed(kind.rows[k].label);
    out << platform::format_text("%3d  %-12s %-6s %-11s %s\n", k, kind.rows[k].short_name,
                                 kind.rows[k].unit, trimmed(worksheet::cell_text(k)).c_str(),
                                 label.c_str());
  }
}

// Turns a report into one object per figure. The three optional numbers start as null and are
// overwritten only when present, so every object has the same keys and a reader can tell a missing
// value from a simulated 0.
nlohmann::json check_json(const check::CheckReport& report) {
  using nlohmann::json;
  // Made an array explicitly, so that a report without figures gives [] and not null.
  json figures = json::array();
  for (const check::FigureResult& f : report.figures) {
    json figure = {
        {"figure", f.figure}, {"condition", f.condition}, {"datasheet", f.datasheet},
        {"typed", f.typed},   {"typed_value", nullptr},   {"simulated", nullptr},
        {"unit", f.unit},     {"error_percent", nullptr}, {"status", check::status_text(f.status)}};
    if (f.simulated) figure["simulated"] = *f.simulated;
    if (f.error_percent) figure["error_percent"] = *f.error_percent;
    if (f.typed_value) figure["typed_value"] = *f.typed_value;
    figure["problem"] = f.problem.empty() ? json(nullptr) : json(f.problem);
    figures.push_back(std::move(figure));
  }
  return figures;
}

// Puts the reason why the simulator was unavailable, if there is one, ahead of its messages. With
// neither, the result is an empty array.
nlohmann::json check_messages_json(const check::CheckReport& report) {
  nlohmann::json messages = nlohmann::json::array();
  if (!report.unavailable.empty()) messages.push_back(report.unavailable);
  for (const std::string& m : report.messages) messages.push_back(m);
  return messages;
}

// Gives the moved parameters with their old and new values, then for each figure its error before
// and after. An error that could not be computed stays null. The target percentage is read from
// the settings in force now, since r does not carry it.
nlohmann::json refinement_json(const check::Refinement& r) {
  using nlohmann::json;
  json moved = json::array();
  for (const check::Move& m : r.moves)
    moved.push_back({{"parameter", m.name}, {"from", m.from}, {"to", m.to}});
  json figures = json::array();
  for (const check::FigureOutcome& o : r.outcomes) {
    json f = {{"figure", o.figure},
              {"parameters", o.lever},
              {"default_error_percent", nullptr},
              {"refined_error_percent", nullptr},
              {"within", o.within},
              {"why", o.why.empty() ? json(nullptr) : json(o.why)}};
    if (o.before_percent) f["default_error_percent"] = *o.before_percent;
    if (o.after_percent) f["refined_error_percent"] = *o.after_percent;
    figures.push_back(std::move(f));
  }
  // Each inner pair starts with a string, which is how the JSON library knows to build an object
  // from these braces and not an array of arrays.
  return {{"moved", std::move(moved)},
          {"figures", std::move(figures)},
          {"within", r.within},
          {"target_percent", check::refine_settings.target_percent},
          {"simulations", r.simulations}};
}

// The entry after which the worksheet refused the row on every pass, "" for
// the defaults.
std::string refusing_entry(const std::vector<Entry>& entries, const worksheet::TypedRun& run) {
  // Searched from the end, because a row may have been refused after an earlier entry and again
  // after a later one. If entries 0 and 2 both left a refusal of the refused row, the text of
  // entry 2 is returned. Finding no such notice also gives "".
  for (auto n = run.notices.rbegin(); n != run.notices.rend(); ++n)
    if (n->notice.kind == worksheet::NoticeKind::refused && n->notice.row == run.refused_row)
      return n->entry >= 0 ? entries[n->entry].given : "";
  return "";
}

// What the JSON object says of a run: its exit status and, for a worksheet
// that did not come to its listing, why.
struct JsonEnd {
  int status = 0;
  // Borrowed from the caller, and null when the run came to its listing. When it is set,
  // write_json leaves the listing array empty and adds the "refused" key.
  const worksheet::TypedRun* refused = nullptr;  // refused or runaway
};

// Builds the object from the shared sheet plus the reports it is handed. A null report or
// refinement leaves its keys out altogether, unlike the figures' missing numbers, which are
// written as null. The status is passed in because it must be settled before the object is
// printed.
void write_json(const worksheet::DeviceKind& kind, const std::vector<Entry>& entries,
                const worksheet::TypedRun& run, const check::CheckReport* report,
                const check::Refinement* refinement, std::optional<double> tolerance,
                const JsonEnd& end, std::ostream& out) {
  using nlohmann::json;
  json rows = json::array();
  for (int k = 0; k <= kind.last_field(); ++k) {
    const worksheet::RowSpec& r = kind.rows[k];
    json row = {{"row", k}, {"name", r.short_name}, {"label", r.label}, {"unit", r.unit}};
    // The type of "value" depends on the row: a string up to last_text_row, a number after it.
    // "cell" below is the trimmed text of the same row's cell in either case.
    if (k <= kind.last_text_row) {
      row["value"] = sheet.row_texts[k];
    } else {
      row["value"] = sheet.values[k];
    }
    row["cell"] = trimmed(worksheet::cell_text(k));
    row["entered"] = sheet.entered[k];
    row["state"] = state_of(k);
    rows.push_back(std::move(row));
  }
  // last_line is the index of the last line, not a count, so the loop includes it.
  json listing = json::array();
  if (end.refused == nullptr)
    for (int i = 0; i <= sheet.listing.last_line; ++i) listing.push_back(sheet.listing.lines[i]);
  json notices = json::array();
  for (const worksheet::EntryNotice& n : run.notices) {
    const int row = n.notice.row;
    json notice = {{"row", row}, {"name", row_name(kind, row)}, {"text", n.notice.text()}};
    notice["entry"] = n.entry >= 0 ? json(entries[n.entry].given) : json(nullptr);
    notices.push_back(std::move(notice));
  }
  json all = {{"device", devices::kind_name(kind.device_index)},
              {"status", end.status},
              {"rows", std::move(rows)},
              {"listing", std::move(listing)},
              {"notices", std::move(notices)}};
  // A refusal names its row and entry. A worksheet that did not come to rest has no such row, so
  // the three values are null, but the key is still there to show that the listing is missing.
  if (end.refused != nullptr) {
    if (end.refused->end == worksheet::TypedEnd::refused) {
      const std::string entry = refusing_entry(entries, *end.refused);
      all["refused"] = {{"row", end.refused->refused_row},
                        {"name", row_name(kind, end.refused->refused_row)},
                        {"entry", entry.empty() ? json(nullptr) : json(entry)}};
    } else {
      all["refused"] = {{"row", nullptr}, {"name", nullptr}, {"entry", nullptr}};
    }
  }
  if (report != nullptr) {
    all["check"] = check_json(*report);
    all["check_messages"] = check_messages_json(*report);
    all["check_failed"] = check::check_failed(*report);
  }
  if (refinement != nullptr) {
    json refined = json::array();
    for (const std::string& line : refinement->listing) refined.push_back(line);
    all["refined_listing"] = std::move(refined);
    all["refined_check"] = check_json(refinement->after);
    all["refined_check_messages"] = check_messages_json(refinement->after);
    all["refined_check_failed"] = check::check_failed(refinement->after);
    all["refinement"] = refinement_json(*refinement);
  }
  // Measures the refined model when there is one, as run_batch does for the exit status. The
  // figures are listed here even when the check itself failed, a case in which run_batch leaves
  // its own list empty.
  if (tolerance && report != nullptr) {
    const check::CheckReport& shown = refinement != nullptr ? refinement->after : *report;
    all["tolerance_percent"] = *tolerance;
    all["beyond_tolerance"] = check::figures_beyond(shown, *tolerance);
  }
  // Text rows are the program's bytes; anything not UTF-8 is replaced, so
  // the output always parses.
  out << all.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

// --plot and --curves: the curves of the model the entries left (the
// default listing, with the refined one beside it after --refine), written
// to their files whole. Returns 0, 1 when a file cannot be written, or 3
// when a curve could not be simulated (the files say so too).
int write_curve_files(const worksheet::DeviceKind& kind, const Options& options,
                      const std::vector<std::string>* refined, std::ostream& err) {
  // Returns before anything is simulated when neither file is wanted. Otherwise one simulation
  // serves both files.
  if (options.plot.empty() && options.curves.empty()) return 0;
  const check::CurveReport report = check::simulate_curves(check::subject_of_sheet(kind), refined);
  int status = 0;
  // An empty path counts as success, since that file was not asked for. A failure only sets the
  // status, so the second file is still tried when the first cannot be written.
  auto write = [&](const std::string& path, const std::string& bytes) {
    if (path.empty() || platform::write_file_atomic(path, bytes)) return;
    err << kPrefix << "cannot write " << path << "\n";
    status = 1;
  };
  write(options.plot,
        check::curves_svg(report, std::string(kind.kind_name) + " " + report.model_name));
  write(options.curves, check::curves_csv(report));
  // A file that could not be written outranks curves that could not be simulated, so the reports
  // below are skipped in that case.
  if (status != 0) return status;
  if (!report.unavailable.empty()) {
    err << kPrefix << "no curves: " << report.unavailable << "\n";
    return 3;
  }
  for (const check::Curve& curve : report.curves)
    for (const std::string& problem : curve.problems)
      err << kPrefix << "curve " << curve.name << ": " << problem << "\n";
  return check::curves_failed(report) ? 3 : 0;
}

// A failed write to standard output is an error of its own.
int finish_output(std::ostream& out, std::ostream& err) {
  // Cleared so that a value left by some earlier call is not reported as the reason. If it is
  // still 0 after a failure, the message gives no reason.
  errno = 0;
  out.flush();
  // Tests the whole stream and not just the flush, so a write that failed earlier in the output is
  // noticed here too.
  if (out) return 0;
  // Copied at once, because writing to err may change errno.
  const int error = errno;
  err << kPrefix << "cannot write the output"
      << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return 1;
}

// Opens the device as the menu does, from the program's start state, and
// types the entries into it; the worksheet then holds the rows and the
// listing.
// With `saved`, the worksheet is the saved model's, reopened, before the
// entries change it.
worksheet::TypedRun type_into(int device, const std::vector<Entry>& entries, const Options& options,
                              const std::vector<std::string>* saved, std::ostream& err) {
  // The reset comes first because the lines below set what it would put back: the dates, the
  // sheet's settings and the error hook.
  app::reset_program_state();
  set_start_dates(options.date);
  sheet.settings.include_specs = !options.no_specs;
  sheet.settings.date_text = ui::app_config.date_text;
  // Has to follow the reset, which installs a device-error hook.
  platform::set_device_error_hook(nullptr);  // no file is touched; nobody could answer
  if (saved != nullptr) {
    // Reopening brings in the settings the model was saved with, so the two option lines after it
    // must come later to win. With neither option given, the saved settings stand.
    const library::Reopened reopened = library::reopen_model(*saved);
    // Its own settings, unless the command line names them.
    if (options.no_specs) sheet.settings.include_specs = false;
    if (options.date) sheet.settings.date_text = ui::app_config.date_text;
    // Only a remark: the run goes on, and the exit status is not touched.
    if (reopened.status == library::ReopenStatus::differs)
      err << kPrefix << "the saved lines of " << sheet.row_texts[0]
          << " differ from what its worksheet gives; the listing is the worksheet's\n";
  }
  ui::device_index = device;
  sheet.current_field = 0;
  // Built one for one from entries, so the index in a notice means the same entry in both vectors.
  std::vector<worksheet::TypedEntry> typed;
  for (const Entry& e : entries) typed.push_back({e.row, e.text});
  const worksheet::TypedRun run = worksheet::type_entries(*devices::kind_of(device), device, typed);
  // A reopened refined listing stays while nothing changed it.
  check::keep_refined_listing();
  return run;
}

// --lint: the findings on standard output, one a line.
int run_lint(const Options& options, std::ostream& out, std::ostream& err) {
  // A separate path from type_into: nothing is typed, so only the reset and the silencing of the
  // error hook are repeated, in the same order.
  app::reset_program_state();
  platform::set_device_error_hook(nullptr);
  const library::LintOptions lint = {.load = true, .modes = options.modes, .check = options.check};
  const library::LintReport report = library::lint_paths(options.libraries, lint);
  // Findings are printed even when some library could not be read or no model could be loaded.
  for (const library::Finding& f : report.findings) out << library::finding_text(f) << "\n";
  for (const std::string& u : report.unreadable) err << kPrefix << "cannot read " << u << "\n";
  if (!report.unavailable.empty())
    err << kPrefix << "the models were not loaded: " << report.unavailable << "\n";
  // The order of the tests sets the rank: an output failure gives 1, then an unreadable library 2,
  // then unloaded models 3, and only then do the findings count. Two findings and one unreadable
  // library print the findings and end with 2.
  const int written = finish_output(out, err);
  if (written != 0) return written;
  if (!report.unreadable.empty()) return 2;
  if (!report.unavailable.empty()) return 3;
  return report.findings.empty() ? 0 : 1;
}

// --reopen: the lines of the last model of that name in the library, or
// why there are none (and the exit status 2).
std::optional<std::vector<std::string>> saved_model_lines(const Options& options,
                                                          std::ostream& err) {
  const platform::ReadResult file = platform::read_file(options.reopen);
  // Some failures carry no error number; they are reported with the text for a missing file, since
  // 0 would give no useful reason.
  if (file.status != platform::FileStatus::ok) {
    err << kPrefix << "cannot read " << options.reopen << ": "
        << platform::error_text(file.error != 0 ? file.error : ENOENT) << "\n";
    return std::nullopt;
  }
  const library::LibraryIndex index = library::index_library(file.bytes);
  // The loop has no break, so of several copies with the same name the last one stays. The pointer
  // leads into index.models, which is not changed afterwards.
  const library::ModelEntry* found = nullptr;
  for (const library::ModelEntry& m : index.models)
    if (platform::equals_nocase(m.name, options.device)) found = &m;
  if (found == nullptr) {
    err << kPrefix << "no model " << options.device << " in " << options.reopen << "\n";
    return std::nullopt;
  }
  // These strings own their text, so they can outlive the file's bytes and the index, which end
  // with this function.
  std::vector<std::string> lines = library::model_lines(file.bytes, index, *found);
  // Tried out here so that a model whose worksheet is unknown or unreadable ends with status 2
  // before any program state is reset. Only lines that pass are handed on to type_into.
  const library::Reopened saved = library::read_saved(lines);
  if (saved.status == library::ReopenStatus::unknown) {
    err << kPrefix << "the worksheet of " << found->name << " is not known: " << options.reopen
        << ":" << found->first_line << " has no rows line\n";
    return std::nullopt;
  }
  if (saved.status == library::ReopenStatus::refused) {
    err << kPrefix << options.reopen << ":" << found->rows_line
        << ": the worksheet's rows line cannot be read: " << saved.problem << "\n";
    return std::nullopt;
  }
  return lines;
}

}  // namespace

// Returns the exit status and leaves exiting to the caller. Results go to out and explanations to
// err. The status is worked out once before the output, for the JSON object, and the returns at
// the end go through the same cases in the same order to print the reasons.
int run_batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  const std::string problem = parse_arguments(args, options);
  if (!problem.empty()) {
    err << kPrefix << problem << " (see zentravi-gen --help)\n";
    return 2;
  }
  // Asked before everything else, so --version wins over --help, --lint and a device.
  if (options.version) {
    out << ui::kProgramTitle << "\n";
    return finish_output(out, err);
  }
  // With --lint there is no device whose rows could be shown, so --help gives the general text
  // there too.
  if (options.help && (options.device.empty() || options.lint)) {
    out << kUsage;
    return finish_output(out, err);
  }
  if (options.lint) return run_lint(options, out, err);
  std::optional<std::vector<std::string>> saved;
  std::optional<int> device;
  if (!options.reopen.empty()) {
    saved = saved_model_lines(options, err);
    if (!saved) return 2;
    // The device comes from the saved worksheet, since the word on the command line is the model's
    // name. Only lines that saved_model_lines accepted get here.
    device = library::read_saved(*saved).kind->device_index;
  } else {
    device = find_device(options.device);
  }
  if (!device) {
    err << kPrefix << "unknown device '" << echoed(options.device)
        << "' (one of: " << device_names() << ")\n";
    return 2;
  }
  const worksheet::DeviceKind* kind = devices::kind_of(*device);

  std::vector<Entry> entries;
  // With --help the entries are not looked at, so a wrong row name does not stand in the way of
  // the list of valid ones.
  if (!options.help) {
    for (const auto& [row, text] : options.entries) {
      std::optional<int> k = find_row(*kind, row);
      if (!k) {
        err << kPrefix << devices::kind_name(*device) << " has no row '" << echoed(row) << "'\n";
        return 2;
      }
      entries.push_back(Entry{*k, text, row + "=" + text});
    }
  }
  if (options.help) {
    // The defaults come from one pass with nothing typed.
    type_into(*device, {}, options, saved ? &*saved : nullptr, err);
    write_device_rows(*kind, out);
    return finish_output(out, err);
  }
  worksheet::current_kind = kind;  // the rows' own rules are the device's
  // All texts are tested before the first one is typed, so a bad argument ends with status 2 and
  // nothing on out.
  for (const Entry& e : entries) {
    if (const std::string why = text_problem(e.row, e.text); !why.empty()) {
      err << kPrefix << "row " << row_name(*kind, e.row) << ": " << why << "\n";
      return 2;
    }
  }

  const worksheet::TypedRun run =
      type_into(*device, entries, options, saved ? &*saved : nullptr, err);
  // The notices go to err with --json as well, although the object holds them too.
  for (const worksheet::EntryNotice& n : run.notices) err << notice_line(*kind, entries, n);
  if (run.end != worksheet::TypedEnd::done) {
    // With --json the rows and notices are still one object, with the status.
    if (options.json) {
      write_json(*kind, entries, run, nullptr, nullptr, std::nullopt, JsonEnd{1, &run}, out);
      // The result is not needed: the run ends with 1 whether or not this output could be written.
      // The call still flushes and reports a failure.
      finish_output(out, err);
    }
    if (run.end == worksheet::TypedEnd::runaway) {
      err << kPrefix << "the worksheet did not come to rest\n";
    } else {
      const std::string entry = refusing_entry(entries, run);
      err << kPrefix << "row " << run.refused_row << " (" << row_name(*kind, run.refused_row)
          << ") is refused on every pass" << (entry.empty() ? "" : " after " + entry)
          << "; the worksheet would wait for another row to change\n";
    }
    return 1;
  }

  // Refinement starts from the listing the entries left; its two checks
  // are the default model's and the refined model's.
  check::Refinement refinement;
  // Borrowed, not owned: it points into refinement above or at the global check::last_check, so
  // refinement has to stay in scope until the end, and another check would change what the second
  // case shows.
  const check::CheckReport* report = nullptr;
  if (options.refine) {
    refinement = check::refine(check::subject_of_sheet(*kind));
    report = &refinement.before;
  } else if (options.check) {
    // Leaves its result in check::last_check. It is not run with --refine, which brings a check of
    // the default model of its own.
    check::check_current_model();
    report = &check::last_check;
  }
  // What the text output shows: the refined listing and its check.
  const check::CheckReport* shown_report = options.refine ? &refinement.after : report;
  // Used for the marks in the table in either case. The default does not make a figure fail,
  // because the list of figures beyond it is built only when --tolerance was given.
  const double mark_percent = options.tolerance.value_or(check::kMarkPercent);
  std::vector<std::string> listing;
  if (options.refine) {
    listing = refinement.listing;
  } else {
    for (int i = 0; i <= sheet.listing.last_line; ++i) listing.push_back(sheet.listing.lines[i]);
  }
  // The status the run ends with (unless the output cannot be written),
  // the curves' files written first so that the JSON object holds it.
  const int curve_status =
      write_curve_files(*kind, options, options.refine ? &refinement.listing : nullptr, err);
  const bool check_failed = shown_report != nullptr && check::check_failed(*shown_report);
  // Left empty when the check itself failed, so that the message below names that failure and not
  // the distances.
  const std::vector<std::string> beyond =
      !check_failed && shown_report != nullptr && options.tolerance
          ? check::figures_beyond(*shown_report, mark_percent)
          : std::vector<std::string>{};
  const bool outside = options.refine && !refinement.within;
  // From the gravest down: an unwritten curve file, a failed check or tolerance, failed curves, an
  // unmet refinement. Failed curves together with an unmet refinement thus give 3, not 4. The
  // returns after the output must keep this order, or the JSON status and the exit status would
  // disagree.
  const int status = curve_status == 1                 ? 1
                     : check_failed || !beyond.empty() ? 3
                     : curve_status != 0               ? curve_status
                     : outside                         ? 4
                                                       : 0;
  if (options.json) {
    write_json(*kind, entries, run, report, options.refine ? &refinement : nullptr,
               options.tolerance, JsonEnd{status, nullptr}, out);
  } else {
    for (const std::string& line : listing) out << line << "\n";
    if (options.rows) write_rows_table(*kind, out);
    // --refine alone also yields a report, but the table is printed only when the check was asked
    // for.
    if (options.check && shown_report != nullptr) {
      out << "\n";
      for (const std::string& line : check::check_table(*shown_report, mark_percent))
        out << line << "\n";
    }
  }
  // A failed output overrides whatever status was worked out above, including the one already
  // placed in the JSON object.
  if (const int written = finish_output(out, err); written != 0) return written;
  // No message here, nor for the curve status further down, because write_curve_files has already
  // printed the reason.
  if (curve_status == 1) return 1;
  if (check_failed) {
    err << kPrefix
        << (options.refine ? "the check of the refined model failed" : "the model check failed")
        << (shown_report->unavailable.empty() ? "" : ": " + shown_report->unavailable) << "\n";
    return 3;
  }
  if (!beyond.empty()) {
    std::string names;
    // Each name brings its own leading blank and so follows the colon directly: "1 figure beyond
    // the tolerance of 5 %: trr".
    for (const std::string& name : beyond) names += " " + name;
    err << kPrefix
        << platform::format_text("%zu %s beyond the tolerance of %g %%:", beyond.size(),
                                 beyond.size() == 1 ? "figure" : "figures", mark_percent)
        << names << "\n";
    return 3;
  }
  if (curve_status != 0) return curve_status;
  if (outside) {
    // Only the figures outside the target are named, each with the reason recorded for it in
    // brackets.
    std::string figures;
    for (const check::FigureOutcome& o : refinement.outcomes)
      if (!o.within) figures += " " + o.figure + " (" + o.why + ")";
    err << kPrefix
        << platform::format_text("refinement left figures outside %g %%:",
                                 check::refine_settings.target_percent)
        << figures << "\n";
    return 4;
  }
  return 0;
}

}  // namespace batch
