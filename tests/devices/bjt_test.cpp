// The bipolar transistor generator: defaults, adjustments and the model card,
// driven without the screen (one save-regeneration pass per run).
#include "devices/bjt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/glyphs.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

std::vector<std::string> notices;
void record_notice(const std::string& text) { notices.push_back(text); }

struct Entry {
  int row;
  double value;
  int flag = 1;  // the type code for row 2
};

const std::string kAdjusted = worksheet::kAdjustMessage;
const std::string kDomainError = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #1";
const std::string kSingularity = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #2";

class BjtTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    shell::notice_sink = record_notice;
    shell::device_index = 2;
    sheet.worksheet_device = 2;
  }

  // One pass over the given entries, then the listing.
  void run(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      sheet.entered[e.row] = e.flag;
      if (e.row > 3) sheet.values[e.row] = e.value;
    }
    sheet.worksheet_mode = worksheet::kModeRegenerate;
    devices::gen_bjt();
  }

  // "%.3G" of a row's value, as the figures are quoted on a data sheet.
  static std::string row(int k) { return platform::format_text("%.3G", sheet.values[k]); }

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
  EXPECT_EQ(sheet.listing.lines[1], ".MODEL MPSA06 NPN (IS=50.8F NF=1 BF=286 VAF=161 IKF=0.3 ISE=17.7P NE=2");
  EXPECT_EQ(sheet.listing.lines[2], "+ BR=4 NR=1 VAR=16 IKR=0.45 RE=0.103 RB=0.412 RC=41.2M XTB=1.5");
  EXPECT_EQ(sheet.listing.lines[3], "+ CJE=58.7P VJE=1.1 MJE=0.5 CJC=18.9P VJC=0.3 MJC=0.3 TF=725P TR=504N)");
  EXPECT_EQ(sheet.row_texts[0], "MPSA06");
  EXPECT_EQ(sheet.row_texts[2], "SiNPN");
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{4, "80"},    {5, "4"},     {6, "0.5"},    {7, "220"},  {8, "0.3"},   {9, "0.3"},  {10, "0.14"},
                 {11, "0.5"},  {12, "0.653"}, {13, "0.02"}, {14, "219"},  {15, "0.297"}, {16, "8"},  {17, "5"},
                 {18, "42.5"}, {19, "1"}};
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
     {"*SRC=MPSA06;MPSA06;BJTs PNP;Ge;", ".MODEL MPSA06 PNP (IS=2.51N ", " ISE=3.94N ", "CJC=40.2P", "CJE=125P",
      "TF=978P", "TR=679N)", " 80V 0.5A 163Mhz"},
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
    {"VCEO 0 is adjusted to 1",
     {{4, 0}},
     {{4, "1"}, {7, "935"}},
     {"VAF=18 ", "BF=1.22K "},
     {kAdjusted}},
    {"IL 3 mA",
     {{9, 3}},
     {{9, "3"}},
     {"BF=881 ", "ISE=56P "},
     {}},
    {"IL 10 mA above 11 x IH is adjusted to 10 x IH",
     {{9, 10}},
     {{9, "3"}},
     {"BF=881 ", "ISE=56P "},
     {kAdjusted}},
    {"IL far below IH is adjusted to 0.1 x IH",
     {{9, 0.0001}},
     {{9, "0.03"}},
     {},
     {kAdjusted}},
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
    {"VEBO below 0.1 V is adjusted to 1",
     {{5, 0.05}},
     {{5, "1"}},
     {"VAR=4 "},
     {kAdjusted}},
    {"hFE below 0.01 is adjusted to 1",
     {{7, 0.001}},
     {{7, "1"}},
     {"BF=1.3 "},
     {kAdjusted}},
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
    for (const char* fragment : c.fragments) EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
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
  shell::app_config.include_specs = 0;
  shell::app_config.include_date = 1;
  shell::update_date_text();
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
  if (icon == 0) GTEST_SKIP() << "no ICon whose ohmic drop is a double on this platform";
  run({{10, vcesat}, {11, icsat}, {13, icon}, {12, vbeon}});
  EXPECT_EQ(notices, std::vector<std::string>{kSingularity});
  EXPECT_EQ(row(12), platform::format_text("%.3G", vbeon));
  const std::string text = listing();
  EXPECT_NE(text.find("(IS=0 "), std::string::npos) << text;
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_EQ(text.find("inf"), std::string::npos) << text;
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

// The help file: plain ASCII, CR LF ends, at most 79 columns; line k + 5
// speaks of row k, and the model section opens at help_start_line.
TEST(BjtHelpFile, LinesBelongToTheirRows) {
  std::ifstream in(std::string(ZV_HELP_DIR) + "/" + devices::kBjt.help_file, std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
  ASSERT_GT(static_cast<int>(lines.size()), devices::kBjt.help_start_line + 10);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(lines[i].size(), 79u);
    for (unsigned char c : lines[i]) EXPECT_TRUE(c >= 32 && c < 127) << int(c);
  }
  const char* words[20] = {"Name",     "Manufacturer", "GeNPN", "note",     "VCEO", "VEBO", "ICmax",
                           "hFE",      "IH",           "IL",    "VCE(SAT)", "VCE(SAT)", "VBE(ON)", "VBE(ON)",
                           "fT",       "ts",           "COB",   "COB",      "CIB",  "CIB"};
  for (int k = 0; k <= devices::kBjt.last_field; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(lines[k + 5].find(words[k]), std::string::npos) << lines[k + 5];
  }
  EXPECT_NE(lines[devices::kBjt.help_start_line].find("MODEL"), std::string::npos);
}

}  // namespace
