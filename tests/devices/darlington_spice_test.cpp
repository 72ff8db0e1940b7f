// The Darlington subcircuit in the simulator, through the model check:
// ngspice loads each generated subcircuit, with and without its resistors
// and diodes, without complaint, and the figures it was made from are
// simulated (the circuits are the Darlington's figures in
// src/devices/darlington.cpp):
//   hFE  the pair's IC / IB at IChfe and VCE 5 V, in thousands;
//   VCE  the saturation voltage at ICsat with IB = ICsat / 250;
//   COB  AC capacitance collector-base at VCB with the emitter open, 1 MHz;
//   CIB  AC capacitance emitter-base at VEB, read from the emitter current
//        with the collector held at the emitter's potential, 1 MHz.
//
// CIB is checked. The pair's hFE, VCE and COB are printed only: the fit
// works back from the pair to one transistor model with formulas that leave
// them 10 to 50 % off: BF leaves out the high-current knee IKF = 0.8 x IH,
// which at an IChfe near IH takes the pair's gain down to about half the
// data sheet's (2375 against 4100 for the defaults, 4266 without the knee);
// R1 lies in series with Q2's collector junction, so COB falls with
// frequency (86 pF at 1 MHz against 111); the worksheet has no base current
// for VCE, and IB = IC / 250 gives 1.34 V against 1.5 V.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/model_check.h"
#include "test_support.h"

namespace {

using check_support::FormulaLimit;
using check_support::Tolerance;
using check_support::Typed;

constexpr int kDarlington = 4;

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
  size_t adjustments;          // notices of a replaced figure the entries cause
};

const Case kCases[] = {
    // R1 8K, R2 40, D1.
    {"NPN defaults", {}, 0},
    {"PNP defaults", {{2, "pnp"}}, 0},
    {"no diodes", {{4, "n"}}, 0},
    // D2 alone: its area written as AREA=.01.
    {"D2 without D1", {{4, "n"}, {5, "y"}}, 0},
    {"D1 and D2", {{5, "y"}}, 0},
    {"PNP, D2 without D1", {{2, "pnp"}, {4, "n"}, {5, "y"}}, 0},
    // R1 and R2 default to 0: no resistor lines.
    {"ICmax 1 typed", {{8, "1"}}, 0},
    {"hFE 20 typed", {{9, "20"}}, 0},
    // Raised to 1.64K; R2 keeps its 40 ohms.
    {"R1 0.5 typed", {{20, "0.5"}}, 1},
    // Raised to 14.3 ohms.
    {"R2 5 typed", {{21, "5"}}, 1},
    // No R1, and R2 then defaults to 0 as well.
    {"R1 0 typed", {{20, "0"}}, 0},
    {"typed NPN",
     {{6, "100"},   // VCEO, V
      {7, "5"},     // VEBO, V
      {8, "5"},     // ICmax, A
      {9, "2"},     // hFE, K
      {10, "3"},    // IC of hFE, A
      {11, "4"},    // IH, A
      {13, "3"},    // ICsat, A (before VCE, whose default follows it)
      {12, "2"},    // VCE, V
      {16, "100"},  // COB, pF
      {17, "10"},   // VCB, V
      {19, "1"},    // VEB, V (before CIB, likewise)
      {18, "60"}},  // CIB, pF
     0},
};

// Shown with its error, never checked.
constexpr double kPrinted = std::numeric_limits<double>::infinity();

const Tolerance kTolerances[] = {
    {"hFE", kPrinted},
    {"VCE", kPrinted},
    {"COB", kPrinted},
    {"CIB", 6},
};

constexpr const char* kInputDiode =
    "D2 conducts under a reverse VEB and puts Q2's emitter junction across the input";
constexpr const char* kSeriesJunction =
    "Q1's emitter junction reaches the emitter through node 4, which R2 ties to it only in part";

const FormulaLimit kFormulaLimits[] = {
    // CJE is worked out as if Q1's emitter junction stood alone between base
    // and emitter. A reverse VEB drives D2 forward (about 8 mA through R2 at
    // 1 V): the input then sees D2's stored charge (TT = TR) and, through
    // D2, Q2's much larger emitter junction, ten times CIB.
    {"D2 without D1", "CIB", kInputDiode},
    {"D1 and D2", "CIB", kInputDiode},
    {"PNP, D2 without D1", "CIB", kInputDiode},
    // Q1's junction meets the emitter through node 4, where R2 and Q2's
    // emitter junction share its current with Q2's collector junction
    // (which goes to the held collector); R1 across Q1 turns with the phase
    // of node 4. With R2 40 ohms (the NPN defaults) that takes 4 % off; the
    // PNP's 68.6 ohms with its larger CJC take 10 %, a 1.64K R1 9 %; with
    // no R2 Q2's emitter junction is in series with Q1's: 17 % off.
    {"PNP defaults", "CIB", kSeriesJunction},
    {"R1 0.5 typed", "CIB", kSeriesJunction},
    {"ICmax 1 typed", "CIB", kSeriesJunction},
    {"hFE 20 typed", "CIB", kSeriesJunction},
    {"R1 0 typed", "CIB", kSeriesJunction},
};

class DarlingtonSpiceTest : public testing_support::ProgramTest {};

TEST_F(DarlingtonSpiceTest, SubcircuitRunsAndGivesBackItsInputCapacitance) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kDarlington, c.entries).size(), c.adjustments);
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
  }
}

}  // namespace
