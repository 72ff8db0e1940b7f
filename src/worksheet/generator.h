// The generator protocol every device follows.
//
// A device source describes itself with one DeviceKind: its settings, its
// rows (label, unit, Affects text, short name), its choice rows, a pass
// function (text rows, defaults and checks in order, formulas) and an output
// function (spec text, "*SRC=" line and model lines). A pass is a plain
// function of the worksheet: it computes and records what happened
// (run_pass hands the record to its caller) and never draws, reads a key or
// saves. The worksheet screen runs the protocol around it: settings, reset,
// labels, silent passes, the notices, the screen itself.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/worksheet.h"

namespace check {
struct FigureSet;  // check/figure.h
struct CurveSet;   // check/curve.h
}  // namespace check

namespace worksheet {

struct RowSpec {
  const char* label;       // right-aligned to end in column 41
  const char* unit;        // "" for none; starts in column 12 of the value cell
  const char* affects;     // nullptr on row 1: a tee and a line instead
  const char* short_name;  // the batch command's name for the row ("IF", "name")
};

// One alternative of a choice row: the typed text is compared with it over
// its length, without regard to case.
struct ChoiceAlternative {
  const char* text;
  int code;
};

constexpr int kMaxAlternatives = 4;

struct ChoiceRow {
  int row = 0;
  // The alternatives in the order they are tried; the first count() of
  // them have a text.
  ChoiceAlternative alternatives[kMaxAlternatives] = {};
  // The row whose entered flag is kept in sheet.saved_row8_flag when
  // alternative 1 is chosen (a field-effect device turned enhancement keeps
  // its row 8's flag for the switch back); -1 none.
  int keeps_flag_of = -1;

  int count() const {
    int n = 0;
    while (n < kMaxAlternatives && alternatives[n].text != nullptr) ++n;
    return n;
  }
};

enum class PassResult { done, restart };

// Everything that differs from one device kind to the next.
struct DeviceKind {
  const char* kind_name;  // the menu's name: "DIODE", "ZENER DIODE", ...
  int device_index;       // its place in the device table (devices/device_table.h)
  const char* help_file;  // "ZV24DIOD.TXT"
  int subcircuit_mode;    // 1 when the output is a subcircuit
  int help_start_line;
  int last_text_row;
  int separator_line;
  int silent_passes;
  int cell_width;                           // columns of the value cell in the label lines (14, 15)
  std::span<const RowSpec> rows;            // rows 0 to last_field()
  std::span<const ChoiceRow> choices = {};  // the rows read as a choice
  PassResult (*pass)();                     // one pass: text rows, numeric rows, formulas
  void (*build_output)();                   // spec_text, lines 0..last_line, last_line
  // A typed number keeps its sign in every row (the SIDAC); otherwise only
  // in row 8, and the other rows store its magnitude.
  bool keeps_every_sign = false;
  // The figures the model check simulates (check/figure.h); nullptr when
  // the device has none.
  const check::FigureSet* figures = nullptr;
  // The characteristic curves its model is drawn along (check/curve.h);
  // nullptr when the device has none.
  const check::CurveSet* curves = nullptr;

  int last_field() const { return static_cast<int>(rows.size()) - 1; }
};

// The device whose generator ran last: the worksheet holds its rows (the
// entry rules read its choice rows, the check and refinement its figures).
extern const DeviceKind* current_kind;

// The choice row k of the current device, or nullptr when row k is none.
const ChoiceRow* choice_row(int k);

// The code a typed text selects in a choice row: every alternative the text
// begins with (over the alternative's length, in any case), the later ones
// over the earlier; 0 when it names none.
// choice_code(bjt type row, "sip") -> 4; choice_code(bjt type row, "si") -> 0
int choice_code(const ChoiceRow& choice, std::string_view text);

// Sets row's flag to the code the text selects (and keeps the flag of the
// row the choice names in keeps_flag_of when alternative 1 is chosen);
// false, with the flag unchanged, when the text names none.
bool read_choice(const ChoiceRow& choice, int row, const std::string& text);

// The choices of row k as its label offers them ("GeNPN/GePNP/SiNPN/SiPNP"
// from "Type (GeNPN/GePNP/SiNPN/SiPNP)", what its label's last parentheses
// hold), else its alternatives joined by "/".
std::string choice_names(const DeviceKind& kind, int k);

// Step 1 of the protocol: the kind becomes the current one and its rows the
// worksheet's (last_text_row, last_field).
void apply_kind(const DeviceKind& kind);

// Copies the kind's label lines into row_labels.
void load_row_labels(const DeviceKind& kind);

// What one pass recorded, in the order it happened.
struct PassRecord {
  // The pass ended in a refusal: the rows from the refused one on are at
  // their defaults, and the pass is to run again.
  bool refused = false;
  std::vector<Notice> notices;
};

// One pass of the kind over the worksheet.
PassRecord run_pass(const DeviceKind& kind);

// Builds the listing from the last pass (spec_text, lines, last_line, with
// sheet.settings); returns what it recorded (a parameter beyond the double
// range is a computational error).
std::vector<Notice> build_listing(const DeviceKind& kind);

// The label line of a row as the screen prints it (80 columns at most).
std::string label_line(const RowSpec& row, int cell_width);

// Helpers for a pass.

// Row k's value; when the row is not entered it first becomes v.
double row_value(int k, long double default_value);

// Row k is out of range: the adjustment is recorded with v as it is stored
// (adjust_entry), and the pass goes on with the stored value, returned.
double adjusted(int k, long double v);

// A held value against a limit worked out in long double from other rows.
// The limit is rounded to double as a held value is, so that a figure typed
// as the limit itself stands. A limit beyond the double range is compared
// as it is: it is never stored, so it is no overflow to report (the value
// is then below it, or above the negative one).
bool below(long double value, long double limit);
bool above(long double value, long double limit);
inline bool is_entered(int k) { return sheet.entered[k] != 0; }

// Writes the text of a text or choice row ("P", "Enh"). Kept out of line:
// g++ 12 warns wrongly (-Wrestrict) about a one-letter literal assigned in
// place.
void set_row_text(int k, const char* text);

// The "*SRC=" comment line that heads every listing: the part name twice,
// the device and its type, then the manufacturer, the data summary
// (spec_text), the date text and the note.
// source_line("Diode", "Si") -> "*SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us "
std::string source_line(const std::string& device, const std::string& type);

// Row 0: the device's default part name unless entered.
void default_part_name(const char* name);
// Row 1: last_manufacturer unless entered; then last_manufacturer = row 1.
void carry_manufacturer();
// The note row: last_note unless entered; then last_note = the row.
void carry_note(int row);

}  // namespace worksheet
