// The worksheet never changes what the user typed: keys that only show
// something (the check, refinement, the windows, their notices) leave every
// row, flag and the listing as they were, on every device kind, and a save
// afterwards writes the rows as typed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "check/model_check.h"
#include "devices/device_table.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

// What the user typed and the program made of it.
struct Rows {
  std::array<double, worksheet::kMaxRows> values;
  std::array<int, worksheet::kMaxRows> entered;
  std::array<std::string, worksheet::kTextRows> texts;
  std::vector<std::string> listing;
  bool operator==(const Rows&) const = default;
};

Rows rows_now() {
  Rows r{sheet.values, sheet.entered, sheet.row_texts, {}};
  for (int i = 0; i <= sheet.listing.last_line; ++i) r.listing.push_back(sheet.listing.lines[i]);
  return r;
}

// A value the row takes without adjustment on its own: its default a little
// changed, in the form the field editor shows numbers.
std::string nearby_value(int row) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", sheet.values[row] * 1.25);
  return text;
}

class RowsAsTypedTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directory(folder.path() / "LIB");
    ui::app_config.library_path = "LIB";
    // The check and refinement run as far as they can without the
    // simulator (which the spice tests use): their notices and windows are
    // what must leave the rows alone.
    check::check_settings.library_name = "libzentravi-no-such-ngspice.so";
  }

  // Opens the kind as the menu does; each time the screen waits with no
  // key left, a notice is answered, else `step` is called with its count
  // and pushes the next keys.
  void run(int device, const std::function<void(int)>& step) {
    ui::device_index = device;
    viewer::view_state.view_top_line = 0;
    sheet.current_field = 0;
    viewer::view_state.view_draw_only = true;
    worksheet::screen.drawn_scroll = 50;
    int count = 0;
    con.on_empty = testing_support::answering_notices(notices, [&](platform::MemoryConsole& c) {
      const size_t before = c.keys_left();
      step(count++);
      return c.keys_left() != before;
    });
    worksheet::run_worksheet(*devices::kind_of(device));
    con.on_empty = nullptr;
  }

  std::vector<std::string> notices;
  testing_support::TempFolder folder;
};

TEST_F(RowsAsTypedTest, CheckRefinementAndWindowsLeaveTheRowsOfEveryKindAsTyped) {
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind& kind = *devices::kind_of(device);
    const int numeric_row = kind.last_text_row + 1;
    for (const bool on_text_row : {false, true}) {
      SCOPED_TRACE(std::string(kind.kind_name) + (on_text_row ? ", text row" : ", numeric row"));
      app::reset_program_state();
      ui::app_config.library_path = "LIB";
      check::check_settings.library_name = "libzentravi-no-such-ngspice.so";
      std::filesystem::remove(folder.path() / "LIB" / "ZV24.LIB");
      notices.clear();
      Rows typed{}, after{};
      std::string value;
      run(device, [&](int step) {
        switch (step) {
          case 0:  // the manufacturer, then the first numeric row
            con.push_ext(platform::kDown);
            con.push_text("ACME");
            con.push_key(platform::kEnter);
            for (int r = 2; r < numeric_row; ++r) con.push_ext(platform::kDown);
            break;
          case 1:
            value = nearby_value(numeric_row);
            con.push_text(value);
            con.push_key(platform::kEnter);
            con.push_ext(platform::kUp);
            if (on_text_row) {
              con.push_ext(platform::kHome);
              con.push_ext(platform::kDown);
            }
            break;
          case 2:  // the cursor on a typed row: check, back, refine, back
            typed = rows_now();
            ASSERT_EQ(sheet.current_field, on_text_row ? 1 : numeric_row);
            con.push_ext(platform::kF6);
            con.push_key(platform::kTab);
            con.push_ext(platform::kF7);
            con.push_key(platform::kTab);
            break;
          case 3:  // leave, and save when asked
            after = rows_now();
            con.push_key(platform::kEsc);
            con.push_key(platform::kEnter);
            break;
          default:  // waits the sequence does not have: leave
            if (step < 10) {
              ADD_FAILURE() << "the screen waited once more:\n" << con.screen_text();
              sheet.worksheet_mode = worksheet::kModeSaved;
              con.push_key(platform::kEsc);
            }
            break;
        }
      });
      EXPECT_EQ(typed.texts[1], "ACME");
      EXPECT_EQ(typed.entered[1], 1);
      EXPECT_EQ(typed.entered[numeric_row], 1);
      EXPECT_EQ(typed.values[numeric_row], std::stod(value));
      EXPECT_TRUE(after == typed) << "rows or listing changed by F6, Tab, F7, Tab";
      EXPECT_TRUE(rows_now() == typed) << "rows or listing changed by Esc";
      for (const std::string& n : notices) EXPECT_EQ(n.find("LAST ENTRY"), std::string::npos) << n;
      const std::string library = folder.read("LIB/ZV24.LIB");
      EXPECT_NE(library.find(typed.listing[0]), std::string::npos) << library;
      EXPECT_EQ(library.find("NGSPICE"), std::string::npos) << library;
    }
  }
}

}  // namespace
