// F6 in the worksheet: the model on screen through its figures in ngspice,
// the table in the lower window, F2 back to the listing, a note when the
// model changed since, and the install hint when the library is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "check/model_check.h"
#include "devices/device_table.h"
#include "devices/diode.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "platform/text.h"
#include "screens/worksheet_screen.h"
#include "screens/worksheet_session.h"
#include "test_support.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

constexpr const char* kWorksheetStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";
constexpr const char* kCheckStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End    F1 = Help   F2 = Listing   Tab = Window";
constexpr int kSeparator = 18;  // the diode's lower window title line

using testing_support::contains;

class CheckScreenTest : public testing_support::WorksheetSession {
 protected:
  void SetUp() override {
    WorksheetSession::SetUp();
    open(devices::kDiode);
  }

  std::string window() const {
    std::string text;
    for (int n = kSeparator + 1; n <= 24; ++n) text += line(n) + "\n";
    return text;
  }
};

// The figure's data-sheet and simulated values from its table line.
struct Shown {
  double datasheet = 0, simulated = 0;
};
Shown shown_values(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  Shown s;
  if (words.size() >= 4) {
    std::string datasheet = words[words.size() - 4];  // "(0.8)": the worksheet's own value
    if (datasheet.front() == '(') datasheet = datasheet.substr(1, datasheet.size() - 2);
    s.datasheet = std::stod(datasheet);
    s.simulated = std::stod(words[words.size() - 3]);
  }
  return s;
}

TEST_F(CheckScreenTest, F6ShowsTheTableAndF2TheListing) {
  std::vector<std::string> table;
  std::string status_after_tab, title_after_tab;
  run([&](int step) {
    switch (step) {
      case 0:
        screen.push_ext(platform::kF6);
        break;
      case 1:  // the check in the lower window, which takes the keys
        EXPECT_TRUE(contains(line(kSeparator), "[ MODEL CHECK ]")) << line(kSeparator);
        EXPECT_EQ(line(25), kCheckStatus);
        for (int n = kSeparator + 1; n <= 24; ++n) table.push_back(line(n));
        screen.push_key(platform::kTab);
        break;
      case 2:  // back on the form, the table stays in the window
        status_after_tab = line(25);
        title_after_tab = line(kSeparator);
        screen.push_ext(platform::kF2);
        break;
      case 3:
        EXPECT_TRUE(contains(line(kSeparator), "[ GENERATED SPICE MODEL ]")) << line(kSeparator);
        EXPECT_TRUE(contains(window(), ".MODEL D1N4005 D (IS=1.42N")) << window();
        screen.push_key(platform::kEsc);
        break;
      default:
        break;
    }
  });
  // The notice was up while ngspice ran.
  bool notice = false;
  for (const std::string& shown : screen.shown)
    notice = notice || contains(shown, "SIMULATING THE MODEL IN NGSPICE, ONE MOMENT PLEASE");
  EXPECT_TRUE(notice);

  ASSERT_EQ(table.size(), 6u) << screen.screen_text();
  EXPECT_EQ(table[0], " DIODE D1N4005 simulated in ngspice, figure by figure:");
  EXPECT_EQ(table[1],
            " Figure   Condition                      Data sheet  Simulated Unit   Error %");
  const char* const kForward[] = {"VM", "VL", "VH"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kForward[i]);
    const std::string& row = table[2 + i];
    EXPECT_EQ(row.rfind(std::string(" ") + kForward[i] + " ", 0), 0u) << row;
    const Shown s = shown_values(row);
    ASSERT_GT(s.datasheet, 0) << row;
    EXPECT_NEAR(s.simulated / s.datasheet, 1.0, 0.01) << row;
  }
  EXPECT_EQ(status_after_tab, kWorksheetStatus);
  EXPECT_TRUE(contains(title_after_tab, "[ MODEL CHECK ]")) << title_after_tab;
}

// Inside the window F1 turns to the help and F2 to the listing, as from the
// listing; scrolling works as in the listing.
TEST_F(CheckScreenTest, InsideTheWindowF1AndF2LeaveTheTable) {
  std::string last_line, help_title, listing_title;
  run([&](int step) {
    switch (step) {
      case 0:
        screen.push_ext(platform::kF6);
        break;
      case 1:
        screen.push_ext(platform::kEnd);  // the last page of the table
        break;
      case 2:
        last_line = line(24);
        screen.push_ext(platform::kF1);
        break;
      case 3:
        help_title = line(kSeparator);
        screen.push_ext(platform::kF2);
        break;
      case 4:
        listing_title = line(kSeparator);
        screen.push_key(platform::kTab);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(last_line,
            " Does not meet its data sheet: 7 of 7 figures simulated; 1 beyond 10 %: IR");
  EXPECT_TRUE(contains(help_title, "[ DIODE MODEL HELP ]")) << help_title;
  EXPECT_TRUE(contains(listing_title, "[ GENERATED SPICE MODEL ]")) << listing_title;
}

TEST_F(CheckScreenTest, AnEntryAfterTheCheckMarksTheTableOutOfDate) {
  std::string after_entry;
  run([&](int step) {
    if (step == 0) {
      screen.push_ext(platform::kF6);
    } else if (step == 1) {
      screen.push_key(platform::kTab);
    } else if (step == 2) {
      for (int i = 0; i < 8; ++i) screen.push_ext(platform::kDown);  // to VL
      screen.push_text("0.65\r");
    } else if (step == 3) {
      after_entry = window();
    }
  });
  EXPECT_TRUE(contains(after_entry, "The model has changed since this check; F6 checks it again."))
      << after_entry << screen.screen_text();
}

TEST_F(CheckScreenTest, WithoutTheLibraryF6ShowsTheHintAndTheWorksheetGoesOn) {
  check::check_settings.library_name = "libngspice-missing.so.0";
  std::string hint;
  std::string listing;
  run([&](int step) {
    if (step == 0) {
      screen.push_ext(platform::kF6);
    } else if (step == 1) {
      hint = window();
      screen.push_key(platform::kTab);
    } else if (step == 2) {
      screen.push_text("X1N914\r");  // the name, row 0
    } else if (step == 3) {
      screen.push_ext(platform::kF2);
    } else if (step == 4) {
      listing = window();
      screen.push_key(platform::kEsc);
    }
  });
  EXPECT_TRUE(contains(hint, "install the Debian package")) << hint;
  EXPECT_TRUE(contains(hint, "libngspice0")) << hint;
  EXPECT_TRUE(contains(listing, ".MODEL X1N914 D (")) << listing << screen.screen_text();
}

// Every device with figures says in the first lines of its help, the lines
// the help window opens with, that F6 checks the model.
TEST(CheckHelp, TheFirstHelpLinesNameF6) {
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind* kind = devices::kDeviceTable[device];
    if (kind == nullptr || kind->figures == nullptr) continue;
    SCOPED_TRACE(kind->help_file);
    const testing_support::ShippedHelp help = testing_support::shipped_help(kind->help_file);
    ASSERT_GE(help.lines.size(), 5u);
    std::string header;
    for (int i = 0; i < 5; ++i) header += help.lines[i] + "\n";
    EXPECT_TRUE(contains(header, "F6")) << header;
    testing_support::expect_plain_help_lines(help);
  }
  const testing_support::ShippedHelp menu = testing_support::shipped_help("ZV24MENU.TXT");
  EXPECT_TRUE(contains(menu.bytes, "    F6 ............... model check")) << "menu help";
  testing_support::expect_plain_help_lines(menu);
}

}  // namespace
