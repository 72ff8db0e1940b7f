// The SIDAC generator: defaults, adjustments (numbers keep their sign here),
// the capacitance from CO or from dv/dt, and the subcircuit; driven without
// the screen (one save-regeneration pass per run), then the form and the
// batch command (saving under a new name: renamed_save_test.cpp).
#include "devices/sidac.h"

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

// Row numbers on the worksheet, used to index sheet.values and sheet.entered. They start at 3
// because rows 0 to 2 hold texts, and their order must match the rows of devices::kSidac: a row
// inserted there shifts these too.
enum Row { kVbo = 3, kIbo, kIh, kVtm, kItm, kCo, kVco, kDvdt };

// Binds the shared generator fixture to the SIDAC's device kind; entries go in through run() and
// results are read from the global sheet.
class SidacTest : public generator_run::GeneratorTest {
 protected:
  SidacTest() : GeneratorTest(devices::kSidac) {}

  // "%.6G" of a row's value, enough digits to tell the defaults apart.
  static std::string figure(int k) { return platform::format_text("%.6G", sheet.values[k]); }
};

// The elements follow from the rows: RF is VBO / IBO = 300 V / 0.01 mA = 30MEG, BV is VBO - 1.2 =
// 298.8, written as 299, and IBV is IBO itself, 10U. With CO = 30 pF, CJC is half of it, 15P, and
// CJE 2.5 times it, 75P.
TEST_F(SidacTest, DefaultListing) {
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(sheet.spec_text, " 300V 1A");
  ASSERT_EQ(sheet.listing.last_line, 17);
  const std::vector<std::string> expected = {
      "*SRC=P3000AA;P3000AA;SIDAC;; 300V 1A ",
      "*SYM=SIDAC",
      ".SUBCKT P3000AA   1  2",
      "*     TERMINALS: MT2 MT1",
      "QN1  5 4 2  NOUT",
      "QN2  8 6 7  NOUT",
      "QP1  6 8 2  POUT",
      "QP2  4 5 7  POUT",
      "DF  4 3  DZ",
      "DR  6 3  DZ",
      "RF  4 6  30MEG",
      "RT2 1 7  5.28",
      "RH  7 6  5.2",
      "RH2 4 2  5.2",
      ".MODEL DZ   D (IS=802F N=1.5 IBV=10U BV=299)",
      ".MODEL POUT PNP (IS=802F BF=5 CJE=75P TF=25.5U)",
      ".MODEL NOUT NPN (IS=802F BF=20 CJE=75P CJC=15P TF=1.7U)",
      ".ENDS",
  };
  for (int i = 0; i <= 17; ++i) EXPECT_EQ(sheet.listing.lines[i], expected[i]) << "line " << i;
  struct Figure {
    int row;
    const char* shown;
  } const figures[] = {{kVbo, "300"}, {kIbo, "0.01"}, {kIh, "150"}, {kVtm, "6"},
                       {kItm, "1"},   {kCo, "30"},    {kVco, "0"},  {kDvdt, "10"}};
  for (const Figure& f : figures) EXPECT_EQ(figure(f.row), f.shown) << "row " << f.row;
}

struct Case {
  const char* name;
  std::vector<Entry> entries;
  // Left empty where a case checks the listing alone.
  std::vector<std::pair<int, const char*>> rows;  // row, "%.6G" of its value
  std::vector<const char*> fragments;             // each somewhere in the listing
  bool adjusted;                                  // one adjustment notice, or none
};

const Case kCases[] = {
    {"VBO below 4 V", {{kVbo, 3.9}}, {{kVbo, "300"}}, {"BV=299)"}, true},
    {"VBO negative", {{kVbo, -300}}, {{kVbo, "300"}}, {"RF  4 6  30MEG"}, true},
    {"VBO exactly 4 V stays", {{kVbo, 4}}, {{kVbo, "4"}}, {"BV=2.8)", "RF  4 6  400K"}, false},
    {"IBO below 1E-6 mA", {{kIbo, 9e-7}}, {{kIbo, "0.01"}}, {"IBV=10U "}, true},
    {"IBO 1 mA: IH's least value 0.999 mA",
     {{kIbo, 1}},
     {{kIh, "150"}},
     {"RF  4 6  300K", "IBV=1M "},
     false},
    {"IH below 0.999 x IBO becomes 100 x IBO",
     {{kIh, 0.0099}},
     {{kIh, "1"}},
     {"RH  7 6  ", "IS=5.35F "},
     true},
    {"IH exactly 0.999 x IBO stays", {{kIh, 0.00999}}, {{kIh, "0.00999"}}, {}, false},
    {"IH negative", {{kIh, -150}}, {{kIh, "1"}}, {}, true},
    {"VTM 1.2 V",
     {{kVtm, 1.2}},
     {{kVtm, "1.2"}},
     {"IS=62.8F ", "RT2 1 7  0.413", "RH  7 6  5.67"},
     false},
    // Replaced by 1.2 V, not by the default 6 V.
    {"VTM below 0.9 V",
     {{kVtm, 0.89}},
     {{kVtm, "1.2"}},
     {"IS=62.8F ", "RT2 1 7  0.413", "RH  7 6  5.67"},
     true},
    {"VTM exactly 0.9 V stays", {{kVtm, 0.9}}, {{kVtm, "0.9"}}, {"IS=165P "}, false},
    {"VTM exactly 1.5 V: VG 0.75",
     {{kVtm, 1.5}},
     {{kVtm, "1.5"}},
     {"IS=802F ", "RT2 1 7  0.779"},
     false},
    {"ITM below 0.001 A", {{kItm, 0.0009}}, {{kItm, "1"}}, {"RT2 1 7  5.28"}, true},
    {"ITM 2 A", {{kItm, 2}}, {{kItm, "2"}}, {" 300V 2A", "RT2 1 7  2.63"}, false},
    // A slope below 0.0009 ohm is written as 0.001 ohm.
    {"RT2 floor", {{kVtm, 0.9}, {kItm, 1000}}, {}, {"RT2 1 7  1M\n"}, false},
    {"CO below 1 pF", {{kCo, 0.9}}, {{kCo, "30"}}, {"CJC=15P "}, true},
    {"CO 100 pF", {{kCo, 100}}, {}, {"CJE=250P CJC=50P "}, false},
    {"VCO 10 V", {{kVco, 10}}, {{kVco, "10"}}, {"CJE=217P CJC=43.3P "}, false},
    {"VCO negative", {{kVco, -1}}, {{kVco, "0"}}, {"CJC=15P "}, true},
    {"dv/dt below 0.001", {{kDvdt, 0.0009}}, {{kDvdt, "10"}}, {"CJC=15P "}, true},
    // dv/dt counts only while CO is left alone; the row is in KV/us.
    {"dv/dt 1.5 KV/us, CO at its default",
     {{kDvdt, 1.5}},
     {},
     {"PNP (IS=802F BF=5 CJE=335P ", "CJE=335P CJC=67P "},
     false},
    {"dv/dt 1.5 KV/us with CO typed", {{kCo, 30}, {kDvdt, 1.5}}, {}, {"CJE=75P CJC=15P "}, false},
};

// The dv/dt case traced: with IH = 150 mA and 1.5 KV/us, CJC is 0.67 x 0.15 / 1.5E9 = 67P and the
// CJE of both transistors is five times that, 335P. With CO typed as 30, the same dv/dt leaves 15P
// and 75P.
TEST_F(SidacTest, ThresholdsAndReplacements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Restarts the fixture so that no entry or notice of the case before is left.
    TearDown();
    SetUp();
    run(c.entries);
    for (auto [k, shown] : c.rows) EXPECT_EQ(figure(k), shown) << "row " << k;
    const std::string text = listing();
    for (const char* fragment : c.fragments)
      EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
    EXPECT_TRUE(all_finite(text)) << text;
    // The whole list is compared, so a second notice from the same pass fails too.
    EXPECT_EQ(notices(),
              c.adjusted ? std::vector<std::string>{kAdjusted} : std::vector<std::string>{});
  }
}

// The 1.2 V put in for a low VTM is not the row's default. The row is no longer marked as entered,
// so the next pass gives it 6 V again.
TEST_F(SidacTest, AReplacedVtmLastsOnePass) {
  run({{kVtm, 0.5}, {kCo, 47}});
  EXPECT_EQ(notices(), std::vector<std::string>{kAdjusted});
  EXPECT_EQ(figure(kVtm), "1.2");
  EXPECT_EQ(sheet.entered[kCo], 0);  // after the replaced row: its default
  EXPECT_EQ(figure(kCo), "30");
  // Notices add up over runs; cleared, the list shows what the second pass alone reports.
  notices().clear();
  run({});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(figure(kVtm), "6");
  EXPECT_NE(listing().find("RT2 1 7  5.28"), std::string::npos) << listing();
}

// The name is padded to eight characters and followed by two blanks, so K1200GRP and the
// nine-character K1200GRP2 both stand two blanks before the first node, and the seven-character
// default three.
TEST_F(SidacTest, SourceLineAndName) {
  sheet.last_manufacturer = "Teccor";
  sheet.last_note = "fast";
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  ui::update_date_text();
  sheet.row_texts[0] = "K1200GRP";
  // Marks the name as typed, so that the run keeps it instead of the default P3000AA.
  sheet.entered[0] = 1;
  run({});
  EXPECT_EQ(sheet.spec_text, "");
  EXPECT_EQ(sheet.listing.lines[0], "*SRC=K1200GRP;K1200GRP;SIDAC;;Teccor 03/97 fast");
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT K1200GRP  1  2");
  // The flag set above is still 1, so changing the text is enough for the second run.
  sheet.row_texts[0] = "K1200GRP2";
  run({});
  EXPECT_EQ(sheet.listing.lines[2], ".SUBCKT K1200GRP2  1  2");
}

TEST(SidacRows, LabelLines) {
  using worksheet::label_line;
  const auto& kind = devices::kSidac;
  EXPECT_EQ(kind.cell_width, 16);
  // Offsets count bytes from 0, one per glyph: the cell takes bytes 43 to 58 and its right-hand
  // line is byte 59. The unit KV/us needs five columns, so 11 blanks and the unit fill the 16.
  auto line = [&](int k) { return label_line(kind.rows[k], kind.cell_width); };
  // A 16-column cell: the unit from column 55 to 59, vertical lines in 43 and 60.
  EXPECT_EQ(line(10).substr(0, 43),
            std::string("Critical Rise of Off-State Voltage, dv/dt ") + platform::kVLine1);
  EXPECT_EQ(line(10).substr(43), std::string(11, ' ') + "KV/us" + platform::kVLine1 + " CJC, CJE");
  EXPECT_EQ(line(9).substr(43), std::string(11, ' ') + "Vdc  " + platform::kVLine1 + " CJC, CJE");
  EXPECT_EQ(line(5).substr(59), std::string(1, platform::kVLine1) + " RH,RH2");
  EXPECT_EQ(line(0).substr(59), std::string(1, platform::kVLine1) + " AFFECTS:");
  // The rule on row 1: 59 columns, the tee and 20 dashes make 80.
  const std::string row1 = line(1);
  ASSERT_EQ(row1.size(), 80u);
  EXPECT_EQ(row1[59], platform::kTeeRight1);
  EXPECT_EQ(row1.substr(60), std::string(20, platform::kHLine1));
}

TEST(SidacRows, ShortNamesAreUnique) {
  // Two names clash when they differ only in case or parentheses. toupper needs the cast, as
  // negative char values are undefined for it.
  auto key = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != '(' && c != ')')
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  const auto& kind = devices::kSidac;
  for (int a = 0; a <= kind.last_field(); ++a) {
    const std::string name = kind.rows[a].short_name;
    EXPECT_EQ(name.find_first_of(" *?[]{};&|<>$'\"\\!#~,"), std::string::npos) << name;
    for (int b = a + 1; b <= kind.last_field(); ++b)
      EXPECT_NE(key(name), key(kind.rows[b].short_name)) << a << " " << b;
  }
}

// Takes a string, since a UTF-8 line glyph is longer than one char.
std::string repeat(const std::string& glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

// The worksheet screen with the SIDAC's eleven rows, driven by typed keys.
class SidacScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Kept for comparison with the help window as well as written out for the program to find.
    help = testing_support::shipped_help(devices::kSidac.help_file);
    folder.write(devices::kSidac.help_file, help.bytes);
    ui::screen_texts.screen_title = "SIDAC";
    // 11 is the SIDAC's device index.
    testing_support::open_like_menu(11);
  }
  using Stage = testing_support::Stage;
  // Runs the worksheet; whenever the keys are used up, the next stage's
  // check looks at the screen and its keys are typed.
  void run(const std::vector<Stage>& stages) {
    testing_support::run_stages(con, devices::kSidac, stages);
  }
  std::string shown(int line) { return platform::without_trailing_blanks(con.line_text(line)); }
  testing_support::TempFolder folder;
  testing_support::ShippedHelp help;
};

// Thirteen form lines hold all eleven rows; a minus sign typed on the form
// is kept, so a negative VCO is replaced by 0.
TEST_F(SidacScreenTest, FormAndASignedEntry) {
  std::vector<int> keys;
  // Nine presses of Down, each sent as 0 and the key's code, lead from row 0 to row 9, VCO.
  for (int i = 0; i < kVco; ++i) keys.insert(keys.end(), {0, platform::kDown});
  keys.insert(keys.end(), {'-', '5', platform::kEnter});
  // Three stages are needed because the notice waits for a key: the first types the entry, the
  // second sees the notice and answers it with Enter, and the third finds the replaced value.
  run({{[&] {
          EXPECT_EQ(shown(2),
                    "                   .SUBCKT Name (P3000AA) │ P3000AA        │ AFFECTS:");
          EXPECT_EQ(shown(12),
                    "Critical Rise of Off-State Voltage, dv/dt │    10.000 KV/us│ CJC, CJE");
          EXPECT_EQ(shown(13), "");
          EXPECT_EQ(shown(14), "");
          EXPECT_EQ(shown(15), repeat("═", 28) + "[ SIDAC SUBCIRCUIT HELP ]" + repeat("═", 27));
          EXPECT_EQ(shown(16), " " + help.lines[0]);
        },
        keys},
       {[&] {
          EXPECT_NE(con.screen_text().find(kAdjusted), std::string::npos) << con.screen_text();
          // Stored with its sign: the pass found it below 0. The notice
          // comes when the pass is over, over the cell as typed.
          EXPECT_EQ(con.line_bytes(2 + kVco).substr(44, 9), "-5       ");
        },
        {platform::kEnter}},
       {[&] {
          EXPECT_EQ(sheet.values[kVco], 0);
          EXPECT_EQ(sheet.entered[kVco], 0);
          // The cursor stays on the replaced row instead of moving on to dv/dt.
          EXPECT_EQ(sheet.current_field, kVco);
        },
        {platform::kEsc, 'n', platform::kEnter, platform::kEnter}}});  // no: "Nothing was saved."
}

// What the zentravi-gen program prints on standard output.
std::string program_output(const std::string& arguments) {
  // Messages on standard error are discarded; the callers count lines of standard output alone.
  const std::string command = std::string(ZV_GEN_BINARY) + " " + arguments + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  // Nothing was started, so the caller's line count fails on the empty text.
  if (p == nullptr) return "";
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // A nonzero exit status fails the test here, with the command shown.
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Were the sign dropped, VCO would be an acceptable 2 V and no message would appear. As -2 it is
// replaced by 0, the message quotes the argument as given, and the command still returns 0.
TEST(SidacBatch, SignsAreKept) {
  std::ostringstream out, err;
  ASSERT_EQ(batch::run_batch({"sidac", "VCO=-2", "VTM=1.2"}, out, err), 0) << err.str();
  EXPECT_EQ(
      err.str(),
      "zentravi-gen: row 9 (VCO): LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S) (after "
      "VCO=-2)\n");
  const std::string text = out.str();
  // VTM=1.2 follows the adjusted row and keeps its effect; at the default 6 V RT2 would be 5.28.
  EXPECT_NE(text.find("RT2 1 7  0.413\n"), std::string::npos) << text;
  // CJC at its default 15P shows that VCO was taken as 0.
  EXPECT_NE(text.find("CJC=15P "), std::string::npos) << text;
}

TEST(SidacBatch, TheProgramPrintsTheDefaultSubcircuit) {
  const std::vector<std::string> lines = lines_of(program_output("sidac"));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[14], ".MODEL DZ   D (IS=802F N=1.5 IBV=10U BV=299)");
}

}  // namespace
