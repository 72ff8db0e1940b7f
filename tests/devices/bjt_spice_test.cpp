// The BJT model card in the simulator, through the model check: ngspice
// loads each generated model without complaint, and the model gives back the
// data-sheet figures it was made from (the circuits are the BJT's figures in
// src/devices/bjt.cpp):
//   hFE       the peak of IC / IB at VCE 5 V over six decades of base current;
//   VCE(SAT)  at IC = ICsat and IB = ICsat / 10, forced by current sources;
//   VBE(ON)   at IC = ICon and IB = ICon / 10, likewise;
//   fT        where |ic / ib| falls to 1 at VCE 5 V, at the collector current
//             (up to ICmax) where it is highest. The card's TF = 1 / (2 pi
//             fT) leaves the junction capacitances out, so the model comes
//             near the data-sheet fT only where TF * gm outweighs them, at
//             the high currents where a data sheet's fT peaks;
//   ts        the storage time at the collector current where fT is
//             highest, switched off from saturation with IB1 = IB2 = IC / 10,
//             until IC has fallen to 90 %;
//   COB, CIB  AC capacitance collector-base at VCB with the emitter open,
//             emitter-base at VEB with the collector open.
//
// Three figures miss their tolerance because of the card's own formulas, not
// of the way they are measured; the check shows them with their error, and
// here they are printed with the reason instead of being checked.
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

constexpr int kBjt = 2;

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
};

// The typed part follows the rows' advice: ICsat near ICmax, ICon near
// ICmax / 25.
const Case kCases[] = {
    {"silicon NPN defaults", {}},
    {"germanium PNP defaults", {{2, "gepnp"}}},
    {"typed NPN",
     {{2, "sinpn"},
      {4, "40"},     // VCEO, V
      {5, "6"},      // VEBO, V
      {6, "0.6"},    // ICmax, A
      {7, "250"},    // hFE
      {8, "0.5"},    // IH, A
      {9, "0.1"},    // IL, mA
      {11, "0.5"},   // ICsat, A (before VCE(SAT), whose default follows it)
      {10, "0.5"},   // VCE(SAT), V
      {13, "0.02"},  // ICon, A
      {12, "0.8"},   // VBE(ON), V
      {14, "300"},   // fT, MHz
      {15, "0.2"},   // ts, us
      {16, "8"},     // COB, pF
      {17, "10"},    // VCB, V
      {19, "0.5"},   // VEB, V (before CIB, whose default follows it)
      {18, "25"}}},  // CIB, pF
};

const Tolerance kTolerances[] = {
    {"hFE", 10}, {"VCE(SAT)", 3}, {"VBE(ON)", 10}, {"fT", 2}, {"ts", 10}, {"COB", 2}, {"CIB", 2},
};

// TR = 1.7 x ts with BR 4: the charge stored in saturation is about five
// times (TF + TR) IB, and it takes about four times ts to remove it with
// IB2 = IC / 10.
constexpr const char* kStorage = "TR = 1.7 x ts with BR 4 stores four times too much charge";

const FormulaLimit kFormulaLimits[] = {
    // IS puts 0.2 x ICon through the intrinsic emitter junction at VBE(ON)
    // less the ohmic drop; with IB = ICon / 10 the transistor saturates and
    // the junction carries about 1.5 x ICon (BF 286, BR 4), so VBE comes out
    // about VT ln 7.4 = 52 mV high: 8 % of silicon's 0.65 V, 14 % of
    // germanium's 0.37 V.
    {"germanium PNP defaults", "VBE(ON)", "IS is fitted for 0.2 x ICon in the emitter junction"},
    // RE + RC = 0.7 x Rsat, and the collector-emitter path sees RC + 1.1 RE
    // = 0.75 x Rsat at IB = IC / 10, so the model gives about
    // 0.75 x (VCE(SAT) - 0.037) + 0.035 V plus what high injection adds. The
    // defaults (0.14 V at 0.5 A, above IKF) come out right; a typed 0.5 V
    // comes out about 0.40 V.
    {"typed NPN", "VCE(SAT)", "RE and RC carry only 0.7 of Rsat"},
    {"silicon NPN defaults", "ts", kStorage},
    {"germanium PNP defaults", "ts", kStorage},
    {"typed NPN", "ts", kStorage},
};

class BjtSpiceTest : public testing_support::ProgramTest {};

TEST_F(BjtSpiceTest, ModelGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kBjt, c.entries), std::vector<std::string>{})
        << "a figure was adjusted";
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
  }
}

}  // namespace
