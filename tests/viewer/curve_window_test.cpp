// F8 in the worksheet: the curves of the model on screen in the plot
// window, stepped through with the arrow keys, left with Tab to the lower
// window, and marked out of date once the model changes.
#include "viewer/curve_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "check/curves.h"
#include "check/model_check.h"
#include "devices/bjt.h"
#include "devices/device_table.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "screens/worksheet_screen.h"
#include "screens/worksheet_session.h"
#include "test_support.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

constexpr int kSeparator = 18;  // the BJT's lower window title line
constexpr const char* kCurveStatus =
    "   Left, Right, PgUp, PgDn = Curve    F8 = Simulate   F1 = Help   Tab = Window";
constexpr const char* kWorksheetStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";

using testing_support::contains;

class CurveWindowTest : public testing_support::WorksheetSession {
 protected:
  void SetUp() override {
    WorksheetSession::SetUp();
    open(devices::kBjt);
  }

  int notices() const {
    int n = 0;
    for (const std::string& shown : screen.shown)
      n += contains(shown, "SIMULATING THE CURVES IN NGSPICE, ONE MOMENT PLEASE") ? 1 : 0;
    return n;
  }
};

TEST_F(CurveWindowTest, F8ShowsTheCurvesOneByOne) {
  std::vector<std::string> titles;
  std::string y_label, x_line, status, form_line, lower_title, lower_status;
  run([&](int step) {
    switch (step) {
      case 0:
        screen.push_ext(platform::kF8);
        break;
      case 1:  // the plot window, which takes the keys
        titles.push_back(line(viewer::kCurveTitleLine));
        y_label = line(viewer::kCurveTitleLine + 1);
        x_line = line(24);
        status = line(25);
        screen.push_ext(platform::kRight);
        break;
      case 2:
        titles.push_back(line(viewer::kCurveTitleLine));
        screen.push_ext(platform::kLeft);
        screen.push_ext(platform::kPageUp);  // round the start to the last
        break;
      case 3:
        titles.push_back(line(viewer::kCurveTitleLine));
        screen.push_key(platform::kTab);
        break;
      case 4:  // back on the form; the plot stays in the lower window
        form_line = line(8);
        lower_title = line(kSeparator);
        lower_status = line(25);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(notices(), 1);
  ASSERT_EQ(titles.size(), 3u) << screen.screen_text();
  EXPECT_TRUE(contains(titles[0], "[ CURVE 1/6: hFE(IC), VCE = 5 V ]")) << titles[0];
  EXPECT_TRUE(contains(titles[1], "[ CURVE 2/6: VCE(sat)(IC), IB = IC/10 ]")) << titles[1];
  EXPECT_TRUE(contains(titles[2], "[ CURVE 6/6: CIB(VEB), IC = 0, 1 MHz ]")) << titles[2];
  EXPECT_EQ(y_label.rfind("hFE ", 0), 0u) << y_label;
  EXPECT_TRUE(contains(y_label, "default")) << y_label;
  EXPECT_TRUE(contains(y_label, "O figure")) << y_label;
  EXPECT_TRUE(contains(x_line, "IC (A)")) << x_line;
  EXPECT_EQ(status, kCurveStatus);
  EXPECT_TRUE(contains(form_line, "Max. Continuous Collector Current, ICmax")) << form_line;
  EXPECT_TRUE(contains(lower_title, "[ CURVE 6/6: CIB(VEB)")) << lower_title;
  EXPECT_EQ(lower_status, kWorksheetStatus);
}

TEST_F(CurveWindowTest, AnEntryMarksTheCurvesOutOfDateAndF8SimulatesThemAgain) {
  std::string after_entry, after_f8;
  run([&](int step) {
    switch (step) {
      case 0:
        screen.push_ext(platform::kF8);
        break;
      case 1:
        screen.push_key(platform::kTab);
        break;
      case 2:
        EXPECT_FALSE(contains(line(kSeparator), "OUT OF DATE")) << line(kSeparator);
        for (int i = 0; i < 4; ++i) screen.push_ext(platform::kDown);  // to VCEO
        screen.push_text("60");
        screen.push_key(platform::kEnter);
        break;
      case 3:
        after_entry = line(kSeparator);
        screen.push_ext(platform::kF8);
        break;
      case 4:
        after_f8 = line(viewer::kCurveTitleLine);
        screen.push_key(platform::kTab);
        break;
      default:
        break;
    }
  });
  EXPECT_TRUE(contains(after_entry, "[ CURVE 1/6: hFE(IC), VCE = 5 V  OUT OF DATE, F8 ]"))
      << after_entry;
  EXPECT_TRUE(contains(after_f8, "[ CURVE 1/6: hFE(IC), VCE = 5 V ]")) << after_f8;
  EXPECT_EQ(notices(), 2);
}

// After F7 the refined model is drawn beside the default one.
TEST_F(CurveWindowTest, AfterRefinementBothModelsAreDrawn) {
  std::string legend;
  run([&](int step) {
    switch (step) {
      case 0:
        screen.push_ext(platform::kF7);
        break;
      case 1:  // the refined listing in the lower window, which has the keys
        screen.push_key(platform::kTab);
        break;
      case 2:
        screen.push_ext(platform::kF8);
        break;
      case 3:
        legend = line(viewer::kCurveTitleLine + 1);
        screen.push_key(platform::kTab);
        break;
      default:
        break;
    }
  });
  EXPECT_TRUE(contains(legend, "default")) << legend;
  EXPECT_TRUE(contains(legend, "refined")) << legend;
  ASSERT_FALSE(check::last_curves.refined_listing.empty());
  int refined = 0;
  for (const check::Series& s : check::last_curves.curves[0].series)
    refined += s.model == check::Model::refined_model ? 1 : 0;
  EXPECT_EQ(refined, 1);
}

TEST_F(CurveWindowTest, WithoutNgspiceTheWindowSaysWhatToInstall) {
  check::check_settings.library_name = "libzentravi-no-such-ngspice.so";
  std::string window;
  run([&](int step) {
    if (step == 0) {
      screen.push_ext(platform::kF8);
    } else if (step == 1) {
      for (int n = viewer::kCurveTitleLine; n <= viewer::kCurveTitleLine + 3; ++n)
        window += line(n) + " ";
      screen.push_key(platform::kTab);
    }
  });
  EXPECT_TRUE(contains(window, "[ CURVES: F8 ]")) << window;
  // The hint, broken between words over the window's lines.
  EXPECT_TRUE(contains(window, "install the Debian package  libngspice0")) << window;
}

// Every device with curves says in the first lines of its help, the lines
// the help window opens with, that F8 plots them, and has a section on them;
// the menu help lists the key.
TEST(CurveHelp, EveryDeviceHelpNamesF8) {
  for (const worksheet::DeviceKind* kind : devices::kDeviceTable) {
    if (kind->curves == nullptr) continue;
    SCOPED_TRACE(kind->help_file);
    const testing_support::ShippedHelp help = testing_support::shipped_help(kind->help_file);
    ASSERT_GE(help.lines.size(), 5u);
    std::string header;
    for (int i = 0; i < 5; ++i) header += help.lines[i] + "\n";
    EXPECT_TRUE(contains(header, "F8")) << header;
    EXPECT_TRUE(contains(help.bytes, "\r\nCURVES (F8)\r\n-----------\r\n"));
    testing_support::expect_plain_help_lines(help);
  }
  const testing_support::ShippedHelp menu = testing_support::shipped_help("ZV24MENU.TXT");
  EXPECT_TRUE(contains(menu.bytes, "    F8 ............... curves")) << "menu help";
}

}  // namespace
