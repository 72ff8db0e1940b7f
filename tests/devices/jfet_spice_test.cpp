// The JFET model card in the simulator, through the model check: ngspice
// loads each generated NJF and PJF card, depletion and enhancement, without
// complaint, and the card gives back the figures it was made from (the
// circuits are the JFET's figures in src/devices/jfet.cpp):
//   VGS(off)  the gate voltage where the drain current crosses 1 nA at
//             VDS 10 V, the gate swept from 0 to 1.5 VGS(off);
//   IDSS      the drain current at VGS = 0 and VDS 10 V;
//   rDS(on)   the small-signal drain-source resistance at VGS = VDS = 0
//             (depletion devices only);
//   yfs, yos  the transfer and output conductances at 1 kHz, with ID(yos)
//             drawn out of the source and VDS 10 V;
//   Ciss      gate capacitance at VGS with drain and source at 0 V;
//   Crss      gate-drain capacitance at VGD with drain and source at 0 V.
// VGS(off), Ciss and Crss are checked within 2 %. IDSS, rDS(on), yfs and yos
// are printed with their errors and not checked: BETA = yfs / 1000 leaves
// VTO out, so the card's own IDSS is BETA VTO^2 (about three times the
// default IDSS) and its yfs at IDSS 2 sqrt(BETA IDSS); RD and RS carry only
// 0.27 of rDS(on), the channel the rest at 1 / (2 BETA |VTO|).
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

constexpr int kJfet = 5;

// A printed figure: shown with its error, never held to a tolerance.
constexpr double kPrinted = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
};

// The enhancement cases type a VGS(off) the gate can reach (the gate diode
// holds the junction below about 0.8 V) and an ID(yos) the channel can then
// carry.
const Case kCases[] = {
    {"N depletion defaults", {}},
    {"P depletion defaults", {{2, "p"}}},
    {"N enhancement, VGS(off) 0.3 V", {{3, "e"}, {7, "0.3"}, {11, "0.0005"}}},
    {"P enhancement, VGS(off) 0.3 V", {{2, "p"}, {3, "e"}, {7, "0.3"}, {11, "0.0005"}}},
    {"typed N depletion",
     {{5, "40"},     // V(BR)GSS, V
      {6, "0.05"},   // ID, A
      {7, "4"},      // VGS(off), V (made negative)
      {8, "0.02"},   // IDSS, A
      {9, "50"},     // rDS(on), ohms
      {10, "8"},     // yfs, mmhos
      {11, "0.01"},  // ID(yos), A
      {12, "40"},    // yos, umhos
      {13, "10"},    // Ciss, pF
      {14, "5"},     // VGS, V (made negative)
      {15, "2"},     // Crss, pF
      {16, "10"}}},  // VGD, V (made negative)
    {"Crss above half of Ciss", {{13, "4"}, {15, "3"}}},
};

const Tolerance kTolerances[] = {
    {"VGS(off)", 2},   {"Ciss", 2},       {"Crss", 2},           {"IDSS", kPrinted},
    {"yfs", kPrinted}, {"yos", kPrinted}, {"rDS(on)", kPrinted},
};

const FormulaLimit kFormulaLimits[] = {
    // CGS is at least half of Cj (Ciss carried back to zero bias): with
    // Crss at VGD above half of Ciss at VGS the card's Ciss is Cj / 2 + CGD
    // at VGS, 5 pF for the 4 pF typed.
    {"Crss above half of Ciss", "Ciss", "CGS is at least half of Ciss at zero bias"},
};

class JfetSpiceTest : public testing_support::ProgramTest {};

TEST_F(JfetSpiceTest, ModelGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kJfet, c.entries), std::vector<std::string>{})
        << "a figure was adjusted";
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
  }
}

// The default enhancement VGS(off) of 1 V lies beyond what the gate diode
// lets the junction reach: the channel never opens, so VGS(off) has no
// value and the check fails, saying how far the gate went and what the
// diode drew. ngspice still runs every circuit without a message, and the
// figures that do not need the channel open are there.
TEST_F(JfetSpiceTest, DefaultEnhancementDeviceNeverConducts) {
  const std::vector<Typed> kModes[] = {{{3, "e"}}, {{2, "p"}, {3, "e"}}};
  for (const std::vector<Typed>& entries : kModes) {
    SCOPED_TRACE(entries.size() == 1 ? "N" : "P");
    SetUp();
    EXPECT_EQ(check_support::build_model(kJfet, entries), std::vector<std::string>{});
    check::check_current_model();
    const check::CheckReport& report = check::last_check;
    ASSERT_EQ(report.unavailable, "");
    EXPECT_EQ(report.messages, std::vector<std::string>{});
    EXPECT_TRUE(check::check_failed(report));
    std::vector<std::string> names;
    for (const check::FigureResult& f : report.figures) {
      names.push_back(f.figure);
      EXPECT_EQ(f.messages, std::vector<std::string>{}) << f.figure;
      if (f.figure == "VGS(off)") {
        EXPECT_EQ(f.status, check::FigureStatus::no_value);
        EXPECT_EQ(f.problem.rfind("ID under 1 nA up to VGS = 1.5 V; the gate diode draws ", 0), 0u)
            << f.problem;
      } else {
        EXPECT_EQ(f.status, check::FigureStatus::simulated) << f.figure << ": " << f.problem;
      }
    }
    // IDSS does not apply and rDS(on) is left out at VGS = 0.
    EXPECT_EQ(names, (std::vector<std::string>{"VGS(off)", "yfs", "yos", "Ciss", "Crss"}));
  }
}

}  // namespace
