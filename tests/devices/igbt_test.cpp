// The IGBT generator: defaults, the sign rules, the optional networks, the
// adjustments and the three refusals, run on the worksheet screen of an
// in-memory console; its label lines and help file.
#include "devices/igbt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "devices/generator_run.h"
#include "library/library_file.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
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

using worksheet::screen;
using worksheet::sheet;

std::vector<std::string> notices;

const std::string kAdjusted = worksheet::kAdjustMessage;
const std::string kRefused = worksheet::kRejectMessage;

// Index of the IGBT in the device list. IgbtTest puts it in both ui::device_index and
// sheet.worksheet_device.
constexpr int kDevice = 8;
// The code row 2 holds in sheet.entered for P-channel. Code 1 is N-channel, which the sign test
// types to switch back.
constexpr int kCodeP = 2;

// On row 2 the flag is the channel code.
using generator_run::Entry;

// Ends a run whose refusal came back in the pass run again after it: the
// screen is shown then, and would wait for the user to change a row above.
struct RefusedEveryPass {};

class IgbtTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = kDevice;
    sheet.worksheet_device = kDevice;
    viewer::view_state.lower_window_mode =
        viewer::WindowMode::listing;  // the listing: no help file needed
    refused_every_pass = false;
  }

  // The entries typed, then the generator on its screen: a screen after a
  // finished pass asks for `recomputations` more passes (a key that only
  // moves nothing) and is then left with Esc; the screen that a refusal
  // opens (it came back in the pass run again) ends the run.
  void run(const std::vector<Entry>& entries, int recomputations = 0) {
    generator_run::place(devices::kIgbt, entries);
    sheet.worksheet_mode = worksheet::kModeSaved;
    sheet.current_field = 0;
    int left = recomputations;
    con.on_empty = testing_support::answering_notices(notices, [&left](platform::MemoryConsole& c) {
      if (screen.relabel_pending) throw RefusedEveryPass{};
      if (left-- > 0) {
        c.push_ext(platform::kF10);
      } else {
        c.push_key(platform::kEsc);
      }
      return true;
    });
    try {
      worksheet::run_worksheet(devices::kIgbt);
    } catch (const RefusedEveryPass&) {
      refused_every_pass = true;
    }
    con.on_empty = nullptr;
    con.clear_keys();
  }

  // "%.4G" of a row's value.
  static std::string row(int k) { return platform::format_text("%.4G", sheet.values[k]); }

  // last_line is the index of the last line in use, not a count, hence the + 1: 33 gives 34 lines.
  // Entries of lines beyond it are not part of the listing.
  static std::vector<std::string> listing() {
    return {sheet.listing.lines.begin(), sheet.listing.lines.begin() + sheet.listing.last_line + 1};
  }
  static std::string listing_text() {
    std::string all;
    // The line end after each line keeps a fragment that has no line end of its own from matching
    // across two lines.
    for (const std::string& line : listing()) all += line + "\n";
    return all;
  }

  bool refused_every_pass = false;
};

// Pins the whole listing of an untouched sheet, then the figures behind it. The two can be checked
// against each other: CGE 1.54N is Cies 1544 less Cres 7.51, the 13 on DLV is C1/C2 14 less 1, the
// 19 in ESD is VCT, and BF 5.1 is 0.836 / (1 - 0.836).
TEST_F(IgbtTest, DefaultListing) {
  run({});
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(refused_every_pass);
  EXPECT_EQ(sheet.spec_text, " 600V 40A 24.4NS");
  EXPECT_EQ(sheet.row_texts[0], "IRGBC40U");
  EXPECT_EQ(sheet.row_texts[2], "N");
  EXPECT_EQ(listing(),
            (std::vector<std::string>{
                "*SRC=IRGBC40U;IRGBC40U;IGBTs;No Diode; 600V 40A 24.4NS ",
                "*SYM=IGBT",
                ".SUBCKT IRGBC40U 71 72 73",
                "*     TERMINALS:  C  G  E",
                "Q1  83 81 85     QOUT",
                "M1  81 82 83 83  MFIN L=1U W=1U",
                "DSD 83 81  DO",
                "DBE 85 81  DE",
                "RC  85 71  23.9M",
                "RE  83 74  2.39M",
                "RG  72 82  18.2",
                "CGE 82 83  1.54N",
                "EGD 91  0 82 81  1",
                "VFB 93  0  0",
                "FFB 82 81  VFB  1",
                "CGD 92 93  1.76N",
                "R1  92  0  1",
                "D1  91 92  DLIM",
                "DHV 94 93  DR",
                "R2  91 94  1",
                "D2  94  0  DLIM",
                "LE  73 74  7.5N",
                "DLV 94 95  DR 13",
                "RLV 95  0  1",
                "ESD 96 93  POLY(1) 83 81 19  1",
                "MLV 95 96 93 93  SW",
                ".MODEL SW NMOS (LEVEL=3 VTO=0 KP=5)",
                ".MODEL QOUT PNP (IS=378F NF=1.2 BF=5.1 CJE=4N TF=24.4N XTB=1.3)",
                ".MODEL MFIN NMOS (LEVEL=3 VMAX=400K THETA=50M ETA=2.01M VTO=4.8 KP=2.14)",
                ".MODEL DR D (IS=37.8F CJO=125P VJ=1 M=0.82)",
                ".MODEL DO D (IS=37.8F BV=599 CJO=2.24N VJ=1 M=0.7)",
                ".MODEL DE D (IS=37.8F BV=15 N=2)",
                ".MODEL DLIM D (IS=100N)",
                ".ENDS",
            }));
  // The figures are compared as "%.4G" text, so a change beyond the fourth digit goes unnoticed
  // here.
  const struct {
    int row;
    const char* shown;
  } kFigures[] = {{4, "600"}, {5, "15"},    {6, "40"},     {7, "2.7"},    {8, "40"},
                  {9, "15"},  {10, "4.8"},  {11, "14"},    {12, "20"},    {13, "80.27"},
                  {14, "30"}, {15, "1544"}, {16, "210"},   {17, "7.51"},  {18, "19"},
                  {19, "14"}, {20, "10"},   {21, "145.5"}, {22, "97.46"}, {23, "0.836"},
                  {24, "7.5"}};
  for (const auto& f : kFigures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// A run with some rows typed: rows shown afterwards, listing lines by index
// (or fragments anywhere in it), the last line, the notices and whether the
// refusal came back on every pass.
struct Case {
  const char* name;
  // All of these are in the sheet before the first pass, unlike entries on the screen, which are
  // recomputed one by one.
  std::vector<Entry> entries;
  std::vector<std::pair<int, const char*>> rows;
  std::vector<std::pair<int, const char*>> lines;
  // Used where only one figure matters, such as BF = r / (1 - r) for the I2/I1 ratio r: 0.98 gives
  // 49, 0.5 gives 1 and 0.836 gives 5.1. The spaces around a fragment keep " BF=1 " from matching
  // a longer number.
  std::vector<const char*> fragments;
  // 33 with everything present. Le 0 drops the LE line and gives 32. Leaving out the transition
  // network drops DLV, RLV, ESD, MLV and the SW model and gives 28. Both together give 27.
  int last_line;
  // The exact list in order. A refusal that comes back on every pass is still told once, so those
  // cases hold a single kRefused.
  std::vector<std::string> notices;
  bool refused_every_pass = false;
};

// Many entries sit just beyond a limit worked out from the defaults: IC(on) 3 against 40 / 10 = 4,
// goe 0.05 against 40 / 600 = 0.067, Cres 200 against 0.9 x 210 = 189, td(off) 0.1 against 0.02 x
// sqrt(40) = 0.126. The default Cres shown follows 1 + 0.031 x Coes: 7.51 at 210, 32 at 1000, 1551
// at 50000. At Coes 1 it is 1.031, above Coes itself, and at 50000 it passes 0.9 x 1544 = 1390, so
// in neither case can returning to the default end the refusal.
const Case kCases[] = {
    {"Le 0: no inductor, the network moves up",
     {{24, 0}},
     {{24, "0"}},
     {{9, "RE  83 73  2.39M"},
      {20, "D2  94  0  DLIM"},
      {21, "DLV 94 95  DR 13"},
      {25, ".MODEL SW NMOS (LEVEL=3 VTO=0 KP=5)"},
      {26, ".MODEL QOUT PNP (IS=378F NF=1.2 BF=5.1 CJE=4N TF=24.4N XTB=1.3)"},
      {32, ".ENDS"}},
     {},
     32,
     {}},
    {"C1/C2 1: no transition network; CGD is the DR CJO",
     {{19, 1}},
     {{19, "1"}},
     {{10, "RG  72 82  45.8"},
      {15, "CGD 92 93  125P"},
      {21, "LE  73 74  7.5N"},
      {22, ".MODEL QOUT PNP (IS=378F NF=1.2 BF=5.1 CJE=2.37N TF=24.4N XTB=1.3)"},
      {24, ".MODEL DR D (IS=37.8F CJO=125P VJ=1 M=0.82)"}},
     {},
     28,
     {}},
    {"C1/C2 below 1.1 becomes 1 without a notice",
     {{19, 1.05}},
     {{19, "1"}},
     {{15, "CGD 92 93  125P"},
      {22, ".MODEL QOUT PNP (IS=378F NF=1.2 BF=5.1 CJE=2.37N TF=24.4N XTB=1.3)"}},
     {},
     28,
     {}},
    {"C1/C2 exactly 1.1 keeps the network",
     {{19, 1.1}},
     {{19, "1.1"}},
     {{22, "DLV 94 95  DR 0.1"}},
     {},
     33,
     {}},
    {"VCT below 1 V: C1/C2 1, no network",
     {{18, 0.5}},
     {{18, "0.5"}, {19, "1"}},
     {{15, "CGD 92 93  125P"}},
     {},
     28,
     {}},
    {"VCT exactly 1 V keeps the network",
     {{18, 1}},
     {{19, "14"}},
     {{24, "ESD 96 93  POLY(1) 83 81 1  1"}},
     {},
     33,
     {}},
    {"VCT 0 and Le 0: the shortest listing",
     {{18, 0}, {24, 0}},
     {{19, "1"}},
     {{9, "RE  83 73  2.39M"},
      {21, ".MODEL QOUT PNP (IS=378F NF=1.2 BF=5.1 CJE=2.37N TF=24.4N XTB=1.3)"},
      {27, ".ENDS"}},
     {},
     27,
     {}},
    {"P-channel defaults",
     {{2, 0, kCodeP}},
     {{9, "-15"}, {10, "-4.8"}},
     {{1, "*SYM=IGBTP"},
      {6, "DSD 81 83  DO"},
      {7, "DBE 81 85  DE"},
      {8, "RC  85 71  21.2M"},
      {9, "RE  83 74  2.12M"},
      {12, "EGD 91  0 81 82  1"},
      {14, "FFB 81 82  VFB  1"},
      {24, "ESD 96 93  POLY(1) 81 83 19  1"},
      {27, ".MODEL QOUT NPN (IS=378F NF=1.2 BF=5.1 CJE=4N TF=24.4N XTB=1.3)"},
      {28, ".MODEL MFIN PMOS (LEVEL=3 VMAX=400K THETA=50M ETA=2.01M VTO=-4.8 KP=2.14)"}},
     {},
     33,
     {}},
    {"I2/I1 0.98 stays", {{23, 0.98}}, {{23, "0.98"}}, {}, {" BF=49 "}, 33, {}},
    {"I2/I1 0.99 is replaced", {{23, 0.99}}, {{23, "0.836"}}, {}, {" BF=5.1 "}, 33, {kAdjusted}},
    {"I2/I1 0.5 stays", {{23, 0.5}}, {{23, "0.5"}}, {}, {" BF=1 "}, 33, {}},
    {"I2/I1 0.49 is replaced", {{23, 0.49}}, {{23, "0.836"}}, {}, {" BF=5.1 "}, 33, {kAdjusted}},
    {"a short turn-off delay puts RG at its floor 150 / ICmax, silently",
     {{21, 1}},
     {{21, "1"}},
     {{10, "RG  72 82  3.75"}},
     {},
     33,
     {}},
    {"Coes 1 pF with Cres not entered: adjusted, then refused on every pass",
     {{16, 1}},
     {{16, "1"}, {17, "1.031"}},
     {},
     {},
     33,
     {kAdjusted, kRefused},
     true},
    {"Coes so large that the default Cres passes 0.9 x Cies: refused on every pass",
     {{16, 50000}},
     {{17, "1551"}},
     {},
     {},
     33,
     {kRefused},
     true},
    {"Cres above 0.9 x Cies is refused once; its default then fits",
     {{15, 100}, {16, 1000}, {17, 95}},
     {{17, "32"}},
     {{11, "CGE 82 83  68P"}},
     {},
     33,
     {kRefused}},
    {"VCE(on) too small for the junction drop is refused once",
     {{7, 0.5}},
     {{7, "2.7"}},
     {{8, "RC  85 71  23.9M"}},
     {},
     33,
     {kRefused}},
    {"BVCES below 1 V becomes 600 V", {{4, 0.5}}, {{4, "600"}}, {}, {}, 33, {kAdjusted}},
    {"BVECS below 1 V becomes 15 V", {{5, 0.5}}, {{5, "15"}}, {}, {" BV=15 N=2)"}, 33, {kAdjusted}},
    {"ICmax below 1 mA becomes 40 A", {{6, 0.0005}}, {{6, "40"}}, {}, {}, 33, {kAdjusted}},
    {"VCE(on) below 1 mV becomes 1.5 V", {{7, 0.0005}}, {{7, "1.5"}}, {}, {}, 33, {kAdjusted}},
    {"IC(on) below ICmax / 10 becomes ICmax", {{8, 3}}, {{8, "40"}}, {}, {}, 33, {kAdjusted}},
    {"VGE(on) below 1 V becomes 15 V", {{9, 0.5}}, {{9, "15"}}, {}, {}, 33, {kAdjusted}},
    {"VGE(th) below 0.1 V becomes 5.2 V",
     {{10, 0.05}},
     {{10, "5.2"}},
     {},
     {" VTO=5.2 "},
     33,
     {kAdjusted}},
    {"gfe below ICmax / 10000 becomes 0.35 x ICmax",
     {{11, 0.001}},
     {{11, "14"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"IC below 0.0005 x ICmax becomes ICmax / 2",
     {{12, 0.01}},
     {{12, "20"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"goe below ICmax / BVCES becomes its default",
     {{13, 0.05}},
     {{13, "80.27"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"VCE below 1 V becomes 30 V", {{14, 0.5}}, {{14, "30"}}, {}, {}, 33, {kAdjusted}},
    {"Cies far below its default becomes the default",
     {{15, 1}},
     {{15, "1544"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"Coes below Cies / 10000 becomes 0.136 x Cies",
     {{16, 0.1}},
     {{16, "210"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"Cres below 0.0003 x Coes becomes its default",
     {{17, 0.05}},
     {{17, "7.51"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"Cres above 0.9 x Coes becomes its default",
     {{17, 200}},
     {{17, "7.51"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"Rgen below 0.01 ohms becomes 10 ohms", {{20, 0.005}}, {{20, "10"}}, {}, {}, 33, {kAdjusted}},
    {"td(off) below 0.02 x sqrt(ICmax) becomes its default",
     {{21, 0.1}},
     {{21, "145.5"}},
     {},
     {},
     33,
     {kAdjusted}},
    {"tf below 0.0006 x td(off) becomes 0.67 x td(off)",
     {{22, 0.05}},
     {{22, "97.46"}},
     {},
     {},
     33,
     {kAdjusted}},
};

TEST_F(IgbtTest, TypedEntries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture object, so the sheet, the notices and the flag are put back
    // before each; otherwise the entries of one case would still be typed in the next.
    SetUp();
    run(c.entries);
    for (auto [k, shown] : c.rows) {
      SCOPED_TRACE(k);
      EXPECT_EQ(row(k), shown);
    }
    // Checked before the early continue below, so the cases refused on every pass have their
    // notices compared as well.
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(refused_every_pass, c.refused_every_pass);
    if (c.refused_every_pass) continue;  // the listing is that of no finished pass
    for (auto [index, text] : c.lines) {
      SCOPED_TRACE(index);
      EXPECT_EQ(sheet.listing.lines[index], text);
    }
    const std::string all = listing_text();
    for (const char* fragment : c.fragments)
      EXPECT_NE(all.find(fragment), std::string::npos) << fragment << "\n" << all;
    EXPECT_EQ(sheet.listing.last_line, c.last_line);
    // A number that is not finite prints as letters, in either case, so the text is upper-cased
    // before the search. The names in these listings must not contain INF or NAN themselves; MFIN
    // does not.
    const std::string upper = platform::to_upper(all);
    EXPECT_EQ(upper.find("INF"), std::string::npos) << all;
    EXPECT_EQ(upper.find("NAN"), std::string::npos) << all;
  }
}

// Rows 9 and 10 are negative for a P-channel device on every pass, an
// entered VGE(on) included, and never adjusted for it; back on N-channel
// they are positive again.
TEST_F(IgbtTest, GateVoltageSignsHoldOnEveryPass) {
  // Row 9 is typed as plain 12, and the three F10 passes after the first would show a sign that is
  // flipped on each pass instead of being set from the channel.
  run({{2, 0, kCodeP}, {9, 12}}, 3);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.values[9], -12);
  EXPECT_EQ(sheet.entered[9], 1);
  EXPECT_EQ(sheet.values[10], -4.8);
  EXPECT_NE(listing_text().find(" VTO=-4.8 "), std::string::npos);
  // There is no SetUp in between: row 9 still holds -12 with its entered flag, and only the
  // channel code changes. The 12 expected below is thus the typed entry with its sign turned back,
  // not the default 15.
  run({{2, 0, 1}}, 2);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.values[9], 12);
  EXPECT_EQ(sheet.values[10], 4.8);
  EXPECT_NE(listing_text().find(".MODEL MFIN NMOS (LEVEL=3 "), std::string::npos);
}

// The manufacturer and note remembered in the sheet fill rows 1 and 3, which are not typed here.
// With the specs switched off and the date on, the end of the *SRC line reads manufacturer, date,
// note, without the voltage, current and time figures.
TEST_F(IgbtTest, TextRowsCarryManufacturerAndNote) {
  sheet.last_manufacturer = "IR";
  sheet.last_note = "fast";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  ui::update_date_text();
  run({{0, 0, 1, "IRG4PC50"}});
  EXPECT_EQ(sheet.row_texts[1], "IR");
  EXPECT_EQ(sheet.row_texts[3], "fast");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=IRG4PC50;IRG4PC50;IGBTs;No Diode;IR 03/97 fast");
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT IRG4PC50 71 72 73");
}

// With long numbers the MFIN line passes 80 characters: it is held whole.
TEST_F(IgbtTest, ALongModelLineIsHeldWhole) {
  // These entries are chosen to lengthen the numbers in the MFIN model, with P-channel adding the
  // minus in VTO. The typed 3.456 appears as -3.46, and the line comes to 82 characters.
  run({{2, 0, kCodeP}, {4, 2231}, {10, 3.456}, {11, 1000}, {12, 0.1}, {13, 492}});
  const std::string& mfin = sheet.listing.lines[28];
  EXPECT_EQ(mfin,
            ".MODEL MFIN PMOS (LEVEL=3 VMAX=1.23MEG THETA=69.4M ETA=12.3M VTO=-3.46 KP=2.01MEG)");
  // Guards the test itself: if the expected text were ever shortened to 80 characters or fewer,
  // the case would no longer exercise a long line.
  EXPECT_GT(mfin.size(), 80u);
}

TEST(IgbtRows, LabelLines) {
  using worksheet::label_line;
  const auto& kind = devices::kIgbt;
  // The offsets 43 and 59 used below hold only for a 16-column cell, so another width stops the
  // test here.
  ASSERT_EQ(kind.cell_width, 16);
  EXPECT_EQ(label_line(kind.rows[4], 16).substr(0, 41),
            "Collector-to-Emitter Breakdown Volt,BVCES");
  EXPECT_EQ(label_line(kind.rows[19], 16).substr(0, 41),
            "Capacitance Shift in Cres at VCT, (C1/C2)");
  const std::string row13 = label_line(kind.rows[13], 16);
  EXPECT_EQ(row13.substr(43, 16), std::string(11, ' ') + "mmohs");
  EXPECT_EQ(row13.substr(59), std::string(1, platform::kVLine1) + " ETA");
  const std::string row18 = label_line(kind.rows[18], 16);
  EXPECT_EQ(row18.size(), 80u);
  // This text is exactly 20 characters long with its leading space and fills the line to column
  // 79; one more letter would no longer fit in 80 columns.
  EXPECT_EQ(row18.substr(59), std::string(1, platform::kVLine1) + " ELV offset (0=none)");
  EXPECT_EQ(label_line(kind.rows[23], 16).substr(43, 16), std::string(16, ' '));
  const std::string row1 = label_line(kind.rows[1], 16);
  EXPECT_EQ(row1[59], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(60), std::string(20, platform::kHLine1));
}

TEST(IgbtRows, ShortNamesAreUniqueAndShellSafe) {
  const auto& kind = devices::kIgbt;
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

// The refusal that comes back on every pass, on the screen a person sees:
// Coes typed as 1 pF with Cres left alone. The way out is a typed Cres, a
// new Coes, F4 or Esc.
class IgbtScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    folder.write(devices::kIgbt.help_file,
                 testing_support::shipped_help(devices::kIgbt.help_file).bytes);
    testing_support::open_like_menu(kDevice);
  }

  using Stage = testing_support::Stage;
  // Runs the generator; whenever the keys are used up, the next stage's
  // check looks at the screen and its keys are typed.
  void run(const std::vector<int>& first, const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kIgbt, stages, {.first = first, .notices = &notices});
  }

  testing_support::TempFolder folder;
};

std::vector<int> keys_of(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}
// An extended key reaches the program as two codes, a 0 and then the key's own code, so sixteen
// Downs make 32 entries.
std::vector<int> ext(int code, int times = 1) {
  std::vector<int> keys;
  for (int i = 0; i < times; ++i) {
    keys.push_back(0);
    keys.push_back(code);
  }
  return keys;
}
std::vector<int> typed(const std::string& text) {
  std::vector<int> keys(text.begin(), text.end());
  keys.push_back(platform::kEnter);
  return keys;
}

// Coes typed as 1 pF: Cres is adjusted and refused, and refused again in the
// pass that follows with its default, so the screen comes at once with the
// cursor on Cres. Each way out is a case: Esc, F4, a typed Cres that fits,
// or the cursor moved to Coes (the refusal comes again, the cursor stays
// there) and a new Coes typed.
TEST_F(IgbtScreenTest, ARefusalOnEveryPassCanBeLeft) {
  auto cres_cell = [this] { return con.line_bytes(2 + 17 - screen.form_scroll).substr(42, 11); };
  const std::vector<int> kLeave = {platform::kEsc};
  // Marks the sheet as saved just before Esc, so that leaving does not stop at the save question.
  auto leave_saved = [] { sheet.worksheet_mode = worksheet::kModeSaved; };
  struct Case {
    const char* name;
    std::vector<Stage> then;  // from the refusal's screen on
  };
  // The screen opens with the cursor already on Cres, so typed("0.5") needs no arrow keys, and 0.5
  // fits below 0.9 x 1. Going to Coes takes one Up, and the 300 typed there makes the default Cres
  // fit again.
  const Case kCases[] = {
      {"Esc leaves the worksheet", {{leave_saved, kLeave}}},
      {"F4 returns every number to its default",
       {{nullptr, ext(platform::kF4)},
        {[&] {
           // Still the two notices of the opening refusal: F4 clears the typed Coes, and the pass
           // with defaults adds none.
           EXPECT_EQ(notices.size(), 2u);
           EXPECT_EQ(sheet.entered[16], 0);
           EXPECT_EQ(sheet.current_field, 0);
           EXPECT_EQ(sheet.listing.last_line, 33);
           EXPECT_EQ(sheet.listing.lines[11], "CGE 82 83  1.54N");
           leave_saved();
         },
         kLeave}}},
      {"a typed Cres that fits ends it",
       {{nullptr, typed("0.5")},
        {[&] {
           EXPECT_EQ(notices.size(), 2u);
           EXPECT_FALSE(screen.relabel_pending);
           EXPECT_EQ(sheet.values[17], 0.5);
           EXPECT_EQ(sheet.entered[17], 1);
           // Enter takes the entry and moves the cursor one row down, from 17 to 18.
           EXPECT_EQ(sheet.current_field, 18);
           EXPECT_EQ(sheet.listing.lines[11], "CGE 82 83  1.54N");
           EXPECT_EQ(sheet.listing.lines[29], ".MODEL DR D (IS=37.8F CJO=8.35P VJ=1 M=0.82)");
           leave_saved();
         },
         kLeave}}},
      {"a new Coes typed in the row above ends it",
       {{nullptr, ext(platform::kUp)},
        {[&] {
           // Refused again in the recomputation of the move; the cursor
           // stays where it was moved.
           EXPECT_EQ(notices, (std::vector<std::string>{kAdjusted, kRefused, kAdjusted, kRefused}));
           EXPECT_TRUE(screen.relabel_pending);
           EXPECT_EQ(sheet.current_field, 16);
         },
         typed("300")},
        {[&] {
           EXPECT_EQ(notices.size(), 4u);
           EXPECT_FALSE(screen.relabel_pending);
           EXPECT_EQ(sheet.values[16], 300);
           EXPECT_EQ(sheet.entered[16], 1);
           // Cres was never typed, so it follows the new Coes: 1 + 0.031 x 300 = 10.3, well below
           // 0.9 x 300 = 270.
           EXPECT_DOUBLE_EQ(sheet.values[17], 10.3);
           EXPECT_EQ(sheet.entered[17], 0);
           leave_saved();
         },
         kLeave}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // A copy, because the first stage's check is replaced below and the table of cases is const.
    std::vector<Stage> stages = c.then;
    const auto then_check = stages.front().check;
    // The common check of the refusal's screen is put in front of the case's own. then_check is
    // captured by value; reading it from the stage at call time would find this wrapper and call
    // it without end.
    stages.front().check = [&, then_check] {
      // The refusal's screen: the notices once, the cursor on Cres, which
      // shows the value it was adjusted to.
      EXPECT_EQ(notices, (std::vector<std::string>{kAdjusted, kRefused}));
      EXPECT_TRUE(screen.relabel_pending);
      EXPECT_EQ(sheet.current_field, 17);
      EXPECT_EQ(sheet.entered[16], 1);
      // The adjusted 1.031 does not count as typed, so Cres keeps following Coes until the user
      // enters a value.
      EXPECT_EQ(sheet.entered[17], 0);
      EXPECT_EQ(cres_cell(), platform::kVLine1 + std::string(" 1.031    "));
      if (then_check) then_check();
    };
    // Sixteen Downs lead from row 0 to Coes in row 16, where 1 and Enter are typed. The Enter
    // brings the recomputation that is refused.
    run(keys_of({ext(platform::kDown, 16), typed("1")}), stages);
  }
}

// The command line: the default subcircuit in 34 lines; Coes 1 pF is
// refused on every pass, which ends the run with status 1 and the refusal
// told once.
TEST(IgbtBatch, DefaultSubcircuitAndTheRefusalOnEveryPass) {
  auto lines_of = [](const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  std::ostringstream out, err;
  EXPECT_EQ(batch::run_batch({"igbt"}, out, err), 0);
  EXPECT_EQ(err.str(), "");
  const std::vector<std::string> listing = lines_of(out.str());
  ASSERT_EQ(listing.size(), 34u);
  EXPECT_EQ(listing[33], ".ENDS");

  std::ostringstream refused_out, refused_err;
  EXPECT_EQ(batch::run_batch({"igbt", "Coes=1"}, refused_out, refused_err), 1);
  // A refused run writes nothing to the output stream, not even part of a subcircuit; the refusal
  // goes to the error stream only.
  EXPECT_EQ(refused_out.str(), "");
  int refusals = 0;
  for (const std::string& line : lines_of(refused_err.str()))
    if (line.find(worksheet::kRejectMessage) != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 1) << refused_err.str();
}

}  // namespace
