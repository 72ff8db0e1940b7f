// Saving a model under a new name, device by device, with one key script:
// save (Enter), keep the old copy (n), not under the old name (n), the new
// name and Enter. The device's generator runs again for the new name, and
// the library gets the regenerated listing after the old copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_table.h"
#include "devices/generator_run.h"
#include "library/library_file.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/save_dialogue.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

constexpr int kJfet = 5, kMosfet = 6, kPowerMosfet = 7, kIgbt = 8, kScr = 9, kTriac = 10,
              kSidac = 11;
constexpr int kCodeP = 2;              // the channel row of the FETs and the IGBT
constexpr int kCodeE = 1, kCodeD = 2;  // the mode row of the JFET and the MOSFET

// A row as the screen leaves it: flag 1 with the typed value, or a choice
// code for a choice row.
struct Entry {
  int row;
  double value;
  int flag = 1;
};
// What the user did before one recomputation.
using Edit = std::vector<Entry>;

struct Case {
  const char* name;
  int device;
  std::vector<Edit> edits;
  std::vector<std::string> old_copy;  // in the library before; empty: the listing as it stands
  const char* new_name;               // as typed
  int last_line;                      // of the regenerated listing
  const char* source_start;           // its "*SRC=" line starts so; nullptr: not checked
  std::vector<std::pair<int, const char*>> lines;  // lines of it by index
  std::vector<const char*> whole_lines;            // lines somewhere in it
  std::vector<std::pair<int, int>> flags;          // rows' flags after the save
  std::function<void()> then;                      // what else holds afterwards
  const char* rows_line;  // what the saved copy holds after its "*SRC=" line
};

class RenamedSave : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directory(folder.path() / "LIB");
    ui::app_config.library_path = "LIB";
  }

  // Each edit, then one save-regeneration pass of the device that builds
  // the listing.
  static void run(int device, const std::vector<Edit>& edits) {
    const worksheet::DeviceKind& kind = *devices::kind_of(device);
    ui::device_index = device;
    sheet.worksheet_device = device;
    std::vector<std::string> shown;
    for (const Edit& edit : edits) {
      for (const Entry& e : edit) {
        sheet.entered[e.row] = e.flag;
        if (e.row > kind.last_text_row) sheet.values[e.row] = e.value;
      }
      generator_run::regenerate(kind, shown);
    }
    EXPECT_EQ(shown, std::vector<std::string>{});
  }

  static std::vector<std::string> listing() {
    return {sheet.listing.lines.begin(), sheet.listing.lines.begin() + sheet.listing.last_line + 1};
  }

  static std::string file_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  testing_support::TempFolder folder;
};

TEST_F(RenamedSave, TheListingIsRegeneratedUnderTheNewNameAndAppended) {
  const Case kCases[] = {
      {"IGBT: its long line",
       kIgbt,
       {{{2, 0, kCodeP}, {4, 2231}, {10, 3.456}, {11, 1000}, {12, 0.1}, {13, 492}}},
       {"*SRC=IRGBC40U;IRGBC40U;old", ".SUBCKT IRGBC40U 71 72 73", ".ENDS"},
       "irgp50",
       33,
       "*SRC=IRGP50;IRGP50;IGBTs;No Diode;",
       {{2, ".SUBCKT IRGP50   71 72 73"}},
       {".MODEL MFIN PMOS (LEVEL=3 VMAX=1.23MEG THETA=69.4M ETA=12.3M VTO=-3.46 KP=2.01MEG)"},
       {},
       nullptr,
       "* rows: igbt 0=IRGP50 2=P 4=2231 10=-3.456 11=1000 12=0.1 13=492"},
      // Enhancement: IDSS does not apply, and its typed value comes back
      // with depletion after the save's own pass.
      {"JFET in enhancement mode",
       kJfet,
       {{{8, 0.004}}, {{3, 0, kCodeE}}},
       {"*SRC=J2N5640;J2N5640;JFETs N;Depl;old",
        ".MODEL J2N5640 NJF (VTO=-2 BETA=1M LAMBDA=1M RD=1",
        "+ RS=1 IS=1F PB=1 FC=.5 CGS=1P CGD=1P)"},
       "j2n4393",
       2,
       nullptr,
       {{0, "*SRC=J2N4393;J2N4393;JFETs N;Enh; 30V 0.02A 35.4ohm "},
        {1, ".MODEL J2N4393 NJF (VTO=1 BETA=10M LAMBDA=1M RD=4.95"},
        {2, "+ RS=4.45 IS=5.27F PB=1 FC=.5 CGS=19.3P CGD=5.12P)"}},
       {},
       {{8, worksheet::kNotApplicable}},
       [] {
         run(kJfet, {{{3, 0, kCodeD}}});
         EXPECT_EQ(platform::format_text("%.5G", sheet.values[8]), "0.004");
         EXPECT_EQ(sheet.entered[8], 1);
       },
       "* rows: jfet 0=J2N4393 3=Enh 8=0.004"},
      {"MOSFET, P channel, depletion",
       kMosfet,
       {{{2, 0, kCodeP}, {3, 0, kCodeD}, {7, 1.5}}},
       {"*SRC=M2N4351;M2N4351;MOSFETs N;Enh; 25V 0.03A 100ohm ",
        ".MODEL M2N4351 NMOS (LEVEL=1 VTO=2.1 KP=1.12M GAMMA=2.6",
        "+ PHI=.75 LAMBDA=2.5M RD=14 RS=14 IS=15F PB=0.8 MJ=0.46",
        "+ CBD=7.95P CBS=9.54P CGSO=11.7N CGDO=9.75N CGBO=16N)",
        "*   -- Assumes default L=100U W=100U --"},
       "m3n170",
       4,
       nullptr,
       {{0, "*SRC=M3N170;M3N170;MOSFETs P;Depl; 25V 0.03A 100ohm "},
        {1, ".MODEL M3N170 PMOS (LEVEL=1 VTO=1.5 KP=1.12M GAMMA=1.86"},
        {2, "+ PHI=.75 LAMBDA=2.5M RD=14 RS=14 IS=15F PB=0.8 MJ=0.46"},
        {3, "+ CBD=7.95P CBS=9.54P CGSO=11.7N CGDO=9.75N CGBO=16N)"},
        {4, "*   -- Assumes default L=100U W=100U --"}},
       {},
       {},
       nullptr,
       "* rows: mosfet 0=M3N170 2=P 3=Depl 7=1.5"},
      {"power MOSFET, P channel",
       kPowerMosfet,
       {{{2, 0, kCodeP}}},
       {"*SRC=MP15N06E;MP15N06E;old", ".SUBCKT MP15N06E 10 20 30", ".ENDS "},
       "irf9540",
       24,
       "*SRC=IRF9540;IRF9540;MOSFETs P;Power <=100V;",
       {{2, ".SUBCKT IRF9540  10 20 30"}},
       {},
       {},
       nullptr,
       "* rows: power-mosfet 0=IRF9540 2=P"},
      {"SCR: the typed IT is kept",
       kScr,
       {{{6, 12}}},
       {},
       "s2n6504",
       19,
       nullptr,
       {{0, "*SRC=S2N6504;S2N6504;SCRs;General; 300V 12A "}, {2, ".SUBCKT S2N6504  1 2 3"}},
       {},
       {{6, 1}},
       nullptr,
       "* rows: scr 0=S2N6504 6=12"},
      {"SIDAC: the typed VTM is kept",
       kSidac,
       {{{6, 1.2}}},
       {},
       "k1050g",
       17,
       nullptr,
       {{0, "*SRC=K1050G;K1050G;SIDAC;; 300V 1A "},
        {2, ".SUBCKT K1050G    1  2"},
        {11, "RT2 1 7  0.413"}},
       {},
       {},
       nullptr,
       "* rows: sidac 0=K1050G 6=1.2"},
      {"TRIAC, IGT4 typed as 0",
       kTriac,
       {{{14, 0}}},
       {},
       "t2500d",
       24,
       nullptr,
       {{0, "*SRC=T2500D;T2500D;TRIACs;; 400V 10A "}, {2, ".SUBCKT T2500D    1  2  3"}},
       {},
       {},
       nullptr,
       "* rows: triac 0=T2500D 14=0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    run(c.device, c.edits);
    const std::string sep = std::string(library::kSeparator) + "\r\n";
    const std::string before =
        "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n" + sep +
        file_text(c.old_copy.empty() ? listing() : c.old_copy) + sep;
    folder.write("LIB/ZV24.LIB", before);
    sheet.worksheet_mode = worksheet::kModeChanged;

    std::vector<int> keys = {platform::kEnter, 'n', 'n'};
    for (const char* ch = c.new_name; *ch != '\0'; ++ch) keys.push_back(*ch);
    keys.push_back(platform::kEnter);
    size_t next = 0;
    std::vector<std::string> notices;
    con.on_empty =
        testing_support::answering_notices(notices, [&](platform::MemoryConsole& console) {
          if (next >= keys.size()) return false;
          console.push_key(keys[next++]);
          return true;
        });
    library::save_to_library();
    con.on_empty = nullptr;
    EXPECT_EQ(next, keys.size()) << con.screen_text();
    EXPECT_EQ(notices, std::vector<std::string>{});

    EXPECT_EQ(sheet.row_texts[0], platform::to_upper(c.new_name));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
    ASSERT_EQ(sheet.listing.last_line, c.last_line);
    const std::vector<std::string> renamed = listing();
    if (c.source_start != nullptr) {
      EXPECT_EQ(renamed[0].rfind(c.source_start, 0), 0u) << renamed[0];
    }
    for (const auto& [index, text] : c.lines) EXPECT_EQ(renamed[index], text) << index;
    for (const char* line : c.whole_lines)
      EXPECT_NE(std::find(renamed.begin(), renamed.end(), line), renamed.end()) << line;
    for (const auto& [row, flag] : c.flags) EXPECT_EQ(sheet.entered[row], flag) << row;
    std::vector<std::string> saved = renamed;
    saved.insert(saved.begin() + 1, c.rows_line);
    EXPECT_EQ(folder.read("LIB/ZV24.LIB"), before + file_text(saved) + sep);
    if (c.then) c.then();
  }
}

}  // namespace
