// The bipolar transistor generator: defaults, adjustments and the model card,
// driven without the screen (one save-regeneration pass per run).
#include "devices/bjt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/generator_run.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

std::vector<std::string> notices;

// For row 2 the flag is the type code.
using generator_run::Entry;

const std::string kAdjusted = worksheet::kAdjustMessage;
const std::string kDomainError = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #1";
const std::string kSingularity = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #2";

class BjtTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = 2;
    sheet.worksheet_device = 2;
  }

  // One pass over the given entries, then the listing.
  void run(const std::vector<Entry>& entries) {
    generator_run::place(devices::kBjt, entries);
    generator_run::regenerate(devices::kBjt, notices);
  }

  // "%.3G" of a row's value, as the figures are quoted on a data sheet.
  static std::string row(int k) { return platform::format_text("%.3G", sheet.values[k]); }

  // No infinity or NaN printed ("%G" writes them as INF and NAN).
  static bool all_finite(const std::string& text) {
    const std::string upper = platform::to_upper(text);
    return upper.find("INF") == std::string::npos && upper.find("NAN") == std::string::npos;
  }

  static std::string listing() {
    std::string all;
    for (int i = 0; i <= sheet.listing.last_line; ++i) all += sheet.listing.lines[i] + "\n";
    return all;
  }
};

TEST_F(BjtTest, DefaultSiliconNpnListing) {
  run({});
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.listing.last_line, 3);
  EXPECT_EQ(sheet.spec_text, " 80V 0.5A 219Mhz");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=MPSA06;MPSA06;BJTs NPN;Si; 80V 0.5A 219Mhz ");
  EXPECT_EQ(sheet.listing.lines[1],
            ".MODEL MPSA06 NPN (IS=50.8F NF=1 BF=286 VAF=161 IKF=0.3 ISE=17.7P NE=2");
  EXPECT_EQ(sheet.listing.lines[2],
            "+ BR=4 NR=1 VAR=16 IKR=0.45 RE=0.103 RB=0.412 RC=41.2M XTB=1.5");
  EXPECT_EQ(sheet.listing.lines[3],
            "+ CJE=58.7P VJE=1.1 MJE=0.5 CJC=18.9P VJC=0.3 MJC=0.3 TF=725P TR=504N)");
  EXPECT_EQ(sheet.row_texts[0], "MPSA06");
  EXPECT_EQ(sheet.row_texts[2], "SiNPN");
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{4, "80"},    {5, "4"},    {6, "0.5"},    {7, "220"},   {8, "0.3"},  {9, "0.3"},
                 {10, "0.14"}, {11, "0.5"}, {12, "0.653"}, {13, "0.02"}, {14, "219"}, {15, "0.297"},
                 {16, "8"},    {17, "5"},   {18, "42.5"},  {19, "1"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// A pass with some rows typed: what the rows show afterwards, fragments of
// the listing and the notices.
struct Case {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::pair<int, const char*>> rows;  // row, "%.3G" of its value
  std::vector<const char*> fragments;             // each somewhere in the listing
  std::vector<std::string> notices;
};

const Case kCases[] = {
    {"germanium PNP defaults",
     {{2, 0, 2}},
     {{14, "163"}, {16, "17"}, {12, "0.373"}},
     {"*SRC=MPSA06;MPSA06;BJTs PNP;Ge;", ".MODEL MPSA06 PNP (IS=2.51N ", " ISE=3.94N ", "CJC=40.2P",
      "CJE=125P", "TF=978P", "TR=679N)", " 80V 0.5A 163Mhz"},
     {}},
    {"germanium NPN",
     {{2, 0, 1}},
     {{14, "219"}, {16, "8"}},
     {"BJTs NPN;Ge;", ".MODEL MPSA06 NPN (IS=2.51N "},
     {}},
    {"silicon NPN typed (code 3) is the default type",
     {{2, 0, 3}},
     {{12, "0.653"}},
     {".MODEL MPSA06 NPN (IS=50.8F "},
     {}},
    {"silicon PNP typed: code 4, PNP polarity, silicon offset",
     {{2, 0, 4}},
     {{12, "0.653"}, {14, "163"}, {16, "17"}},
     {"BJTs PNP;Si;", ".MODEL MPSA06 PNP (IS=50.8F "},
     {}},
    {"ICmax 0 is adjusted to 0.5 A", {{6, 0}}, {{6, "0.5"}}, {}, {kAdjusted}},
    {"ICmax of exactly 1E-13 A stays", {{6, 1e-13}}, {{6, "1E-13"}}, {}, {}},
    {"VCEO 0 is adjusted to 1",
     {{4, 0}},
     {{4, "1"}, {7, "935"}},
     {"VAF=18 ", "BF=1.22K "},
     {kAdjusted}},
    {"IL 3 mA", {{9, 3}}, {{9, "3"}}, {"BF=881 ", "ISE=56P "}, {}},
    {"IL 10 mA above 11 x IH is adjusted to 10 x IH",
     {{9, 10}},
     {{9, "3"}},
     {"BF=881 ", "ISE=56P "},
     {kAdjusted}},
    {"IL far below IH is adjusted to 0.1 x IH", {{9, 0.0001}}, {{9, "0.03"}}, {}, {kAdjusted}},
    {"VCE(SAT) 0.02 is adjusted to 0.14",
     {{10, 0.02}},
     {{10, "0.14"}},
     {"RE=0.103 RB=0.412 RC=41.2M "},
     {kAdjusted}},
    {"ICmax sets every default",
     {{6, 2}},
     {{7, "139"}, {8, "1.2"}, {11, "2"}, {13, "0.08"}, {14, "110"}, {16, "29"}},
     {" 80V 2A 110Mhz"},
     {}},
    {"VEBO below 0.1 V is adjusted to 1", {{5, 0.05}}, {{5, "1"}}, {"VAR=4 "}, {kAdjusted}},
    {"hFE below 0.01 is adjusted to 1", {{7, 0.001}}, {{7, "1"}}, {"BF=1.3 "}, {kAdjusted}},
    {"IH far below ICmax is adjusted to 0.6 x ICmax",
     {{8, 0.001}},
     {{8, "0.3"}},
     {"IKF=0.3 ", "IKR=0.45 "},
     {kAdjusted}},
    {"ICsat far below ICmax is adjusted to ICmax",
     {{11, 0.001}},
     {{11, "0.5"}, {10, "0.14"}},
     {},
     {kAdjusted}},
    {"ICon far below ICmax is adjusted to 0.04 x ICmax",
     {{13, 0.0001}},
     {{13, "0.02"}},
     {},
     {kAdjusted}},
    {"VBE(ON) below half the offset is adjusted to the offset",
     {{12, 0.3}},
     {{12, "0.65"}},
     {},
     {kAdjusted}},
    {"fT below 0.01 MHz is adjusted to 0.1",
     {{14, 0.001}},
     {{14, "0.1"}, {15, "650"}},
     {"TF=1.59U "},
     {kAdjusted}},
    // A large saturation voltage at a small ICsat puts more ohmic drop into
    // VBE(ON) than was typed: IS comes out negative and is written so, and
    // the power function of the leakage reports the domain error.
    {"ohmic drop above the typed VBE(ON)",
     {{10, 5}, {11, 0.01}, {12, 0.7}},
     {{10, "5"}, {11, "0.01"}, {12, "0.7"}},
     {"(IS=-4M ", " ISE=0 "},
     {kDomainError}},
};

TEST_F(BjtTest, TypedEntries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.entries);
    for (auto [k, shown] : c.rows) {
      SCOPED_TRACE(k);
      EXPECT_EQ(row(k), shown);
    }
    const std::string text = listing();
    for (const char* fragment : c.fragments)
      EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    EXPECT_EQ(notices, c.notices);
    EXPECT_TRUE(all_finite(text)) << text;
  }
}

TEST_F(BjtTest, AdjustmentReturnsLaterRowsToTheirDefaults) {
  // VCEO 0 is adjusted: every row from 4 on, hFE and fT included, loses its
  // entry, while the rows above keep theirs.
  run({{2, 0, 4}, {4, 0}, {7, 50}, {14, 300}});
  EXPECT_EQ(notices, std::vector<std::string>{kAdjusted});
  EXPECT_EQ(sheet.entered[2], 4);
  for (int k = 4; k <= 19; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
  EXPECT_EQ(row(7), "935");
  EXPECT_EQ(row(14), "163");
  EXPECT_EQ(sheet.current_field, 4);
}

TEST_F(BjtTest, TextRowsCarryManufacturerAndNote) {
  sheet.last_manufacturer = "IR";
  sheet.last_note = "fast";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  ui::update_date_text();
  sheet.row_texts[0] = "2N2222";
  run({{0, 0}});
  EXPECT_EQ(sheet.row_texts[1], "IR");
  EXPECT_EQ(sheet.row_texts[3], "fast");
  EXPECT_EQ(sheet.spec_text, "");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=2N2222;2N2222;BJTs NPN;Si;IR 03/97 fast");
  EXPECT_TRUE(platform::starts_with_nocase(sheet.listing.lines[1], ".MODEL 2N2222 NPN (IS="));
}

// An on-voltage exactly equal to the ohmic drop leaves a zero denominator in
// IS. Such a value exists only where the drop, computed in extended
// precision, is exactly a double: the search finds an ICon where it is.
TEST_F(BjtTest, OnVoltageEqualToOhmicDropIsASingularity) {
  const double vcesat = 5, icsat = 0.01;
  const long double rsat = (vcesat - 0.037L) / icsat;
  const long double re = 0.5L * rsat, rb = 2 * rsat;
  double icon = 0, vbeon = 0;
  for (int i = 0; i < 200000 && icon == 0; ++i) {
    const double candidate = 0.001 + i * 1e-7;
    const long double drop = (0.1L * rb + re) * candidate;
    if (static_cast<long double>(static_cast<double>(drop)) == drop) {
      icon = candidate;
      vbeon = static_cast<double>(drop);
    }
  }
#if defined(__x86_64__) || defined(__i386__)
  // Extended precision is the 80-bit format here: the search always finds one.
  ASSERT_NE(icon, 0) << "no ICon whose ohmic drop is a double";
#else
  if (icon == 0) GTEST_SKIP() << "no ICon whose ohmic drop is a double on this platform";
#endif
  run({{10, vcesat}, {11, icsat}, {13, icon}, {12, vbeon}});
  EXPECT_EQ(notices, std::vector<std::string>{kSingularity});
  EXPECT_EQ(row(12), platform::format_text("%.3G", vbeon));
  const std::string text = listing();
  EXPECT_NE(text.find("(IS=0 "), std::string::npos) << text;
  EXPECT_TRUE(all_finite(text)) << text;
}

TEST_F(BjtTest, LabelLines) {
  using worksheet::label_line;
  const auto& rows = devices::kBjt.rows;
  // Row 8: label ends in column 41, a vertical line in 43, the unit in
  // column 12 of the 15-column cell (55), a vertical line in 59, the Affects.
  const std::string row8 = label_line(rows[8], devices::kBjt.cell_width);
  EXPECT_EQ(row8.substr(0, 41), std::string(10, ' ') + "High Current 50% HFE Point,  IH");
  EXPECT_EQ(row8.substr(41, 2), std::string(" ") + platform::kVLine1);
  EXPECT_EQ(row8.substr(43, 15), std::string(11, ' ') + "A   ");
  EXPECT_EQ(row8.substr(58), std::string(1, platform::kVLine1) + " IKF");
  EXPECT_NE(label_line(rows[9], 15).find("Low Current 50% HFE Point,  IL"), std::string::npos);
  EXPECT_EQ(label_line(rows[9], 15).substr(43, 15), std::string(11, ' ') + "mA  ");
  EXPECT_EQ(label_line(rows[14], 15).substr(43, 15), std::string(11, ' ') + "MHz ");
  // Row 1: a tee in column 59 and 21 horizontal lines to column 80.
  const std::string row1 = label_line(rows[1], 15);
  EXPECT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[58], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(59), std::string(21, platform::kHLine1));
  // Row 6, the longest label, starts in column 2.
  EXPECT_EQ(label_line(rows[6], 15).substr(0, 41), " Max. Continuous Collector Current, ICmax");
}

// The worksheet screen with the BJT's twenty rows, driven by keys.
class BjtScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const testing_support::ShippedHelp help =
        testing_support::shipped_help(devices::kBjt.help_file);
    help_bytes = help.bytes;
    help_lines = help.lines;
    folder.write(devices::kBjt.help_file, help_bytes);
    testing_support::open_like_menu(2);
  }

  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next stage's
  // check looks at the screen and its keys are typed.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kBjt, stages);
  }

  // The label text of a row as the form shows it (columns 1 to 41).
  static std::string label_text(int row) {
    return worksheet::label_line(devices::kBjt.rows[row], 15).substr(0, 41);
  }

  testing_support::TempFolder folder;
  std::string help_bytes;
  std::vector<std::string> help_lines;
};

const std::vector<int> kDown = {0, platform::kDown};
const std::vector<int> kUp = {0, platform::kUp};

// Sixteen form lines (2 to 17) for twenty rows: the cursor row stays at least
// one line above the last form line, and at the end the last form line stays
// empty. The help window's first line is the help file's line about the row.
TEST_F(BjtScreenTest, FormScrollsAndHelpFollowsTheCursor) {
  std::vector<Stage> stages;
  for (int k = 0; k <= 20; ++k) {
    const int row = std::min(k, 19);  // one Down more than there are rows
    stages.push_back({[this, row] {
                        SCOPED_TRACE(row);
                        const int scroll = std::clamp(row - 14, 0, 5);
                        EXPECT_EQ(sheet.current_field, row);
                        EXPECT_EQ(worksheet::screen.form_scroll, scroll);
                        for (int i = 0; i < 16; ++i) {
                          const int t = scroll + i;
                          if (t > 19) {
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
                      k < 20 ? kDown : std::vector<int>{platform::kEsc}});
  }
  run(stages);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
}

TEST_F(BjtScreenTest, FormLinesAsShown) {
  auto shown = [this](int line) {
    std::string text = con.line_text(line);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  run({{[&] {
          EXPECT_EQ(shown(2),
                    "                     .MODEL Name (MPSA06) │ MPSA06        │ Affects:");
          EXPECT_EQ(
              shown(3),
              "             MANUFACTURER (Mot, TI, etc.) │               ├─────────────────────");
          EXPECT_EQ(shown(4),
                    "           Type (GeNPN/GePNP/SiNPN/SiPNP) │ SiNPN         │ IS, ISE");
          EXPECT_EQ(shown(5), "         NOTE (user, LoLimit, fast, etc.) │               │");
          EXPECT_EQ(shown(9), "                   Peak Current Gain, hFE │   220.238     │ BF");
          EXPECT_EQ(shown(10), "          High Current 50% HFE Point,  IH │     0.300 A   │ IKF");
          EXPECT_EQ(shown(11), "           Low Current 50% HFE Point,  IL │     0.300 mA  │ ISE");
          EXPECT_EQ(shown(16), "         Max. Gain-Bandwidth Product,  fT │   219.203 MHz │ TF");
          EXPECT_EQ(shown(17), "            Storage Time at I(fTmax),  ts │     0.297 us  │ TR");
          EXPECT_EQ(
              shown(18),
              "═══════════════════════════════[ BJT MODEL HELP ]═══════════════════════════════");
        },
        {platform::kEsc}}});
}

// The type row reads the first three letters of the typed text.
TEST_F(BjtScreenTest, TypeRowTakesTheCodeOfTheTypedName) {
  auto typed = [](const std::string& text) {
    std::vector<int> keys(text.begin(), text.end());
    keys.push_back(platform::kEnter);
    return keys;
  };
  std::vector<int> to_type_row = kDown;
  to_type_row.insert(to_type_row.end(), kDown.begin(), kDown.end());
  std::vector<int> sip = typed("sip");
  sip.insert(sip.begin(), to_type_row.begin(), to_type_row.end());
  std::vector<int> back_and_si = kUp;
  for (int k : typed("si")) back_and_si.push_back(k);
  std::vector<int> back_and_gep = kUp;
  for (int k : typed("GEPNP")) back_and_gep.push_back(k);
  run({{nullptr, sip},
       {[] {
          EXPECT_EQ(sheet.entered[2], 4);
          EXPECT_EQ(sheet.row_texts[2], "SiPNP");
          EXPECT_NE(sheet.listing.lines[1].find(".MODEL MPSA06 PNP (IS=50.8F "), std::string::npos);
        },
        back_and_si},
       {[this] {
          // Two letters name no type (SiNPN or SiPNP?): a notice lists the
          // choices and the row keeps the type it had.
          EXPECT_NE(con.line_text(21).find("NO SUCH CHOICE - TYPE ONE OF  GeNPN/GePNP/SiNPN/SiPNP"),
                    std::string::npos)
              << con.screen_text();
          EXPECT_EQ(sheet.entered[2], 4);
          EXPECT_EQ(sheet.row_texts[2], "SiPNP");
        },
        [&] {
          std::vector<int> keys{platform::kEnter};  // the notice
          keys.insert(keys.end(), back_and_gep.begin(), back_and_gep.end());
          return keys;
        }()},
       {[] {
          EXPECT_EQ(sheet.entered[2], 2);
          EXPECT_EQ(sheet.row_texts[2], "GePNP");
          EXPECT_NE(sheet.listing.lines[0].find("BJTs PNP;Ge;"), std::string::npos);
        },
        {platform::kEsc, platform::kEsc}}});
}

}  // namespace
