// F7 in the worksheet: the model refined in ngspice, the refined listing in
// the lower window, F6 checking what is shown, the refined listing kept
// while nothing changes and dropped at the first changed row; Ctrl+S saves
// the refined listing, and a new name given while saving refines it again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "check/model_check.h"
#include "check/refine.h"
#include "devices/bjt.h"
#include "devices/device_table.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "platform/text.h"
#include "screens/worksheet_screen.h"
#include "screens/worksheet_session.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

constexpr const char* kWorksheetStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";
constexpr int kSeparator = 18;  // the BJT's lower window title line
constexpr const char* kComment = "* refined: BF IS TR, all figures within 2 %";

std::vector<std::string> sheet_listing() {
  std::vector<std::string> lines;
  for (int i = 0; i <= worksheet::sheet.listing.last_line; ++i)
    lines.push_back(worksheet::sheet.listing.lines[i]);
  return lines;
}

using testing_support::contains;

class RefineScreenTest : public testing_support::WorksheetSession {
 protected:
  void SetUp() override {
    WorksheetSession::SetUp();
    open(devices::kBjt);
    std::filesystem::create_directory(folder.path() / "LIB");
    ui::app_config.library_path = "LIB";
  }

  std::string window() const {
    std::string text;
    for (int n = kSeparator + 1; n <= 24; ++n) text += line(n) + "\n";
    return text;
  }
};

TEST_F(RefineScreenTest, F7ShowsTheRefinedListingUntilARowChanges) {
  std::vector<std::string> default_listing;
  std::string refined_title, refined_window, form_status, check_window, after_move_title,
      after_change_title, after_change_window;
  std::vector<std::string> checked;
  bool check_passed = false;
  run([&](int step) {
    switch (step) {
      case 0:
        default_listing = sheet_listing();
        screen.push_ext(platform::kF7);
        break;
      case 1:  // the refined listing in the lower window, which takes the keys
        refined_title = line(kSeparator);
        refined_window = window();
        screen.push_key(platform::kTab);
        break;
      case 2:
        form_status = line(25);
        screen.push_ext(platform::kF6);
        break;
      case 3:
        checked = check::last_check.listing;
        check_passed =
            !check::check_failed(check::last_check) && check::last_check.figures.size() == 7;
        check_window = window();
        screen.push_key(platform::kTab);
        break;
      case 4:  // a cursor move recomputes, and nothing changed
        screen.push_ext(platform::kDown);
        break;
      case 5:
        screen.push_ext(platform::kF2);
        break;
      case 6:
        after_move_title = line(kSeparator);
        screen.push_key(platform::kTab);
        break;
      case 7:  // the manufacturer, row 1, changes the *SRC= line
        screen.push_text("ACME\r");
        break;
      case 8:
        screen.push_ext(platform::kF2);
        break;
      case 9:
        after_change_title = line(kSeparator);
        after_change_window = window();
        screen.push_key(platform::kTab);
        break;
      default:
        break;
    }
  });
  bool notice = false;
  for (const std::string& shown : screen.shown)
    notice = notice || contains(shown, "REFINING THE MODEL IN NGSPICE, ONE MOMENT PLEASE");
  EXPECT_TRUE(notice);

  EXPECT_TRUE(contains(refined_title, "[ REFINED SPICE MODEL ]")) << refined_title;
  EXPECT_TRUE(contains(refined_window, std::string(" ") + kComment + "\n")) << refined_window;
  EXPECT_TRUE(contains(refined_window, " .MODEL MPSA06 NPN (IS=367F NF=1 BF=246"))
      << refined_window;
  EXPECT_EQ(form_status, kWorksheetStatus);
  // F6 checks the listing shown: the refined one.
  ASSERT_EQ(checked.size(), default_listing.size() + 1);
  EXPECT_EQ(checked[1], kComment);
  EXPECT_TRUE(check_passed) << check_window;
  for (const check::FigureResult& f : check::last_check.figures)
    EXPECT_LE(std::abs(f.error_percent.value_or(100)), 2.0) << f.figure;
  EXPECT_FALSE(contains(check_window, "The model has changed")) << check_window;
  EXPECT_TRUE(contains(after_move_title, "[ REFINED SPICE MODEL ]")) << after_move_title;
  // A changed row: the default listing again, refined from nothing.
  EXPECT_TRUE(contains(after_change_title, "[ GENERATED SPICE MODEL ]")) << after_change_title;
  EXPECT_FALSE(contains(after_change_window, "* refined")) << after_change_window;
  EXPECT_TRUE(contains(after_change_window, " .MODEL MPSA06 NPN (IS=50.8F NF=1 BF=286"))
      << after_change_window;
  std::vector<std::string> expected = default_listing;
  expected[0].insert(expected[0].find(";", expected[0].find("Si;")) + 1, "ACME");
  EXPECT_EQ(sheet_listing(), expected);
}

// Without ngspice F7 says why in the check window, and the listing stays
// the default one.
TEST_F(RefineScreenTest, WithoutTheLibraryF7ShowsTheHintAndKeepsTheListing) {
  check::check_settings.library_name = "libngspice-missing.so.0";
  std::vector<std::string> default_listing;
  std::string title, hint, listing_title;
  run([&](int step) {
    if (step == 0) {
      default_listing = sheet_listing();
      screen.push_ext(platform::kF7);
    } else if (step == 1) {
      title = line(kSeparator);
      hint = window();
      screen.push_ext(platform::kF2);
    } else if (step == 2) {
      listing_title = line(kSeparator);
      screen.push_key(platform::kTab);
    }
  });
  EXPECT_TRUE(contains(title, "[ MODEL CHECK ]")) << title;
  EXPECT_TRUE(contains(hint, "install the Debian package libngspice0")) << hint;
  EXPECT_TRUE(contains(listing_title, "[ GENERATED SPICE MODEL ]")) << listing_title;
  EXPECT_EQ(sheet_listing(), default_listing);
  EXPECT_FALSE(check::refined_view.shown);
}

// Ctrl+S saves the listing shown; a new name typed at the save refines the
// model again for it, and the library receives the refined listing under
// the new name.
TEST_F(RefineScreenTest, SavingAndRenamingKeepTheRefinedListing) {
  std::string first_save, renamed_listing_title;
  run([&](int step) {
    const std::string text = screen.screen_text();
    switch (step) {
      case 0:
        screen.push_ext(platform::kF7);
        break;
      case 1:
        screen.push_key(platform::kTab);
        break;
      case 2:
        screen.push_key(platform::kCtrlS);
        break;
      case 3:
        EXPECT_TRUE(contains(text, "Save BJT MPSA06 in library file ZV24.LIB?")) << text;
        screen.push_text("y\r");
        break;
      case 4:
        EXPECT_TRUE(contains(text, "Old file ZV24.LIB not found")) << text;
        screen.push_key(platform::kEnter);
        break;
      case 5:
        first_save = folder.read("LIB/ZV24.LIB");
        screen.push_key(platform::kCtrlS);
        break;
      case 6:
        screen.push_text("y\r");
        break;
      case 7:
        EXPECT_TRUE(contains(text, "Replace this previous BJT 'MPSA06'")) << text;
        screen.push_key('n');
        break;
      case 8:
        EXPECT_TRUE(contains(text, "New name, Append anyway, Return")) << text;
        screen.push_key('n');
        break;
      case 9:
        EXPECT_TRUE(contains(text, "Enter new name for MPSA06")) << text;
        screen.push_text("q2\r");
        break;
      case 10:
        screen.push_ext(platform::kF2);
        break;
      case 11:
        renamed_listing_title = line(kSeparator);
        screen.push_key(platform::kTab);
        break;
      default:
        break;
    }
  });
  // The worksheet's rows line (nothing typed) stands between the "*SRC="
  // line and the comment.
  EXPECT_TRUE(contains(first_save,
                       "*SRC=MPSA06;MPSA06;BJTs NPN;Si; 80V 0.5A 219Mhz \r\n"
                       "* rows: bjt\r\n" +
                           std::string(kComment) + "\r\n.MODEL MPSA06 NPN (IS=367F NF=1 BF=246"))
      << first_save;
  // The renamed model is the first one under the new name, moved values and
  // comment line alike.
  const std::string library = folder.read("LIB/ZV24.LIB");
  std::string model = first_save.substr(first_save.find("*SRC="));
  ASSERT_EQ(library.rfind(first_save, 0), 0u) << library;
  for (size_t at = model.find("MPSA06"); at != std::string::npos; at = model.find("MPSA06", at))
    model.replace(at, 6, "Q2");
  // The new name is typed into row 0.
  model.replace(model.find("* rows: bjt"), 11, "* rows: bjt 0=Q2");
  EXPECT_EQ(library.substr(first_save.size()), model) << library;
  EXPECT_TRUE(contains(renamed_listing_title, "[ REFINED SPICE MODEL ]")) << renamed_listing_title;
  EXPECT_EQ(worksheet::sheet.listing.lines[1], kComment);
}

// F7 with a typed row under the cursor: the row keeps what was typed, and
// Esc after Tab saves the refined listing.
TEST_F(RefineScreenTest, ATypedRowUnderTheCursorKeepsItsTextAndTheRefinedListingIsSaved) {
  std::vector<std::string> refined;
  run([&](int step) {
    switch (step) {
      case 0:  // the manufacturer, and back onto it
        screen.push_ext(platform::kDown);
        screen.push_text("ACME\r");
        screen.push_ext(platform::kUp);
        break;
      case 1:
        screen.push_ext(platform::kF7);
        break;
      case 2:
        refined = sheet_listing();
        screen.push_key(platform::kTab);
        break;
      case 3:  // leave; the save question, then the new file's notice
        screen.push_key(platform::kEsc);
        screen.push_key(platform::kEnter);
        screen.push_key(platform::kEnter);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(worksheet::sheet.row_texts[1], "ACME");
  ASSERT_GE(refined.size(), 2u);
  EXPECT_EQ(refined[1], kComment);
  EXPECT_EQ(sheet_listing(), refined);
  const std::string library = folder.read("LIB/ZV24.LIB");
  EXPECT_TRUE(contains(library,
                       "*SRC=MPSA06;MPSA06;BJTs NPN;Si;ACME 80V 0.5A 219Mhz \r\n"
                       "* rows: bjt 1=ACME\r\n" +
                           std::string(kComment) + "\r\n"))
      << library;
}

// Inside the check window F7 refines, and inside the window with the
// refined listing Ctrl+S saves it, as from the form; the window takes the
// keys again afterwards.
TEST_F(RefineScreenTest, F7AndCtrlSWorkInsideTheCheckAndRefinementWindows) {
  std::string refined_title, after_save_title, after_save_status, form_status;
  run([&](int step) {
    const std::string text = screen.screen_text();
    switch (step) {
      case 0:
        screen.push_ext(platform::kF6);
        break;
      case 1:  // the check window takes the keys: F7 there
        EXPECT_TRUE(contains(line(kSeparator), "[ MODEL CHECK ]")) << text;
        screen.push_ext(platform::kF7);
        break;
      case 2:  // the refined listing, still in the window: Ctrl+S there
        refined_title = line(kSeparator);
        screen.push_key(platform::kCtrlS);
        break;
      case 3:
        EXPECT_TRUE(contains(text, "Save BJT MPSA06 in library file ZV24.LIB?")) << text;
        screen.push_text("y\r");
        break;
      case 4:
        EXPECT_TRUE(contains(text, "Old file ZV24.LIB not found")) << text;
        screen.push_key(platform::kEnter);
        break;
      case 5:  // saved; the window takes the keys again over the whole screen
        after_save_title = line(kSeparator);
        after_save_status = line(25);
        EXPECT_TRUE(contains(line(2), ".MODEL Name (MPSA06) │ MPSA06")) << text;
        screen.push_key(platform::kTab);
        break;
      case 6:
        form_status = line(25);
        break;
      default:
        break;
    }
  });
  EXPECT_TRUE(contains(refined_title, "[ REFINED SPICE MODEL ]")) << refined_title;
  EXPECT_TRUE(contains(after_save_title, "[ REFINED SPICE MODEL ]")) << after_save_title;
  EXPECT_EQ(after_save_status,
            "   USE ARROWS, PgUp, PgDn, Home, End          F1 = Help         Tab = Window");
  EXPECT_EQ(form_status, kWorksheetStatus);
  EXPECT_TRUE(contains(folder.read("LIB/ZV24.LIB"), std::string(kComment) + "\r\n"))
      << folder.read("LIB/ZV24.LIB");
  EXPECT_EQ(worksheet::sheet.worksheet_mode, worksheet::kModeSaved);
}

// Every device whose figures move a parameter says in the first lines of
// its help, the lines the help window opens with, that F7 refines the model.
TEST(RefineHelp, TheFirstHelpLinesNameF7) {
  int devices_with_levers = 0;
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind* kind = devices::kDeviceTable[device];
    if (kind == nullptr || kind->figures == nullptr) continue;
    bool levers = false;
    for (const check::Figure& f : kind->figures->figures) levers = levers || f.moves.parameters;
    if (!levers) continue;
    ++devices_with_levers;
    SCOPED_TRACE(kind->help_file);
    const testing_support::ShippedHelp help = testing_support::shipped_help(kind->help_file);
    ASSERT_GE(help.lines.size(), 5u);
    std::string header;
    for (int i = 0; i < 5; ++i) header += help.lines[i] + "\n";
    EXPECT_TRUE(contains(header, "F7 refines")) << header;
    EXPECT_TRUE(contains(help.bytes, "REFINEMENT (F7)")) << kind->help_file;
    testing_support::expect_plain_help_lines(help);
  }
  EXPECT_GE(devices_with_levers, 2);
  const testing_support::ShippedHelp menu = testing_support::shipped_help("ZV24MENU.TXT");
  EXPECT_TRUE(contains(menu.bytes, "    F7 ............... refine")) << "menu help";
  testing_support::expect_plain_help_lines(menu);
}

}  // namespace
