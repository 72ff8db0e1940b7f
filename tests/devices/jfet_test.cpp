// The JFET generator: defaults, the channel and mode choices, the IDSS row
// that does not apply to an enhancement device, adjustments and the model
// card; driven without the screen (one save-regeneration pass per edit),
// then on the in-memory console.
#include "devices/jfet.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::kNotApplicable;
using worksheet::sheet;

std::vector<std::string> notices;

const std::string kAdjusted = worksheet::kAdjustMessage;

// Runs zentravi-gen with the arguments (already quoted for the shell) and
// returns its standard output; the exit status goes to *status.
std::string run_gen(const std::string& args, int* status) {
  const std::string command = std::string(ZV_GEN_BINARY) + " " + args + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  *status = WEXITSTATUS(pclose(p));
  return out;
}

constexpr int kN = 1, kP = 2;  // row 2
constexpr int kE = 1, kD = 2;  // row 3

// A row as the screen leaves it: flag 1 with the typed value, a choice code
// for rows 2 and 3, or flag 0 (F3, F4) with the value left as it was.
using generator_run::Entry;
// What the user did before one recomputation.
using Edit = std::vector<Entry>;

// F4: every numeric row back to its default.
Edit f4() {
  Edit edit;
  for (int k = 5; k <= 16; ++k) edit.push_back({k, 0, 0});
  return edit;
}
const Edit kF4 = f4();

class JfetTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = 5;
    sheet.worksheet_device = 5;
  }

  // Each edit, then one pass that builds the listing.
  static void run(const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
      generator_run::place(devices::kJfet, edit);
      generator_run::regenerate(devices::kJfet, notices);
    }
  }

  static std::string row(int k) { return platform::format_text("%.5G", sheet.values[k]); }

  static std::string listing() {
    std::string all;
    for (int i = 0; i <= sheet.listing.last_line; ++i) all += sheet.listing.lines[i] + "\n";
    return all;
  }
};

TEST_F(JfetTest, DefaultNChannelDepletionListing) {
  run({{}});
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.listing.last_line, 2);
  EXPECT_EQ(sheet.spec_text, " 30V 0.02A 35.4ohm");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=J2N5640;J2N5640;JFETs N;Depl; 30V 0.02A 35.4ohm ");
  // LAMBDA is 1e-6 * 10 / 0.01: exactly on the boundary of the M range,
  // so it must come out as 1M and not one step below it (1E+03U).
  EXPECT_EQ(sheet.listing.lines[1], ".MODEL J2N5640 NJF (VTO=-2.5 BETA=5M LAMBDA=1M RD=4.95");
  EXPECT_EQ(sheet.listing.lines[2], "+ RS=4.45 IS=5.27F PB=1 FC=.5 CGS=19.3P CGD=5.12P)");
  EXPECT_EQ(sheet.row_texts[0], "J2N5640");
  EXPECT_EQ(sheet.row_texts[2], "N");
  EXPECT_EQ(sheet.row_texts[3], "Depl");
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{5, "30"},     {6, "0.02"}, {7, "-2.5"},    {8, "0.01"},
                 {9, "35.355"}, {10, "5"},   {11, "0.01"},   {12, "10"},
                 {13, "6.765"}, {14, "-12"}, {15, "1.4206"}, {16, "-12"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
  for (int k = 0; k <= 16; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
}

// Edits and what the rows, their flags, the listing and the notices show
// after the last of them.
struct Case {
  const char* name;
  std::vector<Edit> edits;
  std::vector<std::pair<int, const char*>> rows;  // row, "%.5G" of its value
  std::vector<std::pair<int, int>> flags;         // row, entered flag
  std::vector<const char*> fragments;             // each somewhere in the listing
  std::vector<std::string> notices;
};

const Case kCases[] = {
    {"P-channel enhancement: PJF, positive VTO, yfs from ID",
     {{{2, 0, kP}, {3, 0, kE}}},
     {{7, "1"}, {10, "10"}},
     {{8, kNotApplicable}},
     {"*SRC=J2N5640;J2N5640;JFETs P;Enh; ", ".MODEL J2N5640 PJF (VTO=1 BETA=10M LAMBDA=1M "},
     {}},
    {"P-channel depletion keeps the negative VTO",
     {{{2, 0, kP}}},
     {{7, "-2.5"}},
     {{8, 0}},
     {"JFETs P;Depl;", ".MODEL J2N5640 PJF (VTO=-2.5 BETA=5M "},
     {}},
    {"any channel text but P is N (code 1)", {{{2, 0, kN}}}, {}, {}, {".MODEL J2N5640 NJF "}, {}},
    {"VGS(off) 3 on a depletion device becomes -3 and stays",
     {{{7, 3}}, {}, {}},
     {{7, "-3"}},
     {{7, 1}},
     {"(VTO=-3 "},
     {}},
    {"VGS(off) 3 on an enhancement device stays 3",
     {{{3, 0, kE}, {7, 3}}, {}},
     {{7, "3"}},
     {},
     {"(VTO=3 "},
     {}},
    {"a typed VGS(off) takes the sign of the mode it is switched to",
     {{{7, 3}}, {{3, 0, kE}}},
     {{7, "3"}},
     {{7, 1}},
     {"(VTO=3 "},
     {}},
    {"rows 14 and 16 typed as 5 show -5",
     {{{14, 5}, {16, 5}}, {}},
     {{14, "-5"}, {16, "-5"}},
     {{14, 1}, {16, 1}},
     {"CGS=13.1P CGD=3.48P)"},
     {}},
    {"enhancement: IDSS does not apply and yfs takes its default from ID",
     {{{8, 0.004}}, {{3, 0, kE}}},
     {{8, "0.004"}, {10, "10"}},
     {{8, kNotApplicable}},
     {"BETA=10M "},
     {}},
    {"back to depletion: the typed IDSS returns with its flag",
     {{{8, 0.004}}, {{3, 0, kE}}, {{3, 0, kD}}},
     {{8, "0.004"}, {10, "2"}},
     {{8, 1}},
     {"BETA=2M "},
     {}},
    {"E typed twice, then D: the typed IDSS returns",
     {{{8, 0.004}}, {{3, 0, kE}}, {{3, 0, kE}}, {{3, 0, kD}}},
     {{8, "0.004"}},
     {{8, 1}},
     {},
     {}},
    {"back to depletion from not entered: IDSS gets its default again",
     {{{6, 0.04}}, {{3, 0, kE}}, {{3, 0, 0}}},
     {{8, "0.02"}},
     {{8, 0}},
     {},
     {}},
    {"an IDSS typed into the marked row is kept for depletion",
     {{{3, 0, kE}}, {{8, 0.003}}, {{3, 0, kD}}},
     {{8, "0.003"}},
     {{8, 1}},
     {},
     {}},
    {"F4 on an enhancement device: IDSS returns at its default",
     {{{8, 0.004}}, {{3, 0, kE}}, kF4, {{3, 0, kD}}},
     {{8, "0.01"}},
     {{8, 0}},
     {},
     {}},
    // The stale IDSS 0.01 is below ID / 100 of a 2 A device, but the row
    // does not apply: no notice, and the typed yfs below it stays.
    {"an enhancement device's IDSS is not checked",
     {{{3, 0, kE}, {10, 50}}, {{6, 2}}},
     {{10, "50"}},
     {{8, kNotApplicable}, {10, 1}},
     {"BETA=50M "},
     {}},
    {"IDSS below ID / 100 is adjusted to ID / 2",
     {{{8, 0.0001}}},
     {{8, "0.01"}},
     {{8, 0}},
     {},
     {kAdjusted}},
    {"a negative IDSS keeps its sign and is adjusted",
     {{{8, -0.005}}},
     {{8, "0.01"}},
     {},
     {},
     {kAdjusted}},
    {"IDSS equal to ID / 100 stands",
     {{{8, 0.0002}}},
     {{8, "0.0002"}, {10, "0.1"}},
     {{8, 1}},
     {},
     {}},
    {"V(BR)GSS below 1 V becomes 1 V for that pass",
     {{{5, 0.5}}},
     {{5, "1"}, {12, "300"}},
     {{5, 0}},
     {"IS=158F ", "LAMBDA=30M "},
     {kAdjusted}},
    {"the replacement lasts one pass: V(BR)GSS returns to 30 V",
     {{{5, 0.5}}, {}},
     {{5, "30"}},
     {},
     {"IS=5.27F "},
     {kAdjusted}},
    {"ID below 1E-13 A becomes 0.01 A",
     {{{6, 0}}},
     {{6, "0.01"}, {8, "0.005"}, {9, "50"}},
     {},
     {" 30V 0.01A 50ohm", "RD=7\n"},
     {kAdjusted}},
    {"rDS(on) below 0.05 / sqrt(ID) becomes 5 / sqrt(ID)",
     {{{9, 0.1}}},
     {{9, "35.355"}},
     {{9, 0}},
     {"RD=4.95\n"},
     {kAdjusted}},
    {"yfs below the number ID becomes ID",
     {{{10, 0.001}}},
     {{10, "0.02"}},
     {},
     {"BETA=20U "},
     {kAdjusted}},
    {"row 11 below ID / 200 becomes ID / 2",
     {{{11, 0.00001}}},
     {{11, "0.01"}, {12, "10"}},
     {},
     {"LAMBDA=1M "},
     {kAdjusted}},
    {"an adjustment returns the typed rows below it to their defaults",
     {{{13, 20}, {15, 3}, {5, 0.5}}},
     {{13, "6.765"}, {15, "1.4206"}},
     {{13, 0}, {15, 0}},
     {"CGS=19.3P CGD=5.12P)"},
     {kAdjusted}},
};

TEST_F(JfetTest, Edits) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.edits);
    for (auto [k, shown] : c.rows) {
      SCOPED_TRACE(k);
      EXPECT_EQ(row(k), shown);
    }
    for (auto [k, flag] : c.flags) EXPECT_EQ(sheet.entered[k], flag) << "row " << k;
    const std::string text = listing();
    for (const char* fragment : c.fragments)
      EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    EXPECT_EQ(notices, c.notices);
  }
}

TEST_F(JfetTest, TextRowsCarryManufacturerAndNote) {
  sheet.last_manufacturer = "Mot";
  sheet.last_note = "SOT";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  ui::update_date_text();
  sheet.row_texts[0] = "J2N4391";
  run({{{0, 0}, {3, 0, kE}}});
  EXPECT_EQ(sheet.row_texts[1], "Mot");
  EXPECT_EQ(sheet.row_texts[4], "SOT");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=J2N4391;J2N4391;JFETs N;Enh;Mot 03/97 SOT");
  EXPECT_EQ(sheet.listing.lines[1].rfind(".MODEL J2N4391 NJF (VTO=1 ", 0), 0u);
}

// The command-line program: the default card, and an IDSS that survives a
// switch to enhancement and back, typed row by row as on the screen.
TEST(JfetBatch, DefaultCardAndModeSwitch) {
  struct Case {
    const char* name;
    const char* args;
    const char* expected;
  } const kCases[] = {
      {"defaults", "jfet",
       "*SRC=J2N5640;J2N5640;JFETs N;Depl; 30V 0.02A 35.4ohm \n"
       ".MODEL J2N5640 NJF (VTO=-2.5 BETA=5M LAMBDA=1M RD=4.95\n"
       "+ RS=4.45 IS=5.27F PB=1 FC=.5 CGS=19.3P CGD=5.12P)\n"},
      {"D to E: IDSS does not apply", "jfet --rows IDSS=0.004 mode=E",
       "  8  IDSS         (NA)        A      n/a\n"},
      {"D to E and back: the typed IDSS is restored", "jfet --rows IDSS=0.004 mode=E mode=e mode=D",
       "  8  IDSS         0.004       A      entered\n"},
      {"P-channel enhancement", "jfet channel=p mode=enh",
       ".MODEL J2N5640 PJF (VTO=1 BETA=10M LAMBDA=1M RD=4.95\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const std::string out = run_gen(c.args, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  }
}

// Label lines: label ending in column 41, a vertical line in 43, the unit
// in columns 55 to 59 of the 16-column cell, a vertical line in 60.
TEST(JfetRows, LabelLines) {
  const std::span<const worksheet::RowSpec> rows = devices::kJfet.rows;
  const int width = devices::kJfet.cell_width;
  const std::string bar(1, platform::kVLine1);
  struct Expected {
    int row;
    std::string line;
  } kLines[] = {
      {0, std::string(20, ' ') + ".MODEL Name (J2N5640) " + bar + std::string(16, ' ') + bar +
              " Affects:"},
      {3, std::string(6, ' ') + "Enhancement or Depletion Mode (E/D) " + bar +
              std::string(16, ' ') + bar + " VTO"},
      {4, std::string(10, ' ') + "NOTE (user, LoLimit, SOT, etc.) " + bar + std::string(16, ' ') +
              bar},
      {5, "  Gate-Source Breakdown Voltage, V(BR)GSS " + bar + std::string(11, ' ') + "V    " +
              bar + " IS"},
      {10, std::string(8, ' ') + "Forward Transfer Admittance,  yfs " + bar + std::string(11, ' ') +
               "mmhos" + bar + " BETA"},
      {11, std::string(36, ' ') + "at ID " + bar + std::string(11, ' ') + "A    " + bar},
      {16, std::string(35, ' ') + "at VGD " + bar + std::string(11, ' ') + "V    " + bar +
               " CGD  (End of Data)"},
  };
  for (const Expected& e : kLines) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(worksheet::label_line(rows[e.row], width), e.line);
  }
  const std::string row1 = worksheet::label_line(rows[1], width);
  EXPECT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[59], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(60), std::string(20, platform::kHLine1));
}

// The worksheet screen with the JFET's seventeen rows, driven by keys.
class JfetScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    folder.write(devices::kJfet.help_file,
                 testing_support::shipped_help(devices::kJfet.help_file).bytes);
    testing_support::open_like_menu(5);
  }

  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next check looks
  // at the screen and the next keys are typed. A stage without keys, or the
  // end of the stages, leaves the worksheet without the save question.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kJfet, stages, {.leave = true, .notices = &notices});
  }

  // The 9-column value cell of a row (all seventeen rows fit on the form).
  std::string cell(int row) const { return con.line_bytes(2 + row).substr(44, 9); }
  int cell_attr(int row) const { return con.cell(45, 2 + row).attr; }
  std::string shown(int line) const {
    std::string text = con.line_text(line);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  testing_support::TempFolder folder;
};

std::vector<int> keys_to(int rows_down, const std::string& typed) {
  std::vector<int> keys;
  for (int i = 0; i < rows_down; ++i) {
    keys.push_back(0);
    keys.push_back(platform::kDown);
  }
  for (int i = 0; i < -rows_down; ++i) {
    keys.push_back(0);
    keys.push_back(platform::kUp);
  }
  keys.insert(keys.end(), typed.begin(), typed.end());
  keys.push_back(platform::kEnter);
  return keys;
}

TEST_F(JfetScreenTest, FormAsShown) {
  run({{[&] {
          EXPECT_EQ(shown(2),
                    "                    .MODEL Name (J2N5640) │ J2N5640        │ Affects:");
          EXPECT_EQ(
              shown(3),
              "             MANUFACTURER (Mot, TI, etc.) │                ├────────────────────");
          EXPECT_EQ(shown(4), "                       Channel Type (N/P) │ N              │ VTO");
          EXPECT_EQ(shown(5), "      Enhancement or Depletion Mode (E/D) │ Depl           │ VTO");
          EXPECT_EQ(shown(10), "    Zero-Gate-Voltage Drain Current, IDSS │     0.010 A    │ BETA");
          EXPECT_EQ(shown(12), "        Forward Transfer Admittance,  yfs │     5.000 mmhos│ BETA");
          EXPECT_EQ(shown(14),
                    "                  Output Admittance,  yos │    10.000 umhos│ LAMBDA");
          EXPECT_EQ(
              shown(18),
              "                                   at VGD │   -12.000 V    │ CGD  (End of Data)");
          EXPECT_NE(shown(19).find("[ JFET MODEL HELP ]"), std::string::npos) << shown(19);
          EXPECT_EQ(shown(20), " ZENTRAVI - JFET MODEL HELP");
        },
        {}}});
}

// The mode row after each typed letter: E turns row 8 into "(NA)" and
// keeps the typed IDSS for D, also when E is typed a second time; the
// channel row shows P for a text beginning with P and N for anything else.
TEST_F(JfetScreenTest, ChoiceRowsAndTheNotApplicableRow) {
  const auto& palette = ui::palette;
  run({{nullptr, keys_to(8, "0.004")},
       {[&] {
          EXPECT_EQ(cell(8), "    0.004");
          EXPECT_EQ(cell_attr(8), palette.attr_entered);
          EXPECT_NE(sheet.listing.lines[1].find("BETA=2M "), std::string::npos);
        },
        keys_to(-6, "e")},
       {[&] {
          EXPECT_EQ(cell(3), "Enh      ");
          EXPECT_EQ(cell(8), "   (NA)  ");
          EXPECT_EQ(cell_attr(8), palette.attr_entered);
          EXPECT_EQ(worksheet::sheet.saved_row8_flag, 1);
          EXPECT_NE(sheet.listing.lines[0].find("JFETs N;Enh;"), std::string::npos);
          EXPECT_NE(sheet.listing.lines[1].find("(VTO=1 BETA=10M "), std::string::npos);
        },
        keys_to(-1, "Enhancement")},
       {[&] {
          EXPECT_EQ(cell(3), "Enh      ");
          EXPECT_EQ(cell(8), "   (NA)  ");
          EXPECT_EQ(worksheet::sheet.saved_row8_flag, 1);
        },
        keys_to(-1, "d")},
       {[&] {
          EXPECT_EQ(cell(3), "Depl     ");
          EXPECT_EQ(cell(8), "    0.004");
          EXPECT_EQ(cell_attr(8), palette.attr_entered);
          EXPECT_EQ(sheet.entered[8], 1);
          EXPECT_NE(sheet.listing.lines[1].find("(VTO=-2.5 BETA=2M "), std::string::npos);
        },
        keys_to(-2, "p")},
       {[&] {
          EXPECT_EQ(cell(2), "P        ");
          EXPECT_NE(sheet.listing.lines[1].find(" PJF (VTO=-2.5 "), std::string::npos);
        },
        keys_to(-1, "x")},
       {[&] {
          // A text that names no channel keeps P, with a notice.
          EXPECT_EQ(cell(2), "P        ");
          EXPECT_EQ(sheet.entered[2], 2);
          EXPECT_NE(sheet.listing.lines[1].find(" PJF "), std::string::npos);
        },
        {}}});
  EXPECT_EQ(notices, std::vector<std::string>{"NO SUCH CHOICE - TYPE ONE OF  N/P"});
}

// A depletion VGS(off) typed without its sign shows the minus after the
// recomputation; the help window follows the cursor to the row's line.
TEST_F(JfetScreenTest, VgsOffShowsItsSignAndTheHelpFollows) {
  const std::vector<std::string> help =
      testing_support::shipped_help(devices::kJfet.help_file).lines;
  run({{nullptr, keys_to(7, "3")},
       {[&] {
          EXPECT_EQ(cell(7), "   -3.000");
          EXPECT_EQ(shown(20), " " + help[8 + 5]);
        },
        {0, platform::kUp}},
       {[&] { EXPECT_EQ(shown(20), " " + help[7 + 5]); }, {}}});
}

}  // namespace
