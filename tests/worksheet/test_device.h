// A small device for the worksheet tests: four text rows (part name,
// manufacturer, a material choice, note) and sixteen numeric rows, enough to
// scroll a form of sixteen lines. Row 5 is adjusted above 1000, row 7 is
// refused unless it stays below row 6, and the logarithm of row 9 fails
// when row 9 is 0.
#pragma once

#include "worksheet/generator.h"

namespace testing_support {

constexpr const char* kTestHelpFile = "ZVTEST.TXT";
constexpr const char* kTestPartName = "TD100";

// Rows with a rule of their own.
constexpr int kMaterialRow = 2;     // "SI" 1, "GE" 2, "GA" 3 -> "Si", "Ge", "GaAs"
constexpr int kNoteRow = 3;         // the note row (the FET variant: "E" 1, "D" 2)
constexpr int kCurrentRow = 4;      // default 1.5
constexpr int kVoltageRow = 5;      // default 100; above 1000 adjusted to 1000
constexpr int kPeakRow = 6;         // default 10 x row 4
constexpr int kHoldRow = 7;         // default row 6 / 2; refused unless below row 6
constexpr int kOffsetRow = 8;       // default -0.5
constexpr int kSlopeRow = 9;        // default 2.718281828; its logarithm is taken
constexpr int kDutyRow = 10;        // label "Duty Cycle at 50% Point", default 50
constexpr int kTestLastField = 19;  // rows 11 to 19 default to their index

extern const worksheet::DeviceKind kTestDevice;
// The same device with five silent passes after each recomputation, as the
// diode has.
extern const worksheet::DeviceKind kTestSilentDevice;
// The same device shown as the SIDAC: a typed number keeps its sign in
// every row.
extern const worksheet::DeviceKind kTestSignedDevice;
// The same rows with row 3 as an "E"/"D" choice that keeps row 8's flag, as
// on the field-effect devices, and a subcircuit as output.
extern const worksheet::DeviceKind kTestFet;

// Passes run since the last reset_test_device (silent or not).
extern int test_device_passes;
void reset_test_device();

}  // namespace testing_support
