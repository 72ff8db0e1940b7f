// The diode model card in a real simulator, through the model check: the
// generated listing is loaded by ngspice as it would be from the library,
// and the diode it describes has to give back the data-sheet figures it was
// made from: the forward voltages at IM, IL and IH, the reverse voltage at
// which the current reaches IR, the reverse current at VR, the capacitance
// CJ at the reverse voltage VJ and the storage time of a +IM to -IM step
// against trr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/model_check.h"
#include "test_support.h"

namespace {

using check_support::FormulaLimit;
using check_support::Tolerance;
using check_support::Typed;

constexpr int kDiode = 0;

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
};

const Case kCases[] = {
    {"silicon defaults", {}},
    {"germanium defaults", {{2, "ge"}}},
    {"gallium arsenide defaults", {{2, "gaas"}}},
    {"VL 0.65 typed", {{8, "0.65"}}},
    {"VH 1.2 typed", {{10, "1.2"}}},
    {"VL 0.65, then VH 1.2 typed", {{8, "0.65"}, {10, "1.2"}}},
};

// The storage time of the charge-control diode is TT ln 2 = 1.44 ln 2 trr,
// 0.2 % below trr.
const Tolerance kTolerances[] = {
    {"VM", 1}, {"VL", 1}, {"VH", 1}, {"VR", 1}, {"IR", 2}, {"CJ", 2}, {"trr", 2},
};

// ngspice sets an IBV below IS BV / VT aside: the breakdown then starts at
// BV itself with the current IS, and BV = VR - RS IBV puts VR within a few
// microvolts of it, so the current at VR is about IS, not IR. The gallium
// arsenide diode's IS is small enough for its IBV to be taken. The voltage
// at IR (the VR figure) is right all the same: the breakdown is steep.
constexpr const char* kLeakage = "the current at VR is IS where IS BV / VT exceeds IBV";
const FormulaLimit kFormulaLimits[] = {
    {"silicon defaults", "IR", kLeakage},
    {"germanium defaults", "IR", kLeakage},
    {"VL 0.65 typed", "IR", kLeakage},
    {"VH 1.2 typed", "IR", kLeakage},
    {"VL 0.65, then VH 1.2 typed", "IR", kLeakage},
};

class DiodeSpiceTest : public testing_support::ProgramTest {};

TEST_F(DiodeSpiceTest, ModelReproducesTheDataSheetFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh program state for each case
    EXPECT_EQ(check_support::build_model(kDiode, c.entries), std::vector<std::string>{})
        << "a figure was adjusted";
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
  }
}

}  // namespace
