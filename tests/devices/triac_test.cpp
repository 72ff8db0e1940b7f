// The TRIAC generator: defaults, the four trigger quadrants, the fourth
// quadrant left out, adjustments in the generator's own order of rows, and
// the subcircuit; driven without the screen (one save-regeneration pass per
// run), then the form and the batch command (saving under a new name:
// renamed_save_test.cpp).
#include "devices/triac.h"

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

// The values index sheet.values, sheet.entered and the rows of devices::kTriac alike, so the order
// must follow the row table. Counting starts at 3 because rows 0 to 2 hold texts: the name, the
// manufacturer and the note. From there IGT1 is 8, IGT4 is 14 and dv/dt is 20. The row and help
// tests below use the bare numbers, so a row put in the middle means changing those as well.
enum Row {
  kIt = 3,
  kVdrm,
  kIdrm,
  kVtm,
  kItm,
  kIgt1,
  kVgt1,
  kIgt2,
  kVgt2,
  kIgt3,
  kVgt3,
  kIgt4,
  kVgt4,
  kIhPlus,
  kIhMinus,
  kTon,
  kToff,
  kDvdt,
};

class TriacTest : public generator_run::GeneratorTest {
 protected:
  TriacTest() : GeneratorTest(devices::kTriac) {}

  // "%.6G" of a row's value, enough digits to tell the defaults apart.
  static std::string figure(int k) { return platform::format_text("%.6G", sheet.values[k]); }
};

const std::vector<std::string> kDefaultListing = {
    "*SRC=X2N5568;X2N5568;TRIACs;; 400V 10A ",
    "*SYM=TRIAC",
    ".SUBCKT X2N5568   1  2  3",
    "*     TERMINALS: MT2 G MT1",
    "QN1  5 4 3  NOUT",
    "QN2 11 6 7  NOUT",
    "QP1 6 11 3  POUT",
    "QP2  4 5 7  POUT",
    "DF  4  5  DZ",
    "DR  6 11  DZ",
    "RF  4 6  40MEG",
    "RT2 1 7  57.1M",
    "RH  7 6  70",
    "RGP 8 3  49.6",
    "RG  2 8  31.3",
    "RS  8 4  50.3",
    "DN  9 2  DIN",
    "RN  9 3  36.6",
    "GNN  6 7 9 3 29.5M",
    "GNP  4 5 9 3 20M",
    "DP 2 10  DIP",
    "RP 10 3  16.2",
    "GP  7 6 10 3 24.4M",
    ".MODEL DIP  D (IS=373F N=1.27)",
    ".MODEL DIN  D (IS=373F)",
    ".MODEL DZ   D (IS=373F N=1.5 IBV=10U BV=400)",
    ".MODEL POUT PNP (IS=373F BF=5 BR=.1 CJE=235P TF=25.5U)",
    ".MODEL NOUT NPN (IS=373F BF=20 BR=.1 CJE=235P CJC=46.9P TF=1.7U)",
    ".ENDS",
};

// The reference for the rest of the file: with nothing typed, each row gets its default and no
// adjustment may be reported.
TEST_F(TriacTest, DefaultListing) {
  run({});
  EXPECT_TRUE(notices().empty());
  // The text carries its own leading blank, since it is joined directly to the manufacturer in the
  // *SRC line.
  EXPECT_EQ(sheet.spec_text, " 400V 10A");
  // last_line is an index, not a count: 28 means 29 lines. A different length stops the test here,
  // before the comparison line by line.
  ASSERT_EQ(sheet.listing.last_line, 28);
  for (int i = 0; i <= 28; ++i)
    EXPECT_EQ(sheet.listing.lines[i], kDefaultListing[i]) << "line " << i;
  // Six digits show which defaults are computed from other rows: IGT2 is 20.0002 and not a round
  // 20, so rounding a default in the generator would fail here.
  struct Figure {
    int row;
    const char* shown;
  } const figures[] = {
      {kIt, "10"},         {kVdrm, "400"},     {kIdrm, "0.01"},       {kVtm, "1.65"},
      {kItm, "14.2"},      {kIgt1, "11"},      {kVgt1, "0.89"},       {kIgt2, "20.0002"},
      {kVgt2, "0.830014"}, {kIgt3, "16.9999"}, {kVgt3, "0.909998"},   {kIgt4, "31.0002"},
      {kVgt4, "1.11991"},  {kIhPlus, "7"},     {kIhMinus, "10.0002"}, {kTon, "1"},
      {kToff, "15"},       {kDvdt, "100"},
  };
  for (const Figure& f : figures) EXPECT_EQ(figure(f.row), f.shown) << "row " << f.row;
  // Together with the six digits above this pins the value down closely: 16.9999 means below
  // 16.99995, and 16.99995 at seven digits means at least 16.999945.
  EXPECT_EQ(platform::format_text("%.7G", sheet.values[kIgt3]), "16.99995");
  // The name row is filled in as well when nobody has typed a name.
  EXPECT_EQ(sheet.row_texts[0], "X2N5568");
}

// A pass with some rows typed: the rows afterwards, fragments of the
// listing, and how many adjustment notices came.
struct Case {
  const char* name;
  // Row and typed number, in the unit of the form: gate and holding currents in mA, IT in A. Rows
  // not named here take their defaults, which may themselves depend on a typed row.
  std::vector<Entry> entries;
  std::vector<std::pair<int, const char*>> rows;  // row, "%.6G" of its value
  // A fragment may run over a line break, which also proves that the lines are neighbours and in
  // that order.
  std::vector<const char*> fragments;             // each somewhere in the listing
  // A leading line break ties the fragment to the start of a line, so that the same letters inside
  // another line do not count.
  std::vector<const char*> absent;                // none of these in the listing
  int adjustments;
  // The index of the .ENDS line. Without the fourth quadrant it is 24, because DP, RP, GP and the
  // model DIP are gone.
  int last_line = 28;
};

// Many limits leave some slack around the value that replaces an outlier: IGT2 = 44.2 is above
// 4.01 x 11 = 44.11 and becomes 4 x 11 = 44, while 10.89 = 0.99 x 11 lies on its limit and stays.
// The cases named "exactly" therefore fail if a comparison starts to include its limit. Other
// cases check scaling: IH- from 10 to 20 mA halves RH from 70 to 35 and doubles GP, and dv/dt from
// 100 to 10 V/us makes both capacitances ten times larger.
const Case kCases[] = {
    // The fourth quadrant left out: four lines fewer, a smaller RGP and half
    // the GNP.
    {"IGT4 0",
     {{kIgt4, 0}},
     {{kIgt4, "0"}, {kVgt4, "0"}},
     {"RGP 8 3  44.7\nRG  2 8  36.3\nRS  8 4  55.3\n",
      "GNP  4 5 9 3 8.85M\n.MODEL DIN  D (IS=373F)", "RN  9 3  36.6", "GNN  6 7 9 3 29.5M",
      "CJE=235P CJC=46.9P TF=1.7U)\n.ENDS"},
     {"\nDP 2", "\nRP 10", "\nGP  7", "DIP"},
     0,
     24},
    // A current other than exactly 0 is a current, a negative one too.
    {"IGT4 negative", {{kIgt4, -5}}, {{kIgt4, "13.2"}}, {"DP 2 10  DIP", "GP  7 6 10 3 "}, {}, 2},
    {"IGT2 equal to IGT1",
     {{kIgt2, 11}},
     {{kVgt1, "1.5"},
      {kVgt2, "1.5"},
      {kIgt3, "11"},
      {kVgt3, "1.5"},
      {kIgt4, "16.5"},
      {kVgt4, "1.5"}},
     {"RN  9 3  1.36K", "RP 10 3  1.36K", "DIP  D (IS=53.5F N=1.5)", "RH  7 6  75",
      "RT2 1 7  52.8M"},
     {},
     0},
    // Without the fourth-quadrant diode the gate current all flows through RG
    // and RGP: RGP = 0.87 x 0.75 / 0.011 A, RG = 1.5 / 0.011 - RGP.
    {"IGT2 equal to IGT1 and IGT4 0",
     {{kIgt2, 11}, {kIgt4, 0}},
     {{kVgt4, "0"}},
     {"RGP 8 3  59.3\nRG  2 8  77\nRS  8 4  47.8\n", "GNP  4 5 9 3 1.72M", "RN  9 3  1.36K"},
     {"DIP"},
     0,
     24},
    // IGT2 adjusted to IGT1 counts as equal to it in the same pass.
    {"IGT2 below 0.99 x IGT1 becomes IGT1",
     {{kIgt2, 10.8}},
     {{kIgt2, "11"}, {kVgt1, "1.5"}, {kVgt2, "1.5"}, {kIgt4, "16.5"}},
     {"RN  9 3  1.36K"},
     {},
     1},
    {"IGT2 exactly 0.99 x IGT1 stays",
     {{kIgt2, 10.89}},
     {{kIgt2, "10.89"}, {kVgt1, "0.89"}},
     {},
     {},
     0},
    {"IGT2 above 4.01 x IGT1", {{kIgt2, 44.2}}, {{kIgt2, "44"}}, {}, {}, 1},
    {"IGT1 above 101 x IT", {{kIgt1, 1010.5}}, {{kIgt1, "1000"}, {kIgt2, "1818.2"}}, {}, {}, 1},
    {"IGT1 exactly 101 x IT stays", {{kIgt1, 1010}}, {{kIgt1, "1010"}}, {}, {}, 0},
    {"IGT1 below IT / 10000 becomes the number IT", {{kIgt1, 0.0009}}, {{kIgt1, "10"}}, {}, {}, 1},
    {"IT below 0.001 A", {{kIt, 0.0009}}, {{kIt, "10"}}, {" 400V 10A"}, {}, 1},
    {"VDRM below 4 V", {{kVdrm, 3.9}}, {{kVdrm, "400"}}, {"BV=400)"}, {}, 1},
    {"IDRM below IT / 1E9", {{kIdrm, 9e-9}}, {{kIdrm, "0.01"}}, {"RF  4 6  40MEG"}, {}, 1},
    {"IDRM exactly IT / 1E9 stays",
     {{kIdrm, 1e-8}},
     {{kIdrm, "1E-08"}},
     {"RF  4 6  4E+13", "IBV=10P "},
     {},
     0},
    {"VGT2 below 0.299 V", {{kVgt2, 0.2}}, {{kVgt2, "0.3"}}, {}, {}, 1},
    // VGT2 10 V lifts the least VGT1 to 0.99 x VGT2 x IGT1 / IGT2: a second
    // adjustment, of VGT1.
    {"VGT2 above 10.01 V", {{kVgt2, 11}}, {{kVgt2, "10"}, {kVgt1, "5.49995"}}, {}, {}, 2},
    {"VGT1 below 1.04 x VG", {{kVgt2, 0.83}, {kVgt1, 0.7}}, {{kVgt1, "0.734675"}}, {}, {}, 1},
    {"VGT1 below 0.99 x VGT2 x IGT1 / IGT2",
     {{kVgt2, 2}, {kVgt1, 0.9}},
     {{kVgt1, "1.09999"}},
     {},
     {},
     1},
    {"VGT1 above 10.01 V", {{kIgt2, 11}, {kVgt2, 10}, {kVgt1, 11}}, {{kVgt1, "10"}}, {}, {}, 1},
    {"IGT3 below 0.99 x IGT1", {{kIgt3, 10.8}}, {{kIgt3, "11"}}, {}, {}, 1},
    {"IGT3 above 4.001 x IGT2", {{kIgt3, 81}}, {{kIgt3, "80.0008"}}, {}, {}, 1},
    {"VGT3 below 1.04 x VG", {{kVgt3, 0.7}}, {{kVgt3, "0.734687"}}, {}, {}, 1},
    {"VGT3 above 10.01 V", {{kVgt3, 11}}, {{kVgt3, "10"}}, {"GNN  6 7 9 3 903U"}, {}, 1},
    {"IGT4 below 1.19 x IGT1", {{kIgt4, 13}}, {{kIgt4, "13.2"}}, {}, {}, 2},
    {"IGT4 above 10.01 x IGT1", {{kIgt4, 111}}, {{kIgt4, "110"}}, {}, {}, 1},
    {"VGT4 below 0.99 x VGT1 becomes VGT1", {{kVgt4, 0.85}}, {{kVgt4, "0.89"}}, {}, {}, 1},
    {"VGT4 also below 1.19 x VG becomes 1.2 x VG",
     {{kVgt4, 0.8}},
     {{kVgt4, "0.839642"}},
     {},
     {},
     1},
    {"VGT4 above 1.01 x IGT4 x RGin", {{kVgt4, 3}}, {{kVgt4, "2.5082"}}, {}, {}, 1},
    {"VGT4 above 10.01 V, then above IGT4 x RGin", {{kVgt4, 11}}, {{kVgt4, "2.5082"}}, {}, {}, 2},
    // VTM below VG is replaced by 0.9 V, not by its default 1.65 V.
    {"VTM below VG", {{kVtm, 0.6}}, {{kVtm, "0.9"}}, {"RT2 1 7  4.25M"}, {}, 1},
    {"VTM below 1.2 x VG: RT2 is 0", {{kVtm, 0.75}}, {{kVtm, "0.75"}}, {"RT2 1 7  0\n"}, {}, 0},
    {"ITM below IT / 1000", {{kItm, 0.0099}}, {{kItm, "14.2"}}, {"RT2 1 7  57.1M"}, {}, 1},
    {"IH+ below IT / 10000", {{kIhPlus, 0.0009}}, {{kIhPlus, "7"}}, {"RS  8 4  50.3"}, {}, 1},
    {"IH- below IH+ / 1000", {{kIhMinus, 0.0069}}, {{kIhMinus, "10.0002"}}, {"RH  7 6  70"}, {}, 1},
    {"IH- 20 mA", {{kIhMinus, 20}}, {}, {"RH  7 6  35", "IS=745F", "GP  7 6 10 3 48.7M"}, {}, 0},
    {"t(on) below 0.0001 us", {{kTon, 0.00009}}, {{kTon, "1"}, {kToff, "15"}}, {"TF=1.7U)"}, {}, 1},
    {"t(off) below t(on) / 1000", {{kToff, 0.0009}}, {{kToff, "15"}}, {"TF=25.5U)"}, {}, 1},
    {"dv/dt below 0.01 V/us", {{kDvdt, 0.009}}, {{kDvdt, "100"}}, {"CJC=46.9P "}, {}, 1},
    {"dv/dt 10 V/us", {{kDvdt, 10}}, {}, {"CJE=2.35N CJC=469P "}, {}, 0},
};

TEST_F(TriacTest, QuadrantsThresholdsAndReplacements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once for the whole test, so each round first closes
    // the open state and then opens a new one; the framework's own TearDown closes the last.
    // Without this, rows typed in one case would still count as typed in the next.
    TearDown();
    SetUp();
    run(c.entries);
    // Compared as text at six digits, so the last bits of the floating-point result do not matter.
    for (auto [k, shown] : c.rows) EXPECT_EQ(figure(k), shown) << "row " << k;
    const std::string text = listing();
    for (const char* fragment : c.fragments)
      EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    EXPECT_TRUE(all_finite(text)) << text;
    for (const char* fragment : c.absent)
      EXPECT_EQ(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    // Comparing with a list of equal texts checks two things at once: the number of adjustments,
    // and that no other kind of notice came.
    EXPECT_EQ(notices(), std::vector<std::string>(c.adjustments, kAdjusted));
    // Checked together with .ENDS at that index, so a shorter listing must really end there and
    // not just report a smaller last line.
    EXPECT_EQ(sheet.listing.last_line, c.last_line);
    EXPECT_EQ(sheet.listing.lines[c.last_line], ".ENDS");
  }
}

// Leaving the quadrant out forces VGT4 from the typed 2 to 0 without a notice, but the row keeps
// its typed flag. That differs from an adjustment, which clears flags.
TEST_F(TriacTest, TheFourthQuadrantOffLeavesVgt4sFlagAlone) {
  run({{kIgt4, 0}, {kVgt4, 2}});
  EXPECT_EQ(sheet.entered[kVgt4], 1);
  EXPECT_EQ(sheet.values[kVgt4], 0);
  EXPECT_TRUE(notices().empty());
}

// VGT1 gets its checks after IGT2 and VGT2 have been used: its adjustment
// clears their flags, but they keep their values until the next pass.
TEST_F(TriacTest, AnAdjustmentOfVgt1ReachesIgt2AndVgt2AtTheNextPass) {
  // VGT1 = 0.7 V is the row at fault: with VG near 0.7 V its least value, 1.04 x VG, is about 0.73
  // V. IGT2 and VGT2 are acceptable in themselves and lose their flags only because they stand
  // below it.
  run({{kIgt2, 25}, {kVgt2, 0.83}, {kVgt1, 0.7}});
  EXPECT_EQ(notices(), std::vector<std::string>{kAdjusted});
  EXPECT_EQ(sheet.entered[kIgt2], 0);
  EXPECT_EQ(sheet.entered[kVgt2], 0);
  EXPECT_EQ(figure(kIgt2), "25");
  EXPECT_EQ(figure(kVgt2), "0.83");
  // The cursor is put on the row that was adjusted, not on the last one typed.
  EXPECT_EQ(sheet.current_field, kVgt1);
  // The notices pile up over the passes of a test; emptied here, the next check sees only those of
  // the second pass.
  notices().clear();
  // Typing nothing does not reset the sheet: this pass works on the flags left by the first. VGT1
  // returns to 0.89 as well, so its replacement was not kept as a typed value.
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(figure(kVgt1), "0.89");
  EXPECT_EQ(figure(kIgt2), "20.0002");
  EXPECT_EQ(figure(kVgt2), "0.830014");
  // The whole listing is compared, so that no trace of the typed 25 mA or 0.83 V survives in a
  // line that the three figures do not reach.
  for (int i = 0; i <= 28; ++i)
    EXPECT_EQ(sheet.listing.lines[i], kDefaultListing[i]) << "line " << i;
}

// VTM and ITM come after the gate rows but stand above them: a replaced VTM
// keeps this pass's gate values, and the next pass gives them their defaults.
TEST_F(TriacTest, AReplacedVtmLastsOnePassAndClearsTheGateRows) {
  // One typed row on each side of the VTM check: IGT1 has been dealt with before it, IH+ comes
  // after it. So the same clearing of flags shows in this pass for IH+ and only in the next for
  // IGT1.
  run({{kIgt1, 20}, {kVtm, 0.6}, {kIhPlus, 5}});
  EXPECT_EQ(notices(), std::vector<std::string>{kAdjusted});
  EXPECT_EQ(figure(kVtm), "0.9");
  EXPECT_EQ(figure(kIgt1), "20");
  EXPECT_EQ(figure(kIhPlus), "7");  // handled after VTM: its default at once
  // The range starts at VTM itself, which is why its replacement of 0.9 V does not outlast the
  // pass.
  for (int k = kVtm; k <= kDvdt; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
  notices().clear();
  run({});
  // Back to the default 1.65 V: with its flag cleared, the row is filled in like one that was
  // never typed.
  EXPECT_EQ(figure(kVtm), "1.65");
  EXPECT_EQ(figure(kIgt1), "11");
  for (int i = 0; i <= 28; ++i)
    EXPECT_EQ(sheet.listing.lines[i], kDefaultListing[i]) << "line " << i;
}

// The *SRC line ends in manufacturer, ratings, a blank and the note. Switching the ratings off
// takes out just " 400V 10A" and leaves the one blank between "Mot" and "TO-220".
TEST_F(TriacTest, SourceLineAndName) {
  struct NameCase {
    const char* name;
    const char* part;
    int include_specs;
    const char* src;
    const char* subckt;
  } const kNames[] = {
      {"specs on", "X2N5568", 1, "*SRC=X2N5568;X2N5568;TRIACs;;Mot 400V 10A TO-220",
       ".SUBCKT X2N5568   1  2  3"},
      {"specs off", "X2N5568", 0, "*SRC=X2N5568;X2N5568;TRIACs;;Mot TO-220",
       ".SUBCKT X2N5568   1  2  3"},
      {"nine characters", "MAC212A10", 1, "*SRC=MAC212A10;MAC212A10;TRIACs;;Mot 400V 10A TO-220",
       ".SUBCKT MAC212A10  1  2  3"},
  };
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    sheet.last_manufacturer = "Mot";
    sheet.last_note = "TO-220";
    ui::app_config.include_specs = c.include_specs;
    sheet.row_texts[0] = c.part;
    // Setting the text alone is not the same as typing it; the flag marks the name as entered, as
    // it does for the numeric rows.
    sheet.entered[0] = 1;
    run({});
    EXPECT_EQ(sheet.listing.lines[0], c.src);
    // The name is padded to eight characters and followed by two blanks: seven letters give three
    // blanks, nine give two, since a longer name is not cut.
    EXPECT_EQ(sheet.listing.lines[2], c.subckt);
  }
}

// Checks the fixed columns of the form: the label fills the first 41, the value cell and unit
// start at 43, and the AFFECTS column starts with its line at 58. In the mA row that is 11 blanks
// and four characters of unit, 43 + 15 = 58.
TEST(TriacRows, LabelLines) {
  using worksheet::label_line;
  const auto& kind = devices::kTriac;
  auto line = [&](int k) { return label_line(kind.rows[k], kind.cell_width); };
  EXPECT_EQ(line(0).substr(0, 41), " (* See HELP)      .SUBCKT Name (X2N5568)");
  EXPECT_EQ(line(0).substr(58), std::string(1, platform::kVLine1) + " AFFECTS:");
  EXPECT_EQ(line(8).substr(0, 41), "  * Gate Trigger Current (MT2+, G+), IGT1");
  EXPECT_EQ(line(11).substr(0, 41), std::string(11, ' ') + "at Gate Trigger Voltage,  VGT2");
  EXPECT_EQ(line(14).substr(43),
            std::string(11, ' ') + "mA  " + platform::kVLine1 + " GP (0=no operation)");
  EXPECT_EQ(line(17).substr(0, 41), std::string(17, ' ') + "MT2- Holding Current, IH");
  EXPECT_EQ(line(20).substr(43), std::string(11, ' ') + "V/us" + platform::kVLine1 + " CJC, CJE");
  const std::string row1 = line(1);
  // Stops the test if the row is short, as the next lines index into it. Row 1 carries the rule
  // under the AFFECTS heading: the tee at 58 and 21 line characters make up the 80 columns.
  ASSERT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[58], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(59), std::string(21, platform::kHLine1));
}

TEST(TriacRows, ShortNamesAreUnique) {
  auto key = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != '(' && c != ')')
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  const auto& kind = devices::kTriac;
  for (int a = 0; a <= kind.last_field(); ++a) {
    const std::string name = kind.rows[a].short_name;
    EXPECT_EQ(name.find_first_of(" *?[]{};&|<>$'\"\\!#~,"), std::string::npos) << name;
    for (int b = a + 1; b <= kind.last_field(); ++b)
      EXPECT_NE(key(name), key(kind.rows[b].short_name)) << a << " " << b;
  }
}

// The asterisks of the trigger current rows lead to the quadrant note.
TEST(TriacHelpFile, TriggerRowsLeadToTheQuadrantNote) {
  const testing_support::ShippedHelp help =
      testing_support::shipped_help(devices::kTriac.help_file);
  ASSERT_GT(help.lines.size(), 27u);
  for (int k : {8, 10, 12, 14}) EXPECT_NE(help.lines[k + 5].find("* "), std::string::npos) << k;
  EXPECT_EQ(help.lines[27].rfind("* The quadrants", 0), 0u);
}

class TriacScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    help = testing_support::shipped_help(devices::kTriac.help_file);
    folder.write(devices::kTriac.help_file, help.bytes);
    ui::screen_texts.screen_title = "TRIAC";
    testing_support::open_like_menu(10);
  }
  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next stage's
  // check looks at the screen and its keys are typed.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kTriac, stages);
  }
  std::string shown(int line) { return platform::without_trailing_blanks(con.line_text(line)); }
  testing_support::TempFolder folder;
  testing_support::ShippedHelp help;
};

// IGT4 typed as 0 on the form (a typed -31 would be stored as 31): VGT4
// shows 0 and the listing window ends four lines earlier.
TEST_F(TriacScreenTest, Igt4TypedAsZero) {
  std::vector<int> keys;
  // An arrow key arrives as two codes, a 0 and then the key. Fourteen steps down lead from row 0,
  // where SetUp puts the cursor, to IGT4, row 14.
  for (int i = 0; i < kIgt4; ++i) keys.insert(keys.end(), {0, platform::kDown});
  keys.insert(keys.end(), {'0', platform::kEnter});
  // Enter has moved the cursor on to VGT4, so one step up returns to IGT4 before the new value is
  // typed.
  std::vector<int> minus = {0, platform::kUp, '-', '3', '1', platform::kEnter};
  run({{[&] {
          EXPECT_EQ(shown(2),
                    " (* See HELP)      .SUBCKT Name (X2N5568) │ X2N5568       │ AFFECTS:");
        },
        keys},
       {[&] {
          EXPECT_EQ(sheet.current_field, kVgt4);
          EXPECT_EQ(sheet.listing.last_line, 24);
          EXPECT_EQ(worksheet::screen.form_scroll, 1);
          // Row 15 on line 2 + 15 - 1 with the form scrolled by one; the
          // cursor's cell shows the text the field editor starts from.
          EXPECT_EQ(shown(16), std::string(11, ' ') +
                                   "at Gate Trigger Voltage,  VGT4 │ 0         V   │ RP, GP");
          EXPECT_EQ(shown(19), " " + help.lines[kVgt4 + 5]);
        },
        minus},
       {[&] {
          // A current other than 0 brings the four lines back, and the listing ends at 28 again.
          EXPECT_EQ(sheet.values[kIgt4], 31);
          EXPECT_EQ(sheet.listing.last_line, 28);
        },
        {platform::kEsc, 'n', platform::kEnter, platform::kEnter}}});  // no: "Nothing was saved."
}

// What the zentravi-gen program prints on standard output.
std::string program_output(const std::string& arguments) {
  // The shell splits the arguments at blanks. Error output is thrown away, so only the listing is
  // counted.
  const std::string command = std::string(ZV_GEN_BINARY) + " " + arguments + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the program and gives its exit status, so a run that printed a listing but
  // ended with an error still fails.
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The line break after .ENDS does not produce an extra empty line, so the count is last_line +
  // 1: 29 or 25.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TriacBatch, FourthQuadrantOnAndOff) {
  struct BatchCase {
    std::vector<std::string> args;
    size_t lines;
    const char* line13;
  } const kRuns[] = {
      {{"triac"}, 29, "RGP 8 3  49.6"},
      {{"triac", "IGT4=0"}, 25, "RGP 8 3  44.7"},
      {{"TRIAC", "igt2=11", "IGT4=0"}, 25, "RGP 8 3  59.3"},
      {{"triac", "IH-=20", "IH+=5"}, 29, "RGP 8 3  49.6"},
  };
  for (const BatchCase& c : kRuns) {
    SCOPED_TRACE(c.args.size());
    std::ostringstream out, err;
    ASSERT_EQ(batch::run_batch(c.args, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[13], c.line13);
    EXPECT_EQ(lines.back(), ".ENDS");
  }
}

TEST(TriacBatch, TheProgramLeavesTheFourthQuadrantOut) {
  EXPECT_EQ(lines_of(program_output("triac")).size(), 29u);
  const std::vector<std::string> lines = lines_of(program_output("triac IGT4=0"));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[19], "GNP  4 5 9 3 8.85M");
  EXPECT_EQ(lines[20], ".MODEL DIN  D (IS=373F)");
}

}  // namespace
