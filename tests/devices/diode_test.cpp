// The diode generator: defaults, adjustments, refusals and the model card,
// driven without the screen (one save-regeneration pass per run, six runs
// for an edit: the five silent passes and the visible one).
#include "devices/diode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

std::vector<std::string> notices;

const std::string kAdjusted = worksheet::kAdjustMessage;
const std::string kSingularity = "LAST ENTRY CAUSED COMPUTATIONAL ERROR #2";

constexpr int kCodeSi = 1, kCodeGe = 2, kCodeGaAs = 3;

// For row 2 the flag is the material code (the value is ignored).
using generator_run::Entry;

// One edit as the screen leaves it: the rows typed, then the passes the
// generator runs before the listing is shown.
struct Edit {
  std::vector<Entry> entries;
  int passes = 6;
};

class DiodeTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = 0;
    sheet.worksheet_device = 0;
  }

  static void apply(const Edit& edit) {
    generator_run::place(devices::kDiode, edit.entries, true);
    for (int i = 0; i < edit.passes; ++i) {
      generator_run::regenerate(devices::kDiode, notices);
    }
  }

  // "%.3G" of a row's value, as the figures are quoted on a data sheet.
  static std::string row(int k) { return platform::format_text("%.3G", sheet.values[k]); }

  static std::string listing() {
    std::string all;
    for (int i = 0; i <= sheet.listing.last_line; ++i) all += sheet.listing.lines[i] + "\n";
    return all;
  }
};

TEST_F(DiodeTest, DefaultSiliconListing) {
  apply({});
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.listing.last_line, 2);
  EXPECT_EQ(sheet.spec_text, " 600V 1A 3us");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us ");
  EXPECT_EQ(sheet.listing.lines[1], ".MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U");
  EXPECT_EQ(sheet.listing.lines[2], "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)");
  EXPECT_EQ(sheet.row_texts[0], "D1N4005");
  EXPECT_EQ(sheet.row_texts[2], "Si");
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{4, "1"},     {5, "0.1"},  {6, "0.8"}, {7, "0.01"}, {8, "0.695"}, {9, "10"},
                 {10, "1.42"}, {11, "600"}, {12, "10"}, {13, "32"},  {14, "1"},    {15, "3"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
}

// Edits and what the rows, the listing and the notices show afterwards.
struct Case {
  const char* name;
  std::vector<Edit> edits;
  std::vector<std::pair<int, const char*>> rows;  // row, "%.3G" of its value
  std::vector<std::string> lines;                 // listing lines 0..2 when given
  std::vector<const char*> fragments;             // each somewhere in the listing
  std::vector<std::string> notices;
  std::vector<int> cleared;  // rows no longer entered
};

const Case kCases[] = {
    {"germanium defaults",
     {{{{2, 0, kCodeGe}}}},
     {{6, "0.34"}, {11, "100"}},
     {"*SRC=D1N4005;D1N4005;Diode;Ge; 100V 1A 3us ",
      ".MODEL D1N4005 D (IS=276N RS=84M N=1 BV=100 IBV=10U",
      "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)"},
     {},
     {},
     {}},
    {"gallium arsenide defaults: IS below the smallest suffix",
     {{{{2, 0, kCodeGaAs}}}},
     {{6, "2.1"}, {11, "9"}},
     {},
     {";Diode;GaAs; 9V 1A 3us ", "(IS=2.46E-16 RS=84M N=2.4 BV=9 IBV=10U"},
     {},
     {}},
    {"silicon typed (code 1) is the default material",
     {{{{2, 0, kCodeSi}}}},
     {},
     {},
     {";Diode;Si;", "(IS=1.42N RS=42M N=1.7 BV=600 "},
     {},
     {}},
    {"IF 0 is adjusted to 1 and the rows below follow it",
     {{{{4, 0}}, 1}},
     {{4, "1"}, {5, "0.1"}, {7, "0.01"}, {9, "10"}, {13, "32"}},
     {},
     {"(IS=1.42N RS=42M N=1.7 BV=600 IBV=10U", "CJO=42.4P"},
     {kAdjusted},
     {4}},
    {"IF 2 scales IM, IL, IH, CJ and RS",
     {{{{4, 2}}}},
     {{5, "0.2"}, {7, "0.02"}, {9, "20"}, {13, "63"}},
     {},
     {"RS=21M ", " 600V 2A 3us "},
     {},
     {}},
    // Each limit with a row just beyond it and one exactly at it.
    {"IH equal to IF is adjusted: the row shows 10 x IF",
     {{{{9, 1}}}},
     {{9, "10"}},
     {},
     {},
     {kAdjusted},
     {9}},
    {"IH just above IF stays", {{{{9, 1.5}}}}, {{9, "1.5"}}, {}, {}, {}, {}},
    {"IM below 1E-14 A is adjusted to IF / 10",
     {{{{5, 5e-15}}}},
     {{5, "0.1"}},
     {},
     {},
     {kAdjusted},
     {5}},
    {"IM of exactly 1E-14 A stays", {{{{5, 1e-14}}}}, {{5, "1E-14"}, {7, "1E-15"}}, {}, {}, {}, {}},
    {"IL below 1E-15 A is adjusted to IM / 10",
     {{{{7, 5e-16}}}},
     {{7, "0.01"}},
     {},
     {},
     {kAdjusted},
     {7}},
    {"IL of exactly 1E-15 A stays (the computed VL is adjusted instead)",
     {{{{7, 1e-15}}, 1}},
     {{7, "1E-15"}},
     {},
     {},
     {kAdjusted},
     {8}},
    {"IM above IF is adjusted to IF",
     {{{{5, 3}}, 1}},
     {{5, "1"}, {7, "0.1"}},
     {},
     {},
     {kAdjusted},
     {5}},
    {"VM 0.05 for silicon is adjusted to 0.34, not 0.8",
     {{{{6, 0.05}}, 1}},
     {{6, "0.34"}},
     {},
     {},
     {kAdjusted},
     {6}},
    {"VM 0.05, six passes: the notice once, then the material default again",
     {{{{6, 0.05}}}},
     {{6, "0.8"}, {8, "0.695"}},
     {},
     {"(IS=1.42N RS=42M N=1.7 "},
     {kAdjusted},
     {6}},
    {"VM 5 is adjusted to 4; the computed VL then lies above 0.96 VM",
     {{{{6, 5}}, 1}},
     {{6, "4"}, {8, "3.8"}},
     {},
     {},
     {kAdjusted, kAdjusted},
     {6, 8}},
    {"an adjustment returns the rows typed below it to their defaults",
     {{{{11, 50}, {4, 0}}, 1}},
     {{4, "1"}, {11, "600"}},
     {},
     {"BV=600 "},
     {kAdjusted},
     {4, 11}},
    {"IL above 0.61 IM is adjusted to 0.6 IM; the computed VL then lies above 0.96 VM",
     {{{{7, 0.07}}, 1}},
     {{7, "0.06"}, {8, "0.76"}},
     {},
     {},
     {kAdjusted, kAdjusted},
     {7, 8}},
    {"VL 0.65",
     {{{{8, 0.65}}}},
     {{8, "0.65"}, {10, "1.51"}},
     {},
     {"(IS=361N RS=42M N=2.45 BV=600 "},
     {},
     {}},
    {"VL above 0.96 VM is adjusted to 0.95 VM",
     {{{{8, 0.78}}, 1}},
     {{8, "0.76"}},
     {},
     {},
     {kAdjusted},
     {8}},
    {"VL below half its computed value is adjusted to the computed value",
     {{{{8, 0.3}}, 1}},
     {{8, "0.695"}},
     {},
     {"N=1.7 "},
     {kAdjusted},
     {8}},
    {"VH 1.2",
     {{{{10, 1.2}}}},
     {{8, "0.697"}, {10, "1.2"}},
     {},
     {"(IS=1.35N RS=19.9M N=1.7 BV=600 "},
     {},
     {}},
    {"VH not above VM is adjusted to its computed value",
     {{{{10, 0.7}}, 1}},
     {{10, "1.42"}},
     {},
     {"RS=42M "},
     {kAdjusted},
     {10}},
    {"VL 0.65, then VH 1.2: six passes settle N and RS",
     {{{{8, 0.65}}}, {{{10, 1.2}}}},
     {{8, "0.65"}, {10, "1.2"}},
     {},
     {"(IS=437N RS=10.3M N=2.5 BV=600 "},
     {},
     {}},
    {"VL 0.65, then VH 1.2: the first pass alone",
     {{{{8, 0.65}}}, {{{10, 1.2}}, 1}},
     {},
     {},
     {"RS=10.9M "},
     {},
     {}},
    {"VR below VM is adjusted to VM",
     {{{{11, 0.5}}, 1}},
     {{11, "0.8"}},
     {},
     {"BV=0.8 ", " 1V 1A 3us "},
     {kAdjusted},
     {11}},
    {"IR 0 is adjusted to 10 uA",
     {{{{12, 0}}, 1}},
     {{12, "10"}},
     {},
     {"IBV=10U"},
     {kAdjusted},
     {12}},
    {"IR 100 uA", {{{{12, 100}}}}, {}, {}, {"BV=600 IBV=100U"}, {}, {}},
    {"CJ 0 is adjusted to 1 pF",
     {{{{13, 0}}, 1}},
     {{13, "1"}},
     {},
     {"CJO=1.33P "},
     {kAdjusted},
     {13}},
    {"CJ at VJ 4 is carried back to zero bias",
     {{{{13, 10}, {14, 4}}}},
     {},
     {},
     {"CJO=18.5P "},
     {},
     {}},
    {"trr 0 is adjusted to 1 us, not 3",
     {{{{15, 0}}, 1}},
     {{15, "1"}},
     {},
     {"TT=1.44U)", " 600V 1A 1us "},
     {kAdjusted},
     {15}},
};

TEST_F(DiodeTest, TypedEntries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh program state for each case
    for (const Edit& e : c.edits) apply(e);
    for (const auto& [k, shown] : c.rows) {
      SCOPED_TRACE(k);
      EXPECT_EQ(row(k), shown);
    }
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(sheet.listing.lines[i], c.lines[i]);
    for (const char* f : c.fragments)
      EXPECT_NE(listing().find(f), std::string::npos) << f << "\n" << listing();
    EXPECT_EQ(notices, c.notices);
    for (int k : c.cleared) EXPECT_EQ(sheet.entered[k], 0) << "row " << k;
  }
}

TEST_F(DiodeTest, IncludeSpecsOffLeavesTheSummaryOut) {
  ui::app_config.include_specs = 0;
  sheet.entered[1] = 1;
  sheet.row_texts[1] = "IR";
  sheet.entered[3] = 1;
  sheet.row_texts[3] = "ufast";
  apply({});
  EXPECT_EQ(sheet.spec_text, "");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=D1N4005;D1N4005;Diode;Si;IR ufast");
  EXPECT_EQ(sheet.last_manufacturer, "IR");
  EXPECT_EQ(sheet.last_note, "ufast");
}

TEST_F(DiodeTest, DateAndCarriedTextsGoIntoTheSourceLine) {
  ui::app_config.date_text = " 03/97";
  sheet.last_manufacturer = "Mot";
  sheet.last_note = "LED";
  sheet.entered[0] = 1;
  sheet.row_texts[0] = "D1N914";
  apply({});
  EXPECT_EQ(sheet.row_texts[1], "Mot");
  EXPECT_EQ(sheet.row_texts[3], "LED");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=D1N914;D1N914;Diode;Si;Mot 600V 1A 3us 03/97 LED");
  EXPECT_EQ(sheet.listing.lines[1].rfind(".MODEL D1N914 D (", 0), 0u);
}

TEST_F(DiodeTest, MaterialDefaultsFollowTheTypeUnlessEntered) {
  sheet.entered[6] = 1;
  sheet.values[6] = 0.9;
  apply({{{2, 0, kCodeGe}}});
  EXPECT_EQ(row(6), "0.9");
  EXPECT_EQ(row(11), "100");
  // Back to silicon: VR follows, the typed VM stays.
  apply({{{2, 0, kCodeSi}}});
  EXPECT_EQ(row(6), "0.9");
  EXPECT_EQ(row(11), "600");
  EXPECT_TRUE(notices.empty());
}

// Every number printed in the model lines, as text.
std::vector<std::string> printed_numbers() {
  std::vector<std::string> numbers;
  for (int i = 1; i <= 2; ++i) {
    const std::string& line = sheet.listing.lines[i];
    for (size_t eq = line.find('='); eq != std::string::npos; eq = line.find('=', eq + 1)) {
      size_t end = line.find_first_of(" )", eq + 1);
      numbers.push_back(
          line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1));
    }
  }
  return numbers;
}

bool finite_spice_number(const std::string& text) {
  static const char* const kSuffixes[] = {"MEG", "K", "M", "U", "N", "P", "F"};
  std::string digits = text;
  for (const char* s : kSuffixes) {
    std::string suffix = s;
    if (digits.size() > suffix.size() &&
        digits.compare(digits.size() - suffix.size(), suffix.size(), suffix) == 0) {
      digits.resize(digits.size() - suffix.size());
      break;
    }
  }
  char* end = nullptr;
  double v = std::strtod(digits.c_str(), &end);
  return !digits.empty() && *end == '\0' && std::isfinite(v);
}

TEST_F(DiodeTest, VlThatLeavesNZeroIsReportedAndStaysPrintable) {
  // VM 0.5, IM = IF = 1 and IL just above 0.5: with RS = 0.042 the drop
  // (IM - IL) * RS takes up exactly VM - VL, so N comes out exactly 0 and the
  // exponent of IS divides by it. (Found by a search over IL; more digits
  // than the screen's cell holds, as the batch command can give them.)
  const double il = 0.50000336;
  const double vl = 0.47900014112;
  apply({{{6, 0.5}, {5, 1}, {7, il}, {8, vl}}, 1});
  ASSERT_EQ(notices, std::vector<std::string>{kSingularity}) << listing();
  EXPECT_EQ(sheet.entered[8], 0);  // the row handled last returns to its default
  EXPECT_EQ(sheet.current_field, 8);
  EXPECT_NE(listing().find(" N=0 "), std::string::npos) << listing();
  for (const std::string& n : printed_numbers())
    EXPECT_TRUE(finite_spice_number(n)) << n << "\n" << listing();

  // The next passes take the default N again.
  notices.clear();
  apply({{}, 5});
  EXPECT_TRUE(notices.empty());
  EXPECT_NE(listing().find(" N=1.7 "), std::string::npos) << listing();
}

// Figures that break a function of the fit: each is reported with its kind
// and every number in the model lines stays finite.
// g++ 12 warns wrongly (-Wmaybe-uninitialized) about the destruction of the
// vectors of this static table; no other compiler or version does.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct MathCase {
  const char* name;
  Edit edit;
  std::vector<std::string> notices;
  const char* fragment;
};
const MathCase kMathCases[] = {
    // N a few 1E-8: the exponent of IS runs out of range, and IM divided
    // by the largest number falls below the smallest.
    {"VL just below the value that leaves N at 0",
     {{{6, 0.5}, {5, 1}, {7, 0.50000336}, {8, 0.47900014012}}, 1},
     {"LAST ENTRY CAUSED COMPUTATIONAL ERROR #3", "LAST ENTRY CAUSED COMPUTATIONAL ERROR #4"},
     "(IS=0 "},
    // 1 + VJ / 0.75 is negative: no real power.
    {"VJ below -0.75 V", {{{14, -1}}, 1}, {"LAST ENTRY CAUSED COMPUTATIONAL ERROR #1"}, "+ CJO=0 "},
};

TEST_F(DiodeTest, MathErrorsLeaveAPrintableModel) {
  for (const MathCase& c : kMathCases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh program state for each case
    apply(c.edit);
    EXPECT_EQ(notices, c.notices) << listing();
    EXPECT_NE(listing().find(c.fragment), std::string::npos) << listing();
    for (const std::string& n : printed_numbers())
      EXPECT_TRUE(finite_spice_number(n)) << n << "\n" << listing();
    EXPECT_EQ(sheet.entered[c.edit.entries.back().row], 0);
  }
}

// The label lines as the form prints them: label ending in column 41, a
// vertical line in 43, the unit in columns 55 and 56, a vertical line in 58
// and the Affects text; row 1 underlines the "Affects:" heading.
TEST(DiodeRows, LabelLines) {
  const std::span<const worksheet::RowSpec> rows = devices::kDiode.rows;
  const std::string bar(1, platform::kVLine1);
  struct Expected {
    int row;
    std::string line;
  } kLines[] = {
      {0, std::string(20, ' ') + ".MODEL Name (D1N4005) " + bar + std::string(14, ' ') + bar +
              " Affects:"},
      {2,
       std::string(24, ' ') + "Type (Ge/Si/GaAs) " + bar + std::string(14, ' ') + bar + " IS, N"},
      {3,
       std::string(12, ' ') + "NOTE (user, LED, ufast, etc.) " + bar + std::string(14, ' ') + bar},
      {4, std::string(16, ' ') + "Rated Forward Current, IF " + bar + std::string(11, ' ') + "A  " +
              bar + " All Parameters"},
      {12, std::string(14, ' ') + "Maximum Reverse Current, IR " + bar + std::string(11, ' ') +
               "uA " + bar + " IBV"},
      {15, std::string(15, ' ') + "Reverse Recovery Time, trr " + bar + std::string(11, ' ') +
               "us " + bar + " TT   (End of Input)"},
  };
  for (const Expected& e : kLines) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(worksheet::label_line(rows[e.row], devices::kDiode.cell_width), e.line);
  }
  const std::string row1 = worksheet::label_line(rows[1], devices::kDiode.cell_width);
  EXPECT_EQ(row1.substr(0, 43), std::string(9, ' ') + "MANUFACTURER (IR, Mot, TI, etc.) " + bar);
  std::string tee_and_line(1, platform::kTeeRight1);
  for (int i = 0; i < 22; ++i) tee_and_line += platform::kHLine1;
  EXPECT_EQ(row1.substr(43), std::string(14, ' ') + tee_and_line);
  const char* short_names[16] = {"name", "manufacturer", "type", "note", "IF", "IM", "VM", "IL",
                                 "VL",   "IH",           "VH",   "VR",   "IR", "CJ", "VJ", "trr"};
  for (int k = 0; k < 16; ++k) EXPECT_STREQ(rows[k].short_name, short_names[k]);
}

// The worksheet screen with the diode, as a person sees it on the in-memory
// console; the help file is the one the program ships.
class DiodeScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = 0;
    folder.write(devices::kDiode.help_file,
                 testing_support::shipped_help(devices::kDiode.help_file).bytes);
  }

  // Line n of the screen without its trailing blanks.
  std::string shown(int n) const {
    std::string text = con.line_text(n);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Runs the diode; each time the screen waits with no key left, `step`
  // is called with its count and pushes the next keys (none: leave).
  void run(const std::function<void(int)>& step) {
    int count = 0;
    con.on_empty = testing_support::answering_notices(notices, [&](platform::MemoryConsole& c) {
      const size_t before = c.keys_left();
      step(count++);
      if (c.keys_left() == before) {
        sheet.worksheet_mode = worksheet::kModeSaved;  // leave without the save question
        c.push_key(platform::kEsc);
      }
      return true;
    });
    worksheet::run_worksheet(devices::kDiode);
    con.on_empty = nullptr;
  }

  testing_support::TempFolder folder;
};

TEST_F(DiodeScreenTest, FormHelpAndListingWindows) {
  const char* const kForm[16] = {
      "                    .MODEL Name (D1N4005) │ D1N4005      │ Affects:",
      "         MANUFACTURER (IR, Mot, TI, etc.) │              ├──────────────────────",
      "                        Type (Ge/Si/GaAs) │ Si           │ IS, N",
      "            NOTE (user, LED, ufast, etc.) │              │",
      "                Rated Forward Current, IF │     1.000 A  │ All Parameters",
      "               Medium Current (IF/10), IM │     0.100 A  │ IS",
      "                        Voltage at IM, VM │     0.800 V  │ IS",
      "                 Low Current (IF/100), IL │     0.010 A  │ N",
      "                        Voltage at IL, VL │     0.695 V  │ N",
      "               High Current (10 * IF), IH │    10.000 A  │ RS",
      "                        Voltage at IH, VH │     1.419 V  │ RS",
      "                  DC Blocking Voltage, VR │   600.000 V  │ BV",
      "              Maximum Reverse Current, IR │    10.000 uA │ IBV",
      "                 Junction Capacitance, CJ │    32.000 pF │ CJO",
      "             at Voltage (near 1 volt), VJ │     1.000 V  │ CJO",
      "               Reverse Recovery Time, trr │     3.000 us │ TT   (End of Input)",
  };
  std::vector<std::string> help_window, listing_window;
  run([&](int step) {
    if (step == 0) {
      for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown(2 + k), kForm[k]);
        EXPECT_EQ(con.cell(45, 2 + k).attr,
                  k == 0 ? ui::palette.attr_highlight : ui::palette.attr_computed);
      }
      EXPECT_NE(shown(18).find("[ DIODE MODEL HELP ]"), std::string::npos) << shown(18);
      for (int n = 19; n <= 24; ++n) help_window.push_back(shown(n));
      con.push_ext(platform::kF2);
    } else if (step == 1) {
      EXPECT_NE(shown(18).find("[ GENERATED SPICE MODEL ]"), std::string::npos) << shown(18);
      for (int n = 19; n <= 21; ++n) listing_window.push_back(shown(n));
      con.push_key(platform::kEsc);  // back to the form
    }
  });
  ASSERT_EQ(help_window.size(), 6u) << con.screen_text();
  EXPECT_EQ(help_window[0], " ZENTRAVI - DIODE MODEL HELP");
  ASSERT_EQ(listing_window.size(), 3u) << con.screen_text();
  EXPECT_EQ(listing_window[0], " *SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us");
  EXPECT_EQ(listing_window[1], " .MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U");
  EXPECT_EQ(listing_window[2], " + CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)");
  EXPECT_TRUE(notices.empty());
}

TEST_F(DiodeScreenTest, HelpFollowsTheCursorRow) {
  std::string help_of_vl;
  run([&](int step) {
    if (step == 0) {
      for (int i = 0; i < 8; ++i) con.push_ext(platform::kDown);
    } else if (step == 1) {
      help_of_vl = shown(19);
    }
  });
  EXPECT_EQ(help_of_vl.rfind(" VL:", 0), 0u) << help_of_vl;
}

// VH 0.9 leaves less than the junction alone needs at IH: RS would come out
// negative, so the entry is refused; the pass runs again and the screen
// comes back on row 10, which shows its computed value at once.
TEST_F(DiodeScreenTest, VhBelowTheJunctionVoltageIsRefused) {
  for (int i = 0; i < 10; ++i) con.push_ext(platform::kDown);
  con.push_text("0.9");
  con.push_key(platform::kEnter);
  std::string shown_line, listing_model;
  int cursor = -1;
  run([&](int step) {
    if (step == 0) {
      shown_line = shown(12);
      cursor = sheet.current_field;
      listing_model = sheet.listing.lines[1];
    }
  });
  EXPECT_EQ(notices, std::vector<std::string>{worksheet::kRejectMessage});
  EXPECT_EQ(cursor, 10);
  // The cursor cell shows the field editor's text of the row's value.
  EXPECT_EQ(shown_line, "                        Voltage at IH, VH │ 1.41857   V  │ RS");
  EXPECT_EQ(con.cell(45, 12).attr, ui::palette.attr_highlight);
  EXPECT_EQ(sheet.entered[10], 0);
  EXPECT_EQ(listing_model, ".MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U");
}

// VM 0.1527 with IL 0.002448 makes VL adjusted on every pass. The notice
// shows once per recomputation (not once per silent pass), the typed entry
// puts the cursor on VL, but a mere cursor move leaves the cursor where the
// user moved it, so VM can be reached and mended.
TEST_F(DiodeScreenTest, ARepeatedAdjustmentNeverTrapsTheCursor) {
  for (int i = 0; i < 6; ++i) con.push_ext(platform::kDown);
  con.push_text("0.1527");
  con.push_key(platform::kEnter);
  con.push_text("0.002448");
  con.push_key(platform::kEnter);
  std::vector<int> cursor;
  std::vector<size_t> notice_count;
  run([&](int step) {
    cursor.push_back(sheet.current_field);
    notice_count.push_back(notices.size());
    if (step == 0 || step == 1) {
      con.push_ext(platform::kUp);
    } else if (step == 2) {
      con.push_text("0.8");
      con.push_key(platform::kEnter);
    }
  });
  ASSERT_EQ(cursor.size(), 4u);
  EXPECT_EQ(cursor[0], 8);  // the typed IL adjusted VL: the cursor is on VL
  EXPECT_EQ(notice_count[0], 1u);
  EXPECT_EQ(cursor[1], 7);  // Up recomputes, VL is adjusted again, the cursor stays
  EXPECT_EQ(notice_count[1], 2u);
  EXPECT_EQ(cursor[2], 6);  // off the entered IL without a recomputation
  EXPECT_EQ(notice_count[2], 2u);
  EXPECT_EQ(cursor[3], 7);  // a sane VM ends the notices
  EXPECT_EQ(notice_count[3], 2u);
  EXPECT_EQ(notices, std::vector<std::string>(2, worksheet::kAdjustMessage));
}

}  // namespace
