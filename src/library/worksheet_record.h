// The worksheet a saved model was made from, kept in the library beside it
// so that the model can be reopened in its worksheet. A save writes, directly
// after the model's "*SRC=" line, one comment line that SPICE passes over,
// the rows line, and after it the lines of the worksheet's data-sheet points:
//
//   *SRC=2N3904;2N3904;BJTs NPN;Si;Mot 40V 0.2A 300Mhz
//   * rows: bjt 0=2N3904 1=Mot 4=40 6=0.2 14=300
//   * point: hFE=70@IC=0.1m,VCE=1
//
// The rows line is "* rows:" and words, one blank between them: the device
// kind by its command-line name, then settings and rows in any order:
//   specs=0      the "*SRC=" line was made without the data summary
//   date=03/97   the "*SRC=" line carries that month/year (none: no date)
//   form=NAME    a kind's other model form, where a kind has one (the
//                default form writes nothing; no kind has another form yet)
//   K=TEXT       row K is entered: a text row holds TEXT, a choice row the
//                alternative TEXT names, a numeric row the value TEXT
//   K~TEXT       row K, the manufacturer or the note, is not entered and
//                holds TEXT carried over from the model before it
//   K:TEXT       numeric row K is at its default: the worksheet replaced
//                the value TEXT typed into it (the check shows it)
// Rows not named are at their defaults. A numeric row's TEXT is its value in
// the unit printed on the row, in the shortest decimal that reads back to the
// same double ("0.2", "1e-05", "-3"); a choice row's is the text the row
// shows ("SiPNP"). In TEXT a blank is written "%20", "%" is "%25" and any
// other byte outside '!' to '~' is "%" and two hex digits, so a word never
// holds a blank; the row number ends at the first "=", "~" or ":", and any of
// them after it is text.
//
// A line that does not read as a whole (an unknown kind, setting or row, a
// row named twice, a text the row would not take, a value that is no number)
// is refused with the reason, and nothing of it is applied.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace library {

constexpr const char* kRowsPrefix = "* rows:";
constexpr const char* kPointPrefix = "* point:";

enum class RowState {
  entered,   // typed: K=TEXT
  carried,   // the manufacturer or note of the model before: K~TEXT
  adjusted,  // typed, then replaced by its default: K:TEXT
};

struct RecordedRow {
  int row = 0;
  RowState state = RowState::entered;
  std::string text;  // as the row holds it (a numeric row: its value's text)
  double value = 0;  // a numeric row's value
  int code = 1;      // a choice row's alternative
};

struct WorksheetRecord {
  const worksheet::DeviceKind* kind = nullptr;
  std::vector<RecordedRow> rows;  // in row order, each row at most once
  bool include_specs = true;
  std::string month_year;  // "03/97"; "" without the date
  // The model form of kinds that have more than one (written form=NAME);
  // "" the kind's default form, the only one every kind has today.
  std::string form;
  // The data-sheet points, as the "* point:" lines after the rows line hold
  // them ("hFE=70@IC=0.1m,VCE=1").
  std::vector<std::string> points;
};

// Whether a line is a rows line or a point line (what a save writes after
// the "*SRC=" line).
bool is_rows_line(std::string_view line);
bool is_point_line(std::string_view line);

// The rows line of the worksheet as it stands, for its kind:
// "* rows: diode 0=D1 4=2 12=5".
std::string rows_line(const worksheet::DeviceKind& kind, const worksheet::Worksheet& sheet);

// What a save writes directly after the listing's "*SRC=" line: the rows
// line and the point lines of the worksheet. None when the worksheet holds
// no model of the device it shows (a listing that is not the worksheet's)
// or the listing has no "*SRC=" line.
std::vector<std::string> record_lines();

struct RecordRead {
  std::optional<WorksheetRecord> record;
  std::string problem;  // why the line is refused: "row 25: no such row"
};

// Reads a rows line ("* rows: ...") and the point lines that follow it.
RecordRead read_record(std::string_view rows, const std::vector<std::string>& point_lines = {});

// Makes the record's worksheet the worksheet: its kind applied and its rows
// reset, every recorded row as the record holds it (with the values typed
// into rows the worksheet adjusted), the manufacturer and the
// note carried from the record (empty when it names none), the listing
// settings the model was saved with, kept (ListingSettings::from_model).
// The passes have not run yet: the caller recomputes.
void apply_record(const WorksheetRecord& record);

}  // namespace library
