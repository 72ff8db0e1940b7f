// The zener, power BJT and Darlington worksheets opened from the device
// menu: their help window first, then, after F2, their subcircuit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/device_menu.h"
#include "devices/darlington.h"
#include "devices/power_bjt.h"
#include "devices/zener.h"
#include "platform/keys.h"
#include "test_support.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"

namespace {

// Opens three subcircuit worksheets from the device menu and compares what the console shows with
// the expected help title and listing. The program runs its normal key loop; whenever it has no
// key left, a callback records the screen and supplies the next key, so the number of waits so far
// tells which screen is up. What was recorded is checked only after the menu has returned.
class SubcircuitMenuTest : public testing_support::ProgramTest {
 protected:
  std::string shown(int line) const {
    std::string text = con.line_text(line);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  testing_support::TempFolder folder;
};

TEST_F(SubcircuitMenuTest, EachOpensAndShowsItsSubcircuit) {
  // index is the device's place in the menu and must belong to the same device as kind, which
  // supplies the help file and the separator line.
  struct Case {
    int index;
    const worksheet::DeviceKind* kind;
    const char* help_title;
    std::vector<std::string> listing;  // the first lines of the listing window
  } const kCases[] = {
      {1,
       &devices::kZener,
       "[ ZENER DIODE SUBCIRCUIT HELP ]",
       {" *SRC=D1N4733;D1N4733;Diode;Zener <=10V; 5.1V 1W", " *SYM=HZEN", " .SUBCKT D1N4733  1 2",
        " *    TERMINALS:  A K", " D1 1 2  DF", " DZ 3 1  DR", " VZ 2 3  3.691"}},
      {3,
       &devices::kPowerBjt,
       "[ POWER BJT SUBCIRCUIT HELP ]",
       {" *SRC=TIP41B;TIP41B;BJTs NPN;Power; 80V 6A 6Mhz", " *SYM=POWBJTN",
        " .SUBCKT TIP41B   1 2 3", " *    TERMINALS:  C B E", " Q1 1 2 3  QPWR .67",
        " Q2 1 4 3  QPWR .33"}},
      {4,
       &devices::kDarlington,
       "[ DARLINGTON BJT SUBCIRCUIT HELP ]",
       {" *SRC=TIP141;TIP141;BJTs NPN;Darlington; 80V 10A", " *SYM=POWDARN",
        " .SUBCKT TIP141   1 2 3", " *    TERMINALS:  C B E", " Q1 1 2 4 QPWR .1",
        " Q2 1 4 3 QPWR"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.help_title);
    // Gives each device a fresh program state. The temporary folder is a member of the fixture and
    // survives this, so its files stay.
    TearDown();
    SetUp();
    folder.write(c.kind->help_file, testing_support::shipped_help(c.kind->help_file).bytes);
    // The line with the window title, just below the form; it differs between devices because
    // their forms differ in length.
    const int separator = c.kind->separator_line;
    std::string help_title_line, help_first_line, listing_title_line;
    std::vector<std::string> listing;
    int waits = 0;
    // Each return of true promises that a key was queued. An added prompt would shift the later
    // steps by one, and a fifth wait gets no key.
    con.on_empty = [&](platform::MemoryConsole& m) {
      switch (waits++) {
        case 0:  // the worksheet, help below the form
          help_title_line = shown(separator);
          help_first_line = shown(separator + 1);
          m.push_ext(platform::kF2);
          return true;
        case 1:  // the listing, in the viewer
          listing_title_line = shown(separator);
          for (int line = separator + 1; line <= 24; ++line) listing.push_back(shown(line));
          m.push_key(platform::kEsc);  // back to the form
          return true;
        case 2:
          m.push_key(platform::kEsc);  // leave the worksheet: nothing was changed
          return true;
        case 3:  // the menu: leave the program
          m.push_key(platform::kEsc);
          m.push_key(platform::kEnter);
          return true;
        default:
          return false;
      }
    };
    ui::device_index = c.index;
    // Queued before the menu starts: with device_index preset, Enter opens that device at once.
    con.push_key(platform::kEnter);
    EXPECT_EQ(app::device_menu(), 1) << con.screen_text();
    // Removed because the callback refers to variables of this loop pass.
    con.on_empty = nullptr;
    EXPECT_NE(help_title_line.find(c.help_title), std::string::npos) << help_title_line;
    // The viewer puts one space before each text line, which is also why the listings in the table
    // begin with a space.
    EXPECT_EQ(help_first_line, " " + testing_support::shipped_help(c.kind->help_file).lines[0]);
    EXPECT_NE(listing_title_line.find("[ GENERATED SPICE SUBCIRCUIT ]"), std::string::npos)
        << listing_title_line;
    // Asserted first, because the loop indexes the recorded lines by the table's length.
    ASSERT_GE(listing.size(), c.listing.size());
    for (size_t i = 0; i < c.listing.size(); ++i) EXPECT_EQ(listing[i], c.listing[i]) << i;
  }
}

}  // namespace
