// The MOSFET generator: defaults, the channel and mode choices with the sign
// rules of VTO, the Ciss/Crss adjustment, the other limits and the model
// card; driven without the screen (one save-regeneration pass per edit),
// then on the in-memory console.
#include "devices/mosfet.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devices/generator_run.h"
#include "devices/jfet.h"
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

constexpr int kP = 2;          // row 2
constexpr int kE = 1, kD = 2;  // row 3

// A row as the screen leaves it: flag 1 with the typed value, or a choice
// code for rows 2 and 3.
using generator_run::Entry;
// What the user did before one recomputation.
using Edit = std::vector<Entry>;

const char* const kDefaultLines[5] = {
    "*SRC=M2N4351;M2N4351;MOSFETs N;Enh; 25V 0.03A 100ohm ",
    ".MODEL M2N4351 NMOS (LEVEL=1 VTO=2.1 KP=1.12M GAMMA=2.6",
    "+ PHI=.75 LAMBDA=2.5M RD=14 RS=14 IS=15F PB=0.8 MJ=0.46",
    "+ CBD=7.95P CBS=9.54P CGSO=11.7N CGDO=9.75N CGBO=16N)",
    "*   -- Assumes default L=100U W=100U --",
};

class MosfetTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    ui::device_index = 6;
    sheet.worksheet_device = 6;
  }

  // Each edit, then one pass that builds the listing.
  static void run(const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
      generator_run::place(devices::kMosfet, edit);
      generator_run::regenerate(devices::kMosfet, notices);
    }
  }

  static std::string row(int k) { return platform::format_text("%.5G", sheet.values[k]); }

  static std::string listing() {
    std::string all;
    for (int i = 0; i <= sheet.listing.last_line; ++i) all += sheet.listing.lines[i] + "\n";
    return all;
  }
};

TEST_F(MosfetTest, DefaultNChannelEnhancementListing) {
  run({{}});
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(sheet.spec_text, " 25V 0.03A 100ohm");
  ASSERT_EQ(sheet.listing.last_line, 4);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(sheet.listing.lines[i], kDefaultLines[i]) << i;
  EXPECT_EQ(sheet.row_texts[0], "M2N4351");
  EXPECT_EQ(sheet.row_texts[2], "N");
  EXPECT_EQ(sheet.row_texts[3], "Enh");
  struct Figure {
    int row;
    const char* shown;
  } figures[] = {{5, "25"},        {6, "0.03"},    {7, "2.1"},   {8, "100"}, {9, "1.5"},
                 {10, "0.002001"}, {11, "9.9996"}, {12, "3.75"}, {13, "10"}, {14, "0.975"},
                 {15, "0"},        {16, "3.375"},  {17, "10"}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(row(f.row), f.shown);
  }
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
    {"P-channel enhancement: negative VTO, GAMMA stays 2.6",
     {{{2, 0, kP}}},
     {{7, "-2.1"}},
     {},
     {"MOSFETs P;Enh;", ".MODEL M2N4351 PMOS (LEVEL=1 VTO=-2.1 KP=1.12M GAMMA=2.6\n"},
     {}},
    {"P-channel depletion keeps VTO positive",
     {{{2, 0, kP}, {3, 0, kD}}},
     {{7, "2.1"}},
     {},
     {"MOSFETs P;Depl;", " PMOS (LEVEL=1 VTO=2.1 "},
     {}},
    {"N-channel depletion: negative VTO",
     {{{3, 0, kD}}},
     {{7, "-2.1"}},
     {},
     {"MOSFETs N;Depl;", " NMOS (LEVEL=1 VTO=-2.1 "},
     {}},
    {"VGS(Th) 3 on a depletion N-channel device shows -3 and stays",
     {{{3, 0, kD}, {7, 3}}, {}, {}},
     {{7, "-3"}},
     {{7, 1}},
     {"VTO=-3 KP=1.12M GAMMA=3.72\n"},
     {}},
    {"back to enhancement, the typed VGS(Th) is positive again",
     {{{3, 0, kD}, {7, 3}}, {{3, 0, kE}}},
     {{7, "3"}},
     {{7, 1}},
     {"VTO=3 "},
     {}},
    {"switched to P-channel, the typed VGS(Th) turns negative",
     {{{7, 3}}, {{2, 0, kP}}},
     {{7, "-3"}},
     {},
     {"PMOS (LEVEL=1 VTO=-3 "},
     {}},
    {"Ciss 20 with Crss 10 is raised to 24.2; Cd(sub) from the typed Ciss",
     {{{12, 20}, {14, 10}}},
     {{12, "24.2"}, {14, "10"}, {16, "18"}},
     {{12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}},
     {"+ CBD=26.5P CBS=31.8P CGSO=120N CGDO=100N CGBO=22N)\n"},
     {kAdjusted}},
    {"after the Ciss adjustment the next pass shows the six rows at defaults",
     {{{12, 20}, {14, 10}}, {}},
     {{12, "3.75"}, {13, "10"}, {14, "0.975"}, {15, "0"}, {16, "3.375"}, {17, "10"}},
     {},
     {kDefaultLines[3]},
     {kAdjusted}},
    {"Ciss equal to 2.2 x Crss stands",
     {{{12, 22}, {14, 10}}},
     {{12, "22"}},
     {{12, 1}, {14, 1}},
     {"CGSO=120N CGDO=100N "},
     {}},
    {"a negative rDS(on) keeps its sign and is replaced by 1E-6",
     {{{8, -5}}},
     {{8, "1E-06"}},
     {{8, 0}},
     {" RD=140N RS=140N "},
     {kAdjusted}},
    {"V(BR)DSS below 1 V becomes 1 V",
     {{{5, 0.5}}},
     {{5, "1"}, {11, "249.99"}, {13, "0.4"}},
     {},
     {" 1V 0.03A 100ohm", "LAMBDA=62.5M "},
     {kAdjusted}},
    {"ID below 1E-13 A becomes 1E-13 A",
     {{{6, 0}}},
     {{6, "1E-13"}, {8, "3E+13"}},
     {},
     {" 25V 1E-13A 3E+13ohm", " IS=5E-26 "},
     {kAdjusted}},
    {"yfs below 1E-13 becomes the number ID",
     {{{9, 0}}},
     {{9, "0.03"}},
     {},
     {" KP=450N "},
     {kAdjusted}},
    {"row 10 below ID / 1500 becomes 0.0667 x ID",
     {{{10, 1e-6}}},
     {{10, "0.002001"}},
     {},
     {" KP=1.12M "},
     {kAdjusted}},
    // Far above the rated current KP and LAMBDA would shrink towards
    // nothing, and no test circuit could reach the current.
    {"row 10 above 1000 x ID becomes 0.0667 x ID",
     {{{10, 1e300}}},
     {{10, "0.002001"}},
     {},
     {" KP=1.12M ", "LAMBDA=2.5M "},
     {kAdjusted}},
    {"row 10 exactly 1000 x ID stands", {{{10, 30}}}, {{10, "30"}}, {{10, 1}}, {}, {}},
    {"yos below ID / V(BR)DSS becomes its default",
     {{{11, 0.001}}},
     {{11, "9.9996"}},
     {},
     {"LAMBDA=2.5M "},
     {kAdjusted}},
    {"yos equal to ID / V(BR)DSS stands",
     {{{11, 0.0012}}},
     {{11, "0.0012"}},
     {{11, 1}},
     {"LAMBDA=300N "},
     {}},
    {"Cd(sub) below Crss is replaced by 0.9 x Ciss",
     {{{16, 0.5}}},
     {{16, "3.375"}},
     {{16, 0}},
     {kDefaultLines[3]},
     {kAdjusted}},
    {"Cd(sub) equal to Crss leaves the junctions without capacitance",
     {{{14, 1}, {16, 1}}},
     {{16, "1"}},
     {{16, 1}},
     {"+ CBD=0 CBS=0 CGSO=12N CGDO=10N "},
     {}},
    {"rows 13 and 15 enter no formula",
     {{{13, 50}, {15, 20}}},
     {{13, "50"}, {15, "20"}},
     {{13, 1}, {15, 1}},
     {kDefaultLines[1], kDefaultLines[2], kDefaultLines[3]},
     {}},
    {"an adjustment returns the typed rows below it to their defaults",
     {{{12, 5}, {16, 4}, {5, 0.5}}},
     {{12, "3.75"}, {16, "3.375"}},
     {{12, 0}, {16, 0}},
     {},
     {kAdjusted}},
};

TEST_F(MosfetTest, Edits) {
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
    EXPECT_EQ(sheet.listing.lines[4], kDefaultLines[4]);
  }
}

// The command-line program: the default card and the P-channel threshold.
TEST(MosfetBatch, DefaultCardAndPChannel) {
  int status = -1;
  std::string expected;
  for (const char* line : kDefaultLines) expected += std::string(line) + "\n";
  EXPECT_EQ(run_gen("mosfet", &status), expected);
  EXPECT_EQ(status, 0);
  const std::string p_channel = run_gen("mosfet channel=P Ciss=20 Crss=10", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(p_channel.find(".MODEL M2N4351 PMOS (LEVEL=1 VTO=-2.1 KP=1.12M GAMMA=2.6\n"),
            std::string::npos)
      << p_channel;
  EXPECT_NE(p_channel.find("+ CBD=26.5P CBS=31.8P CGSO=120N CGDO=100N CGBO=22N)\n"),
            std::string::npos)
      << p_channel;
}

// Label lines: label ending in column 41, a vertical line in 43, the unit
// in columns 55 to 59 of the 16-column cell, a vertical line in 60.
TEST(MosfetRows, LabelLines) {
  const std::span<const worksheet::RowSpec> rows = devices::kMosfet.rows;
  const int width = devices::kMosfet.cell_width;
  const std::string bar(1, platform::kVLine1);
  struct Expected {
    int row;
    std::string line;
  } kLines[] = {
      {0, std::string(20, ' ') + ".MODEL Name (M2N4351) " + bar + std::string(16, ' ') + bar +
              " Affects:"},
      {2, std::string(23, ' ') + "Channel Type (N/P) " + bar + std::string(16, ' ') + bar +
              " VTO   ** SEE HELP"},
      {9, std::string(8, ' ') + "Forward Transfer Admittance,  yfs " + bar + std::string(11, ' ') +
              "mmhos" + bar + " KP **"},
      {16, "    Drain-Substrate Cap., Cd(sub) or Coss " + bar + std::string(11, ' ') + "pF   " +
               bar + " CBD, CBS"},
      {17, std::string(31, ' ') + "at VD(sub) " + bar + std::string(11, ' ') + "V    " + bar +
               "    (End of Data)"},
  };
  for (const Expected& e : kLines) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(worksheet::label_line(rows[e.row], width), e.line);
  }
  const std::string row1 = worksheet::label_line(rows[1], width);
  EXPECT_EQ(row1[59], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(60), std::string(20, platform::kHLine1));
}

// The batch command's row names of both FETs: unique under its comparison
// (any case, parentheses ignored) and free of shell characters other than
// parentheses, so that every row can be given on a command line.
TEST(FetRows, ShortNamesAreUniqueAndTypeable) {
  for (const worksheet::DeviceKind* kind : {&devices::kJfet, &devices::kMosfet}) {
    SCOPED_TRACE(kind->help_file);
    std::vector<std::string> seen;
    for (int k = 0; k <= kind->last_field(); ++k) {
      const std::string name = kind->rows[k].short_name;
      SCOPED_TRACE(name);
      EXPECT_EQ(name.find_first_of(" *?[]{};&|<>$'\"\\!#~,="), std::string::npos);
      std::string key;
      for (char c : name)
        if (c != '(' && c != ')') key += c;
      key = platform::to_upper(key);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0);
      seen.push_back(key);
    }
  }
}

// The section on the model gives the rule for the sign of VTO, channel by
// channel and mode by mode.
TEST(MosfetHelpFile, TheModelSectionGivesTheSignOfVTO) {
  const testing_support::ShippedHelp help =
      testing_support::shipped_help(devices::kMosfet.help_file);
  std::string after_start;
  for (size_t i = devices::kMosfet.help_start_line; i < help.lines.size(); ++i)
    after_start += help.lines[i] + "\n";
  for (const char* rule :
       {"SEE HELP", "N-channel enhancement   VTO = +VGS(Th)",
        "N-channel depletion     VTO = -VGS(Th)", "P-channel enhancement   VTO = -VGS(Th)",
        "P-channel depletion     VTO = +VGS(Th)"})
    EXPECT_NE(after_start.find(rule), std::string::npos) << rule;
}

// The worksheet screen with the MOSFET's eighteen rows on sixteen form lines.
class MosfetScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
    help_lines = testing_support::shipped_help(devices::kMosfet.help_file).lines;
    folder.write(devices::kMosfet.help_file,
                 testing_support::shipped_help(devices::kMosfet.help_file).bytes);
    testing_support::open_like_menu(6);
  }

  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next check looks
  // at the screen and the next keys are typed. A stage without keys, or the
  // end of the stages, leaves the worksheet without the save question.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kMosfet, stages,
                                {.leave = true, .notices = &notices});
  }

  int line_of(int row) const { return 2 + row - worksheet::screen.form_scroll; }
  std::string cell(int row) const { return con.line_bytes(line_of(row)).substr(44, 9); }
  std::string shown(int line) const {
    std::string text = con.line_text(line);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  testing_support::TempFolder folder;
  std::vector<std::string> help_lines;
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

// The channel and mode rows after each typed letter, with the threshold
// row's sign following them; E does not mark the MOSFET's row 8, whatever
// the screen keeps for the JFET.
TEST_F(MosfetScreenTest, ChoiceRowsSetTheSignOfTheThreshold) {
  run({{[&] {
          EXPECT_EQ(
              shown(4),
              "                       Channel Type (N/P) │ N              │ VTO   ** SEE HELP");
          EXPECT_EQ(shown(5), "      Enhancement or Depletion Mode (E/D) │ Enh            │ VTO");
          EXPECT_NE(shown(17).find("[ MOSFET MODEL HELP ]"), std::string::npos) << shown(17);
        },
        keys_to(8, "50")},
       {[&] { EXPECT_EQ(cell(8), "   50.000"); }, keys_to(-7, "p")},
       {[&] {
          EXPECT_EQ(cell(2), "P        ");
          EXPECT_EQ(cell(7), "   -2.100");
          EXPECT_NE(sheet.listing.lines[1].find(" PMOS (LEVEL=1 VTO=-2.1 "), std::string::npos);
          // The cursor is on the mode row: its help line is shown.
          EXPECT_EQ(shown(18), " " + help_lines[3 + 5]);
        },
        keys_to(0, "d")},
       {[&] {
          EXPECT_EQ(cell(3), "Depl     ");
          EXPECT_EQ(cell(7), "    2.100");
        },
        keys_to(-1, "e")},
       {[&] {
          EXPECT_EQ(cell(3), "Enh      ");
          EXPECT_EQ(cell(7), "   -2.100");
          EXPECT_EQ(cell(8), "   50.000");
          EXPECT_EQ(sheet.entered[8], 1);
        },
        keys_to(-1, "x")},
       {[&] {
          EXPECT_EQ(cell(3), "Enh      ");
          EXPECT_EQ(sheet.entered[3], 1);
        },
        keys_to(-2, "n")},
       {[&] {
          EXPECT_EQ(cell(2), "N        ");
          EXPECT_EQ(cell(7), "    2.100");
        },
        {}}});
  // The "x" named no mode: the row kept Enh, with a notice.
  EXPECT_EQ(notices, std::vector<std::string>{"NO SUCH CHOICE - TYPE ONE OF  E/D"});
}

// Fifteen form lines for eighteen rows: at the end the last form line stays
// empty, and the help window shows the help file's line of the last row.
TEST_F(MosfetScreenTest, FormScrollsToTheLastRow) {
  run({{nullptr, {0, platform::kEnd}},
       {[&] {
          EXPECT_EQ(worksheet::screen.form_scroll, 4);
          EXPECT_EQ(shown(2), "          NOTE (user, LoLimit, SOT, etc.) │                │");
          EXPECT_EQ(shown(9),
                    "                  Output Admittance,  yos │    10.000 umhos│ LAMBDA");
          EXPECT_EQ(
              shown(15),
              "                               at VD(sub) │ 10        V    │    (End of Data)");
          EXPECT_EQ(shown(16), "");
          EXPECT_NE(shown(17).find("[ MOSFET MODEL HELP ]"), std::string::npos) << shown(17);
          EXPECT_EQ(shown(18), " " + help_lines[17 + 5]);
        },
        {}}});
}

}  // namespace
