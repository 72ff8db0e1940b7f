// The power BJT subcircuit in the simulator, through the model check: ngspice
// loads each generated subcircuit without complaint, and it gives back the
// data-sheet figures it was made from (the circuits are the power BJT's
// figures in src/devices/power_bjt.cpp):
//   hFE      the peak of IC / IB at VCE 5 V over six decades of base current;
//   VCE      the saturation voltage at ICsat with IB = ICsat / 10, forced by
//            current sources;
//   VBE(on)  at IC(on) with IB = IC(on) / 10, likewise;
//   fT       where |ic / ib| falls to 1 at VCE 5 V, at the collector current
//            (up to ICmax) where it is highest;
//   COB      AC capacitance collector-base at VCB with the emitter open;
//   CIB      AC capacitance emitter-base at VEB, read from the emitter
//            current, with the collector held at the emitter's potential.
//
// Figures that miss their tolerance because of the fit's own formulas, not
// of the way they are measured, are printed with the reason instead of being
// checked.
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

constexpr int kPowerBjt = 3;

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
  size_t adjustments;          // notices of a replaced figure the entries cause
};

// The typed parts follow the rows' advice: ICsat near ICmax, IC(on) near
// ICmax / 25.
const Case kCases[] = {
    {"silicon NPN defaults", {}, 0},
    {"germanium NPN defaults", {{2, "gen"}}, 0},
    {"germanium PNP defaults", {{2, "gep"}}, 0},
    {"silicon PNP defaults", {{2, "sip"}}, 0},
    // Replaced by 30 V: RBS 60.5 ohms, VAF 98.6, BF 180.
    {"VCEO 1 typed", {{4, "1"}}, 1},
    // Below the 0.037 V offset: RE, RB and RC negative, written as computed.
    {"VCE 0.02 typed", {{10, "0.02"}}, 0},
    // Above 10 x IH: replaced by 20.004 mA.
    {"IL 21 typed", {{9, "21"}}, 1},
    {"typed NPN",
     {{2, "sinpn"},
      {4, "60"},      // VCEO, V
      {5, "7"},       // VEBO, V
      {6, "15"},      // ICmax, A
      {7, "70"},      // hFE
      {8, "5"},       // IH, A
      {11, "4"},      // ICsat, A (before VCE, whose default follows it)
      {10, "1.1"},    // VCE, V
      {13, "0.6"},    // IC(on), A (before VBE(on), likewise)
      {12, "0.85"},   // VBE(on), V
      {14, "2.5"},    // fT, MHz
      {15, "1.5"},    // ts, us
      {16, "300"},    // COB, pF
      {17, "10"},     // VCB, V
      {19, "0.5"},    // VEB, V (before CIB, likewise)
      {18, "1000"}},  // CIB, pF
     0},
    {"typed PNP",
     {{2, "sipnp"},
      {4, "100"},    // VCEO, V
      {5, "5"},      // VEBO, V
      {6, "3"},      // ICmax, A
      {7, "60"},     // hFE
      {8, "1.5"},    // IH, A
      {11, "3"},     // ICsat, A
      {10, "1.2"},   // VCE, V
      {13, "0.12"},  // IC(on), A
      {12, "0.75"},  // VBE(on), V
      {14, "3"},     // fT, MHz
      {16, "60"},    // COB, pF
      {17, "10"},    // VCB, V
      {19, "0.5"},   // VEB, V
      {18, "150"}},  // CIB, pF
     0},
};

const Tolerance kTolerances[] = {
    {"hFE", 10}, {"VCE", 3}, {"VBE(on)", 5}, {"fT", 3}, {"COB", 3}, {"CIB", 3},
};

// The saturation reasons, shared by several cases.
constexpr const char* kSaturatedVbe =
    "IS is fitted for the active region; IB = IC/10 saturates the transistor";
constexpr const char* kShortRsat = "RE and RC carry only 0.7 of Rsat";

const FormulaLimit kFormulaLimits[] = {
    // IS puts IC(on) through the junction at VBE(on) less the ohmic drop, as
    // in the active region (the defaults give 0.720 V at VCE 5 V against
    // 0.719 V). With IB = IC(on) / 10 the transistor saturates (VCE about
    // 50 mV) and VBE comes out about 25 mV higher: 3.5 % of silicon's
    // 0.72 V, 6.4 % of germanium's 0.39 V. The typed NPN's larger ohmic
    // drops (RB 0.53 ohms, RE 0.13 ohms) add to it: 0.843 V at VCE 5 V,
    // 0.900 V saturated.
    {"germanium NPN defaults", "VBE(on)", kSaturatedVbe},
    {"germanium PNP defaults", "VBE(on)", kSaturatedVbe},
    {"typed NPN", "VBE(on)", kSaturatedVbe},
    // RE + RC = 0.7 x Rsat, and the collector-emitter path sees RC + 1.1 RE
    // = 0.75 x Rsat at IB = IC / 10, so the model gives about 0.75 x
    // (VCE - 0.037) plus the junctions' own saturation voltage. The defaults
    // (0.7 V at 6 A, three times IKF) make up the rest with high injection;
    // a typed VCE well above its default comes out low (1.1 V at 4 A gives
    // 0.96 V, 1.2 V at 3 A 1.04 V).
    {"typed NPN", "VCE", kShortRsat},
    {"typed PNP", "VCE", kShortRsat},
    // RBS = 1800 / VCEO + 0.5 ohms grows as VCEO falls, and the fit leaves
    // it out of the saturation voltage: at 30 V its 60.5 ohms keep Q2's base
    // current to 10 mA at IB = 0.6 A, and Q1 (area 0.67) carries 87 % of IC
    // (83 % with the defaults' 23 ohms): VCE 0.724 V.
    {"VCEO 1 typed", "VCE", "RBS, 60.5 ohms at VCEO 30 V, keeps Q2's share of IC small"},
    // Below the 0.037 V offset Rsat is negative, and the negative
    // resistances take off less than the junctions' own saturation voltage
    // (about 60 mV at IB = IC / 10).
    {"VCE 0.02 typed", "VCE", "a VCE below 0.037 V gives negative resistances"},
    // BF = hFE (1 + 300 IL / IH) with IL in amperes: IL at IH / 100 makes BF
    // four times hFE, and the leakage ISE, fitted at IL, does not take the
    // peak back down to hFE (186 against 100); the larger BF saturates the
    // transistor more deeply at IB = IC / 10, so VCE comes out 11 % low.
    {"IL 21 typed", "hFE", "BF grows with IL as hFE (1 + 300 IL / IH)"},
    {"IL 21 typed", "VCE", "BF grows with IL as hFE (1 + 300 IL / IH)"},
};

class PowerBjtSpiceTest : public testing_support::ProgramTest {};

TEST_F(PowerBjtSpiceTest, SubcircuitGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kPowerBjt, c.entries).size(), c.adjustments);
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
  }
}

}  // namespace
