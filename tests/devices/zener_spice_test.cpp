// The zener subcircuit in the simulator, through the model check: ngspice
// loads each generated subcircuit without complaint, and it gives back the
// data-sheet figures it was made from (the circuits are the zener's figures
// in src/devices/zener.cpp):
//   VZ   the cathode voltage with IZT driven into the cathode;
//   ZZT  the AC voltage of a 1 A AC current on top of IZT, at 1 kHz;
//   VF   the anode voltage with IF driven into the anode;
//   CJ   the AC capacitance at the reverse voltage VJ, at 1 MHz.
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

constexpr int kZener = 1;

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
  size_t adjustments;          // notices of a replaced figure the entries cause
};

const Case kCases[] = {
    {"defaults", {}, 0},
    // Above 10.1 V: the other CJ default and junction potential.
    {"VZ 12 typed", {{4, "12"}}, 0},
    // N(DR) held at 3, RS(DR) takes the rest of ZZT.
    {"VZ 75 typed", {{4, "75"}}, 0},
    // Replaced by 0.1 * VZ / IZT, then N(DR) held at 3.
    {"ZZT 500 typed", {{6, "500"}}, 1},
    // RS(DF) would be negative: 0, with IS(DF) raised.
    {"VF 0.5 typed", {{8, "0.5"}}, 0},
    {"VF 1 typed", {{8, "1"}}, 0},
    // DR alone drops more than VZ at IZT: the source is 0 V.
    {"VZ 2.4 typed", {{4, "2.4"}}, 0},
    // A 12 V, 1 W part as its data sheet gives it, CJ at a reverse 2 V.
    {"typed 12 V part",
     {{3, "1"},    // PD, W
      {4, "12"},   // VZ, V
      {5, "21"},   // IZT, mA
      {6, "9"},    // ZZT, ohms
      {7, "0.2"},  // IF, A
      {8, "1.2"},  // VF, V
      {9, "70"},   // CJ, pF
      {10, "2"}},  // VJ, V
     0},
};

const Tolerance kTolerances[] = {{"VZ", 2}, {"ZZT", 2}, {"VF", 2}, {"CJ", 2}};

const FormulaLimit kFormulaLimits[] = {
    // The source VZS = VZ - RS(DR) IZT - N(DR) VT ln(IZT / IS(DR) + 1) comes
    // out negative (N(DR) held at 3 drops 2.24 V, RS(DR) 0.24 V) and is
    // written as 0 V: the branch breaks down at what DR drops, 2.47 V.
    {"VZ 2.4 typed", "VZ", "DR alone drops more than VZ at IZT, so the source is 0 V"},
};

class ZenerSpiceTest : public testing_support::ProgramTest {};

TEST_F(ZenerSpiceTest, SubcircuitGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kZener, c.entries).size(), c.adjustments);
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
  }
}

}  // namespace
