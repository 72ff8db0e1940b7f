// The power MOSFET generator: defaults, the level and sign rules, the
// adjustments and the subcircuit, driven without the screen (one
// save-regeneration pass per run); its label lines and help file; a long
// DSUB line shown, saved and found again whole.
#include "devices/power_mosfet.h"

#include <gtest/gtest.h>

#include <filesystem>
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
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

std::vector<std::string> notices;

const std::string kAdjusted = worksheet::kAdjustMessage;

constexpr int kDevice = 7;
constexpr int kCodeP = 2;     // row 2
constexpr int kCodeDepl = 2;  // row 3

// On rows 2 and 3 the flag is the choice code.
using generator_run::Entry;

class PowerMosfetTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = kDevice;
    sheet.worksheet_device = kDevice;
  }

  // The entries typed, then the given number of passes (each one as a
  // recomputation of the screen would run it).
  static void run(const std::vector<Entry>& entries, int passes = 1) {
    generator_run::place(devices::kPowerMosfet, entries);
    for (int i = 0; i < passes; ++i) {
      generator_run::regenerate(devices::kPowerMosfet, notices);
    }
  }

  // "%.4G" of a row's value.
  static std::string row(int k) { return platform::format_text("%.4G", sheet.values[k]); }

  static std::vector<std::string> listing() {
    return {sheet.listing.lines.begin(), sheet.listing.lines.begin() + sheet.listing.last_line + 1};
  }
  static std::string listing_text() {
    std::string all;
    for (const std::string& line : listing()) all += line + "\n";
    return all;
  }
};

TEST_F(PowerMosfetTest, DefaultListing) {
  run({});
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.spec_text, " 60V 15A 0.08ohm");
  EXPECT_EQ(sheet.row_texts[0], "MP15N06E");
  EXPECT_EQ(sheet.row_texts[2], "N");
  EXPECT_EQ(sheet.row_texts[3], "Enh");
  EXPECT_EQ(listing(),
            (std::vector<std::string>{
                "*SRC=MP15N06E;MP15N06E;MOSFETs N;Power <=100V; 60V 15A 0.08ohm ",
                "*SYM=POWMOSN",
                ".SUBCKT MP15N06E 10 20 30",
                "*     TERMINALS:  D  G  S",
                "M1   1  2  3  3  DMOS L=1U W=1U",
                "RD  10  1  37M",
                "RS  40  3  3M",
                "RG  20  2  56",
                "CGS  2  3  432P",
                "EGD 12  0  2  1  1",
                "VFB 14  0  0",
                "FFB  2  1  VFB  1",
                "CGD 13 14  549P",
                "R1  13  0  1",
                "D1  12 13  DLIM",
                "DDG 15 14  DCGD",
                "R2  12 15  1",
                "D2  15  0  DLIM",
                "DSD  3 10  DSUB",
                "LS  30 40  7.5N",
                ".MODEL DMOS NMOS (LEVEL=3 VMAX=125K THETA=58.1M ETA=2M VTO=3.1 KP=6.46)",
                ".MODEL DCGD D (CJO=549P VJ=0.6 M=0.68)",
                ".MODEL DSUB D (IS=62.3N N=1.5 RS=25.3M BV=60 CJO=838P VJ=0.8 M=0.42 TT=318N)",
                ".MODEL DLIM D (IS=100U)",
                ".ENDS ",
            }));
  const struct {
    int row;
    const char* shown;
  } kFigures[] = {{5, "60"},   {6, "15"},     {7, "3.1"},    {8, "0.08"},
                  {9, "6"},    {10, "7.5"},   {11, "30"},    {12, "25"},
                  {13, "475"}, {14, "237.5"}, {15, "42.75"}, {16, "70"},
                  {17, "50"},  {18, "1.13"},  {19, "317.7"}, {20, "7.5"}};
  for (const auto& f : kFigures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// A pass with some rows typed: rows shown afterwards, listing lines by
// index (or fragments anywhere in it), the last line and the notices.
struct Case {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::pair<int, const char*>> rows;
  std::vector<std::pair<int, const char*>> lines;
  std::vector<const char*> fragments;
  int last_line;
  std::vector<std::string> notices;
};

const Case kCases[] = {
    {"Ls 0 leaves the inductor out and moves the model lines up",
     {{20, 0}},
     {{20, "0"}},
     {{6, "RS  30  3  3M"},
      {18, "DSD  3 10  DSUB"},
      {19, ".MODEL DMOS NMOS (LEVEL=3 VMAX=125K THETA=58.1M ETA=2M VTO=3.1 KP=6.46)"},
      {20, ".MODEL DCGD D (CJO=549P VJ=0.6 M=0.68)"},
      {22, ".MODEL DLIM D (IS=100U)"},
      {23, ".ENDS "}},
     {},
     23,
     {}},
    {"P-channel logic level at 800 V, 3 A, Ls 0",
     {{0, 0, 1, "MTP3P80L"}, {2, 0, kCodeP}, {5, 800}, {6, 3}, {20, 0}},
     {{7, "-1.7"}, {9, "2.188"}},
     {{0, "*SRC=MTP3P80L;MTP3P80L;MOSFETs P;Power >100V; 800V 3A 0.4ohm "},
      {1, "*SYM=POWMOSP"},
      {2, ".SUBCKT MTP3P80L 10 20 30"},
      {6, "RS  30  3  11M"},
      {9, "EGD 12  0  1  2  1"},
      {11, "FFB  1  2  VFB  1"},
      {18, "DSD 10  3  DSUB"},
      {19, ".MODEL DMOS PMOS (LEVEL=1 LAMBDA=2M VTO=-1.7 KP=2.23)"},
      {21, ".MODEL DSUB D (IS=12.5N N=1.5 RS=0.25 BV=800 CJO=291P VJ=0.8 M=0.42 TT=196N)"}},
     {},
     23,
     {}},
    {"P-channel enhancement: the threshold is negative",
     {{2, 0, kCodeP}},
     {{7, "-3.1"}},
     {{1, "*SYM=POWMOSP"},
      {20, ".MODEL DMOS PMOS (LEVEL=3 VMAX=125K THETA=58.1M ETA=2M VTO=-3.1 KP=6.46)"}},
     {},
     24,
     {}},
    {"N-channel depletion: the threshold is negative",
     {{3, 0, kCodeDepl}},
     {{7, "-3.1"}},
     {},
     {"VTO=-3.1 ", ";MOSFETs N;"},
     24,
     {}},
    {"P-channel depletion keeps a typed 2",
     {{2, 0, kCodeP}, {3, 0, kCodeDepl}, {7, 2}},
     {{7, "2"}, {9, "9.3"}},
     {},
     {".MODEL DMOS PMOS (LEVEL=3 ", " VTO=2 "},
     24,
     {}},
    {"V(BR)DSS exactly 600 V is level 1",
     {{5, 600}},
     {{18, "1.4"}},
     {{20, ".MODEL DMOS NMOS (LEVEL=1 LAMBDA=2M VTO=3.1 KP=3.36)"}},
     {"Power >100V;", " BV=600 "},
     24,
     {}},
    {"V(BR)DSS just below 600 V is level 3",
     {{5, 599.99}},
     {},
     {},
     {"(LEVEL=3 VMAX=1.25MEG "},
     24,
     {}},
    {"V(BR)DSS exactly 100 V is <=100V", {{5, 100}}, {}, {}, {"Power <=100V;"}, 24, {}},
    {"V(BR)DSS just above 100 V is >100V", {{5, 100.01}}, {}, {}, {"Power >100V;"}, 24, {}},
    {"a name ending in L defaults VGS(th) to 1.7",
     {{0, 0, 1, "IRL540L"}},
     {{7, "1.7"}, {9, "10.94"}},
     {},
     {" VTO=1.7 "},
     24,
     {}},
    {"|VTO| exactly 1 takes 50 x IDmax for gFS", {{7, 1}}, {{9, "750"}}, {}, {}, 24, {}},
    {"|VTO| just above 1 takes 1.24 x IDmax / |VTO|", {{7, 1.01}}, {{9, "18.42"}}, {}, {}, 24, {}},
    {"|VTO| exactly 2.25 keeps THETA at 0.08", {{7, 2.25}}, {}, {}, {" THETA=80M "}, 24, {}},
    {"|VTO| above 2.25 gives THETA 0.18 / |VTO|", {{7, 2.4}}, {}, {}, {" THETA=75M "}, 24, {}},
    {"Crss above 0.9 x Ciss, then above 0.9 x Coss: two adjustments",
     {{15, 450}},
     {{15, "42.75"}},
     {{12, "CGD 13 14  549P"}},
     {},
     24,
     {kAdjusted, kAdjusted}},
    {"Crss above 0.9 x Ciss only: one adjustment to Ciss / 2",
     {{14, 400}, {15, 450}},
     {{15, "237.5"}},
     {},
     {},
     24,
     {kAdjusted}},
    {"Crss above 0.9 x Coss: 0.18 x Coss", {{15, 220}}, {{15, "42.75"}}, {}, {}, 24, {kAdjusted}},
    {"Crss below 0.01 x Coss: 0.18 x Coss", {{15, 1}}, {{15, "42.75"}}, {}, {}, 24, {kAdjusted}},
    {"VSD 0.5: junction 0.45 V, RS 0.05 / IDmax",
     {{18, 0.5}},
     {{18, "0.5"}},
     {},
     {"(IS=140U N=1.5 RS=3.33M "},
     24,
     {}},
    {"a short fall time puts RG at its floor 150 / IDmax, silently",
     {{16, 1}},
     {{16, "1"}},
     {{7, "RG  20  2  10"}},
     {},
     24,
     {}},
    {"V(BR)DSS below 1 V becomes 5 V",
     {{5, 0.5}},
     {{5, "5"}, {18, "1.103"}},
     {},
     {" BV=5 ", "(LEVEL=3 VMAX=10.4K "},
     24,
     {kAdjusted}},
    {"IDmax 0 becomes 1 A",
     {{6, 0}},
     {{6, "1"}, {8, "1.2"}, {10, "0.5"}},
     {},
     {" 60V 1A 1.2ohm"},
     24,
     {kAdjusted}},
    {"rDS(on) below 1E-5 becomes 1.2 / IDmax", {{8, 1e-6}}, {{8, "0.08"}}, {}, {}, 24, {kAdjusted}},
    {"gFS below 0.05 x IDmax becomes 5 x IDmax", {{9, 0.7}}, {{9, "75"}}, {}, {}, 24, {kAdjusted}},
    {"ID below 1E-13 becomes IDmax / 2", {{10, 0}}, {{10, "7.5"}}, {}, {}, 24, {kAdjusted}},
    {"gos below 0.002 x IDmax becomes 2 x IDmax",
     {{11, 0.02}},
     {{11, "30"}},
     {},
     {},
     24,
     {kAdjusted}},
    {"VDS below 1 V becomes 25 V", {{12, 0.5}}, {{12, "25"}}, {}, {}, 24, {kAdjusted}},
    {"Ciss far below its default becomes the default",
     {{13, 0.4}},
     {{13, "475"}},
     {},
     {},
     24,
     {kAdjusted}},
    {"Coss below 0.005 x Ciss becomes Ciss / 2",
     {{14, 2}},
     {{14, "237.5"}},
     {},
     {},
     24,
     {kAdjusted}},
    {"tf below 0.07 ns becomes 70 ns", {{16, 0.05}}, {{16, "70"}}, {}, {}, 24, {kAdjusted}},
    {"Rgen below 10 ohms becomes 50 ohms", {{17, 5}}, {{17, "50"}}, {}, {}, 24, {kAdjusted}},
    {"VSD below 0.1 V becomes 1.1 V", {{18, 0.05}}, {{18, "1.1"}}, {}, {}, 24, {kAdjusted}},
    {"trr below 0.1 x IDmax^0.3 becomes its default",
     {{19, 0.2}},
     {{19, "317.7"}},
     {},
     {},
     24,
     {kAdjusted}},
    // An adjustment returns every later row to its default in the same pass.
    {"an adjustment clears the entries below it",
     {{13, 1000}, {16, 10}, {12, 0}},
     {{12, "25"}, {13, "475"}, {16, "70"}},
     {},
     {},
     24,
     {kAdjusted}},
};

TEST_F(PowerMosfetTest, TypedEntries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.entries);
    for (auto [k, shown] : c.rows) {
      SCOPED_TRACE(k);
      EXPECT_EQ(row(k), shown);
    }
    for (auto [index, text] : c.lines) {
      SCOPED_TRACE(index);
      EXPECT_EQ(sheet.listing.lines[index], text);
    }
    const std::string all = listing_text();
    for (const char* fragment : c.fragments)
      EXPECT_NE(all.find(fragment), std::string::npos) << fragment << "\n" << all;
    EXPECT_EQ(sheet.listing.last_line, c.last_line);
    EXPECT_EQ(notices, c.notices);
    const std::string upper = platform::to_upper(all);
    EXPECT_EQ(upper.find("INF"), std::string::npos) << all;
    EXPECT_EQ(upper.find("NAN"), std::string::npos) << all;
  }
}

// RG, worked out from the fall time, is held at 150 / IDmax: a fall time
// whose RG falls just below that floor gives the floor, one just above it
// keeps its own RG.
TEST_F(PowerMosfetTest, RGJustBelowItsFloorOf150OverIDmaxIsRaisedToIt) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* rg_line;
  } const kCases[] = {
      {"tf 39 ns: RG 9 ohms, below 150 / 15 A", {{16, 39}}, "RG  20  2  10"},
      {"tf 40 ns: RG 10.6 ohms, just above", {{16, 40}}, "RG  20  2  10.6"},
      {"IDmax 30 A, tf 72 ns: RG 4.5 ohms, below 150 / 30 A", {{6, 30}, {16, 72}}, "RG  20  2  5"},
      {"IDmax 30 A, tf 73 ns: RG 5.26 ohms, just above", {{6, 30}, {16, 73}}, "RG  20  2  5.26"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.entries);
    EXPECT_EQ(sheet.listing.lines[7], c.rg_line);
    EXPECT_EQ(notices, std::vector<std::string>{});
  }
}

// The threshold's sign follows channel and mode on every pass, however often
// the worksheet is recomputed and whatever an earlier pass left in the row.
TEST_F(PowerMosfetTest, ThresholdSignHoldsOnEveryPass) {
  run({{2, 0, kCodeP}, {7, 2}}, 4);
  EXPECT_EQ(sheet.values[7], -2);
  EXPECT_EQ(sheet.entered[7], 1);
  EXPECT_NE(listing_text().find(" VTO=-2 "), std::string::npos);

  struct Step {
    const char* name;
    int channel, mode;
    double shown;
  } const kSteps[] = {
      {"N enhancement", 1, 0, 2},
      {"N depletion", 1, kCodeDepl, -2},
      {"P depletion", kCodeP, kCodeDepl, 2},
      {"P enhancement", kCodeP, 0, -2},
      {"N enhancement again", 0, 1, 2},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    sheet.entered[2] = s.channel;
    sheet.entered[3] = s.mode;
    for (int pass = 0; pass < 3; ++pass) {
      run({}, 1);
      EXPECT_EQ(sheet.values[7], s.shown);
      EXPECT_NE(listing_text().find(platform::format_text(" VTO=%g ", s.shown)), std::string::npos);
    }
  }
  EXPECT_TRUE(notices.empty());
}

TEST_F(PowerMosfetTest, TextRowsCarryManufacturerAndNote) {
  sheet.last_manufacturer = "IR";
  sheet.last_note = "LowRDS";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  ui::update_date_text();
  run({{0, 0, 1, "IRF540"}});
  EXPECT_EQ(sheet.row_texts[1], "IR");
  EXPECT_EQ(sheet.row_texts[4], "LowRDS");
  EXPECT_EQ(sheet.spec_text, "");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=IRF540;IRF540;MOSFETs N;Power <=100V;IR 03/97 LowRDS");
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT IRF540   10 20 30");
}

TEST(PowerMosfetRows, LabelLines) {
  using worksheet::label_line;
  const auto& kind = devices::kPowerMosfet;
  ASSERT_EQ(kind.cell_width, 16);
  // Row 11: label to column 41, a vertical line in 43, the unit in columns
  // 12 to 16 of the 16-column cell (55 to 59), a vertical line in 60, then
  // the Affects text.
  const std::string row11 = label_line(kind.rows[11], kind.cell_width);
  EXPECT_EQ(row11.substr(0, 41), std::string(18, ' ') + "Output Conductance, gos");
  EXPECT_EQ(row11.substr(41, 2), std::string(" ") + platform::kVLine1);
  EXPECT_EQ(row11.substr(43, 16), std::string(11, ' ') + "mmhos");
  EXPECT_EQ(row11.substr(59), std::string(1, platform::kVLine1) + " LAMBDA, ETA");
  // The longest label starts in column 1; the longest Affects text ends in
  // column 80.
  EXPECT_EQ(label_line(kind.rows[18], 16).substr(0, 41),
            "Source-Drain Diode On-Volt. at IDmax, VSD");
  EXPECT_EQ(label_line(kind.rows[12], 16).substr(59),
            std::string(1, platform::kVLine1) + " CGS, DSD, CGD, DCGD");
  EXPECT_EQ(label_line(kind.rows[12], 16).size(), 80u);
  // Row 1: a tee in column 60 and 20 horizontal lines to column 80.
  const std::string row1 = label_line(kind.rows[1], 16);
  EXPECT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[59], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(60), std::string(20, platform::kHLine1));
  EXPECT_EQ(label_line(kind.rows[0], 16).substr(59),
            std::string(1, platform::kVLine1) + " Affects:");
}

// Short names are unique per device, compared without regard to case and
// with parentheses ignored, and hold no blank or shell metacharacter.
TEST(PowerMosfetRows, ShortNamesAreUniqueAndShellSafe) {
  const auto& kind = devices::kPowerMosfet;
  std::vector<std::string> seen;
  for (int k = 0; k <= kind.last_field(); ++k) {
    std::string key;
    for (char ch : std::string(kind.rows[k].short_name)) {
      EXPECT_EQ(std::string(" *?[]{};&|<>$'\"\\!#~,").find(ch), std::string::npos)
          << kind.rows[k].short_name;
      if (ch != '(' && ch != ')') key += ch;
    }
    key = platform::to_upper(key);
    for (const std::string& other : seen) EXPECT_NE(key, other) << "row " << k;
    seen.push_back(key);
  }
}

// A DSUB line of more than 80 characters (BV 1.25K and five-character IS,
// RS, CJO and TT) is held whole in the listing, shown as far as the window
// reaches, saved whole and found again whole by the next save.
class PowerMosfetLongLine : public PowerMosfetTest {
 protected:
  void SetUp() override {
    PowerMosfetTest::SetUp();
    std::filesystem::create_directory(folder.path() / "LIB");
    ui::app_config.library_path = "LIB";
  }
  testing_support::TempFolder folder;
};

TEST_F(PowerMosfetLongLine, IsShownSavedAndFoundWhole) {
  run({{5, 1250}, {14, 300}, {18, 1.13}, {19, 1230}});
  const std::string dsub =
      ".MODEL DSUB D (IS=62.3N N=1.5 RS=25.3M BV=1.25K CJO=1.06N VJ=0.8 M=0.42 TT=1.23U)";
  ASSERT_EQ(dsub.size(), 81u);
  ASSERT_EQ(sheet.listing.lines[22], dsub);
  EXPECT_EQ(sheet.listing.lines[23], ".MODEL DLIM D (IS=100U)");

  // The listing window: the line's first 79 characters after a blank; the
  // next line is the next listing line.
  notices.clear();
  auto& view = viewer::view_state;
  view.lower_window_mode = viewer::WindowMode::listing;
  view.separator_line = 18;
  view.view_top_line = 19;  // the last page: slots 19 to 24
  view.view_draw_only = true;
  viewer::text_viewer();
  EXPECT_EQ(con.line_text(22), " " + dsub.substr(0, 79));
  EXPECT_EQ(con.line_text(23).substr(0, 24), " .MODEL DLIM D (IS=100U)");

  // Saved twice: the second save finds the first copy (its long line
  // included) and replaces it, so the file holds the listing once, whole.
  auto save = [this](std::vector<int> keys) {
    con.on_empty = testing_support::answering_notices(
        notices, [keys, next = size_t{0}](platform::MemoryConsole& c) mutable {
          if (next >= keys.size()) return false;
          c.push_key(keys[next++]);
          return true;
        });
    sheet.worksheet_mode = worksheet::kModeChanged;
    library::save_to_library();
    con.on_empty = nullptr;
  };
  save({platform::kEnter, platform::kEnter});
  // The listing as saved: the worksheet's rows line after its "*SRC=" line.
  std::vector<std::string> saved = listing();
  saved.insert(saved.begin() + 1, "* rows: power-mosfet 5=1250 14=300 18=1.13 19=1230");
  std::string stored;
  for (const std::string& line : saved) stored += line + "\r\n";
  stored += "**********\r\n";
  const std::string header =
      "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n**********\r\n";
  EXPECT_EQ(folder.read("LIB/ZV24.LIB"), header + stored);

  save({platform::kEnter, 'y', platform::kEnter});
  EXPECT_NE(con.screen_text().find("1 previous POWER MOSFET 'MP15N06E' found"), std::string::npos)
      << con.screen_text();
  EXPECT_EQ(folder.read("LIB/ZV24.LIB"), header + stored);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
}

// The command line: the default subcircuit, 25 lines, and nothing on the
// error stream.
TEST(PowerMosfetBatch, DefaultSubcircuit) {
  std::ostringstream out, err;
  EXPECT_EQ(batch::run_batch({"power-mosfet"}, out, err), 0);
  EXPECT_EQ(err.str(), "");
  std::istringstream lines(out.str());
  std::vector<std::string> listing;
  for (std::string line; std::getline(lines, line);) listing.push_back(line);
  ASSERT_EQ(listing.size(), 25u);
  EXPECT_EQ(listing[1], "*SYM=POWMOSN");
  EXPECT_EQ(listing[24], ".ENDS ");
}

}  // namespace
