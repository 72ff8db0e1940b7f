// A terminal of 24 lines shows lines 1 to 23 and 25 of the screens (the
// status line stays on its last line); line 24 is left out. Each screen
// keeps what a user needs off line 24.
#include <gtest/gtest.h>

#include <string>

#include "app/device_menu.h"
#include "devices/diode.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/library_options.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

class ShortTerminal : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    con.set_screen_lines(24);
    folder.write(devices::kDiode.help_file,
                 testing_support::shipped_help(devices::kDiode.help_file).bytes);
    folder.write("ZV24MENU.TXT", testing_support::shipped_help("ZV24MENU.TXT").bytes);
  }

  std::string trimmed(int line) const {
    return platform::without_trailing_blanks(con.line_text(line));
  }

  testing_support::TempFolder folder;
};

TEST_F(ShortTerminal, EveryScreenKeepsLine24FreeOfWhatTheUserNeeds) {
  struct Seen {
    std::string line23, line24, line25;
  };
  Seen menu, worksheet_help, options;
  ui::app_config.config_line_at_start = ui::config_line();
  ui::app_config.library_path.assign(1, '.');  // g++ 12 warns wrongly on = "."
  int step = 0;
  con.on_empty = [&](platform::MemoryConsole& c) {
    switch (step++) {
      case 0:  // the menu
        menu = {trimmed(23), trimmed(24), trimmed(25)};
        c.push_key(platform::kEnter);  // the diode
        return true;
      case 1:  // the worksheet, the help following the cursor
        worksheet_help = {trimmed(23), trimmed(24), trimmed(25)};
        c.push_ext(platform::kF5);
        return true;
      case 2:  // the library options
        options = {trimmed(23), trimmed(24), trimmed(25)};
        c.push_key(platform::kEsc);  // back to the worksheet
        return true;
      case 3:
        c.push_key(platform::kEsc);  // back to the menu
        return true;
      default:
        c.push_key(platform::kEsc);  // the exit question, and yes
        c.push_key(platform::kEnter);
        return true;
    }
  };
  EXPECT_EQ(app::device_menu(), 1);
  con.on_empty = nullptr;

  EXPECT_EQ(menu.line24, "");
  EXPECT_NE(menu.line25.find("F1=Help"), std::string::npos) << menu.line25;

  // The help window ends on line 23: its last line of text there, nothing
  // on line 24, the status line on 25.
  EXPECT_NE(worksheet_help.line23, "");
  EXPECT_EQ(worksheet_help.line24, "");
  EXPECT_NE(worksheet_help.line25.find("F1=Help F2=Model"), std::string::npos)
      << worksheet_help.line25;

  // The library list window ends on line 23; line 24 holds only the bottom
  // of its frame.
  EXPECT_EQ(options.line24, " ╚══════════════╝");
  EXPECT_NE(options.line25.find("F6=Change_Path"), std::string::npos) << options.line25;
}

}  // namespace
