// The SCR, TRIAC and SIDAC subcircuits in the simulator, through the model
// check, tested as on a bench.
//
// The figures (the circuits are the figure tables of src/devices/scr.cpp,
// triac.cpp and sidac.cpp): each generated subcircuit gives back its
// data-sheet figures within the tolerances below, and every variant loads
// and runs without an error or a warning from ngspice:
//   VDRM, VBO  the largest voltage while the supply rises slowly through it
//              with the gate open: where the device breaks over;
//   IDRM       the blocking current at VDRM, swept, gate open;
//   IGT, VGT   the gate current and voltage at which the device fires, its
//              anode (MT2) at 12 V through a load of 1.2 V / IH and the gate
//              current rising over a second; for the TRIAC in each quadrant.
//              A data sheet's trigger current is the most any device needs,
//              so the model must fire at or below it;
//   IH         the current at which the latched device drops out while its
//              supply falls slowly;
//   VTM        the on-state voltage with ITM forced through the device;
//   CO         the SIDAC's capacitance at VCO, 1 MHz.
// The TRIAC's figures are taken in both directions of MT2. Figures that are
// only printed have no tolerance: they must have a value, and are shown
// with their error. A figure that the generator's fixed formulas do not
// reproduce is a formula limit, printed with its reason.
//
// The behaviours: one table of bench circuits, each with the state the
// device must be in at the end (blocking or conducting): it blocks up to
// its rating, stays off with too little gate current, fires, latches when
// the gate is taken away, holds on while the supply falls to a level that
// still gives twice IH, and turns off when it falls to one that gives
// less than half IH.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/model_check.h"
#include "devices/device_table.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

using check_support::FormulaLimit;
using check_support::Tolerance;
using check_support::Typed;

constexpr int kScr = 9;
constexpr int kTriac = 10;
constexpr int kSidac = 11;

// A printed figure: any value passes.
constexpr double kPrinted = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
};

class ThyristorSpiceTest : public testing_support::ProgramTest {
 protected:
  // Every case of the device through the model check: the tolerances and
  // formula limits as check_support judges them, and the trigger figures at
  // or below the data sheet unless `above` names them for that case.
  void check_cases(int device, std::span<const Case> cases, std::span<const Tolerance> tolerances,
                   std::span<const FormulaLimit> limits,
                   std::span<const char* const> trigger_figures,
                   std::span<const FormulaLimit> above) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SetUp();  // a fresh program state for each case
      EXPECT_EQ(check_support::build_model(device, c.entries), std::vector<std::string>{})
          << "a figure was adjusted";
      check::check_current_model();
      const check::CheckReport& report = check::last_check;
      check_support::expect_figures(c.name, report, tolerances, limits);
      for (const char* trigger : trigger_figures) {
        SCOPED_TRACE(trigger);
        const check::FigureResult* f = nullptr;
        for (const check::FigureResult& r : report.figures)
          if (r.figure == trigger) f = &r;
        if (f == nullptr || !f->error_percent) continue;  // left out, or reported above
        const FormulaLimit* limit = nullptr;
        for (const FormulaLimit& l : above)
          if (std::strcmp(l.model, c.name) == 0 && std::strcmp(l.figure, trigger) == 0) limit = &l;
        if (limit != nullptr) {
          std::printf("  %s above the data sheet (%+.2f %%): %s\n", trigger, *f->error_percent,
                      limit->reason);
          EXPECT_GT(*f->error_percent, 0) << "the formula limit is not needed";
          continue;
        }
        EXPECT_LE(*f->error_percent, 0)
            << "fires at " << *f->simulated << " " << f->unit << ", data sheet " << f->datasheet;
      }
    }
  }
};

// The rows are typed by number: SCR VDRM 3, VRRM 4, IT 6, IDRM 9, IGT 11,
// VGT 12, VTM 13, ITM 14, IH 15.
const Case kScrCases[] = {
    {"SCR defaults", {}},
    {"SCR sensitive gate",
     {{6, "0.8"}, {3, "200"}, {4, "200"}, {9, "0.01"}, {11, "0.2"}, {12, "0.8"}, {15, "5"}}},
    {"SCR 25 A 600 V",
     {{6, "25"},
      {3, "600"},
      {4, "600"},
      {9, "2"},
      {11, "30"},
      {12, "1.5"},
      {13, "1.8"},
      {14, "50"},
      {15, "40"}}},
};

const Tolerance kScrTolerances[] = {
    {"VDRM", 3}, {"IDRM", 3}, {"IGT", kPrinted}, {"VGT", kPrinted}, {"IH", 10}, {"VTM", kPrinted},
};

const FormulaLimit kScrLimits[] = {
    // RGK = 1.5 VGT / IH: the latch holds while the on-state current keeps
    // about 0.7 V across RGK, so the holding current comes out as
    // IH x 0.75 V / VGT: right at the default VGT, half of IH at 1.5 V.
    {"SCR 25 A 600 V", "IH", "RGK = 1.5 VGT / IH gives IH only for VGT = 0.75 V"},
};

const char* const kScrTriggers[] = {"IGT"};

const FormulaLimit kScrAbove[] = {
    // The gate fires the NPN when it drives about 0.6 V across RGK, near
    // 0.4 x IH / VGT; IGT itself only sets the defaults of IH and dv/dt. A
    // sensitive gate (IGT 0.2 mA) with IH 5 mA fires at about 2 mA.
    {"SCR sensitive gate", "IGT", "RGK = 1.5 VGT / IH, not IGT, sets the trigger current"},
};

TEST_F(ThyristorSpiceTest, ScrGivesBackItsFigures) {
  check_cases(kScr, kScrCases, kScrTolerances, kScrLimits, kScrTriggers, kScrAbove);
}

// TRIAC rows: IT 3, VDRM 4, IDRM 5, VTM 6, ITM 7, IGT1 8, IGT2 10, IGT4 14.
const Case kTriacCases[] = {
    {"TRIAC defaults", {}},
    {"TRIAC without the fourth quadrant", {{14, "0"}}},
    {"TRIAC IGT2 = IGT1", {{10, "11"}}},
    {"TRIAC IGT2 = IGT1, no fourth quadrant", {{10, "11"}, {14, "0"}}},
    {"TRIAC 4 A 600 V", {{3, "4"}, {4, "600"}, {5, "0.01"}, {6, "1.6"}, {7, "5.6"}, {8, "5"}}},
};

const Tolerance kTriacTolerances[] = {
    {"VDRM+", 3},       {"VDRM-", 3},       {"IDRM+", 3},       {"IDRM-", 3},
    {"IGT1", kPrinted}, {"IGT2", kPrinted}, {"IGT3", kPrinted}, {"IGT4", kPrinted},
    {"VGT1", kPrinted}, {"VGT2", kPrinted}, {"VGT3", kPrinted}, {"VGT4", kPrinted},
    {"IH+", 10},        {"IH-", 10},        {"VTM+", 5},        {"VTM-", 5},
};

const char* const kTriacTriggers[] = {"IGT1", "IGT2", "IGT3", "IGT4"};

// Where the generator's formulas put the trigger current above the data
// sheet; the first and fourth quadrants of every model with the fourth
// quadrant on miss by about 1 %.
const FormulaLimit kTriacAbove[] = {
    // RGP = 0.78 VG / IGT1 is sized for the whole gate current, but the
    // fourth quadrant's gate diode DP and RP take about a quarter of it in
    // the first quadrant (without them the device fires 6 % below IGT1).
    {"TRIAC defaults", "IGT1", "DP and RP take part of the first-quadrant gate current"},
    {"TRIAC 4 A 600 V", "IGT1", "DP and RP take part of the first-quadrant gate current"},
    // GP is sized to put 0.56 x IH- into the MT2- latch at VGT4; the latch
    // needs about 0.67 x IH-, and RP sits at its floor of 0.2 x RGin.
    {"TRIAC defaults", "IGT4", "GP injects 0.56 IH- at VGT4, the latch needs ~0.67 IH-"},
    {"TRIAC 4 A 600 V", "IGT4", "GP injects 0.56 IH- at VGT4, the latch needs ~0.67 IH-"},
    // Without the fourth quadrant GNP is halved.
    {"TRIAC without the fourth quadrant", "IGT2", "GNP is halved without the fourth quadrant"},
    {"TRIAC IGT2 = IGT1, no fourth quadrant", "IGT2",
     "GNP is halved without the fourth quadrant; 2.7 x IGT2"},
    // VGT3 / RGin is IGT3 itself: at VGT3 the path RG + RGP takes the whole
    // of IGT3, and RN sits at its cap of 10 x RGin.
    {"TRIAC IGT2 = IGT1, no fourth quadrant", "IGT3", "RG + RGP carry all of IGT3 at VGT3"},
    // IGT2 = IGT1 makes every VGT 1.5 V and caps N at 1.5: RGP =
    // 1.4 (VG / IGT1)(1 - 1.5 VG / VGT1) is 23.9 ohm, 0.26 V at IGT1, far
    // from what QN1 needs; RG + RGP is a quarter of RGin, so the gate stays
    // below the diodes DN and DP, while RN, RP and GNP are sized as if the
    // gate saw RGin.
    {"TRIAC IGT2 = IGT1", "IGT1", "N capped: RGP carries 0.26 V at IGT1"},
    {"TRIAC IGT2 = IGT1", "IGT2", "N capped: RG + RGP is RGin / 4, DN barely on"},
    {"TRIAC IGT2 = IGT1", "IGT3", "N capped: RG + RGP is RGin / 4, DN barely on"},
    {"TRIAC IGT2 = IGT1", "IGT4", "N capped: RG + RGP is RGin / 4, DP barely on"},
};

TEST_F(ThyristorSpiceTest, TriacGivesBackItsFiguresInBothDirections) {
  check_cases(kTriac, kTriacCases, kTriacTolerances, std::span<const FormulaLimit>{},
              kTriacTriggers, kTriacAbove);
}

// SIDAC rows: VBO 3, IH 5, VTM 6, ITM 7, CO 8, VCO 9, dv/dt 10.
const Case kSidacCases[] = {
    {"SIDAC defaults", {}},
    {"SIDAC VTM 1.2", {{6, "1.2"}}},
    {"SIDAC 120 V", {{3, "120"}, {5, "100"}, {6, "3"}, {7, "2"}}},
    {"SIDAC CO at 50 V", {{8, "50"}, {9, "50"}}},
    {"SIDAC dv/dt typed", {{10, "1.5"}}},
};

// The capacitance is printed: the generator carries CO back to zero bias
// with its own grading, and with dv/dt typed it does not use CO at all.
const Tolerance kSidacTolerances[] = {
    {"VBO+", 3}, {"VBO-", 3}, {"IH", kPrinted}, {"VTM", 5}, {"CO", kPrinted},
};

TEST_F(ThyristorSpiceTest, SidacGivesBackItsFigures) {
  check_cases(kSidac, kSidacCases, kSidacTolerances, std::span<const FormulaLimit>{},
              std::span<const char* const>{}, std::span<const FormulaLimit>{});
}

// The bench behaviours.

enum class State { off, on };

struct BenchCase {
  const char* name;
  int device;
  std::vector<Typed> entries;
  std::vector<const char*> circuit;  // element lines, placeholders as in the figures
  const char* analysis;
  const char* at;  // when the state is read, in seconds (a plain number)
  State expected;
};

// The fraction of the supply across the device: near 1 off, small on. The
// product form stays finite where the supply is 0.
constexpr const char* kShare = "v(a)*v(s)/(v(s)*v(s)+1e-12)";
constexpr double kOnBelow = 0.5;
constexpr double kOffAbove = 0.9;

// The SCR and TRIAC benches: 12 V through a load of 1.2 V / IH (about ten
// times IH through the device once it is on), a gate current source. A
// supply falling to 3.6 V leaves at least (3.6 - 1.2) / RL = 2 x IH for an
// on-state voltage up to 1.2 V; one falling to 1.2 V leaves at most
// (1.2 - 0.6) / RL = IH / 2 for an on-state voltage of at least 0.6 V.
// The SIDAC bench: a load of 0.1 VBO / IH, the supply up to 1.2 VBO.
const BenchCase kBenchCases[] = {
    {"SCR blocks VDRM with the gate open",
     kScr,
     {},
     {"VS s 0 PWL(0 0 10m $(VDRM) 12m $(VDRM))", "RL s a $(1.2/IH)", "X1 a g 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::off},
    {"SCR blocks VRRM in reverse",
     kScr,
     {},
     {"VS s 0 PWL(0 0 10m $(-VRRM) 12m $(-VRRM))", "RL s a $(1.2/IH)", "X1 a g 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::off},
    {"SCR stays off with IGT / 4 on the gate",
     kScr,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT/4))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    {"SCR fires with IGT on the gate",
     kScr,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"SCR 25 A fires with IGT on the gate",
     kScr,
     {{6, "25"}, {3, "600"}, {4, "600"}, {9, "2"}, {11, "30"}, {12, "1.5"}, {15, "40"}},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"SCR latches when the gate is taken away",
     kScr,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT) 4m $(IGT) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"SCR stays on as the supply falls to 3.6 V",
     kScr,
     {},
     {"VS s 0 PWL(0 0 1m 12 5m 12 6m 3.6)", "RL s a $(1.2/IH)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT) 4m $(IGT) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"SCR turns off as the supply falls to 1.2 V",
     kScr,
     {},
     {"VS s 0 PWL(0 0 1m 12 5m 12 6m 1.2)", "RL s a $(1.2/IH)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT) 4m $(IGT) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},

    {"TRIAC blocks +VDRM with the gate open",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 10m $(VDRM) 12m $(VDRM))", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::off},
    {"TRIAC blocks -VDRM with the gate open",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 10m $(-VDRM) 12m $(-VDRM))", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::off},
    {"TRIAC stays off with IGT1 / 2 (MT2+, G+)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT1/2))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    {"TRIAC stays off with IGT2 / 2 (MT2+, G-)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-IGT2/2))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    {"TRIAC stays off with IGT3 / 2 (MT2-, G-)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-IGT3/2))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    {"TRIAC stays off with IGT4 / 2 (MT2-, G+)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(IGT4/2))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    // The first and fourth quadrants fire about 1 % above their IGT (the
    // formula limits of the figures), so every quadrant is fired with a
    // quarter more than its data-sheet current.
    {"TRIAC fires with 1.25 x IGT1 (MT2+, G+)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(1.25*IGT1))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC fires with 1.25 x IGT2 (MT2+, G-)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT2))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC fires with 1.25 x IGT3 (MT2-, G-)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT3))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC fires with 1.25 x IGT4 (MT2-, G+)",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(1.25*IGT4))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC latches MT2+ when the gate is taken away",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(1.25*IGT1) 4m $(1.25*IGT1) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC latches MT2- when the gate is taken away",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT3) 4m $(-1.25*IGT3) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC stays on as MT2+ falls to 3.6 V",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12 5m 12 6m 3.6)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(1.25*IGT1) 4m $(1.25*IGT1) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC turns off as MT2+ falls to 1.2 V",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m 12 5m 12 6m 1.2)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(1.25*IGT1) 4m $(1.25*IGT1) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    {"TRIAC stays on as MT2- falls to -3.6 V",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12 5m -12 6m -3.6)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT3) 4m $(-1.25*IGT3) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC turns off as MT2- falls to -1.2 V",
     kTriac,
     {},
     {"VS s 0 PWL(0 0 1m -12 5m -12 6m -1.2)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT3) 4m $(-1.25*IGT3) 4.01m 0)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    // IGT4 = 0: the fourth quadrant does not fire even with 100 mA, while
    // the other three do.
    {"TRIAC with IGT4 0 stays off with 100 mA (MT2-, G+)",
     kTriac,
     {{14, "0"}},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m 0.1)"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::off},
    {"TRIAC with IGT4 0 fires with 1.25 x IGT1 (MT2+, G+)",
     kTriac,
     {{14, "0"}},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(1.25*IGT1))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC with IGT4 0 fires with 1.25 x IGT2 (MT2+, G-)",
     kTriac,
     {{14, "0"}},
     {"VS s 0 PWL(0 0 1m 12)", "RL s a $(1.2/IH+)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT2))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},
    {"TRIAC with IGT4 0 fires with 1.25 x IGT3 (MT2-, G-)",
     kTriac,
     {{14, "0"}},
     {"VS s 0 PWL(0 0 1m -12)", "RL s a $(1.2/IH-)", "X1 a g 0 $(model)",
      "IG 0 g PWL(0 0 2m 0 2.01m $(-1.25*IGT3))"},
     ".tran 10u 10m 0 10u",
     "10e-3",
     State::on},

    {"SIDAC blocks 0.95 x VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(0.95*VBO) 12m $(0.95*VBO))", "RL s a $(0.1*VBO/IH)", "X1 a 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::off},
    {"SIDAC blocks -0.95 x VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(-0.95*VBO) 12m $(-0.95*VBO))", "RL s a $(0.1*VBO/IH)",
      "X1 a 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::off},
    {"SIDAC switches on above VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(1.2*VBO) 12m $(1.2*VBO))", "RL s a $(0.1*VBO/IH)", "X1 a 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::on},
    {"SIDAC switches on above -VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(-1.2*VBO) 12m $(-1.2*VBO))", "RL s a $(0.1*VBO/IH)", "X1 a 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::on},
    {"SIDAC stays on as the supply falls to 0.3 x VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(1.2*VBO) 12m $(1.2*VBO) 13m $(0.3*VBO))", "RL s a $(0.1*VBO/IH)",
      "X1 a 0 $(model)"},
     ".tran 10u 16m 0 10u",
     "16e-3",
     State::on},
    {"SIDAC turns off as the supply falls to 0.05 x VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(1.2*VBO) 12m $(1.2*VBO) 13m $(0.05*VBO))", "RL s a $(0.1*VBO/IH)",
      "X1 a 0 $(model)"},
     ".tran 10u 16m 0 10u",
     "16e-3",
     State::off},
    {"SIDAC stays on as the supply falls to -0.3 x VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(-1.2*VBO) 12m $(-1.2*VBO) 13m $(-0.3*VBO))", "RL s a $(0.1*VBO/IH)",
      "X1 a 0 $(model)"},
     ".tran 10u 16m 0 10u",
     "16e-3",
     State::on},
    {"SIDAC turns off as the supply falls to -0.05 x VBO",
     kSidac,
     {},
     {"VS s 0 PWL(0 0 10m $(-1.2*VBO) 12m $(-1.2*VBO) 13m $(-0.05*VBO))", "RL s a $(0.1*VBO/IH)",
      "X1 a 0 $(model)"},
     ".tran 10u 16m 0 10u",
     "16e-3",
     State::off},
    {"SIDAC 120 V switches on above VBO",
     kSidac,
     {{3, "120"}, {5, "100"}, {6, "3"}, {7, "2"}},
     {"VS s 0 PWL(0 0 10m $(1.2*VBO) 12m $(1.2*VBO))", "RL s a $(0.1*VBO/IH)", "X1 a 0 $(model)"},
     ".tran 10u 12m 0 10u",
     "12e-3",
     State::on},
};

const char* state_text(State s) { return s == State::on ? "on" : "off"; }

TEST_F(ThyristorSpiceTest, BenchCircuitsBlockFireLatchAndTurnOff) {
  for (const BenchCase& c : kBenchCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(c.device, c.entries), std::vector<std::string>{})
        << "a figure was adjusted";
    // The bench circuit as the one figure of the kind, read at its time.
    const check::Figure figure = {.name = "state",
                                  .row = 3,
                                  .condition = "",
                                  .circuit = c.circuit,
                                  .analysis = c.analysis,
                                  .reader = {.kind = check::ReadKind::value_at,
                                             .expression = kShare,
                                             .scale = "time",
                                             .level = c.at}};
    const check::FigureSet set = {.figures = std::span<const check::Figure>(&figure, 1),
                                  .polarity = {}};
    worksheet::DeviceKind kind = *devices::kDeviceTable[c.device];
    kind.figures = &set;
    const check::CheckReport report = check::run_check(check::subject_of_sheet(kind));
    std::string table;
    for (const std::string& line : check::check_table(report)) table += "  " + line + "\n";
    ASSERT_EQ(report.unavailable, "");
    EXPECT_EQ(report.messages, std::vector<std::string>{}) << table;
    ASSERT_EQ(report.figures.size(), 1u) << table;
    const check::FigureResult& f = report.figures[0];
    ASSERT_EQ(f.status, check::FigureStatus::simulated) << f.problem << "\n" << table;
    const double share = *f.simulated;
    std::printf("%-52s %-3s  share of the supply across the device %.4f\n", c.name,
                state_text(c.expected), share);
    if (c.expected == State::on)
      EXPECT_LT(share, kOnBelow) << "expected on";
    else
      EXPECT_GT(share, kOffAbove) << "expected off";
  }
}

}  // namespace
