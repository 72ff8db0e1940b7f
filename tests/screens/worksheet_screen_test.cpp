#include "screens/worksheet_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"
#include "platform/keys.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/test_device.h"
#include "worksheet/worksheet.h"

namespace {

using namespace platform;  // key codes
using testing_support::kTestDevice;
using testing_support::test_device_passes;
using worksheet::screen;
using worksheet::sheet;

using Keys = std::vector<int>;

Keys text(std::string_view s) { return Keys(s.begin(), s.end()); }
Keys ext(int code, int times = 1) {
  Keys keys;
  for (int i = 0; i < times; ++i) keys.insert(keys.end(), {0, code});
  return keys;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A value typed into the cell under the cursor and Enter.
Keys entry(std::string_view s) { return text(s) + Keys{kEnter}; }
Keys down(int times) { return ext(kDown, times); }
Keys up(int times) { return ext(kUp, times); }
// Esc, and Esc again for the save question that a changed worksheet asks.
const Keys kLeave{kEsc, kEsc};

// What happens when the screen has used up the keys typed so far: the check
// sees the screen as it waits, then the next keys are typed.
using testing_support::Stage;

constexpr int kBt = 2;  // the device index the test device is shown as ("BJT")

class WorksheetScreenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::string help;
    for (int i = 0; i < 40; ++i) help += "HELP LINE " + std::to_string(i) + "\n";
    folder.write(testing_support::kTestHelpFile, help);
    start_fresh(kBt);
  }

  // The program's start state with the device menu about to open a device.
  void start_fresh(int device_index) {
    app::reset_program_state();
    testing_support::reset_test_device();
    con.clear_keys();
    con.on_empty = nullptr;
    ui::device_index = device_index;
    open_like_menu();
  }

  // What the menu does before it opens the device it highlights.
  void open_like_menu() { testing_support::open_like_menu(ui::device_index); }

  // Types the first keys, runs the device until the user leaves it and runs
  // the stages in turn whenever the keys are used up.
  void run(Keys first, std::vector<Stage> stages, const worksheet::DeviceKind& kind = kTestDevice) {
    testing_support::run_stages(con, kind, stages, {.first = first});
    con.clear_keys();
  }

  // Screen line of a worksheet row, its 9-column value cell and the cell's
  // attribute.
  int line_of(int row) const { return screen.form_top_line + row - screen.form_scroll; }
  std::string cell(int row) const { return con.line_bytes(line_of(row)).substr(44, 9); }
  int cell_attr(int row) const { return con.cell(45, line_of(row)).attr; }
  bool line_has(int line, const std::string& what) const {
    return con.line_text(line).find(what) != std::string::npos;
  }

  testing_support::TempFolder folder;
};

TEST_F(WorksheetScreenTest, FormAsAPersonSeesIt) {
  const auto& p = ui::palette;
  run({}, {
              {[&] {
                 EXPECT_EQ(con.line_text(1),
                           " ZENTRAVI 2.4.3 ════════════════════[ BJT ]══════════════════ Library: "
                           "ZV24.LIB ");
                 EXPECT_EQ(con.cell(1, 1).attr, p.attr_highlight);
                 EXPECT_EQ(con.cell(80, 1).attr, p.attr_highlight);
                 EXPECT_EQ(con.line_text(2),
                           "                                Part Name │ TD100        │ Affects:    "
                           "         ");
                 EXPECT_EQ(con.line_text(3),
                           "                             Manufacturer │              "
                           "├──────────────────────");
                 EXPECT_EQ(con.line_text(6),
                           "                      Forward Current, IF │     1.500 A  │ IS          "
                           "         ");
                 EXPECT_EQ(con.line_text(12),
                           "                  Duty Cycle at 50% Point │    50.000 %  │ TT          "
                           "         ");
                 EXPECT_EQ(con.line_text(17),
                           "                          Spare Figure 15 │    15.000 pF │             "
                           "         ");
                 EXPECT_EQ(con.line_text(18),
                           "═══════════════════════════════[ BJT MODEL HELP "
                           "]═══════════════════════════════");
                 EXPECT_EQ(con.cell(1, 18).attr, p.attr_dim);
                 EXPECT_EQ(con.line_text(19).substr(0, 12), " HELP LINE 0");
                 EXPECT_EQ(con.line_text(25),
                           " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window "
                           "Esc=Menu  ");
                 EXPECT_EQ(cell_attr(0), p.attr_highlight);
                 EXPECT_EQ(cell_attr(4), p.attr_computed);
                 EXPECT_EQ(con.cell(1, 6).attr, p.attr_window);
                 EXPECT_EQ(con.where_x(), 45);
                 EXPECT_EQ(con.where_y(), 2);
                 EXPECT_TRUE(con.cursor_visible());
               },
               down(1) + entry("ir")},
              {[&] {
                 EXPECT_EQ(cell(1), "ir       ");
                 EXPECT_EQ(cell_attr(1), p.attr_entered);
                 EXPECT_EQ(cell(2), "Si       ");
                 EXPECT_EQ(cell_attr(2), p.attr_highlight);
                 EXPECT_EQ(cell_attr(0), p.attr_computed);
                 EXPECT_EQ(con.line_text(19).substr(0, 12), " HELP LINE 7");
                 EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
                 EXPECT_EQ(sheet.last_manufacturer, "ir");
               },
               kLeave},
          });
}

// A library name of any length keeps to the title bar, ending in column
// 79: a long one shows its start and its ending.
TEST_F(WorksheetScreenTest, TheTitleBarShortensALongLibraryName) {
  ui::app_config.library_file = "transistors_of_1997_and_1998.lib";
  run({}, {{[&] {
              EXPECT_EQ(con.line_text(1),
                        " ZENTRAVI 2.4.3 ════════════════════[ BJT ]═ Library: "
                        "transistors_~and_1998.lib ");
            },
            kLeave}});
}

// On a taller terminal the form keeps its place and the lower window takes
// the extra lines down to the status line, which is the last; a terminal
// that changes its height is drawn again at the next key.
TEST_F(WorksheetScreenTest, ATallerTerminalGivesTheLowerWindowTheExtraLines) {
  std::vector<std::string> classic_form;
  run({}, {{[&] {
              for (int line = 1; line <= 18; ++line) classic_form.push_back(con.line_text(line));
            },
            kLeave}});
  start_fresh(kBt);
  con.set_screen_lines(43);
  const auto window_line = [&](int line) {
    std::string text = con.line_text(line);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  run({}, {{[&] {
              for (int line = 1; line <= 18; ++line)
                EXPECT_EQ(con.line_text(line), classic_form[line - 1]) << line;
              EXPECT_EQ(window_line(19), " HELP LINE 0");
              EXPECT_EQ(window_line(42), " HELP LINE 23");
              EXPECT_TRUE(line_has(43, "F1=Help")) << con.line_text(43);
            },
            ext(kF2)},
           {[&] {
              // The listing window too: its lines down to line 42.
              EXPECT_TRUE(line_has(18, "[ GENERATED SPICE MODEL ]")) << con.line_text(18);
              EXPECT_TRUE(line_has(43, "USE ARROWS")) << con.line_text(43);
              con.set_screen_lines(25);
            },
            {kTab}},
           {[&] {
              // Back to 25 lines: the status line on 25, the window above it.
              EXPECT_TRUE(line_has(25, "F1=Help")) << con.screen_text();
              EXPECT_EQ(con.lines(), 25);
              con.set_screen_lines(43);
            },
            ext(kDown)},
           {[&] {
              EXPECT_TRUE(line_has(43, "F1=Help")) << con.screen_text();
              EXPECT_FALSE(line_has(25, "F1=Help")) << con.screen_text();
              EXPECT_EQ(window_line(42), "") << "the listing is shorter than the window";
            },
            kLeave}});
}

TEST_F(WorksheetScreenTest, CursorAndScrollingOnTheLongForm) {
  struct Case {
    const char* name;
    Keys keys;
    int current_field;
    int form_scroll;
    const char* first_line;  // the label on the form's first line
    const char* last_line;   // the label on its last line, "" for an empty line
  } const kCases[] = {
      {"up on row 0 stays", up(1), 0, 0, "Part Name", "Spare Figure 15"},
      {"down to the last line but one", down(14), 14, 0, "Part Name", "Spare Figure 15"},
      {"one more scrolls one line", down(15), 15, 1, "Manufacturer", "Spare Figure 16"},
      {"end leaves the last line empty", ext(kEnd), 19, 5, "Blocking Voltage", ""},
      {"down on the last row stays", ext(kEnd) + down(1), 19, 5, "Blocking Voltage", ""},
      {"up near the end keeps the scroll", ext(kEnd) + up(5), 14, 5, "Blocking Voltage", ""},
      {"up above the first line scrolls", ext(kEnd) + up(15), 4, 4, "Forward Current",
       "Spare Figure 19"},
      {"home", ext(kEnd) + ext(kHome), 0, 0, "Part Name", "Spare Figure 15"},
      {"page down", ext(kPageDown), 16, 5, "Blocking Voltage", ""},
      {"page down and up", ext(kPageDown) + ext(kPageUp), 0, 0, "Part Name", "Spare Figure 15"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_fresh(kBt);
    run(c.keys, {{[&] {
                    EXPECT_EQ(sheet.current_field, c.current_field);
                    EXPECT_EQ(screen.form_scroll, c.form_scroll);
                    EXPECT_TRUE(line_has(2, c.first_line)) << con.screen_text();
                    if (*c.last_line == '\0') {
                      EXPECT_EQ(con.line_text(17), std::string(80, ' '));
                    } else {
                      EXPECT_TRUE(line_has(17, c.last_line)) << con.screen_text();
                    }
                    // The cursor row and no other cell is highlighted; it
                    // stays above the form's last line.
                    EXPECT_LT(line_of(c.current_field), 17);
                    EXPECT_EQ(con.where_y(), line_of(c.current_field));
                    for (int line = 2; line <= 17; ++line) {
                      const bool cursor = line == line_of(c.current_field);
                      EXPECT_EQ(con.cell(45, line).attr == ui::palette.attr_highlight, cursor)
                          << line;
                    }
                  },
                  {kEsc}}});
  }
}

TEST_F(WorksheetScreenTest, StoresTypedNumbers) {
  struct Case {
    const char* name;
    const worksheet::DeviceKind& kind;
    int row;
    const char* typed;
    double stored;
    const char* shown;
  } const kCases[] = {
      {"a minus sign is dropped", kTestDevice, 11, "-3", 3, "    3.000"},
      {"row 8 keeps its sign", kTestDevice, 8, "-3", -3, "   -3.000"},
      {"the SIDAC keeps every sign", testing_support::kTestSignedDevice, 11, "-3", -3, "   -3.000"},
      {"a scale suffix", kTestDevice, 11, "10n", 10000, "10000.000"},
      {"the unit's letters with a suffix", kTestDevice, 6, "1.5A", 1500, " 1500.000"},
      {"the row's unit as printed", kTestDevice, 5, "75V", 75, "   75.000"},
      {"beyond the double range", kTestDevice, 11, "1e999", 0, "    0.0  "},
      {"exponent", kTestDevice, 11, " 2.5e3", 2500, " 2500.000"},
      {"small", kTestDevice, 11, "4.7e-6", 4.7e-6, " 4.70E-06"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_fresh(c.kind.device_index);
    run(down(c.row) + entry(c.typed),
        {{[&] {
            EXPECT_EQ(sheet.values[c.row], c.stored);
            EXPECT_EQ(sheet.entered[c.row], 1);
            EXPECT_EQ(cell(c.row), c.shown);
            EXPECT_EQ(cell_attr(c.row), ui::palette.attr_entered);
            EXPECT_EQ(sheet.current_field, c.row + 1);
          },
          kLeave}},
        c.kind);
  }
}

TEST_F(WorksheetScreenTest, RetypingTheShownValueMarksTheRowWithoutRecomputing) {
  int passes = 0;
  run(down(4), {{[&] {
                   EXPECT_EQ(cell(4), "1.5      ");  // the edit text under the cursor
                   passes = test_device_passes;
                 },
                 entry("1.5")},
                {[&] {
                   EXPECT_EQ(test_device_passes, passes);
                   EXPECT_EQ(sheet.current_field, 5);
                   EXPECT_EQ(sheet.entered[4], 1);
                   EXPECT_EQ(cell(4), "    1.500");
                   EXPECT_EQ(cell_attr(4), ui::palette.attr_entered);
                   EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
                 },
                 entry("1.50")},
                {[&] { EXPECT_EQ(test_device_passes, passes + 1); }, kLeave}});
}

TEST_F(WorksheetScreenTest, ChoiceRows) {
  // A text that names no material keeps the row as it was (here not
  // entered, Si) and a notice lists the choices.
  struct Case {
    const char* typed;
    int code;
    const char* shown;
    bool refused;
  } const kCases[] = {
      {"germanium", 2, "Ge", false}, {"GaAs", 3, "GaAs", false}, {"si", 1, "Si", false},
      {"x", 0, "Si", true},          {"g", 0, "Si", true},       {"  ge", 0, "Si", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    start_fresh(kBt);
    std::vector<Stage> stages;
    if (c.refused) {
      stages.push_back({[&] {
                          EXPECT_TRUE(line_has(21, "NO SUCH CHOICE - TYPE ONE OF  Si, Ge, GaAs"))
                              << con.screen_text();
                        },
                        {kEnter}});
    }
    stages.push_back({[&] {
                        EXPECT_EQ(sheet.entered[2], c.code);
                        EXPECT_EQ(sheet.row_texts[2], c.shown);
                        EXPECT_EQ(cell(2).substr(0, 4),
                                  std::string(c.shown).append(4, ' ').substr(0, 4));
                      },
                      kLeave});
    run(down(2) + entry(c.typed), stages);
  }
}

TEST_F(WorksheetScreenTest, RetypingTheShownChoiceKeepsIt) {
  // "Ge" typed over a row that shows "Ge", then Esc while typing over it:
  // the row goes on showing Ge after the next recomputation.
  run(down(2) + entry("ge") + up(1) + entry("Ge") + up(1) + text("si") + Keys{kEsc} + down(1),
      {{[&] {
          EXPECT_EQ(sheet.entered[2], 2);
          EXPECT_EQ(sheet.row_texts[2], "Ge");
        },
        kLeave}});
}

TEST_F(WorksheetScreenTest, PlainTextRows) {
  struct Case {
    int row;
    const char* typed;
    const char* stored;
  } const kCases[] = {
      {0, "d1n914", "D1N914"},
      {1, "ir", "ir"},
      {3, "fast", "fast"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    start_fresh(kBt);
    run(down(c.row) + entry(c.typed), {{[&] {
                                          EXPECT_EQ(sheet.row_texts[c.row], c.stored);
                                          EXPECT_EQ(sheet.entered[c.row], 1);
                                          EXPECT_EQ(cell_attr(c.row), ui::palette.attr_entered);
                                        },
                                        kLeave}});
  }
  EXPECT_EQ(sheet.last_note, "fast");
}

// Text that would break a library is refused at entry: a name SPICE cannot
// read, a ";" that would split the "*SRC=" line's fields, a character that
// is not plain ASCII. The notice says why; the row keeps its text and flag.
TEST_F(WorksheetScreenTest, TextThatWouldBreakTheLibraryIsRefused) {
  struct Case {
    int row;
    Keys typed;
    const char* notice;
  } const kCases[] = {
      {0, entry("d 1"), "A NAME CANNOT HOLD A BLANK OR ANY OF  = ( ) , ;"},
      {0, entry("q(1)"), "A NAME CANNOT HOLD A BLANK OR ANY OF  = ( ) , ;"},
      {0, entry("a=b"), "A NAME CANNOT HOLD A BLANK OR ANY OF  = ( ) , ; ' \" { } $ * @ \\ ^"},
      // Characters ngspice reads as more than a name: a quote makes it give
      // up for good, "$" at the start of a name crashes it.
      {0, entry("'q'"), worksheet::kNameCharsMessage},
      {0, entry("a\"b"), worksheet::kNameCharsMessage},
      {0, entry("$ab"), worksheet::kNameCharsMessage},
      {0, entry("*ab"), worksheet::kNameCharsMessage},
      {0, entry("@ab"), worksheet::kNameCharsMessage},
      {0, entry("\\ab"), worksheet::kNameCharsMessage},
      {0, entry("^ab"), worksheet::kNameCharsMessage},
      {1, entry("ti;x"), "NO ';' HERE: IT SEPARATES THE FIELDS OF THE *SRC= LINE"},
      {3, entry("a;b"), "NO ';' HERE: IT SEPARATES THE FIELDS OF THE *SRC= LINE"},
      {1, Keys{0xFC} + entry("ller"), "ONLY PLAIN ASCII CHARACTERS CAN BE STORED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.notice);
    start_fresh(kBt);
    run(down(c.row) + c.typed,
        {{[&] { EXPECT_TRUE(line_has(21, c.notice)) << con.screen_text(); }, {kEnter}},
         {[&] {
            EXPECT_EQ(sheet.row_texts[c.row], c.row == 0 ? testing_support::kTestPartName : "");
            EXPECT_EQ(sheet.entered[c.row], 0);
            EXPECT_EQ(sheet.current_field, c.row + 1);
          },
          kLeave}});
  }
}

// A number the row cannot read in its unit is refused: the notice says
// what the row takes, and the row keeps its value and its flag.
TEST_F(WorksheetScreenTest, ANumberTheRowCannotReadIsRefused) {
  struct Case {
    int row;
    const char* typed;
    std::vector<const char*> notice;  // the box's lines
  } const kCases[] = {
      {5,
       "1.5 mA",
       {"VR takes volts: a number, optionally", "with a suffix such as 10, 10V, 0.5k"}},
      {5, "1,5", {"VR takes volts: a number, optionally", "with a suffix such as 10, 10V, 0.5k"}},
      {6,
       "abc",
       {"IMAX takes milliamperes: a number, optionally", "with a suffix such as 10, 10mA, 0.5A"}},
      {9, "2x", {"K takes a number, optionally with a suffix such as 10, 0.5k"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    start_fresh(kBt);
    double before = 0;
    run(down(c.row),
        {{[&] { before = sheet.values[c.row]; }, entry(c.typed)},
         {[&] {
            for (size_t i = 0; i < c.notice.size(); ++i)
              EXPECT_TRUE(line_has(21 + static_cast<int>(i), std::string("║  ") + c.notice[i]))
                  << con.screen_text();
          },
          {kEnter}},
         {[&] {
            EXPECT_EQ(sheet.values[c.row], before);
            EXPECT_EQ(sheet.entered[c.row], 0);
            EXPECT_EQ(sheet.current_field, c.row + 1);
          },
          kLeave}});
  }
}

// A burst of keys typed ahead (a fast typist, a pasted column) lands in
// every row in order; only a question throws away keys typed before it.
TEST_F(WorksheetScreenTest, KeysTypedAheadAreKeptUntilAQuestion) {
  con.keys_typed_ahead = true;
  std::string question;
  run(down(4) + entry("2.5") + entry("700") + entry("30") + down(1) + Keys{kEsc, 'y'},
      {{[&] {
          question = con.line_text(21);
          EXPECT_EQ(sheet.values[4], 2.5);
          EXPECT_EQ(sheet.values[5], 700);
          EXPECT_EQ(sheet.values[6], 30);
        },
        {kEsc}}});
  EXPECT_NE(question.find("Save BJT TD100 in library file ZV24.LIB?"), std::string::npos)
      << question;
  EXPECT_FALSE(folder.exists("ZV24.LIB"));
}

// The passes a device with five silent passes runs for each key: the
// first pass, then one plus five silent after a recomputation (an entry, a
// cursor move off a row not entered), and one after a label reload.
TEST_F(WorksheetScreenTest, SilentPassesFollowEachRecomputation) {
  struct Case {
    const char* name;
    Keys keys;
    int passes;  // after the first pass
  } const kCases[] = {
      {"an entry and Enter", entry("3"), 6},
      {"a cursor key", down(1), 6},
      {"a label reload after the help", ext(kF1) + Keys{kEsc}, 1},
      {"a move as the key that reloads after the window", Keys{kTab, kTab} + down(1), 1},
      {"an entry with the key that reloads", Keys{kTab, kTab} + entry("3"), 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_fresh(kBt);
    int first = -1, after = -1;
    run({},
        {{[&] { first = test_device_passes; }, c.keys},
         {[&] { after = test_device_passes; }, kLeave}},
        testing_support::kTestSilentDevice);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(after - first, c.passes);
  }
}

TEST_F(WorksheetScreenTest, F3ReturnsTheRowToItsComputedValue) {
  run(down(11) + entry("5") + up(1), {{[&] {
                                         EXPECT_EQ(cell(11), "5        ");
                                         EXPECT_EQ(sheet.entered[11], 1);
                                       },
                                       ext(kF3)},
                                      {[&] {
                                         EXPECT_EQ(sheet.entered[11], 0);
                                         EXPECT_EQ(cell(11), "   11.000");
                                         EXPECT_EQ(cell_attr(11), ui::palette.attr_computed);
                                         EXPECT_EQ(sheet.current_field, 12);
                                       },
                                       kLeave}});
}

TEST_F(WorksheetScreenTest, F4ReturnsEveryNumericRowAndKeepsTheTexts) {
  run(down(1) + entry("ir") + entry("ge") + down(2) + entry("2") + down(5) + entry("5") + ext(kF4),
      {{[&] {
          EXPECT_EQ(sheet.current_field, 0);
          for (int k = 4; k <= 19; ++k) EXPECT_EQ(sheet.entered[k], 0) << k;
          EXPECT_EQ(sheet.values[5], 100);
          EXPECT_EQ(sheet.values[11], 11);
          EXPECT_EQ(sheet.entered[1], 1);
          EXPECT_EQ(cell(1), "ir       ");
          EXPECT_EQ(cell_attr(1), ui::palette.attr_entered);
          EXPECT_EQ(cell(2), "Ge       ");
          EXPECT_EQ(cell(5), "  100.000");
          EXPECT_EQ(cell_attr(5), ui::palette.attr_computed);
        },
        kLeave}});
}

// The first key after the lower window reloads the labels; a value typed
// with it is kept, not dropped while the cell shows it as entered.
TEST_F(WorksheetScreenTest, AfterTabTheTypedValueIsStored) {
  int passes = 0;
  run(down(11) + entry("5") + up(1), {{[&] { passes = test_device_passes; },
                                       // Tab into the window, Tab back, a value.
                                       Keys{kTab, kTab} + entry("7")},
                                      {[&] {
                                         EXPECT_EQ(sheet.values[11], 7);
                                         EXPECT_EQ(sheet.entered[11], 1);
                                         EXPECT_EQ(sheet.current_field, 12);
                                         EXPECT_FALSE(screen.relabel_pending);
                                         EXPECT_EQ(test_device_passes, passes + 1);
                                       },
                                       kLeave}});
}

// The screen's result for one key, on a worksheet the test device has
// filled.
TEST_F(WorksheetScreenTest, ResultOfOneKey) {
  struct Case {
    const char* name;
    bool relabel_pending;
    Keys keys;
    int result;
    int current_field;
  } const kCases[] = {
      {"esc leaves", false, {kEsc}, 0, 0},
      {"a cursor key recomputes", false, down(1), 1, 1},
      {"enter recomputes", false, {kEnter}, 1, 1},
      {"a typed value recomputes", false, entry("d1n914"), 1, 1},
      {"a pending relabel reloads", true, down(1), 2, 1},
      {"a typed value is taken while a relabel is pending", true, entry("d1n914"), 2, 1},
      {"the help viewer reloads", false, ext(kF1) + Keys{kTab}, 2, 0},
      {"after the window the next key reloads", false, Keys{kTab, kTab} + down(1), 2, 1},
      {"compute recomputes", false, ext(kF3), 1, 1},
      {"new recomputes", false, down(3) + ext(kF4), 1, 0},
      {"an unused key waits for the next", false, ext(kF9) + Keys{kBackspace, kEsc}, 0, 0},
  };
  run({kEsc}, {});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    sheet.current_field = 0;
    sheet.entered.fill(0);
    sheet.worksheet_mode = worksheet::kModeSaved;
    screen.relabel_pending = c.relabel_pending;
    con.clear_keys();
    for (int k : c.keys) con.push_key(k);
    const std::string name_before = sheet.row_texts[0];
    // "new" moves three rows first; every cursor key there ends the screen.
    int result = -1;
    EXPECT_NO_THROW({
      result = static_cast<int>(worksheet::worksheet_screen());
      while (result == 1 && con.keys_left() > 0)
        result = static_cast<int>(worksheet::worksheet_screen());
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sheet.current_field, c.current_field);
    EXPECT_FALSE(screen.relabel_pending);
    if (c.result == 2 && c.keys == down(1)) {
      EXPECT_EQ(sheet.row_texts[0], name_before);
    }
    if (c.keys == entry("d1n914")) {
      EXPECT_EQ(sheet.row_texts[0], "D1N914");
    }
  }
}

TEST_F(WorksheetScreenTest, EscLeavesAndOffersSavingOnlyAChangedWorksheet) {
  run({kEsc}, {});
  EXPECT_FALSE(line_has(21, "Save"));

  start_fresh(kBt);
  run(down(11) + entry("5") + Keys{kEsc},
      {{[&] {
          EXPECT_TRUE(line_has(21, "Save BJT TD100 in library file ZV24.LIB?"))
              << con.screen_text();
        },
        {kEsc}}});
  EXPECT_FALSE(folder.exists("ZV24.LIB"));
}

TEST_F(WorksheetScreenTest, AnAdjustmentIsShownAndClearsTheLaterEntries) {
  run(down(11) + entry("5") + up(7) + entry("5000"),
      {{[&] {
          EXPECT_TRUE(line_has(20, "╔═════"));
          EXPECT_TRUE(line_has(21, "║  LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S)  ║"))
              << con.screen_text();
          EXPECT_TRUE(line_has(22, "╚═════"));
        },
        {kEnter}},
       {[&] {
          EXPECT_EQ(sheet.values[5], 1000);
          EXPECT_EQ(sheet.current_field, 5);
          EXPECT_EQ(sheet.entered[5], 0);
          EXPECT_EQ(sheet.entered[11], 0);
          EXPECT_EQ(cell(5), "1000     ");  // the cursor's edit text
          EXPECT_EQ(cell(11), "   11.000");
          EXPECT_EQ(cell_attr(11), ui::palette.attr_computed);
          // The check shows the typed value beside the one used; the rows
          // below went back to their defaults and keep nothing typed.
          EXPECT_EQ(sheet.adjusted_from[5], 5000);
          EXPECT_FALSE(sheet.adjusted_from[11].has_value());
        },
        ext(kF3)},
       {[&] {
          // Given back to the program, the row keeps no typed value.
          EXPECT_FALSE(sheet.adjusted_from[5].has_value());
        },
        kLeave}});
}

// A cursor or function key that dismisses a notice, pressed at the notice
// or typed ahead of it, does nothing else: no letter of its second code in
// the cell, no move, no window.
TEST_F(WorksheetScreenTest, AKeyThatDismissesANoticeOnlyDismissesIt) {
  struct Case {
    const char* name;
    int code;
    bool typed_ahead;
  } const kCases[] = {
      {"Down at the notice", kDown, false},
      {"F7 at the notice", kF7, false},
      {"Down typed ahead", kDown, true},
      {"F1 typed ahead", kF1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_fresh(kBt);
    con.keys_typed_ahead = c.typed_ahead;
    const Keys dismiss = ext(c.code);
    const Stage at_notice{
        [&] { EXPECT_TRUE(line_has(21, "LAST ENTRY CAUSED ADJUSTMENT")) << con.screen_text(); },
        dismiss};
    const Stage after{[&] {
                        EXPECT_EQ(sheet.values[5], 1000);
                        EXPECT_EQ(sheet.entered[5], 0);
                        EXPECT_EQ(sheet.current_field, 5);
                        EXPECT_EQ(cell(5), "1000     ");
                        EXPECT_EQ(viewer::view_state.lower_window_mode, viewer::WindowMode::help);
                        EXPECT_FALSE(line_has(25, "TYPE NEW DATA")) << con.line_text(25);
                        con.keys_typed_ahead = false;  // the save question keeps its Esc
                      },
                      kLeave};
    if (c.typed_ahead) {
      run(down(5) + entry("5000") + dismiss, {after});
    } else {
      run(down(5) + entry("5000"), {at_notice, after});
    }
  }
}

// IMAX typed as 0 makes the hold row refused on every pass (its default is
// half of IMAX). Each way out works: Esc leaves the device, F4 clears the
// entries, and a new IMAX typed at once is kept and ends the refusals.
TEST_F(WorksheetScreenTest, ARefusalOnEveryPassCanBeLeft) {
  const std::string refusal = "LAST ENTRY CAUSED A PROGRAM ERROR";
  struct Case {
    const char* name;
    Keys way_out;  // typed on the screen the refusal shows
    Keys after;    // for a stage the refusal shows again
    bool leaves;   // the device is left at once
  } const kCases[] = {
      {"Esc leaves the device", kLeave, {}, true},
      {"F4 clears the entries", ext(kF4), {}, false},
      {"a new IMAX ends it", up(1), {kEnter}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_fresh(kBt);
    std::vector<Stage> stages = {
        {[&] { EXPECT_TRUE(line_has(21, refusal)) << con.screen_text(); }, {kEnter}},
        {[&] { EXPECT_EQ(sheet.current_field, 7); }, c.way_out},
    };
    if (!c.after.empty()) {
      // Up is a cursor move: the refusal comes again, the cursor stays on
      // IMAX, and what is typed there now is stored.
      stages.push_back({[&] { EXPECT_TRUE(line_has(21, refusal)); }, c.after});
      stages.push_back({[&] { EXPECT_EQ(sheet.current_field, 6); }, entry("40")});
    }
    if (!c.leaves) {
      stages.push_back({[&] {
                          EXPECT_FALSE(line_has(21, refusal)) << con.screen_text();
                          EXPECT_NE(sheet.values[6], 0);
                        },
                        kLeave});
    }
    run(down(6) + entry("0"), stages);
  }
}

// A refusal: the notice, then the pass again, and the screen on the refused
// row, which shows the default it returned to (not the refused text).
TEST_F(WorksheetScreenTest, ARefusalShowsTheRowBackAtItsDefault) {
  run(down(7) + entry("50"),
      {{[&] {
          EXPECT_TRUE(line_has(21, "║  LAST ENTRY CAUSED A PROGRAM ERROR  ║")) << con.screen_text();
        },
        {kEnter}},
       {[&] {
          EXPECT_EQ(sheet.current_field, 7);
          EXPECT_EQ(con.where_y(), line_of(7));
          EXPECT_EQ(cell_attr(7), ui::palette.attr_highlight);
          EXPECT_EQ(cell(7), "7.5      ");  // the cursor's edit text of the default
          EXPECT_EQ(sheet.entered[7], 0);
          EXPECT_FALSE(screen.relabel_pending);
        },
        down(1)},
       {[&] {
          EXPECT_EQ(sheet.values[7], 7.5);
          EXPECT_EQ(cell(7), "    7.500");
          EXPECT_EQ(cell_attr(7), ui::palette.attr_computed);
          EXPECT_EQ(sheet.current_field, 8);
        },
        kLeave}});
}

TEST_F(WorksheetScreenTest, AComputationalErrorIsShownAndTheNextKeyReloads) {
  run(down(9) + entry("0"),
      {{[&] {
          EXPECT_TRUE(line_has(21, "║  LAST ENTRY CAUSED COMPUTATIONAL ERROR #2  ║"))
              << con.screen_text();
        },
        {kEnter}},
       {[&] {
          EXPECT_EQ(sheet.current_field, 9);
          EXPECT_EQ(sheet.entered[9], 0);
          EXPECT_TRUE(screen.relabel_pending);
          EXPECT_EQ(sheet.listing.lines[1], ".MODEL TD100 D(IS=1.5P BV=100 N=0)");
        },
        down(1)},
       {[&] {
          EXPECT_FALSE(screen.relabel_pending);
          EXPECT_EQ(sheet.current_field, 10);
          EXPECT_EQ(cell(9), "    2.718");
          EXPECT_EQ(sheet.listing.lines[1], ".MODEL TD100 D(IS=1.5P BV=100 N=1)");
        },
        kLeave}});
}

TEST_F(WorksheetScreenTest, AnotherDeviceStartsFromItsDefaultsWithTheManufacturer) {
  run(down(1) + entry("IR") + down(9) + entry("5"), {{nullptr, kLeave}});

  // The same device again: the entries as they were left.
  open_like_menu();
  run({}, {{[&] {
              EXPECT_EQ(cell(1), "IR       ");
              EXPECT_EQ(cell_attr(1), ui::palette.attr_entered);
              EXPECT_EQ(cell(11), "    5.000");
              EXPECT_EQ(cell_attr(11), ui::palette.attr_entered);
              EXPECT_EQ(sheet.current_field, 0);
            },
            kLeave}});

  ui::device_index = 11;
  open_like_menu();
  run({}, {{[&] {
              EXPECT_TRUE(line_has(1, "═[ SIDAC ]═"));
              EXPECT_EQ(cell(1), "IR       ");
              EXPECT_EQ(sheet.entered[1], 0);
              EXPECT_EQ(cell_attr(1), ui::palette.attr_computed);
              EXPECT_EQ(cell(11), "   11.000");
              EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
              EXPECT_EQ(sheet.worksheet_device, 11);
            },
            kLeave}});
}

TEST_F(WorksheetScreenTest, EnhancementKeepsTheFlagOfRow8) {
  start_fresh(5);
  run(down(8) + entry("-2") + up(6) + entry("e"),
      {{[&] {
          EXPECT_TRUE(line_has(18, "═[ JFET SUBCIRCUIT HELP ]═"));
          EXPECT_TRUE(line_has(25, " F1=Help F2=Subct F3=Compute"));
          EXPECT_EQ(sheet.entered[3], 1);
          EXPECT_EQ(sheet.saved_row8_flag, 1);
          // Row 8 stops applying, as on an enhancement device; E typed again
          // keeps the flag saved before.
          sheet.entered[8] = worksheet::kNotApplicable;
        },
        up(1) + entry("E")},
       {[&] {
          EXPECT_EQ(sheet.entered[3], 1);
          EXPECT_EQ(sheet.saved_row8_flag, 1);
          EXPECT_EQ(cell(8), "   (NA)  ");
        },
        up(1) + entry("d")},
       {[&] {
          EXPECT_EQ(sheet.entered[3], 2);
          EXPECT_EQ(sheet.saved_row8_flag, 1);
        },
        kLeave}},
      testing_support::kTestFet);
}

TEST_F(WorksheetScreenTest, TheListingWindow) {
  run(ext(kF2) + Keys{kTab},
      {{[&] {
          EXPECT_EQ(viewer::view_state.lower_window_mode, viewer::WindowMode::listing);
          EXPECT_EQ(
              con.line_text(18),
              "════════════════════════════[ GENERATED SPICE MODEL ]═══════════════════════════");
          EXPECT_EQ(con.cell(40, 18).attr, ui::palette.attr_dim);
        },
        {kEsc}}});

  // Opened in listing mode, the window shows the listing at once.
  open_like_menu();
  run({}, {{[&] {
              EXPECT_TRUE(line_has(19, "*SRC=TD100;;")) << con.screen_text();
              EXPECT_TRUE(line_has(20, ".MODEL TD100 D(IS=1.5P BV=100 N=1)"));
            },
            {kEsc}}});
}

TEST_F(WorksheetScreenTest, TheWorksheetIsDrawnAgainAfterACoveringScreen) {
  struct Case {
    const char* name;
    Keys keys;
  } const kCases[] = {
      {"library options left with Esc", ext(kF5) + Keys{kEsc}},
      {"the save question answered with Esc", Keys{kCtrlS, kEsc}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_fresh(kBt);
    ui::app_config.library_path = ".";
    std::string before;
    run(down(1) + entry("ir") + ext(kEnd),
        {{[&] { before = con.screen_text(); }, c.keys},
         {[&] { EXPECT_EQ(con.screen_text(), before); }, kLeave}});
  }
}

}  // namespace
