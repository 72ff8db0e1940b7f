// The worksheet every generator works on: row values and texts, the entered
// flags, the row labels and the generated listing; and the three ways a pass
// tells the user about a figure (adjustment, refusal, computational error).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace worksheet {

constexpr int kMaxRows = 25;
constexpr int kTextRows = 7;
constexpr int kLabelLines = 30;
// A generator writes at most 34 lines; a refined listing adds one comment
// line (check/refine.h).
constexpr int kListingLines = 35;
constexpr int kTextCapacity = 9;   // row texts, manufacturer, note
constexpr int kNotApplicable = 9;  // entered[k] >= 9: the row does not apply

// worksheet_mode
constexpr int kModeChanged = 0;
constexpr int kModeSaved = 1;
constexpr int kModeRegenerate = 2;

constexpr const char* kAdjustMessage = "LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S)";
constexpr const char* kRejectMessage = "LAST ENTRY CAUSED A PROGRAM ERROR";
constexpr const char* kMathErrorFormat = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #%i";

struct ModelListing {
  std::array<std::string, kListingLines> lines;  // each held whole, any length
  int last_line = 0;                             // index of the last line in use
  std::string listing_title;  // "GENERATED SPICE MODEL" / "GENERATED SPICE SUBCIRCUIT"
};

struct Worksheet {
  std::array<double, kMaxRows> values{};  // in the unit printed on each row
  std::array<int, kMaxRows> entered{};    // 0 default, 1 entered, 2..4 choice, >= 9 n/a
  int last_field = 15;
  int last_text_row = 3;
  int current_field = 0;                         // row under the cursor
  int last_entry_row = 0;                        // row handled last by the screen, or refused last
  std::array<std::string, kTextRows> row_texts;  // at most 9 characters each
  std::array<std::string, kLabelLines> row_labels;  // screen bytes, 80 columns
  std::string last_manufacturer;
  std::string last_note;
  int worksheet_mode = kModeSaved;
  int worksheet_device = -1;  // device_index of the values held; -1 none
  std::string spec_text;
  ModelListing listing;
  // The row the last adjustment, refusal or computational error named (for
  // the batch command's notices).
  int notice_row = 0;
  // The notices (text, row) shown since the recomputation began; each is
  // shown once per recomputation, unless one pass gives it twice (a value
  // replaced, then replaced again by a later check of the same row).
  std::vector<std::pair<std::string, int>> notices_shown;
  size_t notices_before_pass = 0;  // of notices_shown, those of earlier passes
};

extern Worksheet sheet;

// Why text cannot be stored in row k, or "" when it can. Every row takes
// plain printable ASCII only; a plain text row takes no ";" (it separates
// the fields of the "*SRC=" line); the part name (row 0) also no blank, "=",
// "(", ")" or ",", which SPICE reads as separators in a name.
// entry_problem(0, "Q(1)") -> kNameCharsMessage; entry_problem(0, "2N2222") -> ""
std::string entry_problem(int k, std::string_view text);

constexpr const char* kAsciiOnlyMessage = "ONLY PLAIN ASCII CHARACTERS CAN BE STORED";
constexpr const char* kSemicolonMessage = "NO ';' HERE: IT SEPARATES THE FIELDS OF THE *SRC= LINE";
constexpr const char* kNameCharsMessage = "A NAME CANNOT HOLD A BLANK OR ANY OF  = ( ) , ;";

// The notice for a text that matches none of a choice row's alternatives:
// "NO SUCH CHOICE - TYPE ONE OF  GeNPN/GePNP/SiNPN/SiPNP".
std::string choice_notice(int k);

// A recomputation begins (the screen returned): every notice may be shown
// again once.
void begin_recomputation();

// A pass begins: the notices of the passes before it in this recomputation
// are not shown again.
void begin_pass();

// Shows the adjustment notice, then values[k] = v, current_field = k and
// every row from k on returns to its default. Returns the key of the notice.
int adjust_entry(int k, double v);

// Shows the refusal notice, returns rows k.. to their defaults and puts the
// cursor on k; the generators then start the pass again. A refusal that
// comes again in that pass (the rows above k cause it) shows the worksheet
// screen at once, so that the user can change them; its result is returned
// (0 when the user left with Esc), 1 otherwise.
int reject_entry(int k);

// The math error hook: shows "LAST ENTRY CAUSED COMPUTATIONAL ERROR #kind",
// returns the row handled last to its default and asks for relabelling.
void math_error_hook(int kind);

// A device other than the one held is opened: mode saved, cursor on row 0,
// listing view at its top, entered flags of rows 0..n cleared.
void reset_worksheet(int n);

// Back to the program's start state (tests).
void reset_worksheet_state();

}  // namespace worksheet
