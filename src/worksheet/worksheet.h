// The worksheet every generator works on: row values and texts, the entered
// flags, the row labels and the generated listing; and the three things a
// pass records about a figure (adjustment, refusal, computational error),
// which the caller reads and shows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace worksheet {

constexpr int kMaxRows = 25;
constexpr int kTextRows = 7;
constexpr int kLabelLines = 30;
// A generator writes at most 34 lines; a refined listing adds one comment
// line (check/refine.h).
constexpr int kListingLines = 35;
constexpr int kTextCapacity = 9;   // row texts, manufacturer, note
constexpr int kCellWidth = 9;      // what a worksheet cell takes when typed into
constexpr int kNotApplicable = 9;  // entered[k] >= 9: the row does not apply

// worksheet_mode
constexpr int kModeChanged = 0;
constexpr int kModeSaved = 1;
constexpr int kModeRegenerate = 2;

constexpr const char* kAdjustMessage = "LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S)";
constexpr const char* kRejectMessage = "LAST ENTRY CAUSED A PROGRAM ERROR";
constexpr const char* kMathErrorFormat = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #%i";

// What a pass recorded about a row, in the order it happened.
enum class NoticeKind {
  adjusted,    // a value out of its range was replaced
  refused,     // a combination that cannot be computed: the pass is to run again
  math_error,  // a logarithm, exponential, power or root failed
};

struct Notice {
  NoticeKind kind = NoticeKind::adjusted;
  int row = 0;    // the row it names
  int error = 0;  // math_error: the kind of error (platform/checked_math.h)
  // The text the user is shown: kAdjustMessage, kRejectMessage or
  // "LAST ENTRY CAUSED COMPUTATIONAL ERROR #2".
  std::string text() const;
  bool operator==(const Notice&) const = default;
};

// What the settings put into the "*SRC=" line. The screens take them from
// the program's settings before the listing is built, the batch command from
// its options; a generator reads them only here.
struct ListingSettings {
  bool include_specs = true;  // the data summary (spec_text)
  std::string date_text;      // " 03/97", or "" without the date
  // A reopened model keeps the settings it was saved with, so that its
  // listing comes back as saved: the program's are not taken while this
  // is set. Another device opened, or the settings changed (F8), clears it.
  bool from_model = false;
};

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
  ListingSettings settings;
  int saved_row8_flag = 0;  // entered[8] before a JFET turned enhancement
  // The recomputation was asked for by a mere cursor move (no entry typed,
  // no F3 or F4): a notice then leaves the cursor where the user moved it,
  // so that a notice repeated on every pass never keeps the user from the
  // other rows. Set by whoever asks for the recomputation.
  bool cursor_moved_only = false;
  // What the computation running now recorded, in order; run_pass and
  // build_listing hand it to their caller (generator.h).
  std::vector<Notice> recorded;
  // The notices shown since the recomputation began; each is shown once per
  // recomputation, unless one pass gives it twice (a value replaced, then
  // replaced again by a later check of the same row).
  std::vector<Notice> notices_shown;
  size_t notices_before_pass = 0;  // of notices_shown, those of earlier passes
  // The value typed into a row that the worksheet then adjusted (the check
  // shows it beside the value used); none for every other row.
  std::array<std::optional<double>, kMaxRows> adjusted_from{};
};

extern Worksheet sheet;

// Why text cannot be stored in row k, or "" when it can. Every row takes
// plain printable ASCII only; a numeric row a number in its unit
// (row_number, value_format.h), else the notice says what it takes; a
// plain text row takes no ";" (it separates the fields of the "*SRC="
// line); the part name (row 0) also none of kNameBreakers: SPICE reads a
// blank, "=", "(", ")" and "," as separators, and ngspice reads quotes and
// braces as the bounds of an expression, "$" and "*" as the start of a
// comment, "@" as a device parameter, "\" as an escape and "^" as a power
// (a quote in a model name even makes it give up for good).
// entry_problem(0, "Q(1)") -> kNameCharsMessage; entry_problem(0, "2N2222") -> ""
std::string entry_problem(int k, std::string_view text);

constexpr const char* kNameBreakers = " =(),;'\"{}$*@\\^";
constexpr const char* kAsciiOnlyMessage = "ONLY PLAIN ASCII CHARACTERS CAN BE STORED";
constexpr const char* kSemicolonMessage = "NO ';' HERE: IT SEPARATES THE FIELDS OF THE *SRC= LINE";
constexpr const char* kNameCharsMessage =
    "A NAME CANNOT HOLD A BLANK OR ANY OF  = ( ) , ; ' \" { } $ * @ \\ ^";

// The notice for a text that matches none of a choice row's alternatives:
// "NO SUCH CHOICE - TYPE ONE OF  GeNPN/GePNP/SiNPN/SiPNP".
std::string choice_notice(int k);

// Stores text typed into row r as the worksheet takes it: for a numeric row
// the number read from it in the row's unit (its magnitude, except on the
// SIDAC and in row 8),
// for a choice row the code of the alternative it names, for a plain text
// row the text (the part name in upper case). A text the row cannot take
// leaves the row's text and its flag (flag_before) as they were and gives
// the notice that says why; "" when it was stored.
std::string store_entry(int r, const std::string& text, int flag_before);

// A recomputation begins (the screen returned): every notice may be shown
// again once.
void begin_recomputation();

// A pass begins: the notices of the passes before it in this recomputation
// are not shown again.
void begin_pass();

// Whether a notice is shown: not when an earlier pass of this recomputation
// showed it (the silent passes and the pass run again after a refusal would
// repeat it); within one pass each one is, so a row replaced twice tells it
// twice. A notice it returns true for counts as shown.
bool first_showing(const Notice& notice);

// Records the adjustment, then values[k] = v, current_field = k and every
// row from k on returns to its default. A value typed into row k is kept in
// adjusted_from[k].
void adjust_entry(int k, double v);

// Row k goes back to the program (F3, F4): not entered, and no typed value
// is kept for it.
void give_back_row(int k);

// Records the refusal, returns rows k.. to their defaults and puts the
// cursor on k (last_entry_row = k); the pass then ends with
// PassResult::restart, and its caller runs it again.
void reject_entry(int k);

// The math error hook: records the computational error of that kind for
// the row handled last and returns that row to its default (the caller of
// the computation reloads the labels and recomputes at the next key).
void math_error_hook(int kind);

// What the computation recorded since it was last taken, in order.
std::vector<Notice> take_recorded();

// A device other than the one held is opened: worksheet_device = device,
// mode saved, cursor on row 0, entered flags of rows 0..n cleared.
void reset_worksheet(int n, int device);

// Back to the program's start state (tests).
void reset_worksheet_state();

}  // namespace worksheet
