// The IGBT subcircuit in ngspice, through the model check: every variant
// the worksheet makes (N and P channel, with and without LE and the
// capacitance-transition network) loads and runs without a fault from
// ngspice, and gives back the data-sheet figures it was made from (the
// circuits are the figures in src/devices/igbt.cpp):
//   VGE(th)  gate and collector joined and swept, where IC passes 250 uA;
//   VCE(on)  the gate raised to VGE(on), then the collector swept: VCE
//            where IC passes IC(on);
//   gfe, goe the slopes of the transfer curves at VCE 10 V, printed only:
//            KP's fixed factor and ETA meet them only roughly;
//   Cies, Coes, Cres at VCE and 1 MHz with VGE 0, read as a bridge in
//            series mode reads them, so that RG is left out. Coes and Cres
//            reach the collector through Q1's emitter junction, whose CJE
//            lies in series with them: they come out a few per cent low.
// The transition network's POLY(1) source becomes an XSPICE device, and
// ngspice says "Reducing trtol to 1 for xspice 'A' devices" when it loads
// such a circuit; that note is not a fault, and nothing else may be
// printed as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/model_check.h"
#include "check/ngspice_library.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

using check_support::FormulaLimit;
using check_support::Tolerance;
using check_support::Typed;

constexpr int kIgbt = 8;

// A printed figure: shown with its error, never held to a tolerance.
constexpr double kPrinted = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<Typed> entries;  // typed in this order, each recomputed
  bool transition;             // the listing holds the transition network
};

const Case kCases[] = {
    {"N defaults", {}, true},
    {"N without LE", {{24, "0"}}, true},
    {"N without the transition network", {{19, "1"}}, false},
    {"N without LE or the transition network (VCT 0)", {{18, "0"}, {24, "0"}}, false},
    {"P defaults", {{2, "P"}}, true},
    {"P without LE or the transition network", {{2, "P"}, {19, "1"}, {24, "0"}}, false},
    {"typed N 1200 V",
     {{0, "IG31N120"},
      {4, "1200"},   // BVCES, V
      {6, "31"},     // ICmax, A
      {7, "3"},      // VCE(on), V
      {8, "17"},     // IC(on), A
      {9, "15"},     // VGE(on), V
      {10, "5.5"},   // VGE(th), V
      {11, "9.4"},   // gfe, S
      {12, "17"},    // IC, A
      {14, "30"},    // VCE, V
      {15, "1600"},  // Cies, pF
      {16, "91"},    // Coes, pF
      {17, "15"}},   // Cres, pF
     true},
};

const Tolerance kTolerances[] = {
    {"VGE(th)", 2}, {"Cies", 2},       {"VCE(on)", 10},   {"Coes", 10},
    {"Cres", 10},   {"gfe", kPrinted}, {"goe", kPrinted},
};

// RC and RE carry half of VCE(on) less the output transistor's Vbe; the
// other half is the channel of M1, whose KP comes from gfe and IC alone.
constexpr const char* kChannelHalf = "RC + RE carry half of VCE(on) - Vbe; the channel follows KP";
// The gate drive scales RC only where VGE(on) > 1.4 x VTO as signed values,
// which a P-channel device (both negative) never meets: RC stays 11 % lower
// than an N-channel device's, and VCE(on) comes out 10.4 % low.
constexpr const char* kUnscaledRc = "RC is scaled by the gate drive for N-channel devices only";

const FormulaLimit kFormulaLimits[] = {
    {"P defaults", "VCE(on)", kUnscaledRc},
    {"P without LE or the transition network", "VCE(on)", kUnscaledRc},
    {"typed N 1200 V", "VCE(on)", kChannelHalf},
};

class IgbtSpiceTest : public testing_support::ProgramTest {};

TEST_F(IgbtSpiceTest, SubcircuitGivesBackItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(kIgbt, c.entries), std::vector<std::string>{})
        << "a figure was adjusted";
    const auto& listing = worksheet::sheet.listing.lines;
    const bool poly = std::any_of(listing.begin(), listing.end(), [](const std::string& line) {
      return line.find("POLY(1)") != std::string::npos;
    });
    EXPECT_EQ(poly, c.transition);
    check::check_current_model();
    check_support::expect_figures(c.name, check::last_check, kTolerances, kFormulaLimits);
    EXPECT_EQ(check::last_check.figures.size(), 7u);
  }
}

// The default IGBT's Cres circuit, loaded by hand: ngspice does print its
// note about the XSPICE device, and the check's judgement of ngspice's
// lines finds no fault in anything it printed.
TEST_F(IgbtSpiceTest, TheNoteOnTheXspiceDeviceIsNoFault) {
  check_support::build_model(kIgbt, {});
  check::check_current_model();
  ASSERT_EQ(check::last_check.unavailable, "");
  ASSERT_GE(check::last_check.figures.size(), 7u);
  const check::FigureResult& cres = check::last_check.figures[6];
  ASSERT_EQ(cres.figure, "Cres");
  std::vector<std::string> circuit = cres.circuit;
  check::take_printed_lines();
  ASSERT_TRUE(check::ngspice_circuit(circuit));
  EXPECT_EQ(
      check::ngspice_background("run", std::chrono::steady_clock::now() + std::chrono::seconds(10)),
      check::RunResult::done);
  bool note = false;
  for (const check::PrintedLine& line : check::take_printed_lines()) {
    SCOPED_TRACE(line.text);
    note =
        note || line.text.find("Reducing trtol to 1 for xspice 'A' devices") != std::string::npos;
    EXPECT_FALSE(check::reports_problem(line.text));
  }
  EXPECT_TRUE(note) << "ngspice no longer prints its note on the POLY(1) source";
  check::ngspice_command("remcirc");
  check::ngspice_command("destroy all");
  check::take_printed_lines();
}

}  // namespace
