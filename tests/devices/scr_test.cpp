// The SCR generator: defaults, adjustments and the subcircuit, driven
// without the screen (one save-regeneration pass per run); then the form on
// the screen and the batch command (saving under a new name:
// renamed_save_test.cpp).
#include "devices/scr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "devices/generator_run.h"
#include "library/library_file.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/save_dialogue.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

using generator_run::Entry;
using generator_run::kAdjusted;

// Binds the shared generator fixture to the SCR's device kind. run() takes {row, value} entries,
// regenerates the worksheet and leaves its results in the global sheet, where the tests read
// values, entered flags and listing lines; listing() and notices() give the listing as one text
// and the adjustment messages. Because sheet is global, a second run() in the same test starts
// from the entries and flags that the first one left.
class ScrTest : public generator_run::GeneratorTest {
 protected:
  ScrTest() : GeneratorTest(devices::kScr) {}

  // "%.6G" of a row's value, enough digits to tell the defaults apart.
  static std::string figure(int k) { return platform::format_text("%.6G", sheet.values[k]); }
};

// With nothing typed, the currents follow from IT = 8 A: IGM is IT / 4 = 2, IDRM is IT / 8 = 1
// (mA), IGT is 1.25 x IT = 10 (mA) and ITM is 2 x IT = 16. The elements follow from the rows: RF
// is 2 x VDRM / IDRM = 600 V / 1 mA = 600K, and RGK is 1.5 x 0.75 V / 10 mA = 112.5 ohms, written
// with three digits as 112.
TEST_F(ScrTest, DefaultListing) {
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(sheet.spec_text, " 300V 8A");
  // last_line is the index of the last line, so 19 means twenty lines. The check is fatal because
  // the loop below reads both arrays up to that index.
  ASSERT_EQ(sheet.listing.last_line, 19);
  // In SPICE notation M is milli and MEG is mega, so RK's 8.13M is 8.13 milliohms. The first line
  // ends in a blank because a blank is written before the note even when the note is empty.
  const std::vector<std::string> expected = {
      "*SRC=S2N4171;S2N4171;SCRs;General; 300V 8A ",
      "*SYM=SCR",
      ".SUBCKT S2N4171  1 2 3",
      "*    TERMINALS:  A G K",
      "QP  6 4 1  POUT",
      "QN  4 6 5  NOUT",
      "RF  6 4    600K",
      "RR  1 4    400K",
      "RGK 6 5    112",
      "RG  2 6    4.62",
      "RK  3 5    8.13M",
      "DF  6 4    ZF",
      "DR  1 4    ZR",
      "DGK 6 5    ZGK",
      ".MODEL ZF   D (IS=3.2F IBV=100U BV=300)",
      ".MODEL ZR   D (IS=3.2F IBV=100U BV=300)",
      ".MODEL ZGK  D (IS=3.2F IBV=100U BV=5)",
      ".MODEL POUT PNP (IS=3.2P BF=1 BR=.1 CJE=134P TF=25.5U)",
      ".MODEL NOUT NPN (IS=3.2P BF=100 BR=.1 RC=32.5M CJE=670P CJC=134P TF=1.7U)",
      ".ENDS",
  };
  for (int i = 0; i <= 19; ++i) EXPECT_EQ(sheet.listing.lines[i], expected[i]) << "line " << i;
  // The figures are compared as text of six digits, since defaults such as t(on) are computed and
  // have no short exact double.
  struct Figure {
    int row;
    const char* shown;
  } const figures[] = {{3, "300"}, {4, "300"},      {5, "5"},        {6, "8"},
                       {7, "2"},   {8, "10"},       {9, "1"},        {10, "1"},
                       {11, "10"}, {12, "0.75"},    {13, "1.40025"}, {14, "16"},
                       {15, "10"}, {16, "1.00013"}, {17, "15.002"},  {18, "50"}};
  for (const Figure& f : figures) EXPECT_EQ(figure(f.row), f.shown) << "row " << f.row;
  EXPECT_EQ(sheet.row_texts[0], "S2N4171");
  // Filling in a default must leave the row's flag at 0; a flag of 1 would mark it as typed, and
  // it would no longer follow the rows above it.
  for (int k = 0; k <= 18; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
}

// Each threshold of the pass: a figure just beyond it is replaced, one at it
// stays. What the rows show afterwards, fragments of the listing, notices.
struct Case {
  const char* name;
  // These go in together before a single pass, so a case with two entries shows how they act on
  // each other.
  std::vector<Entry> entries;
  std::vector<std::pair<int, const char*>> rows;  // row, "%.6G" of its value
  // A fragment takes in the character after its number where a longer number could match by
  // mistake: "BV=300)" does not match BV=3000.
  std::vector<const char*> fragments;             // each somewhere in the listing
  bool adjusted;                                  // one adjustment notice, or none
};

// Limits taken from other rows use the defaults unless the case types those rows. With IT = 8 A,
// ITM's least value is IT / 1000 = 0.008, so 0.0079 is replaced; VTM's is 1.1 x 0.75 = 0.825 V;
// t(on)'s is 0.0003 x sqrt(8) = 0.00085, so 0.0008 is replaced; dv/dt's is 10 / (1000 x 8) =
// 0.00125. Changing a default therefore moves the limits that depend on it, and these figures with
// them.
const Case kCases[] = {
    {"VDRM below 1 V", {{3, 0.5}}, {{3, "300"}}, {"BV=300)"}, true},
    {"VDRM exactly 1 V stays",
     {{3, 1}},
     {{3, "1"}},
     {"RF  6 4    2K", "ZF   D (IS=3.2F IBV=100U BV=1)"},
     false},
    {"VRRM below 1 V", {{4, 0.9}}, {{4, "300"}}, {"RR  1 4    400K"}, true},
    {"VRGM below 1 V becomes 5", {{5, 0.99}}, {{5, "5"}}, {"ZGK  D (IS=3.2F IBV=100U BV=5)"}, true},
    {"IT exactly 0.0001 A stays",
     {{6, 0.0001}},
     {{6, "0.0001"}, {7, "2.5E-05"}, {9, "1.25E-05"}, {11, "0.000125"}, {14, "0.0002"}},
     {"PNP (IS=4E-17 ", " 300V 0A"},
     false},
    {"IT just below 0.0001 A becomes 8", {{6, 0.000099}}, {{6, "8"}, {7, "2"}}, {" 300V 8A"}, true},
    {"IT 2 A scales every default",
     {{6, 2}},
     {{7, "0.5"},
      {9, "0.25"},
      {10, "0.25"},
      {11, "2.5"},
      {14, "4"},
      {15, "2.5"},
      {16, "0.500066"},
      {18, "50"}},
     {"PNP (IS=800F ", "RF  6 4    2.4MEG"},
     false},
    {"IGM below IT / 100", {{7, 0.079}}, {{7, "2"}}, {"RG  2 6    4.62"}, true},
    {"IGM exactly IT / 100 stays", {{7, 0.08}}, {{7, "0.08"}}, {"RG  2 6    116"}, false},
    {"VGM below 0.1 V", {{8, 0.05}}, {{8, "10"}}, {"RG  2 6    4.62"}, true},
    // (0.5 - 0.75) / 2 - RK is negative: RG takes its floor, RK.
    {"VGM 0.5 V below VGT: RG equals RK",
     {{8, 0.5}},
     {{8, "0.5"}},
     {"RG  2 6    8.13M", "RK  3 5    8.13M"},
     false},
    {"IDRM below IT / 10000", {{9, 0.00079}}, {{9, "1"}, {10, "1"}}, {"RF  6 4    600K"}, true},
    {"IDRM exactly IT / 10000 stays",
     {{9, 0.0008}},
     {{9, "0.0008"}, {10, "0.0008"}},
     {"RF  6 4    750MEG", "ZF   D (IS=3.2F IBV=80N BV=300)", "ZGK  D (IS=3.2F IBV=80N BV=5)"},
     false},
    // The replacement is 0.125 x IT, not the typed IDRM of 2.
    {"IRRM below IT / 10000 with IDRM typed as 2",
     {{9, 2}, {10, 0.0001}},
     {{9, "2"}, {10, "1"}},
     {"RF  6 4    300K", "RR  1 4    400K", "ZF   D (IS=3.2F IBV=200U BV=300)",
      "ZR   D (IS=3.2F IBV=100U BV=300)"},
     true},
    {"IGT below 1E-13 mA", {{11, 1e-14}}, {{11, "10"}, {15, "10"}}, {"RGK 6 5    112"}, true},
    // A trigger or holding current above the on-state current itself would
    // shrink RGK without limit.
    {"IGT above 1000 x IT", {{11, 1e30}}, {{11, "10"}, {15, "10"}}, {"RGK 6 5    112"}, true},
    {"IGT exactly 1000 x IT stays", {{11, 8000}}, {{11, "8000"}}, {"RGK 6 5    0.141"}, false},
    {"IH above 1000 x IT", {{15, 1e30}}, {{15, "10"}}, {"RGK 6 5    112"}, true},
    {"VGT below 0.1 V", {{12, 0.05}}, {{12, "0.75"}, {13, "1.40025"}}, {"RGK 6 5    112"}, true},
    {"VTM below 1.1 x VGT", {{13, 0.82}}, {{13, "1.40025"}}, {"RK  3 5    8.13M"}, true},
    {"VTM exactly 1.1 x VGT stays",
     {{13, 0.825}},
     {{13, "0.825"}},
     {"RK  3 5    937U", "RC=3.75M "},
     false},
    {"ITM below IT / 1000", {{14, 0.0079}}, {{14, "16"}}, {"RC=32.5M "}, true},
    {"IH below IGT / 10000", {{15, 0.0009}}, {{15, "10"}}, {"RGK 6 5    112"}, true},
    {"IH 5 mA", {{15, 5}}, {{15, "5"}}, {"RGK 6 5    225", "CJE=335P CJC=67P "}, false},
    {"t(on) below 0.0003 x sqrt(IT)",
     {{16, 0.0008}},
     {{16, "1.00013"}, {17, "15.002"}},
     {"TF=1.7U)"},
     true},
    {"t(off) below 0.015 x t(on)", {{17, 0.01}}, {{17, "15.002"}}, {"TF=25.5U)"}, true},
    {"dv/dt below IGT / (1000 IT)", {{18, 0.001}}, {{18, "50"}}, {"CJC=134P "}, true},
    {"dv/dt exactly IGT / (1000 IT) stays",
     {{18, 0.00125}},
     {{18, "0.00125"}},
     {"CJC=5.36U "},
     false},
    // VRRM half of VDRM doubles the PNP's CJE.
    {"VRRM 150 V", {{4, 150}}, {{4, "150"}}, {"PNP (IS=3.2P BF=1 BR=.1 CJE=268P "}, false},
};

// Two cases traced. VTM 0.825 V leaves 0.075 V across 16 A, or 4.69 milliohms; RK takes a fifth of
// it, 937U, and RC the other four fifths, 3.75M. IH 5 mA gives CJC = 0.67 x 5 mA / 50 V/us = 67P,
// and the NPN's CJE is five times that, 335P.
TEST_F(ScrTest, ThresholdsAndReplacements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Restarts the fixture by hand, as the cases share one test body; otherwise the entries and
    // notices of one case would carry over into the next.
    TearDown();
    SetUp();
    run(c.entries);
    for (auto [k, shown] : c.rows) EXPECT_EQ(figure(k), shown) << "row " << k;
    const std::string text = listing();
    for (const char* fragment : c.fragments)
      EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    // Catches an infinity or NaN in an element that the case's own fragments do not cover.
    EXPECT_TRUE(all_finite(text)) << text;
    // Comparing the whole list also fails when one pass gives the notice twice.
    EXPECT_EQ(notices(),
              c.adjusted ? std::vector<std::string>{kAdjusted} : std::vector<std::string>{});
  }
}

// RG, the gate's resistance above VGT at IGM less RK, is held at RK: a VGM
// whose RG falls just below RK gives RK, one just above keeps its own RG.
TEST_F(ScrTest, RGJustBelowItsFloorRKIsRaisedToIt) {
  // This Case and kCases hide the file-level ones inside the test. RG is (VGM - 0.75 V) / 2 A -
  // RK, with RK at 8.13 milliohms: 0.78 V gives 15 - 8.13 = 6.87, which is raised to 8.13, while
  // 0.79 V gives 20 - 8.13 = 11.87, written as 11.9M.
  struct Case {
    const char* name;
    double vgm;
    const char* rg;
  } const kCases[] = {
      {"VGM 0.78 V: RG 6.87 mohms, below RK", 0.78, "RG  2 6    8.13M"},
      {"VGM 0.79 V: RG 11.9 mohms, just above RK", 0.79, "RG  2 6    11.9M"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run({{8, c.vgm}});
    const std::string text = listing();
    EXPECT_NE(text.find(c.rg), std::string::npos) << text;
    // RK must keep its value, which shows that the floor moves RG up and not RK down.
    EXPECT_NE(text.find("RK  3 5    8.13M"), std::string::npos) << text;
    // Raising RG is silent: it changes a computed element and not a row that was typed.
    EXPECT_EQ(notices(), std::vector<std::string>{});
  }
}

TEST_F(ScrTest, AnAdjustmentReturnsLaterRowsToTheirDefaults) {
  // IT 0 is replaced: IGT and IH typed further down lose their entries.
  run({{5, 7}, {6, 0}, {11, 20}, {15, 5}});
  EXPECT_EQ(notices(), std::vector<std::string>{kAdjusted});
  // VRGM lies above the replaced row, so it keeps its flag and its 7 V.
  EXPECT_EQ(sheet.entered[5], 1);
  // The range starts at the replaced row itself, which loses its flag like the rows below it.
  for (int k = 6; k <= 18; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
  EXPECT_EQ(figure(5), "7");
  EXPECT_EQ(figure(11), "10");
  EXPECT_EQ(figure(15), "10");
  // The current field goes to the replaced row, not to IH, the last one typed.
  EXPECT_EQ(sheet.current_field, 6);
}

TEST_F(ScrTest, AReplacedIrrmLastsOnePass) {
  // The replacement 0.125 x IT is not IRRM's default: at the next pass the
  // row, no longer entered, follows IDRM again.
  run({{9, 2}, {10, 0.0001}});
  EXPECT_EQ(figure(10), "1");
  // Notices gather from run to run; without this the first pass's message would fail the check
  // below.
  notices().clear();
  // No new entries, but the sheet still holds IDRM = 2 as typed, and IRRM takes its default from
  // that.
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(figure(10), "2");
  // RR is 4/3 x VRRM / IRRM: 400 V / 2 mA = 200K, where the replaced 1 mA had given 400K.
  EXPECT_NE(listing().find("RR  1 4    200K"), std::string::npos) << listing();
}

// After the last semicolon come manufacturer, specs or date, and note, with a blank between them.
// The .SUBCKT line pads the name to eight characters and adds one blank, so seven characters leave
// two blanks before the nodes, while eight or nine leave one.
TEST_F(ScrTest, SourceLineAndName) {
  struct NameCase {
    const char* name;
    const char* part;
    int include_specs;
    int include_date;
    const char* src;
    const char* subckt;
  } const kNames[] = {
      {"specs on", "S2N4171", 1, 0, "*SRC=S2N4171;S2N4171;SCRs;General;IR 300V 8A fast",
       ".SUBCKT S2N4171  1 2 3"},
      {"specs off: manufacturer then date", "S2N4171", 0, 1,
       "*SRC=S2N4171;S2N4171;SCRs;General;IR 03/97 fast", ".SUBCKT S2N4171  1 2 3"},
      {"eight characters fill the column", "2N6504AB", 1, 0,
       "*SRC=2N6504AB;2N6504AB;SCRs;General;IR 300V 8A fast", ".SUBCKT 2N6504AB 1 2 3"},
      {"a longer name is written in full", "C106M1ABC", 0, 0,
       "*SRC=C106M1ABC;C106M1ABC;SCRs;General;IR fast", ".SUBCKT C106M1ABC 1 2 3"},
  };
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The last manufacturer and note are the defaults of rows 1 and 2, which are not typed here;
    // the run must copy them into the rows.
    sheet.last_manufacturer = "IR";
    sheet.last_note = "fast";
    ui::app_config.include_specs = c.include_specs;
    ui::app_config.include_date = c.include_date;
    // Comes after include_date is set and before the run, so that the date text matches the case.
    ui::update_date_text();
    sheet.row_texts[0] = c.part;
    // Without the flag the row would count as untyped and show its default name, S2N4171.
    sheet.entered[0] = 1;
    run({});
    EXPECT_EQ(sheet.row_texts[1], "IR");
    EXPECT_EQ(sheet.row_texts[2], "fast");
    EXPECT_EQ(sheet.listing.lines[0], c.src);
    EXPECT_EQ(sheet.listing.lines[2], c.subckt);
    // With the specs switched off the text itself is empty, not merely left out of the source
    // line.
    EXPECT_EQ(sheet.spec_text, c.include_specs ? " 300V 8A" : "");
  }
}

TEST(ScrRows, LabelLines) {
  using worksheet::label_line;
  const auto& kind = devices::kScr;
  EXPECT_EQ(kind.cell_width, 15);
  // The offsets are bytes, which works because a glyph in these lines is a single char. The label
  // and its line take bytes 0 to 42, the 15-column cell 43 to 57, and the second line is byte 58;
  // columns in the comment below count from 1.
  auto line = [&](int k) { return label_line(kind.rows[k], kind.cell_width); };
  // Label ends in column 41, vertical lines in 43 and 59, unit from 55.
  EXPECT_EQ(line(3).substr(0, 43),
            std::string("Peak Repetitive Forward Blocking V., VDRM ") + platform::kVLine1);
  EXPECT_EQ(line(3).substr(43), std::string(11, ' ') + "V   " + platform::kVLine1 + " BV(ZF), RF");
  EXPECT_EQ(line(11).substr(0, 41), std::string(15, ' ') + "Gate Trigger Current,  IGT");
  EXPECT_EQ(line(12).substr(0, 41), std::string(15, ' ') + "Gate Trigger Voltage,  VGT");
  EXPECT_EQ(line(15).substr(0, 41), std::string(21, ' ') + "Holding Current,  IH");
  EXPECT_EQ(line(18).substr(43), std::string(11, ' ') + "V/us" + platform::kVLine1 + " CJC, CJE");
  EXPECT_EQ(line(0).substr(58), std::string(1, platform::kVLine1) + " Affects:");
  EXPECT_EQ(line(2).substr(58), std::string(1, platform::kVLine1));
  // Row 1 also carries the rule under the heading: a tee at byte 58 and 21 dashes fill the line to
  // 80 columns.
  const std::string row1 = line(1);
  ASSERT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[58], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(59), std::string(21, platform::kHLine1));
}

// The batch names: unique per device, without regard to case and with
// parentheses ignored, and free of shell metacharacters.
TEST(ScrRows, ShortNamesAreUnique) {
  // Brings a name to the form in which two names would clash. The cast to unsigned char is needed
  // because toupper is undefined for negative char values.
  auto key = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != '(' && c != ')')
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  const auto& kind = devices::kScr;
  for (int a = 0; a <= kind.last_field(); ++a) {
    const std::string name = kind.rows[a].short_name;
    EXPECT_EQ(name.find_first_of(" *?[]{};&|<>$'\"\\!#~,"), std::string::npos) << name;
    // Starting at a + 1 compares each pair once and keeps a name from being compared with itself.
    for (int b = a + 1; b <= kind.last_field(); ++b)
      EXPECT_NE(key(name), key(kind.rows[b].short_name)) << a << " " << b;
  }
}

// The worksheet screen with the SCR's nineteen rows.
class ScrScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The help file is kept in help as well as written to the folder, so the tests compare the
    // window with its real lines and not with copied text.
    help = testing_support::shipped_help(devices::kScr.help_file);
    folder.write(devices::kScr.help_file, help.bytes);
    ui::screen_texts.screen_title = "SCR";
    // 9 is the SCR's device index.
    testing_support::open_like_menu(9);
  }

  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next stage's
  // check looks at the screen and its keys are typed.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kScr, stages);
  }
  // Blanks up to the screen's edge are dropped, so expected lines need no padding.
  std::string shown(int line) { return platform::without_trailing_blanks(con.line_text(line)); }

  testing_support::TempFolder folder;
  testing_support::ShippedHelp help;
};

// The glyph is a string because the screen text is UTF-8, where a line-drawing character takes
// several bytes and cannot be repeated as one char.
std::string repeat(const std::string& glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

std::vector<int> typed(const std::string& text) {
  std::vector<int> keys(text.begin(), text.end());
  keys.push_back(platform::kEnter);
  return keys;
}

TEST_F(ScrScreenTest, FormTitlesAndATypedValue) {
  std::vector<int> to_vgm;
  // A cursor key arrives as two codes, 0 and then the key. Eight presses lead from row 0 to row 8,
  // VGM.
  for (int i = 0; i < 8; ++i) to_vgm.insert(to_vgm.end(), {0, platform::kDown});
  std::vector<int> vgm = to_vgm;
  for (int k : typed("0.5")) vgm.push_back(k);
  run({{[&] {
          EXPECT_EQ(shown(1).substr(0, 16), " ZENTRAVI 2.4.3 ");
          EXPECT_NE(shown(1).find("[ SCR ]"), std::string::npos);
          EXPECT_EQ(shown(2),
                    "                   .SUBCKT Name (S2N4171) │ S2N4171       │ Affects:");
          EXPECT_EQ(shown(8),
                    "             RMS Forward Current, IT(rms) │     8.000 A   │ All Parameters");
          EXPECT_EQ(shown(13),
                    std::string(15, ' ') + "Gate Trigger Current,  IGT │    10.000 mA  │ RGK");
          EXPECT_EQ(shown(18), repeat("═", 29) + "[ SCR SUBCIRCUIT HELP ]" + repeat("═", 28));
          EXPECT_EQ(shown(19), " " + help.lines[0]);
        },
        vgm},
       {[&] {
          // The cursor is on IDRM now; the help window shows its line.
          EXPECT_EQ(sheet.current_field, 9);
          EXPECT_EQ(sheet.values[8], 0.5);
          // A typed value regenerates the listing at once: (0.5 - 0.75) / 2 is negative, so RG
          // shows its floor, RK.
          EXPECT_EQ(sheet.listing.lines[9], "RG  2 6    8.13M");
          EXPECT_EQ(shown(19), " " + help.lines[14]);
        },
        {platform::kEsc, 'n', platform::kEnter, platform::kEnter}}});  // no: "Nothing was saved."
}

// What the zentravi-gen program prints on standard output.
std::string program_output(const std::string& arguments) {
  // Standard error is dropped so that messages cannot mix with the lines that are counted.
  const std::string command = std::string(ZV_GEN_BINARY) + " " + arguments + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  // The empty text makes the caller's line count fail.
  if (p == nullptr) return "";
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the program and returns its exit status; a failure is reported, but the
  // output is still returned for the caller's checks.
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// getline gives no extra empty line after a final newline, so the count equals the number of lines
// printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ScrBatch, DefaultsAndTypedRows) {
  std::ostringstream out, err;
  ASSERT_EQ(batch::run_batch({"scr"}, out, err), 0) << err.str();
  std::vector<std::string> lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[8], "RGK 6 5    112");
  EXPECT_EQ(lines[9], "RG  2 6    4.62");
  std::ostringstream out2, err2;
  // An adjustment is only a message: the command still returns 0 and prints the subcircuit.
  ASSERT_EQ(batch::run_batch({"scr", "IT=0.00009", "VGM=0.5"}, out2, err2), 0) << err2.str();
  EXPECT_EQ(err2.str(),
            "zentravi-gen: row 6 (IT): LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S) (after "
            "IT=0.00009)\n");
  lines = lines_of(out2.str());
  ASSERT_EQ(lines.size(), 20u);
  // VGM comes after the adjusted IT and so survives it; had it been reset to 10 V, RG would be
  // 4.62.
  EXPECT_EQ(lines[9], "RG  2 6    8.13M");
}

// Runs the built program itself, where the test above calls run_batch directly.
TEST(ScrBatch, TheProgramPrintsTheDefaultSubcircuit) {
  const std::vector<std::string> lines = lines_of(program_output("scr"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[8], "RGK 6 5    112");
  EXPECT_EQ(lines[9], "RG  2 6    4.62");
}

}  // namespace
