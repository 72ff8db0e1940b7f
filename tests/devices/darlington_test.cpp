// The Darlington generator: defaults, the optional resistor and diode lines,
// adjustments, the worksheet screen with its two yes/no rows, and saving a
// renamed subcircuit.
#include "devices/darlington.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "generator_run.h"
#include "library/library_file.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "screens/save_dialogue.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using generator_run::kAdjusted;
using worksheet::sheet;

const std::string kDomainError = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #1";

// Codes of the choice rows.
constexpr int kPnp = 2;
constexpr int kYes = 1, kNo = 2;
// Rows.
constexpr int kSubstrateDiode = 4, kInputDiode = 5, kR1 = 20, kR2 = 21;

class DarlingtonTest : public generator_run::GeneratorTest {
 protected:
  DarlingtonTest() : GeneratorTest(devices::kDarlington) {}
};

TEST_F(DarlingtonTest, DefaultNpnListing) {
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(sheet.spec_text, " 80V 10A");
  EXPECT_EQ(listing_lines(),
            (std::vector<std::string>{
                "*SRC=TIP141;TIP141;BJTs NPN;Darlington; 80V 10A ",
                "*SYM=POWDARN",
                ".SUBCKT TIP141   1 2 3",
                "*    TERMINALS:  C B E",
                "Q1 1 2 4 QPWR .1",
                "Q2 1 4 3 QPWR",
                "R1 2 4  8K",
                "R2 4 3  40",
                "D1 3 1  DSUB",
                ".MODEL QPWR NPN (IS=12P NF=1 BF=78.3 VAF=161 IKF=8 ISE=1.25N NE=2",
                "+ BR=4 NR=1 VAR=20 IKR=12 RE=40M RB=0.16 RC=16M CJE=1.34N XTB=1.5",
                "+ VJE=0.74 MJE=0.45 CJC=193P VJC=1.1 MJC=0.24 TF=98.5N TR=4.25U)",
                ".MODEL DSUB D (IS=12P N=1 RS=40M BV=80 IBV=.001 CJO=193P TT=4.25U)",
                ".ENDS ",
            }));
  EXPECT_EQ(sheet.row_texts[0], "TIP141");
  EXPECT_EQ(sheet.row_texts[2], "NPN");
  EXPECT_EQ(sheet.row_texts[kSubstrateDiode], "Y");
  EXPECT_EQ(sheet.row_texts[kInputDiode], "N");
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{6, "80"},    {7, "5"},   {8, "10"},    {9, "4.1"},  {10, "6"},   {11, "10"},
                 {12, "1.5"},  {13, "10"}, {14, "0.55"}, {15, "2.5"}, {16, "111"}, {17, "10"},
                 {18, "91.2"}, {19, "1"},  {20, "8"},    {21, "40"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// The lines between Q2 and the QPWR model, and whether the DSUB model
// follows: they come and go with the resistors and the two yes/no rows.
TEST_F(DarlingtonTest, OptionalLines) {
  struct Case {
    const char* name;
    std::vector<generator_run::Entry> entries;
    std::vector<std::string> optional;  // lines 6 on, before the QPWR model
    bool dsub;
  } const kCases[] = {
      {"defaults", {}, {"R1 2 4  8K", "R2 4 3  40", "D1 3 1  DSUB"}, true},
      {"PNP defaults", {{2, 0, kPnp}}, {"R1 2 4  13.7K", "R2 4 3  68.6", "D1 1 3  DSUB"}, true},
      {"substrate diode refused", {{kSubstrateDiode, 0, kNo}}, {"R1 2 4  8K", "R2 4 3  40"}, false},
      {"substrate diode refused, input diode asked for",
       {{kSubstrateDiode, 0, kNo}, {kInputDiode, 0, kYes}},
       // Without D1 the area is a keyword: ngspice would read ".01" as
       // the model of a diode with a thermal node.
       {"R1 2 4  8K", "R2 4 3  40", "D2 4 2  DSUB AREA=.01"},
       true},
      {"PNP, substrate diode refused, input diode asked for",
       {{2, 0, kPnp}, {kSubstrateDiode, 0, kNo}, {kInputDiode, 0, kYes}},
       {"R1 2 4  13.7K", "R2 4 3  68.6", "D2 2 4  DSUB AREA=.01"},
       true},
      {"both diodes",
       {{kInputDiode, 0, kYes}},
       {"R1 2 4  8K", "R2 4 3  40", "D1 3 1  DSUB", "D2 4 2  DSUB .01"},
       true},
      {"yes typed into the substrate row",
       {{kSubstrateDiode, 0, kYes}},
       {"R1 2 4  8K", "R2 4 3  40", "D1 3 1  DSUB"},
       true},
      {"no typed into the input row",
       {{kInputDiode, 0, kNo}},
       {"R1 2 4  8K", "R2 4 3  40", "D1 3 1  DSUB"},
       true},
      {"ICmax 1: no resistors", {{8, 1}}, {"D1 3 1  DSUB"}, true},
      {"ICmax 1, substrate diode refused: nothing optional",
       {{8, 1}, {kSubstrateDiode, 0, kNo}},
       {},
       false},
      {"hFE 20: beta above 123, no resistors", {{9, 20}}, {"D1 3 1  DSUB"}, true},
      {"R1 0: neither resistor", {{kR1, 0}}, {"D1 3 1  DSUB"}, true},
      {"R2 0: R1 alone", {{kR2, 0}}, {"R1 2 4  8K", "D1 3 1  DSUB"}, true},
      {"R1 of 1E5 kohms: left out, R2 still defaults",
       {{kR1, 1e5}},
       {"R2 4 3  40", "D1 3 1  DSUB"},
       true},
      {"R1 above 1E5 kohms: left out, R2 none", {{kR1, 2e5}}, {"D1 3 1  DSUB"}, true},
      {"R1 just below 1E5 kohms: written",
       {{kR1, 99999}},
       {"R1 2 4  100MEG", "R2 4 3  40", "D1 3 1  DSUB"},
       true},
      {"R2 of 1E6 ohms: left out", {{kR2, 1e6}}, {"R1 2 4  8K", "D1 3 1  DSUB"}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run(c.entries);
    const std::vector<std::string> lines = listing_lines();
    const int n = static_cast<int>(c.optional.size());
    const int last = (c.dsub ? 10 : 9) + n;
    ASSERT_EQ(sheet.listing.last_line, last) << listing();
    EXPECT_EQ(lines[5], "Q2 1 4 3 QPWR");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 6 + n), c.optional);
    EXPECT_EQ(lines[6 + n].rfind(".MODEL QPWR ", 0), 0u) << lines[6 + n];
    EXPECT_EQ(lines[8 + n].rfind("+ VJE=", 0), 0u) << lines[8 + n];
    if (c.dsub) {
      EXPECT_EQ(lines[9 + n].rfind(".MODEL DSUB D (IS=", 0), 0u) << lines[9 + n];
    }
    EXPECT_EQ(lines[last], ".ENDS ");
    EXPECT_TRUE(notices().empty());
  }
}

TEST_F(DarlingtonTest, TypedEntries) {
  check_cases({
      {"PNP defaults",
       {{2, 0, kPnp}},
       {{10, "3.5"}, {16, "171"}, {20, "13.7"}, {21, "68.6"}},
       {"*SRC=TIP141;TIP141;BJTs PNP;Darlington; 80V 10A ", "*SYM=POWDARP\n",
        ".MODEL QPWR PNP (IS=12P NF=1 BF=76.3 ", "CJE=2.06N ", "CJC=298P "},
       {}},
      {"N typed into the type row is NPN", {{2, 0, 1}}, {}, {"*SYM=POWDARN\n", "QPWR NPN "}, {}},
      {"ICmax 1: R1 and R2 default to 0, BF practically beta",
       {{8, 1}},
       {{20, "0"}, {21, "0"}},
       {"BF=93.6 ", " 80V 1A "},
       {}},
      {"hFE 20: beta 141 above 123, no resistors",
       {{9, 20}},
       {{20, "0"}, {21, "0"}},
       {"BF=141 "},
       {}},
      {"R1 0.5 below 0.0023 beta^2 / IC is adjusted; R2 keeps its default",
       {{kR1, 0.5}},
       {{kR1, "1.64"}, {kR2, "40"}},
       {"R1 2 4  1.64K\n", "BF=107 "},
       {kAdjusted}},
      {"R2 5 is adjusted", {{kR2, 5}}, {{kR2, "14.3"}}, {"R2 4 3  14.3\n"}, {kAdjusted}},
      {"R1 0: R2 defaults to 0, BF equals beta", {{kR1, 0}}, {{kR2, "0"}}, {"BF=64 "}, {}},
      // Below 0.001 a resistor counts as none without a notice, and the row
      // shows 0.
      {"R1 below 0.001 kohms is quietly 0",
       {{kR1, 0.0005}},
       {{kR1, "0"}, {kR2, "0"}},
       {"BF=64 "},
       {}},
      {"R2 below 0.001 ohms is quietly 0", {{kR2, 0.0005}}, {{kR2, "0"}}, {"BF=66.8 "}, {}},
      {"VCEO below 1 V is adjusted to 30",
       {{6, 0.5}},
       {{6, "30"}, {9, "5.67"}, {14, "0.337"}},
       {"VAF=98.6 ", " 30V 10A ", "BV=30 "},
       {kAdjusted}},
      {"VCEO 1 itself is kept", {{6, 1}}, {{6, "1"}}, {"VAF=18 "}, {}},
      {"VEBO below 1 V is adjusted to 4", {{7, 0.5}}, {{7, "4"}}, {"VAR=16 "}, {kAdjusted}},
      {"ICmax far too small is adjusted to 1",
       {{8, 1e-7}},
       {{8, "1"}},
       {"BF=93.6 ", "IS=1.2P "},
       {kAdjusted}},
      {"hFE below 0.01 K is adjusted to 1 K", {{9, 0.001}}, {{9, "1"}}, {}, {kAdjusted}},
      {"IC of hFE below 0.099 x ICmax is adjusted to 0.1 x ICmax",
       {{10, 0.5}},
       {{10, "1"}, {20, "48"}},
       {},
       {kAdjusted}},
      {"IH below ICmax / 100 is adjusted to ICmax",
       {{11, 0.05}},
       {{11, "10"}},
       {"IKF=8 ", "IKR=12 "},
       {kAdjusted}},
      {"IC of VCE below ICmax / 1000 is adjusted to ICmax",
       {{13, 0.001}},
       {{13, "10"}, {12, "1.5"}},
       {"RE=40M "},
       {kAdjusted}},
      {"VCE below 0.7 V is adjusted to 0.7: no saturation resistance",
       {{12, 0.5}},
       {{12, "0.7"}},
       {"RE=0 RB=0 RC=0 ", "RS=0 "},
       {kAdjusted}},
      {"tr and ts set TF and TR", {{14, 1}, {15, 2}}, {}, {"TF=179N ", "TR=3.4U)", "TT=3.4U)"}, {}},
      {"tr sets the ts default", {{14, 1}}, {{15, "4.55"}}, {"TR=7.73U)"}, {}},
      {"COB at VCB carried back to zero bias",
       {{16, 100}, {17, 1.1}},
       {},
       {"CJC=118P ", "CJO=118P "},
       {}},
      // CIB belongs to the driver of area 0.1: CJE is ten times CIB carried
      // back to zero bias.
      {"CIB at VEB", {{18, 100}, {19, 0.74}}, {}, {"CJE=1.37N "}, {}},
      // A saturation voltage this large at a small current lets the resistors
      // draw more than the pair can make up: the square root fails and BF is
      // written as 0, ISE with it.
      {"the gain cannot be split", {{13, 0.1}, {12, 5}}, {}, {" BF=0 ", " ISE=0 "}, {kDomainError}},
  });
}

// Below 0.001 kilohms R1 is none: the row shows 0 but stays entered, no
// notice, and a typed R2 is kept.
TEST_F(DarlingtonTest, AResistorBelowTheLimitIsQuietlyNone) {
  run({{kR1, 0.0005}, {kR2, 30}});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(sheet.values[kR1], 0);
  EXPECT_EQ(sheet.entered[kR1], 1);
  EXPECT_EQ(sheet.values[kR2], 30);
  EXPECT_EQ(sheet.entered[kR2], 1);
  const std::vector<std::string> lines = listing_lines();
  EXPECT_EQ(lines[6], "R2 4 3  30");
  EXPECT_EQ(lines[7], "D1 3 1  DSUB");
  EXPECT_EQ(lines[8].rfind(".MODEL QPWR NPN (IS=12P NF=1 BF=78.5 ", 0), 0u) << lines[8];
}

// The help file is named together with the row labels: a save regeneration
// leaves the file the viewer holds alone.
TEST_F(DarlingtonTest, RegenerationLeavesTheHelpFileAlone) {
  viewer::view_state.help_file_name = "ZV24MENU.TXT";
  run({});
  EXPECT_EQ(viewer::view_state.help_file_name, "ZV24MENU.TXT");
  EXPECT_EQ(sheet.listing.last_line, 13);
}

TEST_F(DarlingtonTest, TextRowsCarryManufacturerAndNote) {
  sheet.last_manufacturer = "TI";
  sheet.last_note = "TO220";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  ui::update_date_text();
  sheet.row_texts[0] = "2N6284";
  run({{0, 0}, {2, 0, kPnp}});
  EXPECT_EQ(sheet.row_texts[1], "TI");
  EXPECT_EQ(sheet.row_texts[3], "TO220");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=2N6284;2N6284;BJTs PNP;Darlington;TI 03/97 TO220");
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT 2N6284   1 2 3");
}

TEST(DarlingtonRows, LabelLinesAndShortNames) {
  const worksheet::DeviceKind& kind = devices::kDarlington;
  const std::string bar(1, platform::kVLine1);
  // A 16-column value cell: the unit from its column 12, the second
  // vertical line in column 60.
  struct Expected {
    int row;
    std::string line;
  } kLines[] = {
      {0, std::string(20, ' ') + ".SUBCKT Name (TIP141) " + bar + std::string(16, ' ') + bar +
              " Affects:"},
      {4, std::string(14, ' ') + "Substrate (C-E) Diode (Y/N) " + bar + std::string(16, ' ') + bar +
              " D1"},
      {9, std::string(19, ' ') + "Peak Current Gain, hFE " + bar + std::string(11, ' ') + "K    " +
              bar + " BF"},
      {11, std::string(10, ' ') + "High Current 50% HFE Point,  IH " + bar + std::string(11, ' ') +
               "A    " + bar + " IKF"},
      {20, std::string(19, ' ') + "Input B-E Resistor, R1 " + bar + std::string(11, ' ') + "Kohms" +
               bar + " (0 = none)"},
      {21, std::string(18, ' ') + "Output B-E Resistor, R2 " + bar + std::string(11, ' ') +
               "ohms " + bar + " (0 = none)"},
  };
  for (const Expected& e : kLines) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(worksheet::label_line(kind.rows[e.row], kind.cell_width), e.line);
  }
  const std::string row1 = worksheet::label_line(kind.rows[1], kind.cell_width);
  EXPECT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[59], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(60), std::string(20, platform::kHLine1));
  // The batch command's names: unique without regard to case and
  // parentheses, and nothing a shell would take apart.
  std::vector<std::string> seen;
  for (int k = 0; k <= kind.last_field(); ++k) {
    std::string name;
    for (char c : std::string(kind.rows[k].short_name))
      if (c != '(' && c != ')')
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0);
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-._"),
              std::string::npos);
    seen.push_back(name);
  }
}

TEST(DarlingtonBatch, DefaultListingHasFourteenLines) {
  std::ostringstream out, err;
  ASSERT_EQ(batch::run_batch({"darlington-bjt"}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 14u) << out.str();
  EXPECT_EQ(lines[8], "D1 3 1  DSUB");
  EXPECT_EQ(lines[13], ".ENDS ");
}

TEST(DarlingtonBatch, YesNoRowsByName) {
  std::ostringstream out, err;
  ASSERT_EQ(batch::run_batch({"darlington-bjt", "D1=no", "d2=yes", "R1=0"}, out, err), 0)
      << err.str();
  EXPECT_NE(out.str().find("\nQ2 1 4 3 QPWR\nD2 4 2  DSUB AREA=.01\n.MODEL QPWR NPN "),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(".MODEL DSUB D "), std::string::npos) << out.str();
}

// The worksheet screen with the Darlington's twenty-two rows, driven by keys.
class DarlingtonScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const testing_support::ShippedHelp help =
        testing_support::shipped_help(devices::kDarlington.help_file);
    help_lines = help.lines;
    folder.write(devices::kDarlington.help_file, help.bytes);
    testing_support::open_like_menu(4);
  }

  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next stage's
  // check looks at the screen and its keys are typed.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kDarlington, stages);
  }

  static std::string label_text(int row) {
    return worksheet::label_line(devices::kDarlington.rows[row], 16).substr(0, 41);
  }
  // The value cell of a row as the form shows it (columns 45 to 53).
  std::string cell(int line) const {
    std::string text;
    for (int x = 45; x <= 53; ++x) text += con.cell(x, line).ch;
    return text;
  }

  static std::vector<int> typed(const std::string& text) {
    std::vector<int> keys(text.begin(), text.end());
    keys.push_back(platform::kEnter);
    return keys;
  }

  testing_support::TempFolder folder;
  std::vector<std::string> help_lines;
};

const std::vector<int> kDown = {0, platform::kDown};
const std::vector<int> kUp = {0, platform::kUp};

// Sixteen form lines (2 to 17) for twenty-two rows: the cursor row stays at
// least one line above the last form line, and at the end the last form
// line stays empty. The help window's first line is the help file's line
// about the row.
TEST_F(DarlingtonScreenTest, FormScrollsThroughTwentyTwoRows) {
  std::vector<Stage> stages;
  for (int k = 0; k <= 22; ++k) {
    const int row = std::min(k, 21);  // one Down more than there are rows
    stages.push_back({[this, row] {
                        SCOPED_TRACE(row);
                        const int scroll = std::clamp(row - 14, 0, 7);
                        EXPECT_EQ(sheet.current_field, row);
                        EXPECT_EQ(worksheet::screen.form_scroll, scroll);
                        for (int i = 0; i < 16; ++i) {
                          const int t = scroll + i;
                          if (t > 21) {
                            EXPECT_EQ(con.line_text(2 + i), std::string(80, ' '))
                                << "line " << 2 + i;
                          } else {
                            EXPECT_EQ(con.line_text(2 + i).substr(0, 41), label_text(t))
                                << "line " << 2 + i;
                          }
                        }
                        EXPECT_EQ(con.where_y(), 2 + row - scroll);
                        EXPECT_EQ(con.where_x(), 45);
                        const std::string& help = help_lines[row == 0 ? 0 : row + 5];
                        EXPECT_EQ(con.line_text(19).substr(0, help.size() + 1), " " + help);
                      },
                      k < 22 ? kDown : std::vector<int>{platform::kEsc}});
  }
  run(stages);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
}

TEST_F(DarlingtonScreenTest, FormLinesAsShown) {
  auto shown = [this](int line) {
    std::string text = con.line_text(line);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  run({{[&] {
          EXPECT_EQ(shown(2),
                    "                    .SUBCKT Name (TIP141) │ TIP141         │ Affects:");
          EXPECT_EQ(
              shown(3),
              "             MANUFACTURER (Mot, TI, etc.) │                ├────────────────────");
          EXPECT_EQ(shown(4), "                           Type (NPN/PNP) │ NPN            │ QPWR");
          EXPECT_EQ(shown(6), "              Substrate (C-E) Diode (Y/N) │ Y              │ D1");
          EXPECT_EQ(shown(7), "                  Input (B-E) Diode (Y/N) │ N              │ D2");
          EXPECT_EQ(shown(11), "                   Peak Current Gain, hFE │     4.100 K    │ BF");
          EXPECT_EQ(shown(13), "          High Current 50% HFE Point,  IH │    10.000 A    │ IKF");
          EXPECT_EQ(
              shown(18),
              "═══════════════════════[ DARLINGTON BJT SUBCIRCUIT HELP ]═══════════════════════");
          EXPECT_NE(shown(25).find("F2=Subct"), std::string::npos) << shown(25);
        },
        {platform::kEsc}}});
}

// Rows 4 and 5 read the first letter of what was typed: N gives 2, Y gives
// 1. Other text is refused with a notice naming the choices, and the row
// stays as it was. Row 4 shows N only for 2, row 5 shows Y only for 1, and
// the listing follows.
TEST_F(DarlingtonScreenTest, YesNoRowsShowWhatWasTyped) {
  auto has_line = [](const std::string& line) {
    const auto& l = sheet.listing;
    return std::find(l.lines.begin(), l.lines.begin() + l.last_line + 1, line) !=
           l.lines.begin() + l.last_line + 1;
  };
  auto then = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto to_row = [&](int row) {
    std::vector<int> keys = {0, platform::kHome};
    for (int i = 0; i < row; ++i) keys = then(keys, kDown);
    return keys;
  };
  auto notice_shown = [this] {
    EXPECT_NE(con.line_text(21).find("NO SUCH CHOICE - TYPE ONE OF  Y/N"), std::string::npos)
        << con.screen_text();
  };
  run({{nullptr, then(to_row(kSubstrateDiode), typed("no"))},
       {[&] {
          EXPECT_EQ(sheet.entered[kSubstrateDiode], kNo);
          EXPECT_EQ(cell(6), "N        ");
          EXPECT_EQ(sheet.current_field, kInputDiode);
          EXPECT_FALSE(has_line("D1 3 1  DSUB"));
          EXPECT_EQ(sheet.listing.last_line, 11);
        },
        typed("Yes")},
       {[&] {
          EXPECT_EQ(sheet.entered[kInputDiode], kYes);
          EXPECT_EQ(cell(7), "Y        ");
          EXPECT_TRUE(has_line("D2 4 2  DSUB AREA=.01"));
          EXPECT_EQ(sheet.listing.last_line, 13);
        },
        then(to_row(kSubstrateDiode), typed("maybe"))},
       {notice_shown, {platform::kEnter}},
       {[&] {
          // Neither Y nor N: the substrate diode stays refused.
          EXPECT_EQ(sheet.entered[kSubstrateDiode], kNo);
          EXPECT_EQ(cell(6), "N        ");
          EXPECT_FALSE(has_line("D1 3 1  DSUB"));
          EXPECT_EQ(sheet.listing.last_line, 13);
        },
        then(to_row(kSubstrateDiode), typed("y"))},
       {[&] {
          EXPECT_EQ(sheet.entered[kSubstrateDiode], kYes);
          EXPECT_EQ(cell(6), "Y        ");
          EXPECT_TRUE(has_line("D1 3 1  DSUB"));
          EXPECT_EQ(sheet.listing.last_line, 14);
        },
        then(to_row(kInputDiode), typed("x"))},
       {notice_shown, {platform::kEnter}},
       {[&] {
          EXPECT_EQ(sheet.entered[kInputDiode], kYes);
          EXPECT_EQ(cell(7), "Y        ");
          EXPECT_TRUE(has_line("D2 4 2  DSUB .01"));
        },
        then(to_row(kInputDiode), typed("n"))},
       {[&] {
          EXPECT_EQ(sheet.entered[kInputDiode], kNo);
          EXPECT_EQ(cell(7), "N        ");
          EXPECT_FALSE(has_line("D2 4 2  DSUB .01"));
          EXPECT_FALSE(has_line("D2 4 2  DSUB AREA=.01"));
          EXPECT_EQ(sheet.listing.last_line, 13);
        },
        {platform::kEsc, platform::kEsc}}});
}

// Renaming on save runs the Darlington again in save-regeneration: the new
// name's listing keeps the optional lines of the worksheet, and every line,
// the long source lines too, reaches the library whole.
class DarlingtonSaveTest : public generator_run::GeneratorTest {
 protected:
  DarlingtonSaveTest() : GeneratorTest(devices::kDarlington) {}

  void SetUp() override {
    GeneratorTest::SetUp();
    std::filesystem::create_directory(folder.path() / "LIB");
    ui::app_config.library_path = "LIB";
    ui::app_config.include_date = 1;
    ui::update_date_text();
  }

  static std::string file_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  testing_support::TempFolder folder;
};

TEST_F(DarlingtonSaveTest, ARenamedSubcircuitKeepsItsOptionalLines) {
  // Long texts and figures: the source line fills 79 columns under the old
  // name and takes 81 under the new one.
  sheet.last_manufacturer = "Motorola9";
  sheet.last_note = "TO-3 cas";
  const std::vector<generator_run::Entry> entries = {
      {kSubstrateDiode, 0, kNo}, {kInputDiode, 0, kYes}, {6, 1e6}, {8, 1000}};
  run(entries);
  const std::vector<std::string> old_copy = listing_lines();
  ASSERT_EQ(old_copy[0].size(), 79u) << old_copy[0];

  const std::string header =
      platform::format_text("* ------< SPICE Library ZV24.LIB Created by %s  03/97 >------\r\n",
                            ui::app_config.program_title.c_str());
  const std::string sep = std::string(library::kSeparator) + "\r\n";
  const std::string other = file_text(
      {"*SRC=TIP142X;TIP142X;BJTs NPN;Darlington;old", ".SUBCKT TIP142X  1 2 3", ".ENDS "});
  folder.write("LIB/ZV24.LIB", header + sep + file_text(old_copy) + sep + other + sep);

  // Save: yes; keep the old TIP141; a new name; replace TIP142X's old copy;
  // Enter after the replacement.
  std::vector<int> keys = {platform::kEnter, 'n', 'n'};
  for (char c : std::string("tip142x")) keys.push_back(c);
  keys.insert(keys.end(), {platform::kEnter, 'y', platform::kEnter});
  size_t next = 0;
  con.on_empty = [&](platform::MemoryConsole& c) {
    if (next >= keys.size()) return false;
    c.push_key(keys[next++]);
    return true;
  };
  sheet.worksheet_mode = worksheet::kModeChanged;
  library::save_to_library();
  con.on_empty = nullptr;
  EXPECT_EQ(next, keys.size());

  EXPECT_EQ(sheet.row_texts[0], "TIP142X");
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  const std::vector<std::string> renamed = listing_lines();
  ASSERT_EQ(renamed.size(), old_copy.size());
  EXPECT_EQ(
      renamed[0].rfind(
          "*SRC=TIP142X;TIP142X;BJTs NPN;Darlington;Motorola9 1000000V 1E+03A 03/97 TO-3 cas", 0),
      0u)
      << renamed[0];
  EXPECT_EQ(renamed[0].size(), 81u);
  EXPECT_EQ(renamed[2], ".SUBCKT TIP142X  1 2 3");
  for (size_t i = 3; i < renamed.size(); ++i) EXPECT_EQ(renamed[i], old_copy[i]) << i;
  EXPECT_NE(std::find(renamed.begin(), renamed.end(), "D2 4 2  DSUB AREA=.01"), renamed.end());
  EXPECT_EQ(std::find(renamed.begin(), renamed.end(), "D1 3 1  DSUB"), renamed.end());
  // The saved copy: the listing, with the worksheet's rows line after its
  // "*SRC=" line (the new name typed, the manufacturer and note carried).
  std::vector<std::string> saved = renamed;
  saved.insert(saved.begin() + 1,
               "* rows: darlington-bjt date=03/97 0=TIP142X 1~Motorola9 3~TO-3%20cas 4=N 5=Y "
               "6=1e+06 8=1000 21=3.5006653533690915");
  EXPECT_EQ(folder.read("LIB/ZV24.LIB"),
            header + sep + file_text(old_copy) + sep + file_text(saved) + sep);
}

}  // namespace
