#include "app/device_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/device_table.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using platform::kEnter;
using platform::kEsc;

std::string repeat_utf8(const std::string& glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

int entry_column(int index) { return index < 6 ? 15 : 44; }
int entry_line(int index) { return 11 + index % 6; }

class DeviceMenu : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The settings equal the file as read, so leaving writes nothing.
    ui::app_config.config_line_at_start = ui::config_line();
  }

  // Queues keys (a negative entry is a two-code key), then Esc and Enter to
  // answer the exit question with yes, and runs the menu to its end.
  void run_menu(const std::vector<int>& keys) {
    for (int k : keys) {
      if (k < 0) {
        con.push_ext(-k);
      } else {
        con.push_key(k);
      }
    }
    con.push_key(kEsc);
    con.push_key(kEnter);
    EXPECT_EQ(app::device_menu(), 1);
    EXPECT_EQ(con.keys_left(), 0u);
  }

  // The index of the one entry drawn in the highlight colour (-1 if none or
  // more than one).
  int highlighted_entry() const {
    int found = -1;
    for (int i = 0; i < devices::kDeviceCount; ++i) {
      const int len = static_cast<int>(std::string(devices::kind_name(i)).size());
      const int attr = con.cell(entry_column(i), entry_line(i)).attr;
      const int last_attr = con.cell(entry_column(i) + len - 1, entry_line(i)).attr;
      if (attr == ui::palette.attr_highlight && last_attr == attr) {
        if (found != -1) return -1;
        found = i;
      } else {
        EXPECT_EQ(attr, ui::palette.attr_window) << devices::kind_name(i);
      }
    }
    return found;
  }

  testing_support::TempFolder folder;
};

TEST_F(DeviceMenu, KeysMoveTheHighlight) {
  constexpr int kUp = -platform::kUp, kDown = -platform::kDown, kPgUp = -platform::kPageUp,
                kPgDn = -platform::kPageDown, kLeft = -platform::kLeft, kRight = -platform::kRight,
                kHome = -platform::kHome, kEnd = -platform::kEnd;
  struct Case {
    const char* name;
    int start;
    std::vector<int> keys;
    int highlighted;
  } const kCases[] = {
      {"Up on DIODE wraps to SIDAC", 0, {kUp}, 11},
      {"Down on SIDAC wraps to DIODE", 11, {kDown}, 0},
      {"Down from JFET goes on to MOSFET", 5, {kDown}, 6},
      {"Up from MOSFET goes back to JFET", 6, {kUp}, 5},
      {"Page Down on BJT", 2, {kPgDn}, 5},
      {"Page Down in the right column", 7, {kPgDn}, 11},
      {"Page Up on TRIAC", 10, {kPgUp}, 6},
      {"Page Up in the left column", 4, {kPgUp}, 0},
      {"Right on DARLINGTON BJT", 4, {kRight}, 10},
      {"Right on TRIAC does nothing", 10, {kRight}, 10},
      {"Left on SCR", 9, {kLeft}, 3},
      {"Left on BJT does nothing", 2, {kLeft}, 2},
      {"Home", 8, {kHome}, 0},
      {"End", 1, {kEnd}, 11},
      {"p from DIODE", 0, {'p'}, 3},
      {"p p from DIODE", 0, {'p', 'p'}, 7},
      {"p p p from DIODE", 0, {'p', 'p', 'p'}, 3},
      {"s from SIDAC wraps to SCR", 11, {'s'}, 9},
      {"S upper case from SCR", 9, {'S'}, 11},
      {"d goes to DARLINGTON BJT and back", 0, {'d'}, 4},
      {"d d", 0, {'d', 'd'}, 0},
      {"a letter that begins no name", 3, {'x'}, 3},
      {"a digit", 3, {'7'}, 3},
      // Plain letters whose codes equal cursor-key second codes are letters.
      {"P is a letter, not Down", 0, {'P'}, 3},
      {"H is no key at all, not Up", 4, {'H'}, 4},
      {"M is a letter, not Right", 0, {'M'}, 6},
      {"Esc, then no keeps the highlight", 7, {kEsc, kRight, kEnter}, 7},
      {"Esc, then Esc keeps the highlight", 7, {kEsc, kEsc}, 7},
      {"F10, then no", 2, {-platform::kF10, 'n', kEnter}, 2},
      {"moving after a refused exit", 2, {kEsc, kEsc, kDown}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    con.clear_keys();
    ui::device_index = c.start;
    run_menu(c.keys);
    EXPECT_EQ(ui::device_index, c.highlighted);
    EXPECT_EQ(highlighted_entry(), c.highlighted) << con.screen_text();
  }
}

TEST_F(DeviceMenu, EntriesStandInTwoColumns) {
  con.clear_keys();
  run_menu({});
  struct Case {
    int line;
    const char* left;
    const char* right;
  } const kCases[] = {
      {11, "DIODE", "MOSFET"},  {12, "ZENER DIODE", "POWER MOSFET"}, {13, "BJT", "IGBT"},
      {14, "POWER BJT", "SCR"}, {15, "DARLINGTON BJT", "TRIAC"},     {16, "JFET", "SIDAC"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.left);
    const std::string line = con.line_text(c.line);
    const std::string expected = std::string(8, ' ') + " ║" + std::string(4, ' ') + c.left +
                                 std::string(29 - std::string(c.left).size(), ' ') + c.right +
                                 std::string(25 - std::string(c.right).size(), ' ') + "║ ██" +
                                 std::string(8, ' ');
    EXPECT_EQ(line, expected);
    // The name is printed exactly as long as it is: the cell after it keeps
    // the box's colour.
    EXPECT_EQ(con.cell(15 + static_cast<int>(std::string(c.left).size()), c.line).attr,
              ui::palette.attr_window);
  }
}

TEST_F(DeviceMenu, FullDrawing) {
  app::draw_menu();
  const int win = ui::palette.attr_window;
  const std::string blank15(15, ' ');
  const std::string hrule44 = repeat_utf8("═", 44);

  // The title box at column 16, lines 2 to 6, and its shadow.
  EXPECT_EQ(con.line_text(1), std::string(80, ' '));
  EXPECT_EQ(con.line_text(2), blank15 + " ╔" + hrule44 + "╗ " + std::string(17, ' '));
  EXPECT_EQ(con.line_text(3),
            blank15 + " ║               ZENTRAVI  2.4.3              ║ ██" + blank15);
  EXPECT_EQ(con.line_text(4),
            blank15 + " ║           SPICE Modeling Program           ║ ██" + blank15);
  const std::string notice = con.line_text(5);
  EXPECT_EQ(notice.substr(0, 19), blank15 + " ║") << notice;
  EXPECT_EQ(con.line_text(6), blank15 + " ╚" + hrule44 + "╝ ██" + blank15);
  EXPECT_EQ(con.line_text(7), std::string(17, ' ') + repeat_utf8("█", 48) + blank15);
  EXPECT_EQ(con.line_text(8), std::string(80, ' '));

  // The maker's line is centred: as many blanks before as after, give or take one.
  const std::string inner = con.line_bytes(5).substr(17, 44);
  const size_t first = inner.find_first_not_of(' ');
  const size_t last = inner.find_last_not_of(' ');
  ASSERT_NE(first, std::string::npos);
  const int before = static_cast<int>(first);
  const int after = 43 - static_cast<int>(last);
  EXPECT_TRUE(before == after || before + 1 == after) << inner;

  // The menu box at column 9, lines 9 to 18, and its shadow.
  EXPECT_EQ(con.line_text(9), std::string(8, ' ') + " ╔" + repeat_utf8("═", 18) +
                                  " SELECT DEVICE TYPE " + repeat_utf8("═", 20) + "╗ " +
                                  std::string(10, ' '));
  for (int line = 10; line <= 17; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(con.line_text(line),
              std::string(8, ' ') + " ║" + std::string(58, ' ') + "║ ██" + std::string(8, ' '));
  }
  EXPECT_EQ(con.line_text(18), std::string(8, ' ') + " ╚" + repeat_utf8("═", 11) +
                                   "[ Current Library File: ZV24.LIB ]" + repeat_utf8("═", 13) +
                                   "╝ ██" + std::string(8, ' '));
  EXPECT_EQ(con.line_text(19), std::string(10, ' ') + repeat_utf8("█", 62) + std::string(8, ' '));

  struct Spot {
    int column, line, attr;
  } const kSpots[] = {
      {1, 1, 112},   {16, 2, win},  {63, 2, win},  {64, 2, 112}, {64, 3, 8},    {65, 6, 8},
      {66, 3, 112},  {17, 7, 112},  {18, 7, 8},    {65, 7, 8},   {66, 7, 112},  {9, 9, win},
      {70, 9, win},  {71, 9, 112},  {71, 10, 8},   {72, 19, 8},  {11, 19, 8},   {10, 19, 112},
      {22, 18, win}, {40, 14, win}, {73, 12, 112}, {1, 20, 112}, {80, 24, 112},
  };
  for (const Spot& s : kSpots) {
    EXPECT_EQ(con.cell(s.column, s.line).attr, s.attr)
        << "column " << s.column << " line " << s.line;
  }

  // The status line in the panel colour over the whole width.
  EXPECT_EQ(con.line_text(25),
            "  F1=Help  F4=Models  F5=Library/Options  ^e=Edit_Library  F9=Color  Esc=Exit   ");
  for (int col = 1; col <= 80; ++col)
    EXPECT_EQ(con.cell(col, 25).attr, ui::palette.attr_panel) << col;
  EXPECT_FALSE(con.cursor_visible());
}

TEST_F(DeviceMenu, LibraryNameCentredOnTheBottomBorder) {
  struct Case {
    const char* file;
    int column;  // 39 - length / 2 of the whole label
  } const kCases[] = {
      {"ZV24.LIB", 22},
      {"A.LIB", 24},
      {"MOTORS.LIB", 21},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY.LIB", 12},  // 29 characters
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    ui::app_config.library_file = c.file;
    app::draw_menu();
    const std::string label = std::string("[ Current Library File: ") + c.file + " ]";
    const std::string bytes = con.line_bytes(18);
    EXPECT_EQ(bytes.substr(c.column - 1, label.size()), label);
    EXPECT_EQ(bytes[c.column - 2], platform::kHLine2);
    EXPECT_EQ(bytes[c.column - 1 + label.size()], platform::kHLine2);
    EXPECT_EQ(con.cell(c.column, 18).attr, ui::palette.attr_window);
  }
}

TEST_F(DeviceMenu, DrawingResetsTheViewerSettings) {
  struct Case {
    const char* loaded;
    int top_after;
  } const kCases[] = {
      {"ZV24DIOD.TXT", 0},  // another help file was shown: the menu help opens at its start
      {"", 0},
      {"ZV24MENU.TXT", 40},  // the menu help reopens where it was left
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.loaded);
    viewer::view_state.help_file_name = "ZV24DIOD.TXT";
    viewer::view_state.loaded_file_name = c.loaded;
    viewer::view_state.lower_window_mode = viewer::WindowMode::listing;
    viewer::view_state.separator_line = 14;
    viewer::view_state.view_top_line = 40;
    worksheet::screen.relabel_pending = true;
    app::draw_menu();
    EXPECT_EQ(viewer::view_state.help_file_name, "ZV24MENU.TXT");
    EXPECT_EQ(viewer::view_state.lower_window_mode, viewer::WindowMode::help);
    EXPECT_EQ(viewer::view_state.separator_line, 1);
    EXPECT_EQ(viewer::view_state.view_top_line, c.top_after);
    EXPECT_FALSE(worksheet::screen.relabel_pending);
  }
}

// Enter opens the highlighted kind under its name, every kind of the menu
// having its generator; Esc in the worksheet (or in whatever notice it shows
// first) comes back to the menu with the same highlight.
TEST_F(DeviceMenu, EnterOpensTheHighlightedKind) {
  for (int index = 0; index < devices::kDeviceCount; ++index) {
    ASSERT_NE(devices::kDeviceTable[index], nullptr) << devices::kind_name(index);
    SCOPED_TRACE(devices::kind_name(index));
    con.clear_keys();
    ui::device_index = index;
    std::string first_title;  // screen_title when the device first waited
    std::string first_line;   // line 1 then
    int waits = 0;
    bool asked_exit = false;
    con.on_empty = [&](platform::MemoryConsole& c) {
      if (++waits > 12) return false;
      // The menu waits for its own keys: its status line, and no notice
      // (a device's first notice may stand over the menu not yet cleared).
      const bool menu_back = c.line_text(25).find("F9=Color  Esc=Exit") != std::string::npos &&
                             c.screen_text().find("[ Press any key ]") == std::string::npos;
      if (menu_back) {
        if (asked_exit) return false;
        asked_exit = true;
        c.push_key(kEsc);
        c.push_key(kEnter);
        return true;
      }
      if (first_line.empty()) {
        first_title = ui::screen_texts.screen_title;
        first_line = c.line_text(1);
      }
      c.push_key(kEsc);
      return true;
    };
    con.push_key(kEnter);
    EXPECT_EQ(app::device_menu(), 1) << con.screen_text();
    con.on_empty = nullptr;
    EXPECT_EQ(ui::screen_texts.screen_title, devices::kind_name(index));
    if (!first_line.empty()) {
      EXPECT_EQ(first_title, devices::kind_name(index));
    }
    EXPECT_EQ(ui::device_index, index);
    EXPECT_EQ(highlighted_entry(), index) << con.screen_text();
    EXPECT_EQ(viewer::view_state.help_file_name, "ZV24MENU.TXT");
  }
}

// What a device's worksheet holds when the user leaves it: the flags of
// its rows, the values of its numeric rows and the listing.
struct Left {
  std::vector<double> values;
  std::vector<int> entered;
  std::vector<std::string> listing;
  bool operator==(const Left&) const = default;
};

// A device opened after another one starts from its own defaults down to its
// last row, whatever rows the other device left typed: its worksheet is the
// one it shows when it is the first device opened.
TEST_F(DeviceMenu, AnotherDeviceStartsWithNoRowTypedDownToItsLast) {
  // Opens the device from the menu, leaves it with Esc (and any notice it
  // shows with Esc too), ends the menu and tells what the worksheet held.
  auto open_and_leave = [&](int index) {
    con.clear_keys();
    ui::device_index = index;
    bool asked_exit = false;
    con.on_empty = [&](platform::MemoryConsole& c) {
      if (c.line_text(25).find("F9=Color  Esc=Exit") != std::string::npos &&
          c.screen_text().find("[ Press any key ]") == std::string::npos) {
        if (asked_exit) return false;
        asked_exit = true;
        c.push_key(kEsc);
        c.push_key(kEnter);
        return true;
      }
      c.push_key(kEsc);
      return true;
    };
    con.push_key(kEnter);
    EXPECT_EQ(app::device_menu(), 1);
    con.on_empty = nullptr;
    const worksheet::Worksheet& sheet = worksheet::sheet;
    const worksheet::DeviceKind& kind = *devices::kind_of(index);
    const int rows = kind.last_field() + 1;
    Left left{
        {sheet.values.begin() + kind.last_text_row + 1, sheet.values.begin() + rows},
        {sheet.entered.begin(), sheet.entered.begin() + rows},
        {sheet.listing.lines.begin(), sheet.listing.lines.begin() + sheet.listing.last_line + 1}};
    return left;
  };
  for (int index = 0; index < devices::kDeviceCount; ++index) {
    SCOPED_TRACE(devices::kind_name(index));
    SetUp();
    const Left first = open_and_leave(index);
    ASSERT_FALSE(first.listing.empty());

    // Another device was open before, with every row typed (the diode's VR,
    // row 11, is the zener's last row, trr).
    SetUp();
    worksheet::sheet.worksheet_device = (index + 1) % devices::kDeviceCount;
    for (int k = 0; k < worksheet::kMaxRows; ++k) {
      worksheet::sheet.entered[k] = 1;
      worksheet::sheet.values[k] = 50;
    }
    const Left after_another = open_and_leave(index);
    EXPECT_EQ(after_another.entered, first.entered);
    EXPECT_EQ(after_another.values, first.values);
    EXPECT_EQ(after_another.listing, first.listing);
  }
}

TEST_F(DeviceMenu, ExitQuestionOverTheMenu) {
  std::string question;
  con.on_empty = [&](platform::MemoryConsole& c) {
    question = c.line_bytes(22);
    c.push_key(kEnter);
    return true;
  };
  con.push_key(kEsc);
  EXPECT_EQ(app::device_menu(), 1);
  EXPECT_EQ(question.substr(28, 22),
            std::string(" ") + platform::kVLine2 + "  Exit ZENTRAVI?  " + platform::kVLine2 + " ");
  // The menu stays on the screen under the answered question.
  EXPECT_EQ(con.line_text(9).substr(0, 12), std::string(8, ' ') + " ╔");
  EXPECT_TRUE(con.cursor_visible());
}

}  // namespace
