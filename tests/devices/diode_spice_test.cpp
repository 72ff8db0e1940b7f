// The diode model card in a real simulator: the generated listing is loaded
// by ngspice as it would be from the library, and the diode it describes has
// to give back the data-sheet figures it was made from: the forward voltages
// at IM, IL and IH, the capacitance CJ at the reverse voltage VJ, and the
// reverse voltage VR at the leakage current IR.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/diode.h"
#include "platform/text.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "spice/ngspice.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

std::vector<std::string> notices;
void record_notice(const std::string& text) { notices.push_back(text); }

struct Entry {
  int row;
  double value;  // ignored for row 2
  int flag = 1;  // the material code for row 2
};

struct Case {
  const char* name;
  std::vector<std::vector<Entry>> edits;  // each followed by six passes
};

const Case kCases[] = {
    {"silicon defaults", {{}}},
    {"germanium defaults", {{{2, 0, 2}}}},
    {"gallium arsenide defaults", {{{2, 0, 3}}}},
    {"VL 0.65 typed", {{{8, 0.65}}}},
    {"VH 1.2 typed", {{{10, 1.2}}}},
    {"VL 0.65, then VH 1.2 typed", {{{8, 0.65}}, {{10, 1.2}}}},
};

// The figures the model must reproduce, in SI units.
struct Figures {
  double im, vm, il, vl, ih, vh;  // forward points, A and V
  double vr, ir;                  // blocking voltage (V) at the reverse current (A)
  double cj, vj;                  // capacitance (F) at the reverse voltage (V)
};

Figures figures_of_worksheet() {
  const auto& v = sheet.values;
  return {v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12] * 1e-6, v[13] * 1e-12, v[14]};
}

// The listing as the library would hold it, three diodes driven at the
// forward points, one reverse-biased at VJ for an AC capacitance reading and
// one fed the reverse current IR.
std::string netlist(const Figures& f) {
  const std::string& name = sheet.row_texts[0];
  std::string text = "diode model check\n";
  for (int i = 0; i <= sheet.listing.last_line; ++i) text += sheet.listing.lines[i] + "\n";
  text += platform::format_text(
      "IM 0 m %.17g\nDM m 0 %s\n"
      "IL 0 l %.17g\nDL l 0 %s\n"
      "IH 0 h %.17g\nDH h 0 %s\n"
      "VC k 0 DC %.17g AC 1\nDC 0 k %s\n"
      "IR r 0 %.17g\nDR r 0 %s\n",
      f.im, name.c_str(), f.il, name.c_str(), f.ih, name.c_str(), f.vj, name.c_str(), f.ir,
      name.c_str());
  text +=
      ".control\n"
      "op\n"
      "let vfm = v(m)\n"
      "let vfl = v(l)\n"
      "let vfh = v(h)\n"
      "let vrev = -v(r)\n"
      "print vfm vfl vfh vrev\n"
      "ac lin 1 1e6 1e6\n"
      "let cjunc = abs(imag(i(vc))) / (2 * pi * 1e6)\n"
      "print cjunc\n"
      "quit 0\n"
      ".endc\n"
      ".end\n";
  return text;
}

class DiodeSpiceTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    shell::notice_sink = record_notice;
    shell::device_index = 0;
    sheet.worksheet_device = 0;
  }

  static void apply(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      sheet.entered[e.row] = e.flag;
      if (e.row > 3) sheet.values[e.row] = e.value;
      sheet.last_entry_row = e.row;
    }
    for (int pass = 0; pass < 6; ++pass) {
      sheet.worksheet_mode = worksheet::kModeRegenerate;
      devices::gen_diode();
    }
  }
};

TEST_F(DiodeSpiceTest, ModelReproducesTheDataSheetFigures) {
  if (!spice_check::ngspice_available()) {
    if (spice_check::ngspice_required()) FAIL() << "ngspice is not on the PATH";
    GTEST_SKIP() << "ngspice is not on the PATH";
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh program state for each case
    for (const auto& edit : c.edits) apply(edit);
    EXPECT_TRUE(notices.empty()) << notices.front();
    const Figures f = figures_of_worksheet();
    const std::string text = netlist(f);
    SCOPED_TRACE(text);

    const spice_check::SpiceRun run = spice_check::run_ngspice(text, 60);
    EXPECT_EQ(run.exit_status, 0) << spice_check::describe(run);
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(run.problems.empty()) << spice_check::describe(run);

    struct Reading {
      const char* name;
      double expected;
      double tolerance;  // relative
    } readings[] = {
        {"vfm", f.vm, 0.01},  {"vfl", f.vl, 0.01},   {"vfh", f.vh, 0.01},
        {"vrev", f.vr, 0.01}, {"cjunc", f.cj, 0.02},
    };
    for (const Reading& r : readings) {
      SCOPED_TRACE(r.name);
      const auto value = spice_check::measured(run, r.name);
      if (!value.has_value()) {
        ADD_FAILURE() << "no reading\n" << spice_check::describe(run);
        continue;
      }
      EXPECT_NEAR(*value, r.expected, r.tolerance * std::fabs(r.expected));
    }
  }
}

}  // namespace
