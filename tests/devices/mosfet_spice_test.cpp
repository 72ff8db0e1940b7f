// The MOSFET model card in the simulator, through the model check: ngspice
// loads each generated NMOS and PMOS card, enhancement and depletion,
// without complaint, and the card gives back the figures it was made from
// (the circuits are the MOSFET's figures in src/devices/mosfet.cpp; the
// substrate is on the source throughout):
//   VGS(Th)   the gate voltage where the drain current crosses 10 uA at
//             VDS 10 V;
//   rDS(on)   the small-signal drain-source resistance at VGS 10 V, VDS = 0;
//   yfs, yos  the transfer and output conductances at 1 kHz, ID(yfs) and
//             VDS 10 V;
//   Ciss      gate capacitance at VDS(Ciss), VGS = 0;
//   Crss      gate-drain capacitance at VDS(Crss), VGS = 0;
//   Coss      drain capacitance at VD(sub) with the gate on the source.
// Ciss, Crss and Coss are checked within 2 %, VGS(Th) within 10 % (the card
// puts VTO, where the current is 0, at the threshold, and 10 uA needs
// sqrt(2 x 10 uA / KP) more: 0.13 V with the defaults). rDS(on), yfs and yos
// are printed with their errors and not checked: KP = yfs^2 / ID(yfs) gives
// a transfer conductance sqrt(2 KP ID) of sqrt(2) yfs, LAMBDA = 5E-7 yos /
// ID(yfs) half the typed yos, and RD + RS carry only 0.28 of rDS(on).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/model_check.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

using check_support::FormulaLimit;
using check_support::Tolerance;
using check_support::Typed;

constexpr int kMosfet = 6;

// A printed figure: shown with its error, never held to a tolerance.
constexpr double kPrinted = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
  bool adjusted;               // the last entry raises Ciss
};

const Case kCases[] = {
    {"N enhancement defaults", {}, false},
    {"N depletion defaults", {{3, "d"}}, false},
    {"P enhancement defaults", {{2, "p"}}, false},
    {"P depletion defaults", {{2, "p"}, {3, "d"}}, false},
    // Ciss below 2.2 Crss is raised to 24.2 pF for the listing; Cd(sub)
    // keeps the 18 pF default of the typed Ciss.
    {"Ciss 20 and Crss 10 typed", {{12, "20"}, {14, "10"}}, true},
    {"typed N enhancement",
     {{5, "30"},     // V(BR)DSS, V
      {6, "0.05"},   // ID, A
      {7, "1.5"},    // VGS(Th), V
      {8, "50"},     // rDS(on), ohms
      {9, "10"},     // yfs, mmhos
      {10, "0.01"},  // ID(yfs), A
      {11, "50"},    // yos, umhos
      {12, "5"},     // Ciss, pF
      {13, "15"},    // VDS(Ciss), V
      {14, "1.3"},   // Crss, pF
      {15, "10"},    // VDS(Crss), V
      {16, "4"},     // Cd(sub), pF
      {17, "15"}},   // VD(sub), V
     false},
};

const Tolerance kTolerances[] = {
    {"VGS(Th)", 10},       {"Ciss", 2},       {"Crss", 2},       {"Coss", 2},
    {"rDS(on)", kPrinted}, {"yfs", kPrinted}, {"yos", kPrinted},
};

class MosfetSpiceTest : public testing_support::ProgramTest {};

TEST_F(MosfetSpiceTest, ModelGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::vector<std::string> adjusted =
        c.adjusted ? std::vector<std::string>{worksheet::kAdjustMessage}
                   : std::vector<std::string>{};
    EXPECT_EQ(check_support::build_model(kMosfet, c.entries), adjusted);
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances,
                                  std::span<const FormulaLimit>{});
  }
}

}  // namespace
