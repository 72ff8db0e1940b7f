// The library's model browser on the in-memory console: the list sorted by
// name with the search as it is typed, the view of a model, reopening a
// model in its worksheet (from the menu and from a worksheet), a model whose
// worksheet is not known or cannot be read, and deleting a model.
#include "screens/library_browser.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/device_menu.h"
#include "app/program_state.h"
#include "devices/device_table.h"
#include "library/reopen.h"
#include "library/worksheet_record.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screens/save_dialogue.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace {

using platform::kEnter;
using platform::kEsc;
using worksheet::sheet;

constexpr int kDiode = 0, kBjt = 2;
const std::string kSep = "**********\r\n";
const std::string kHeader =
    "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n";

std::string file_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A model as a save writes it: the listing of the typed worksheet with its
// rows line after the "*SRC=" line.
std::vector<std::string> saved_lines(int device,
                                     const std::vector<worksheet::TypedEntry>& entries) {
  // Typing entries changes the global sheet, so each model starts from a reset state. The sheet
  // still holds this model on return, and a caller that wants a clean program must reset it again.
  app::reset_program_state();
  worksheet::type_entries(*devices::kind_of(device), device, entries);
  std::vector<std::string> lines = library::sheet_listing();
  lines.insert(lines.begin() + 1, library::record_lines()[0]);
  return lines;
}

// Each test gets a temporary folder with a library of four models: two with their worksheet rows
// line, BC547 without it, and a subcircuit written by hand. The screens run against that file, and
// library_text keeps its exact bytes for the tests that must not change it.
class LibraryBrowserTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Each pair is a worksheet row and the text typed in it. Row 7 gets "320" here, which is why
    // the reopening test expects entered[7] to be 1 and values[7] to be 320.
    bjt = saved_lines(kBjt, {{0, "2N3904"}, {1, "Mot"}, {3, "fast"}, {7, "320"}});
    diode = saved_lines(kDiode, {{0, "D1N4148"}, {4, "0.3"}});
    // Building the two listings left the diode's entries in the sheet; without this reset every
    // test would start with a filled worksheet.
    app::reset_program_state();
    ui::app_config.full_date = "03-07-97";
    ui::app_config.month_year = "03/97";
    std::filesystem::create_directory(folder.path() / "LIB");
    // A relative path: it names the folder just made because the tests run with the temporary
    // folder as the current directory.
    ui::app_config.library_path = "LIB";
    for (const char* help : {"ZV24MENU.TXT", "ZV24DIOD.TXT", "ZV24BJT.TXT"})
      folder.write(help, testing_support::shipped_help(help).bytes);
    // The file order is 2N3904, BC547, D1N4148, AMP1, which is not the order by name, so the list
    // test can tell a sorted list from one read straight from the file.
    library_text = kHeader + kSep + file_text(bjt) + kSep + file_text(kOld) + kSep +
                   file_text(diode) + kSep + file_text(kHandMade) + kSep;
    folder.write("LIB/ZV24.LIB", library_text);
  }

  // A step runs when the screen wants a key and none is queued. It therefore sees the screen as
  // finished by the keys of the step before, and must queue at least one key to let the screen go
  // on.
  void run_script(const std::function<void()>& screen, std::vector<std::function<void()>> steps) {
    testing_support::run_script(con, screen, std::move(steps));
  }

  // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is empty. list() relies on this to find its end.
  std::string line(int n) const {
    std::string text = con.line_text(n);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Reads from the first list line down to the first blank one. A message shown in place of the
  // models counts as an entry, which is how the "No model name holds" text is checked.
  std::vector<std::string> list() const {
    std::vector<std::string> lines;
    for (int n = 4; n <= 24 && !line(n).empty(); ++n) lines.push_back(line(n));
    return lines;
  }
  std::string library() const { return folder.read("LIB/ZV24.LIB"); }

  // An older copy without the worksheet's line, and a hand-made subcircuit.
  const std::vector<std::string> kOld = {"*SRC=BC547;BC547;BJTs NPN;Si;Philips 45V 0.1A 300Mhz ",
                                         ".MODEL BC547 NPN (IS=7F BF=400)"};
  const std::vector<std::string> kHandMade = {".SUBCKT AMP1 IN OUT 0", "R1 IN OUT 10K",
                                              ".ENDS AMP1"};
  std::vector<std::string> bjt, diode;
  std::string library_text;
  testing_support::TempFolder folder;
};

TEST_F(LibraryBrowserTest, ListsTheModelsByNameAndSearchesAsTyped) {
  run_script(
      library::browse_library,
      {[&] {
         EXPECT_EQ(line(1).rfind(" ZENTRAVI 2.4.3 ", 0), 0u) << line(1);
         EXPECT_NE(line(1).find(" LIBRARY MODELS "), std::string::npos) << line(1);
         EXPECT_EQ(line(2), " Library: ZV24.LIB   4 models   Search:");
         EXPECT_EQ(line(3), " KIND           NAME         MAKER     NOTE      DATA");
         EXPECT_EQ(list(), (std::vector<std::string>{
                               " BJT            2N3904       Mot       fast      80V 0.5A 219Mhz",
                               " SUBCKT         AMP1         IN OUT 0",
                               " BJTs NPN       BC547        Philips             45V 0.1A 300Mhz",
                               " DIODE          D1N4148                          600V 0.3A 3us"}))
             << con.screen_text();
         EXPECT_EQ(con.cell(2, 4).attr, ui::palette.attr_highlight);
         EXPECT_EQ(line(25),
                   " Enter=View F3=Reopen F6=Check F7=Check_All F8=Lint Del=Delete Esc=Return");
         // The search ignores case and looks anywhere in the name: "b" is found only in BC547.
         con.push_text("b");
       },
       [&] {
         EXPECT_EQ(line(2), " Library: ZV24.LIB   4 models   Search: b");
         EXPECT_EQ(list().size(), 1u);
         EXPECT_NE(list()[0].find("BC547"), std::string::npos);
         con.push_text("x");
       },
       [&] {
         EXPECT_EQ(list(), std::vector<std::string>{" No model name holds 'bx'."});
         // Two backspaces take away both letters of "bx", so the next character starts a new
         // search instead of extending the failed one.
         con.push_key(platform::kBackspace);
         con.push_key(platform::kBackspace);
         con.push_text("1");
       },
       [&] {  // "1" is in AMP1 and D1N4148
         EXPECT_EQ(list().size(), 2u);
         con.push_key(kEsc);  // clears the search
       },
       [&] {
         EXPECT_EQ(list().size(), 4u);
         con.push_key(kEsc);  // leaves
       }});
}

// On a taller terminal the list takes the extra lines; the status line is
// the last.
TEST_F(LibraryBrowserTest, ATallerTerminalListsMoreModels) {
  std::string many = kSep;
  for (int i = 10; i < 60; ++i) many += ".MODEL M" + std::to_string(i) + " D\r\n" + kSep;
  folder.write("LIB/ZV24.LIB", many);
  con.set_screen_lines(43);
  run_script(library::browse_library, {[&] {
                                         EXPECT_EQ(line(4).substr(0, 20), " D              M10 ");
                                         EXPECT_EQ(line(42).substr(0, 20), " D              M48 ");
                                         EXPECT_EQ(line(43).rfind(" Enter=View F3=Reopen", 0), 0u);
                                         con.push_ext(platform::kEnd);
                                       },
                                       [&] {
                                         EXPECT_EQ(line(42).substr(0, 20), " D              M59 ");
                                         con.push_key(kEsc);
                                       }});
}

TEST_F(LibraryBrowserTest, EnterViewsTheModelAsTheLibraryHoldsIt) {
  run_script(library::browse_library, {[&] { con.push_key(kEnter); },
                                       [&] {
                                         EXPECT_NE(line(1).find(" 2N3904 "), std::string::npos);
                                         for (size_t i = 0; i < bjt.size(); ++i)
                                           EXPECT_EQ(line(2 + static_cast<int>(i)), " " + bjt[i]);
                                         con.push_key(kEsc);
                                       },
                                       [&] {
                                         EXPECT_EQ(list().size(), 4u);
                                         con.push_key(kEsc);
                                       }});
}

// From the menu: F4, the BJT, F3; its worksheet opens as it was saved, and
// leaving it asks nothing.
TEST_F(LibraryBrowserTest, F3ReopensAModelInItsWorksheetFromTheMenu) {
  std::vector<std::string> notices;
  bool in_worksheet = false;
  std::vector<std::string> shown_listing;
  int step = 0;
  // The handler is called when the program wants a key and none is queued. It returns true after
  // queueing keys and false when the script is over. Notices are collected and answered by the
  // wrapper, so they do not use up a step number.
  con.on_empty = testing_support::answering_notices(notices, [&](platform::MemoryConsole& c) {
    switch (step++) {
      case 0:  // the menu
        c.push_ext(platform::kF4);
        return true;
      case 1:  // the browser, on 2N3904
        c.push_ext(platform::kF3);
        return true;
      case 2:  // the worksheet
        in_worksheet = ui::screen_texts.screen_title == "BJT";
        // Copied now, while the worksheet is open; the checks themselves wait until the menu has
        // returned.
        shown_listing = library::sheet_listing();
        c.push_key(kEsc);
        return true;
      case 3:  // the menu again: leave the program
        // Leaving the program takes two keys: Esc at the menu, then Enter to accept the question
        // that follows.
        c.push_key(kEsc);
        c.push_key(kEnter);
        return true;
      default:
        return false;
    }
  });
  viewer::view_state.help_file_name = "ZV24MENU.TXT";
  EXPECT_EQ(app::device_menu(), 1) << con.screen_text();
  EXPECT_TRUE(in_worksheet) << con.screen_text();
  EXPECT_EQ(notices, std::vector<std::string>{});
  std::vector<std::string> expected = bjt;
  expected.erase(expected.begin() + 1);  // the rows line is the library's, not the listing's
  EXPECT_EQ(shown_listing, expected);
  EXPECT_EQ(sheet.row_texts[1], "Mot");
  EXPECT_EQ(sheet.entered[7], 1);
  EXPECT_EQ(sheet.values[7], 320);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  // Reopening only reads the library: not one byte of the file may differ afterwards.
  EXPECT_EQ(library(), library_text);
}

// From a changed worksheet (F5, F4, F3): the worksheet's save is offered
// before it is left for the reopened model.
TEST_F(LibraryBrowserTest, AChangedWorksheetOffersItsSaveBeforeAnotherModelReopens) {
  std::vector<std::string> notices;
  std::string question;
  int step = 0;
  con.on_empty = testing_support::answering_notices(notices, [&](platform::MemoryConsole& c) {
    switch (step++) {
      case 0:  // the menu on DIODE: open it and type a note
        c.push_key(kEnter);
        return true;
      case 1:
        for (int i = 0; i < 3; ++i) c.push_ext(platform::kDown);
        // The typed note puts the worksheet in its changed state. Without it there would be
        // nothing to save and the question of step 5 would not come.
        c.push_text("mine\r");
        return true;
      case 2:
        c.push_ext(platform::kF5);
        return true;
      case 3:  // the library options
        c.push_ext(platform::kF4);
        return true;
      case 4:  // the browser: D1N4148 is the fourth
        c.push_ext(platform::kDown);
        c.push_ext(platform::kDown);
        c.push_ext(platform::kDown);
        c.push_ext(platform::kF3);
        return true;
      case 5:  // the save question of the diode worksheet: no
        // Kept for the check at the end: it must name D1N4005, the worksheet being left, and not
        // D1N4148, the model about to be opened.
        question = ui::screen_texts.message_text;
        c.push_key('n');
        c.push_key(kEnter);
        return true;
      case 6:  // the diode D1N4148's worksheet
        EXPECT_EQ(ui::screen_texts.screen_title, "DIODE");
        EXPECT_EQ(sheet.row_texts[0], "D1N4148");
        EXPECT_EQ(sheet.values[4], 0.3);
        c.push_key(kEsc);
        return true;
      case 7:
        c.push_key(kEsc);
        c.push_key(kEnter);
        return true;
      default:
        return false;
    }
  });
  EXPECT_EQ(app::device_menu(), 1) << con.screen_text();
  // The steps 0 to 7 each ran once. One more request for a key would have entered the default
  // branch and made this 9; a script cut short would leave it lower.
  EXPECT_EQ(step, 8) << con.screen_text();
  EXPECT_EQ(question, "Save DIODE D1N4005 in library file ZV24.LIB? ");
  EXPECT_EQ(notices, std::vector<std::string>{"Nothing was saved."});
  EXPECT_EQ(library(), library_text);
}

TEST_F(LibraryBrowserTest, AModelWithoutItsWorksheetOpensReadOnly) {
  std::vector<std::string> notices;
  std::vector<std::string> shown;
  run_script(library::browse_library, {[&] {
                                         con.push_text("bc5");
                                         con.push_ext(platform::kF3);
                                         // run_script has put its own handler into con.on_empty,
                                         // so wrapping can only happen from inside a step. The
                                         // wrapper gets the current handler to pass other key
                                         // requests on to, and the remaining steps still run.
                                         con.on_empty = testing_support::answering_notices(
                                             notices, con.on_empty);
                                       },
                                       [&] {  // the read-only view
                                         for (int n = 2; n <= 3; ++n) shown.push_back(line(n));
                                         // Three Escs end this script: this one leaves the view,
                                         // the next clears the search "bc5", and the last leaves
                                         // the browser.
                                         con.push_key(kEsc);
                                       },
                                       [&] { con.push_key(kEsc); }, [&] { con.push_key(kEsc); }});
  EXPECT_EQ(notices,
            std::vector<std::string>{"The worksheet of BC547 is not known: it opens read-only."});
  EXPECT_EQ(shown, (std::vector<std::string>{
                       " *SRC=BC547;BC547;BJTs NPN;Si;Philips 45V 0.1A 300Mhz", " " + kOld[1]}));
  // A request left pending would make the program open a worksheet later for a model that has none
  // to restore.
  EXPECT_FALSE(library::reopen_request.pending);
}

// A rows line edited by hand into one that does not read is refused with
// the reason, and the worksheet stays as it was.
TEST_F(LibraryBrowserTest, AMalformedRowsLineIsRefusedAndNothingOfItApplied) {
  std::vector<std::string> edited = bjt;
  edited[1] += " 7=x";  // row 7 named twice
  folder.write("LIB/ZV24.LIB", kHeader + kSep + file_text(edited) + kSep);
  // Gives the sheet contents of its own, a diode with a maker typed in, so that a reopening that
  // applied some rows before failing would show in the comparisons below.
  worksheet::type_entries(*devices::kind_of(kDiode), kDiode, {{1, "TI"}});
  const worksheet::Worksheet before = sheet;
  std::vector<std::string> notices;
  run_script(library::browse_library, {[&] {
                                         con.on_empty = testing_support::answering_notices(
                                             notices, con.on_empty);
                                         con.push_ext(platform::kF3);
                                       },
                                       [&] { con.push_key(kEsc); }});
  EXPECT_EQ(notices, std::vector<std::string>{
                         "The worksheet of 2N3904 cannot be reopened: row 7 named twice"});
  EXPECT_FALSE(library::reopen_request.pending);
  EXPECT_EQ(sheet.worksheet_device, before.worksheet_device);
  EXPECT_EQ(sheet.entered, before.entered);
  EXPECT_EQ(sheet.row_texts, before.row_texts);
  EXPECT_EQ(sheet.listing.lines, before.listing.lines);
}

// F6 checks a model: the check table where its worksheet is known, else
// what ngspice says loading it; F7 checks all of them in a table; F8 lints.
TEST_F(LibraryBrowserTest, F6F7AndF8CheckAModelAllModelsAndTheLibrary) {
  std::vector<std::string> known, unknown, all, lint;
  auto page = [&](std::vector<std::string>& lines) {
    for (int n = 2; n <= 24; ++n) lines.push_back(line(n));
  };
  run_script(library::browse_library, {[&] { con.push_ext(platform::kF6); },
                                       [&] {
                                         page(known);
                                         con.push_key(kEsc);
                                         // Two steps down from 2N3904 pass AMP1 and reach BC547,
                                         // the model without a rows line, for the other kind of
                                         // check.
                                         con.push_ext(platform::kDown);
                                         con.push_ext(platform::kDown);
                                         con.push_ext(platform::kF6);
                                       },
                                       [&] {
                                         page(unknown);
                                         con.push_key(kEsc);
                                         con.push_ext(platform::kF7);
                                       },
                                       [&] {
                                         page(all);
                                         con.push_key(kEsc);
                                         con.push_ext(platform::kF8);
                                       },
                                       [&] {
                                         page(lint);
                                         con.push_key(kEsc);
                                       },
                                       [&] { con.push_key(kEsc); }});
  EXPECT_EQ(known[0], " BJT 2N3904 simulated in ngspice, figure by figure:");
  EXPECT_EQ(unknown[0], " The worksheet of BC547 is not known: ngspice loads it.");
  EXPECT_EQ(unknown[2], " ngspice loads BC547 without a complaint.");
  EXPECT_EQ(all[0], " NAME         LOADS WITHIN 10 % MESSAGES");
  // Only the start of the line is compared, since rfind from position 0 matches nowhere else; the
  // figures after it are left open.
  EXPECT_EQ(all[1].rfind(" 2N3904       yes   ", 0), 0u) << all[1];
  EXPECT_NE(all[1].find(" of 7"), std::string::npos) << all[1];
  EXPECT_EQ(all[2], " AMP1         yes   -");
  EXPECT_EQ(all[3], " BC547        yes   -");
  EXPECT_EQ(all[4].rfind(" D1N4148      yes   ", 0), 0u) << all[4];
  EXPECT_EQ(all[6].rfind(" 4 models: 4 load in ngspice; ", 0), 0u) << all[6];
  EXPECT_EQ(lint[0], " No findings in ZV24.LIB.");
}

TEST_F(LibraryBrowserTest, DeleteAsksFirstAndKeepsEveryOtherModelByteForByte) {
  std::string question;
  run_script(library::browse_library,
             {[&] {
                con.push_text("bc");
                con.push_ext(platform::kDelete);
              },
              [&] {  // the question, "no" offered: Enter keeps the model
                question = ui::screen_texts.message_text;
                con.push_key(kEnter);
              },
              [&] {
                // Enter took the offered "no", so the file must still be whole before the second
                // Delete is answered with "y".
                EXPECT_EQ(library(), library_text);
                con.push_ext(platform::kDelete);
              },
              [&] {
                con.push_key('y');
                con.push_key(kEnter);
              },
              [&] {
                // The total falls from 4 to 3 while the search "bc" stays in force. BC547 was its
                // only match, so the list is now empty.
                EXPECT_EQ(line(2), " Library: ZV24.LIB   3 models   Search: bc");
                EXPECT_EQ(list(), std::vector<std::string>{" No model name holds 'bc'."});
                // The search text is still there, so this Esc only clears it and the next step's
                // Esc leaves the browser.
                con.push_key(kEsc);
              },
              [&] { con.push_key(kEsc); }});
  EXPECT_EQ(question, "Delete BJTs NPN BC547 from library file ZV24.LIB? ");
  // One separator goes with the deleted model. The header and the other three models keep their
  // file order and their bytes.
  EXPECT_EQ(library(), kHeader + kSep + file_text(bjt) + kSep + file_text(diode) + kSep +
                           file_text(kHandMade) + kSep);
}

}  // namespace
