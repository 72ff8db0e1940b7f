// The zener generator: defaults, adjustments and the subcircuit, driven
// without the screen (one save-regeneration pass per run).
#include "devices/zener.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "generator_run.h"
#include "platform/glyphs.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "worksheet/worksheet.h"

namespace {

using generator_run::Case;
using generator_run::kAdjusted;
using worksheet::sheet;

// Binds the shared generator fixture to the zener device, so run, row, notices and listing_lines
// in the TEST_F bodies below all act on it.
class ZenerTest : public generator_run::GeneratorTest {
 protected:
  ZenerTest() : GeneratorTest(devices::kZener) {}
};

// Nothing is typed, so the figures here are defaults or follow from them. IZT is 0.25 * PD / VZ =
// 49 mA. The source is VZ less what DR drops at IZT: about 0.015 V in RS and 1.39 V in the
// junction, which leaves roughly the 3.691 V expected.
TEST_F(ZenerTest, DefaultListing) {
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(sheet.spec_text, " 5.1V 1W");
  // Whole lines are compared, so the blanks that end the *SRC and .ENDS lines count, although
  // spec_text itself ends without one.
  EXPECT_EQ(listing_lines(),
            (std::vector<std::string>{
                "*SRC=D1N4733;D1N4733;Diode;Zener <=10V; 5.1V 1W ",
                "*SYM=HZEN",
                ".SUBCKT D1N4733  1 2",
                "*    TERMINALS:  A K",
                "D1 1 2  DF",
                "DZ 3 1  DR",
                "VZ 2 3  3.691",
                ".MODEL DF D (IS=80.8P RS=0.62 N=1.1 CJO=189P VJ=0.75 M=0.33 TT=50.1N)",
                ".MODEL DR D (IS=16.2F RS=0.296 N=1.87)",
                ".ENDS ",
            }));
  EXPECT_EQ(sheet.row_texts[0], "D1N4733");
  // Cells and model must agree: VF 0.74 V is the 0.616 V junction drop of DF at 0.2 A plus 0.2 A *
  // 0.62 ohms, and trr 0.0348 us times 1.44 is the TT of 50.1 ns.
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{3, "1"},    {4, "5.1"}, {5, "49"}, {6, "1.29"},   {7, "0.2"},
                 {8, "0.74"}, {9, "189"}, {10, "0"}, {11, "0.0348"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// A case gives its name, the typed {row, value} pairs, the cells expected afterwards, fragments of
// the listing and the notices. RS of DR takes 23 % of ZZT and N covers the rest as N * VT / IZT,
// unless N would pass 3. For ZZT 500 the replacement is 0.1 * 5.1 / 0.049 = 10.4 ohms; N at 3
// accounts for 1.58, which leaves 8.82 for RS.
TEST_F(ZenerTest, TypedEntries) {
  // RS of DF is what VF leaves above the junction drop, divided by IF: (1 - 0.616) / 0.2 = 1.92
  // ohms for VF 1. At VF 0.5 nothing is left, so IS of DF rises to 4.8 nA and IS of DR, a 5000th
  // of it, to 960 fA. CJ returns to zero bias as 50 * (1 + 4 / 0.75) ^ 0.33 = 91.9 pF.
  check_cases({
      {"VZ 12: the class, the junction potential and the CJ default above 10.1 V",
       {{4, 12}},
       {{5, "20.8"}, {9, "94.2"}},
       {"Zener 10V-50V;", " 12V 1W ", "VZ 2 3  10.89", " VJ=1 ", "CJO=94.2P ", " N=1.48)"},
       {}},
      {"VZ 75: N of DR held at 3, RS of DR takes the rest of ZZT",
       {{4, 75}},
       {},
       {"Zener >50V;", "VZ 2 3  72.66", "RS=30.6 N=3)"},
       {}},
      {"VZ 10.1 itself still takes the low-voltage CJ and potential",
       {{4, 10.1}},
       {{9, "67.9"}},
       {"Zener 10V-50V;", "CJO=67.9P VJ=0.75 ", "VZ 2 3  9.113"},
       {}},
      {"VZ 6.5 itself takes the VZ ^ 1.7 impedance", {{4, 6.5}}, {{6, "0.843"}}, {"RS=0.194 "}, {}},
      {"VZ 6.4 takes the low-voltage impedance", {{4, 6.4}}, {{6, "0.901"}}, {"RS=0.207 "}, {}},
      {"VZ 0.5 is adjusted to 5.1", {{4, 0.5}}, {{4, "5.1"}}, {"VZ 2 3  3.691"}, {kAdjusted}},
      // At 1 V the default ZZT is above 0.8 * VZ / IZT, and DR alone drops
      // more than VZ at IZT: the source is 0 V, without a notice of its own.
      {"VZ 1: ZZT adjusted, the source held at 0 V",
       {{4, 1}},
       {{5, "250"}, {6, "0.4"}},
       {"VZ 2 3  0\n", "RS=92M N=2.97)"},
       {kAdjusted}},
      {"PD 0 is adjusted to 1", {{3, 0}}, {{3, "1"}}, {"VZ 2 3  3.691", " 5.1V 1W "}, {kAdjusted}},
      {"PD scales every default",
       {{3, 5}},
       {{5, "245"}, {6, "0.257"}, {7, "1"}, {9, "946"}},
       {" 5.1V 5W ", "(IS=404P RS=0.124 ", "CJO=946P", "(IS=80.8F RS=59.1M N=1.87)"},
       {}},
      {"IZT far below PD / VZ is adjusted to the default",
       {{5, 1e-6}},
       {{5, "49"}},
       {"VZ 2 3  3.691"},
       {kAdjusted}},
      {"ZZT 500 is adjusted to 0.1 * VZ / IZT; N of DR is then held at 3",
       {{6, 500}},
       {{6, "10.4"}},
       {"RS=8.82 N=3)"},
       {kAdjusted}},
      {"ZZT far too small is adjusted to the VZ ^ 1.7 formula whatever VZ",
       {{6, 1e-9}},
       {{6, "0.558"}},
       {"RS=0.128 N=0.814)", "VZ 2 3  4.488"},
       {kAdjusted}},
      {"IF below PD / 100 is adjusted to PD / 5",
       {{7, 0.001}},
       {{7, "0.2"}},
       {"RS=0.62 "},
       {kAdjusted}},
      // An adjusted VF no longer counts as entered: RS keeps its estimate.
      {"VF below 0.1 V is adjusted to 0.814",
       {{8, 0.05}},
       {{8, "0.814"}},
       {"RS=0.62 "},
       {kAdjusted}},
      {"VF 0.5 below the junction voltage: RS 0, IS raised",
       {{8, 0.5}},
       {},
       {"(IS=4.8N RS=0 ", "DR D (IS=960F "},
       {}},
      {"VF 1 sets RS", {{8, 1}}, {}, {"(IS=80.8P RS=1.92 "}, {}},
      {"IF typed makes VF the fit point", {{7, 1}, {8, 1}}, {}, {"(IS=80.8P RS=0.338 "}, {}},
      {"CJ at VJ carried back to zero bias", {{9, 50}, {10, 4}}, {}, {"CJO=91.9P VJ=0.75 "}, {}},
      {"trr sets TT", {{11, 1}}, {}, {"TT=1.44U)"}, {}},
  });
}

TEST_F(ZenerTest, TextRowsCarryManufacturerAndNote) {
  sheet.last_manufacturer = "Mot";
  sheet.last_note = "glass";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  // Rebuilt after include_date changes and before the run, because the *SRC line carries the date.
  ui::update_date_text();
  sheet.row_texts[0] = "1N5242";
  // Row 0 is text: the name comes from row_texts, set beforehand, and the 0 here is a filler.
  run({{0, 0}});
  EXPECT_EQ(sheet.row_texts[1], "Mot");
  EXPECT_EQ(sheet.row_texts[2], "glass");
  EXPECT_EQ(sheet.spec_text, "");
  // VZ is still the 5.1 V default, so the class stays <=10V whatever the name.
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=1N5242;1N5242;Diode;Zener <=10V;Mot 03/97 glass");
  // Six letters: the name is padded to eight columns.
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT 1N5242   1 2");
}

// The note is row 2 here: typed there it is carried to the next device.
TEST_F(ZenerTest, TheNoteRowIsRowTwo) {
  sheet.row_texts[2] = "DO-41";
  run({{2, 0}});
  EXPECT_EQ(sheet.last_note, "DO-41");
  EXPECT_NE(sheet.listing.lines[0].find(" DO-41"), std::string::npos) << sheet.listing.lines[0];
}

TEST(ZenerRows, LabelLines) {
  const std::span<const worksheet::RowSpec> rows = devices::kZener.rows;
  const int width = devices::kZener.cell_width;
  const std::string bar(1, platform::kVLine1);
  // The unit "ohms" fills the last four columns of the 15-column cell and
  // touches the second vertical line in column 59.
  EXPECT_EQ(worksheet::label_line(rows[6], width),
            std::string(14, ' ') + "Zener Impedance at IZT, ZZT " + bar + std::string(11, ' ') +
                "ohms" + bar + " RS(DR), N(DR)");
  EXPECT_EQ(worksheet::label_line(rows[5], width),
            std::string(15, ' ') + "at Zener Test Current, IZT " + bar + std::string(11, ' ') +
                "mA  " + bar + " N(DR)");
  EXPECT_EQ(worksheet::label_line(rows[0], width), std::string(19, ' ') +
                                                       ".SUBCKT Name (D1N4733) " + bar +
                                                       std::string(15, ' ') + bar + " Affects:");
  // Row 1 is the rule under the headings: index 58 is column 59, where the second vertical line
  // runs, and 21 more columns fill the 80.
  const std::string row1 = worksheet::label_line(rows[1], width);
  EXPECT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[58], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(59), std::string(21, platform::kHLine1));
  // Batch arguments such as VZ=12 select rows by these names, so a changed name changes the
  // command line too.
  const char* short_names[12] = {"name", "manufacturer", "note", "PD", "VZ", "IZT",
                                 "ZZT",  "IF",           "VF",   "CJ", "VJ", "trr"};
  for (int k = 0; k < 12; ++k) EXPECT_STREQ(rows[k].short_name, short_names[k]);
  EXPECT_TRUE(devices::kZener.choices.empty());  // rows 1 and 2 are plain text
}

TEST(ZenerBatch, DefaultSubcircuitWithItsSource) {
  std::ostringstream out, err;
  ASSERT_EQ(batch::run_batch({"zener-diode"}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Stops the test before the fixed indexes below could run past a shorter output.
  ASSERT_EQ(lines.size(), 10u) << out.str();
  EXPECT_EQ(lines[6], "VZ 2 3  3.691");
  EXPECT_EQ(lines[9], ".ENDS ");
}

// Short names match in either case, and the typed device name comes out in capitals.
TEST(ZenerBatch, RowsByShortName) {
  std::ostringstream out, err;
  ASSERT_EQ(batch::run_batch({"zener-diode", "VZ=12", "zzt=4", "name=1n4742a"}, out, err), 0)
      << err.str();
  EXPECT_NE(out.str().find(".SUBCKT 1N4742A  1 2\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Zener 10V-50V"), std::string::npos) << out.str();
}

}  // namespace
