// The power MOSFET subcircuit in ngspice, through the model check: every
// variant the worksheet makes (N and P channel, level 1 from 600 V and
// level 3 below, with and without LS, enhancement and depletion) loads and
// runs without a word from ngspice, and gives back the data-sheet figures
// it was made from (the circuits are the figures in
// src/devices/power_mosfet.cpp):
//   VGS(th)  gate and drain joined and swept, where ID passes 250 uA;
//   rDS(on)  VDS / ID at IDmax / 2, VGS 10 V;
//   gFS, gos the slopes of the transfer curves at VDS 10 V, printed only:
//            KP's fixed factor and LAMBDA (ETA at level 3) meet them only
//            roughly;
//   Ciss, Coss, Crss at VDS and 1 MHz with VGS 0, read as a bridge in
//            series mode reads them, so that RG is left out;
//   VSD      the body diode at IDmax, the channel off.
// A figure the subcircuit's fixed formulas cannot give back is printed with
// its reason in the formula-limit list instead of being checked.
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

constexpr int kPowerMosfet = 7;

// A printed figure: shown with its error, never held to a tolerance.
constexpr double kPrinted = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
};

const Case kCases[] = {
    {"N level 3 defaults", {}},
    {"N level 3 without LS", {{20, "0"}}},
    {"N level 3 logic level", {{0, "MP15N06L"}}},
    {"N level 1 at 600 V", {{5, "600"}}},
    {"P level 1 at 800 V, 3 A, logic level, without LS",
     {{0, "MP3P80L"}, {2, "P"}, {5, "800"}, {6, "3"}, {20, "0"}}},
    {"P level 3 defaults", {{2, "P"}}},
    {"N depletion defaults", {{3, "D"}}},
    {"P depletion without LS", {{2, "P"}, {3, "D"}, {20, "0"}}},
    {"typed N 100 V",
     {{0, "MP28N10"},
      {5, "100"},     // V(BR)DSS, V
      {6, "28"},      // IDmax, A
      {7, "3"},       // VGS(th), V
      {8, "0.077"},   // rDS(on), ohms
      {9, "8.7"},     // gFS, mhos
      {10, "17"},     // ID, A
      {12, "25"},     // VDS, V
      {13, "1700"},   // Ciss, pF
      {14, "560"},    // Coss, pF
      {15, "120"},    // Crss, pF
      {18, "1.3"}}},  // VSD, V
    {"typed P 100 V without LS",
     {{0, "MP19P10"},
      {2, "P"},
      {5, "100"},
      {6, "19"},
      {7, "3"},
      {8, "0.2"},
      {9, "5.3"},
      {10, "11"},
      {12, "25"},
      {13, "1400"},
      {14, "590"},
      {15, "140"},
      {18, "1.6"},
      {20, "0"}}},
};

const Tolerance kTolerances[] = {
    {"VGS(th)", 3},  {"Ciss", 2}, {"Coss", 2},       {"Crss", 2},
    {"rDS(on)", 10}, {"VSD", 10}, {"gFS", kPrinted}, {"gos", kPrinted},
};

// RD and RS carry half of rDS(on); the channel's half is whatever KP gives
// at VGS 10 V, and KP comes from gFS and ID alone.
constexpr const char* kChannelHalf = "RD + RS are half of rDS(on); the channel's half follows KP";
// The MOS transistor's drain-bulk junction (the DMOS card sets no IS, so
// ngspice's 1E-14 A) conducts beside DSUB from about 0.9 V on, so a VSD
// well above 1.1 V is not reached.
constexpr const char* kBulkJunction = "M1's own drain-bulk junction conducts beside DSUB";
// DCGD is carried back from VDS as if the gate were at 0 V; a depletion
// device is measured with its gate at twice VGS(th), the channel off, so the
// gate-drain junction sees 2 |VGS(th)| more.
constexpr const char* kDepletionGate = "DCGD assumes VGS = 0; measured at VGS = 2 x VGS(th)";

const FormulaLimit kFormulaLimits[] = {
    {"N level 3 logic level", "rDS(on)", kChannelHalf},
    {"N level 1 at 600 V", "VSD", kBulkJunction},
    {"P level 1 at 800 V, 3 A, logic level, without LS", "rDS(on)", kChannelHalf},
    {"P level 1 at 800 V, 3 A, logic level, without LS", "VSD", kBulkJunction},
    // A depletion device's rDS(on) is taken at VGS = 0, 3.1 V above its
    // threshold, where KP's channel is far from half of rDS(on).
    {"N depletion defaults", "rDS(on)", kChannelHalf},
    {"N depletion defaults", "Crss", kDepletionGate},
    {"N depletion defaults", "Coss", kDepletionGate},
    {"P depletion without LS", "rDS(on)", kChannelHalf},
    {"P depletion without LS", "Crss", kDepletionGate},
    {"P depletion without LS", "Coss", kDepletionGate},
    {"typed N 100 V", "rDS(on)", kChannelHalf},
};

class PowerMosfetSpiceTest : public testing_support::ProgramTest {};

TEST_F(PowerMosfetSpiceTest, SubcircuitGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kPowerMosfet, c.entries), std::vector<std::string>{})
        << "a figure was adjusted";
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
    // One figure of each kind: the enhancement and depletion forms never
    // both apply.
    EXPECT_EQ(check::last_check.figures.size(), 8u);
  }
}

}  // namespace
