// The power bipolar transistor generator: defaults, adjustments and the
// subcircuit, driven without the screen (one save-regeneration pass per run).
#include "devices/power_bjt.h"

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

using generator_run::kAdjusted;
using worksheet::sheet;

const std::string kDomainError = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #1";

// Type codes of row 2.
constexpr int kGeNpn = 1, kGePnp = 2, kSiNpn = 3, kSiPnp = 4;

// Ties the shared generator fixture to the power BJT. The fixture supplies run(), notices(),
// row(), listing_lines() and check_cases(), so the tests below state just entries and expected
// results.
class PowerBjtTest : public generator_run::GeneratorTest {
 protected:
  PowerBjtTest() : GeneratorTest(devices::kPowerBjt) {}
};

// With nothing typed, one pass must fill the rows with defaults and build the whole subcircuit.
// The listing is compared line by line, so a change in spacing, rounding or line order fails here
// even if the figures are right.
TEST_F(PowerBjtTest, DefaultSiliconNpnListing) {
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(sheet.spec_text, " 80V 6A 6Mhz");
  // Some of these figures can be retraced by hand: RBS = 1800 / 80 + 0.5 = 23 ohms, TF = 1 / (2 pi
  // x 6 MHz) = 26.5 ns, and with Rsat = (0.7 - 0.037) / 6 = 0.1105 ohms, RE, RB and RC are 0.5, 2
  // and 0.2 times Rsat.
  EXPECT_EQ(listing_lines(),
            (std::vector<std::string>{
                "*SRC=TIP41B;TIP41B;BJTs NPN;Power; 80V 6A 6Mhz ",
                "*SYM=POWBJTN",
                ".SUBCKT TIP41B   1 2 3",
                "*    TERMINALS:  C B E",
                "Q1 1 2 3  QPWR .67",
                "Q2 1 4 3  QPWR .33",
                "RBS  2 4  23",
                ".MODEL QPWR NPN (IS=442F NF=1 BF=131 VAF=161 IKF=2 ISE=296P NE=2",
                "+ BR=4 NR=1 VAR=20 IKR=3 RE=55.2M RB=0.221 RC=22.1M XTB=1.5",
                "+ CJE=194P VJE=0.6 MJE=0.3 CJC=126P VJC=0.22 MJC=0.2 TF=26.5N TR=1.02U)",
                ".ENDS ",
            }));
  EXPECT_EQ(sheet.row_texts[0], "TIP41B");
  EXPECT_EQ(sheet.row_texts[2], "SiNPN");
  // Compared as a number because the three digits of row() would show 2 and hide the last part of
  // 6 x 0.3334 = 2.0004.
  EXPECT_DOUBLE_EQ(sheet.values[8], 2.0004);  // IH = 0.3334 * ICmax
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{4, "80"},   {5, "5"},   {6, "6"},      {7, "100"},   {9, "2"},
                 {10, "0.7"}, {11, "6"},  {12, "0.719"}, {13, "0.24"}, {14, "6"},
                 {15, "0.6"}, {16, "67"}, {17, "5"},     {18, "145"},  {19, "1"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// Entries at the edge of their range must stand (VCEO 2, VCE 0.01), while those past it are
// replaced with a notice. The replacement is not always the row's default: VCEO 1 becomes 30 where
// the default is 80, and a tiny IH becomes 0.1 x ICmax = 0.6 where the default is 2.0004.
TEST_F(PowerBjtTest, TypedEntries) {
  // A case gives its name, the entries, the rows as shown, pieces of the listing and the notices.
  // The expected numbers follow from the entries: VCE 0.02 gives Rsat = (0.02 - 0.037) / 6 = -2.83
  // milliohms, hence RE=-1.42M. COB 100 pF at 10 V gives CJC = 100 x (1 + 10 / 0.22)^0.2 = 215 pF.
  // CJE rises with it to 332P, since the CIB left untyped takes its default from the new figures.
  check_cases({
      {"germanium PNP defaults",
       {{2, 0, kGePnp}},
       {{16, "151"}, {12, "0.389"}},
       {"*SRC=TIP41B;TIP41B;BJTs PNP;Power; 80V 6A 6Mhz ", "*SYM=POWBJTP\n",
        ".MODEL QPWR PNP (IS=151N ", " ISE=173N ", "CJE=438P ", "CJC=284P "},
       {}},
      {"germanium NPN: the germanium offset, NPN capacitance",
       {{2, 0, kGeNpn}},
       {{16, "67"}},
       {"*SYM=POWBJTN\n", ".MODEL QPWR NPN (IS=151N ", "CJC=126P "},
       {}},
      {"silicon NPN typed (code 3) is the default type",
       {{2, 0, kSiNpn}},
       {{12, "0.719"}},
       {".MODEL QPWR NPN (IS=442F "},
       {}},
      {"silicon PNP: the PNP capacitance, the silicon offset 0.7 V",
       {{2, 0, kSiPnp}},
       {{12, "0.719"}, {14, "6"}, {16, "151"}},
       {"BJTs PNP;Power;", "*SYM=POWBJTP\n", ".MODEL QPWR PNP (IS=442F "},
       {}},
      {"VCEO 1 is adjusted to 30, not to 1",
       {{4, 1}},
       {{4, "30"}},
       {"RBS  2 4  60.5\n", "BF=180 ", "VAF=98.6 ", " 30V 6A "},
       {kAdjusted}},
      {"VCEO 2 itself is kept", {{4, 2}}, {{4, "2"}}, {"RBS  2 4  900\n", "VAF=25.5 "}, {}},
      {"VEBO below 0.1 V is adjusted to 1", {{5, 0.05}}, {{5, "1"}}, {"VAR=4 "}, {kAdjusted}},
      {"ICmax 0 is adjusted to 1 and sets every default",
       {{6, 0}},
       {{6, "1"}, {7, "181"}, {8, "0.333"}, {13, "0.04"}, {14, "14.7"}, {16, "12"}},
       {" 80V 1A 14.7Mhz", "BF=236 ", "IKF=0.333 ", "RE=0.331 "},
       {kAdjusted}},
      {"hFE below 0.01 is adjusted to 1", {{7, 0.001}}, {{7, "1"}}, {"BF=1.3 "}, {kAdjusted}},
      {"IH far below ICmax is adjusted to 0.1 x ICmax, not to the default",
       {{8, 0.001}},
       {{8, "0.6"}},
       {"IKF=0.6 ", "IKR=0.9 "},
       {kAdjusted}},
      // The small-signal BJT's threshold is 11 x IH; the power BJT's is 10 x IH.
      {"IL 21 mA above 10 x IH is adjusted to 10 x IH",
       {{9, 21}},
       {{9, "20"}},
       {"BF=402 ", "ISE=937P "},
       {kAdjusted}},
      {"IL far below IH is adjusted to 0.1 x IH",
       {{9, 0.0001}},
       {{9, "0.2"}},
       {"BF=103 "},
       {kAdjusted}},
      // A typed saturation voltage below 0.037 V is the user's figure: the
      // resistances come out negative and are written so.
      {"VCE 0.02 gives negative RE, RB and RC",
       {{10, 0.02}},
       {{10, "0.02"}},
       {"RE=-1.42M RB=-5.67M RC=-567U "},
       {}},
      {"VCE 0.037: no saturation resistance", {{10, 0.037}}, {}, {"RE=0 RB=0 RC=0 "}, {}},
      {"VCE 0.01 itself is kept", {{10, 0.01}}, {{10, "0.01"}}, {"RE=-2.25M RB=-9M RC=-900U "}, {}},
      {"VCE below 0.01 V is adjusted to 0.1",
       {{10, 0.005}},
       {{10, "0.1"}},
       {"RE=5.25M RB=21M RC=2.1M "},
       {kAdjusted}},
      {"ICsat far below ICmax is adjusted to ICmax",
       {{11, 0.001}},
       {{11, "6"}, {10, "0.7"}},
       {"RE=55.2M "},
       {kAdjusted}},
      {"ICon far below ICmax is adjusted to 0.04 x ICmax",
       {{13, 0.0001}},
       {{13, "0.24"}},
       {"IS=442F "},
       {kAdjusted}},
      {"VBE(on) below half the offset is adjusted to the offset",
       {{12, 0.3}},
       {{12, "0.7"}},
       {"(IS=905F "},
       {kAdjusted}},
      {"fT 0 is adjusted to 1 MHz",
       {{14, 0}},
       {{14, "1"}, {15, "3.6"}},
       {"TF=159N ", "TR=6.12U)"},
       {kAdjusted}},
      {"COB at VCB carried back to zero bias",
       {{16, 100}, {17, 10}},
       {},
       {"CJC=215P ", "CJE=332P "},
       {}},
      {"CIB at VEB carried back to zero bias", {{18, 100}}, {}, {"CJE=134P "}, {}},
      // A large saturation voltage at a small ICsat puts more ohmic drop into
      // VBE(on) than was typed: IS comes out negative and is written so, and
      // the power function of the leakage reports the domain error.
      {"ohmic drop above the typed VBE(on)",
       {{10, 5}, {11, 0.1}, {12, 0.7}, {13, 0.1}},
       {},
       {"(IS=-0.1 ", " ISE=0 ", "RE=24.8 RB=99.3 RC=9.93 "},
       {kDomainError}},
  });
}

TEST_F(PowerBjtTest, AdjustmentReturnsLaterRowsToTheirDefaults) {
  // All four entries are in place before the single pass, so the replaced VCEO meets figures typed
  // both above and below it.
  run({{2, 0, kSiPnp}, {4, 1}, {7, 50}, {14, 10}});
  EXPECT_EQ(notices(), std::vector<std::string>{kAdjusted});
  // The type is above the adjusted row and survives. A choice row keeps its code in entered, here
  // 4, not the plain 1 of a typed number.
  EXPECT_EQ(sheet.entered[2], kSiPnp);
  // The adjusted row itself loses its flag too, so the loop starts at 4 and not at 5.
  for (int k = 4; k <= 19; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
  // Neither the typed 50 nor the usual 100: the default hFE is worked out again from the replaced
  // VCEO of 30 V.
  EXPECT_EQ(row(7), "139");
  EXPECT_EQ(row(14), "6");
  // The current field is left on the row whose entry was replaced.
  EXPECT_EQ(sheet.current_field, 4);
}

TEST_F(PowerBjtTest, TextRowsCarryManufacturerAndNote) {
  // Rows 1 and 3 are not typed in this test; they take their texts from these two remembered
  // values.
  sheet.last_manufacturer = "Mot";
  sheet.last_note = "TO220";
  // Without the specs the source line drops the " 80V 6A 6Mhz" part, and the manufacturer, date
  // and note take its place.
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  // Called after the flag is set, so that the date text matches it before the pass writes the
  // source line.
  ui::update_date_text();
  sheet.row_texts[0] = "MJE15030";
  // The entry {0, 0} marks the name row as typed, so the name set above stands instead of the
  // default TIP41B.
  run({{0, 0}, {2, 0, kGeNpn}});
  EXPECT_EQ(sheet.row_texts[1], "Mot");
  EXPECT_EQ(sheet.row_texts[2], "GeNPN");
  EXPECT_EQ(sheet.row_texts[3], "TO220");
  // The material is not written in the source line.
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=MJE15030;MJE15030;BJTs NPN;Power;Mot 03/97 TO220");
  // Eight letters fill the column: one blank before the nodes.
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT MJE15030 1 2 3");
}

TEST(PowerBjtRows, LabelLines) {
  const std::span<const worksheet::RowSpec> rows = devices::kPowerBjt.rows;
  // The cell is 15 columns wide, one less than the MOSFET's, so the unit has four columns and the
  // right-hand bar stands at index 58.
  const int width = devices::kPowerBjt.cell_width;
  const std::string bar(1, platform::kVLine1);
  struct Expected {
    int row;
    std::string line;
  } kLines[] = {
      {0, std::string(20, ' ') + ".SUBCKT Name (TIP41B) " + bar + std::string(15, ' ') + bar +
              " Affects:"},
      {8, std::string(10, ' ') + "High Current 50% HFE Point,  IH " + bar + std::string(11, ' ') +
              "A   " + bar + " IKF"},
      {10, std::string(8, ' ') + "Collector Saturation Voltage, VCE " + bar + std::string(11, ' ') +
               "V   " + bar + " RE, RC, RB"},
      {13, " (IB = IC/10, IC near ICmax/25) at IC(on) " + bar + std::string(11, ' ') + "A   " +
               bar + " IS, ISE"},
      {17, std::string(35, ' ') + "at VCB " + bar + std::string(11, ' ') + "V   " + bar + " CJC"},
  };
  for (const Expected& e : kLines) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(worksheet::label_line(rows[e.row], width), e.line);
  }
  // Row 1 has no "Affects" text: its right-hand bar becomes a tee, and a rule runs from there to
  // the screen edge, 59 + 21 = 80 columns.
  const std::string row1 = worksheet::label_line(rows[1], width);
  EXPECT_EQ(row1[58], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(59), std::string(21, platform::kHLine1));
}

// Every row reached by its short name, in any case and with or without
// the parentheses of VBE(on).
TEST(PowerBjtBatch, RowsByShortName) {
  std::ostringstream out, err;
  ASSERT_EQ(
      batch::run_batch({"power-bjt", "type=sip", "vceo=100", "VBE(on)=0.9", "COB=300"}, out, err),
      0)
      << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string text = out.str();
  EXPECT_NE(text.find("*SRC=TIP41B;TIP41B;BJTs PNP;Power; 100V 6A 6Mhz \n"), std::string::npos)
      << text;
  // RBS = 1800 / 100 + 0.5 = 18.5 shows that the lower-case vceo reached its row.
  EXPECT_NE(text.find("RBS  2 4  18.5\n"), std::string::npos) << text;
  // COB was given without VCB, so the default 5 V applies: 300 x (1 + 5 / 0.22)^0.2 = 565 pF.
  EXPECT_NE(text.find("CJC=565P "), std::string::npos) << text;
}

}  // namespace
