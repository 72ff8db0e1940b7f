/*
 * Supplies the worksheet with a small device made of a row table, a choice table and two
 * functions. pass() reads the rows in order, filling in defaults and enforcing limits, and
 * build_output() turns the resulting values into two listing lines. The logarithm travels between
 * them in a file-level variable, so the output needs a completed pass before it. The other devices
 * are copies of the first with a few fields changed.
 */
#include "test_device.h"

#include <iterator>

#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"

namespace testing_support {

int test_device_passes = 0;

namespace {

using worksheet::row_value;
using worksheet::sheet;

// The position in this table is the row number, so the order must agree with the row constants in
// the header.
const worksheet::RowSpec kRows[] = {
    {"Part Name", "", "Affects:", "name"},
    {"Manufacturer", "", nullptr, "manufacturer"},
    {"Material (Si, Ge, GaAs)", "", "EG", "material"},
    {"Note", "", "", "note"},
    {"Forward Current, IF", "A", "IS", "IF"},
    {"Blocking Voltage, VR (at most 1000)", "V", "BV", "VR"},
    {"Peak Current, IMAX", "mA", "IKF", "IMAX"},
    {"Hold Current, IH (below IMAX)", "mA", "IKR", "IH"},
    {"Offset Voltage, VOFF", "V", "VOFF", "VOFF"},
    {"Slope Ratio, K", "", "N", "K"},
    {"Duty Cycle at 50% Point", "%", "TT", "DUTY"},
    {"Spare Figure 11", "pF", "", "F11"},
    {"Spare Figure 12", "pF", "", "F12"},
    {"Spare Figure 13", "pF", "", "F13"},
    {"Spare Figure 14", "pF", "", "F14"},
    {"Spare Figure 15", "pF", "", "F15"},
    {"Spare Figure 16", "pF", "", "F16"},
    {"Spare Figure 17", "pF", "", "F17"},
    {"Spare Figure 18", "pF", "", "F18"},
    {"Spare Figure 19", "pF", "", "F19"},
};

const worksheet::ChoiceRow kChoices[] = {
    {kMaterialRow, {{"SI", 1}, {"GE", 2}, {"GA", 3}}},
};

const worksheet::ChoiceRow kFetChoices[] = {
    {kMaterialRow, {{"SI", 1}, {"GE", 2}, {"GA", 3}}},
    {.row = kNoteRow, .alternatives = {{"E", 1}, {"D", 2}}, .keeps_flag_of = kOffsetRow},
};

// Set at the very end of a pass; a pass that restarts leaves the earlier value in place.
long double slope_log = 0;

// Codes other than 2 and 3, including 0, read as silicon.
const char* material_text(int code) {
  if (code == 2) return "Ge";
  if (code == 3) return "GaAs";
  return "Si";
}

worksheet::PassResult pass() {
  ++test_device_passes;
  worksheet::default_part_name(kTestPartName);
  worksheet::carry_manufacturer();
  sheet.row_texts[kMaterialRow] = material_text(sheet.entered[kMaterialRow]);
  // Compares addresses, so a copy of kTestFet would be treated as an ordinary device with a free
  // note.
  if (worksheet::current_kind == &kTestFet) {
    sheet.row_texts[kNoteRow] = sheet.entered[kNoteRow] == 1 ? "Enh" : "Depl";
  } else {
    worksheet::carry_note(kNoteRow);
  }

  const double current = row_value(kCurrentRow, 1.5L);
  if (row_value(kVoltageRow, 100) > 1000) worksheet::adjust_entry(kVoltageRow, 1000);
  // Later defaults build on earlier rows, which fixes the order: a current of 1.5 gives a peak of
  // 15 and a hold current of 7.5.
  const double peak = row_value(kPeakRow, 10.0L * current);
  // Equality is refused as well: 15 against a peak of 15 restarts the pass, and the rows below are
  // not reached.
  if (row_value(kHoldRow, peak / 2.0L) >= sheet.values[kPeakRow]) {
    worksheet::reject_entry(kHoldRow);
    return worksheet::PassResult::restart;
  }
  row_value(kOffsetRow, -0.5L);
  row_value(kSlopeRow, 2.718281828L);
  row_value(kDutyRow, 50);
  for (int k = kDutyRow + 1; k <= kTestLastField; ++k) row_value(k, k);

  // Reads the stored value, so row_value() must have run for this row first.
  slope_log = platform::checked_log(sheet.values[kSlopeRow]);
  return worksheet::PassResult::done;
}

void build_output() {
  sheet.spec_text.clear();
  sheet.listing.lines[0] =
      platform::format_text("*SRC=%s;%s;%s", sheet.row_texts[0].c_str(),
                            sheet.last_manufacturer.c_str(), sheet.last_note.c_str());
  // The default current of 1.5 is written as 1.5e-12.
  const std::string is = worksheet::format_spice_value(sheet.values[kCurrentRow] * 1e-12);
  const std::string bv = worksheet::format_spice_value(sheet.values[kVoltageRow]);
  const std::string n = worksheet::format_spice_value(static_cast<double>(slope_log));
  sheet.listing.lines[1] =
      platform::format_text(".MODEL %s D(IS=%s BV=%s N=%s)", sheet.row_texts[0].c_str(), is.c_str(),
                            bv.c_str(), n.c_str());
  sheet.listing.last_line = 1;
}

}  // namespace

// Checks the number of rows, not their order.
static_assert(std::size(kRows) == kTestLastField + 1);

const worksheet::DeviceKind kTestDevice = {
    .kind_name = "TEST DEVICE",
    .device_index = 2,
    .help_file = kTestHelpFile,
    .subcircuit_mode = 0,
    .help_start_line = 30,
    .last_text_row = 3,
    .separator_line = 18,
    .silent_passes = 0,
    .cell_width = 14,
    .rows = kRows,
    .choices = kChoices,
    .pass = pass,
    .build_output = build_output,
};

// Copying at start-up works because kTestDevice is defined earlier in the same file.
const worksheet::DeviceKind kTestSilentDevice = [] {
  worksheet::DeviceKind kind = kTestDevice;
  kind.silent_passes = 5;
  return kind;
}();

const worksheet::DeviceKind kTestSignedDevice = [] {
  worksheet::DeviceKind kind = kTestDevice;
  kind.device_index = 11;
  kind.keeps_every_sign = true;
  return kind;
}();

const worksheet::DeviceKind kTestFet = [] {
  worksheet::DeviceKind kind = kTestDevice;
  kind.device_index = 5;
  kind.subcircuit_mode = 1;
  kind.choices = kFetChoices;
  return kind;
}();

void reset_test_device() {
  test_device_passes = 0;
  slope_log = 0;
}

}  // namespace testing_support
