// The LIBRARY OPTIONS screen, its path, editor and specs/date dialogues, and
// the launch of the external editor.
#include "screens/library_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devices/diode.h"
#include "devices/generator_run.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "worksheet/worksheet.h"

namespace {

using platform::kDown;
using platform::kEnd;
using platform::kEnter;
using platform::kEsc;
using platform::kF6;
using platform::kF7;
using platform::kF8;
using platform::kHome;
using platform::kPageDown;
using platform::kPageUp;
using platform::kUp;
using ui::app_config;
using ui::palette;
using worksheet::sheet;

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
 public:
  // Copies the values into strings, because the pointer from getenv may no longer be good after a
  // later setenv. An unset variable is kept as nullopt, apart from one that is set but empty.
  EnvironmentGuard() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // Runs on every way out of the test, a failed ASSERT included. A variable that was unset is
  // unset again; setting it to "" would leave a different environment for the tests that follow.
  ~EnvironmentGuard() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  // A null value unsets the variable while "" sets it to an empty text. The editor tests use both,
  // since both must count as having no editor there.
  static void set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  // Only these names are saved and restored. A test that changes another variable must add it
  // here, or the change stays for later tests.
  static constexpr const char* kNames[] = {"VISUAL", "EDITOR", "PATH"};
  // Holds one entry for each name in kNames, in the same order; the destructor pairs them by
  // index.
  std::vector<std::optional<std::string>> saved_;
};

class LibraryOptionsTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    app_config.library_path = "LIBS";
    // The folder must be there before a screen opens: for a missing one the program first asks
    // whether to create it, and the scripts would be a step behind.
    mkdir((folder.path() / "LIBS").c_str(), 0755);
  }
  void TearDown() override {
    // The handlers hold references to a test's local variables, which are gone by now, so none may
    // be left on the console while the base class cleans up.
    con.on_empty = nullptr;
    ProgramTest::TearDown();
  }

  void add_files(const std::vector<std::string>& names, const std::string& sub = "LIBS") {
    for (const std::string& name : names) folder.write(sub + "/" + name, "* library\n");
  }

  // The names holding ".LIB" in any case of a folder of the test's, hidden
  // names left out, sorted by name without regard to case (read here with
  // std::filesystem, not with the program's own listing).
  std::vector<std::string> listed(const std::string& sub) const {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code the iterator does not throw on a folder it cannot open; the loop is then
    // empty and the check after it reports the failure.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / sub, ec)) {
      const std::string name = entry.path().filename().string();
      std::string upper = name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (name[0] != '.' && upper.find(".LIB") != std::string::npos) names.push_back(name);
    }
    EXPECT_FALSE(ec) << sub;
    // Names equal but for case are ordered by their bytes, so C.LIB comes before c.Lib. Without
    // this second rule their order would depend on the folder's own order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      const std::string upper_a = platform::to_upper(a), upper_b = platform::to_upper(b);
      return upper_a != upper_b ? upper_a < upper_b : a < b;
    });
    return names;
  }

  // The screen line of the highlighted list entry (0 when none).
  int highlighted_line() const {
    int found = 0;
    for (int line = 5; line <= 23; ++line) {
      if (con.cell(4, line).attr == palette.attr_highlight) {
        EXPECT_EQ(found, 0) << "two highlighted entries\n" << con.screen_text();
        found = line;
      }
    }
    return found;
  }
  // Screen text of one line from a column on, line drawing as UTF-8.
  std::string text_at(int line, int column, int length = 80) const {
    // Cuts the line while each column is still one byte and converts afterwards. A frame character
    // takes several bytes in UTF-8, so cutting after the conversion would miss the columns.
    return platform::glyphs_to_utf8(con.line_bytes(line).substr(column - 1, length));
  }
  // One line without its trailing blanks.
  std::string trimmed_line(int line) const {
    std::string text = con.line_text(line);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The name shown on a window line, without its leading blanks.
  std::string window_name(int line) const {
    std::string cell = con.line_bytes(line).substr(3, 12);
    // For a blank cell the search gives npos, and substr would throw on that. Taking the smaller
    // of npos and the size gives an empty name instead.
    return cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
  }
  std::vector<std::string> window_names() const {
    std::vector<std::string> names;
    for (int line = 5; line <= 23; ++line) {
      if (!window_name(line).empty()) names.push_back(window_name(line));
    }
    return names;
  }

  void run_script(const std::function<void()>& screen, std::vector<std::function<void()>> steps) {
    testing_support::run_script(con, screen, std::move(steps));
  }

  testing_support::TempFolder folder;
};

TEST_F(LibraryOptionsTest, ListsLibNamesSortedByNameAndStartsOnTheLast) {
  // Any case of ".LIB" counts, as in every file name of the program; a
  // hidden name (a write's temporary file among them) never does.
  add_files({"C.LIB", "x.lib", "A.LIB", "c.Lib", "OLD.LIB.BAK", "B.LIB", "README.TXT",
             ".ZV24.LIB.zentravi-4711-a8Bc2Q", ".ZV24.LIB.5hXyZq", ".HIDDEN.LIB"});
  run_script(library::library_options, {[&] {
               EXPECT_EQ(window_names(),
                         (std::vector<std::string>{"A.LIB", "B.LIB", "C.LIB", "c.Lib",
                                                   "OLD.LIB.BAK", "x.lib"}));
               EXPECT_EQ(highlighted_line(), 10);
               EXPECT_EQ(window_name(10), "x.lib");
               con.push_key(kEsc);
             }});
  // x.lib was highlighted when Esc was pressed; highlighting alone does not choose a file.
  EXPECT_EQ(app_config.library_file, "ZV24.LIB");
}

// A name longer than the window keeps to the box, shown with its start and
// its ending, and is chosen whole.
TEST_F(LibraryOptionsTest, LongFileNameStaysInsideTheBoxAndIsChosenWhole) {
  add_files({"power_mosfets.lib"});
  run_script(library::library_options, {[&] {
               // The name has 17 characters for 12 columns: five from its start, a ~ and the last
               // six make "power~ts.lib". The ending stays visible because it tells similar
               // libraries apart.
               EXPECT_EQ(text_at(5, 1, 19), " ║ power~ts.lib ║  ");
               // The entry line at the top shows the name's last 12 characters instead,
               // "_mosfets.lib", with no ~ to mark the cut.
               EXPECT_EQ(text_at(3, 1, 19), " ║ _mosfets.lib ║  ");
               con.push_key(kEnter);
             }});
  EXPECT_EQ(app_config.library_file, "power_mosfets.lib");
}

TEST_F(LibraryOptionsTest, DrawsTheListScreen) {
  add_files({"ONLY.LIB"});
  run_script(
      library::library_options, {[&] {
        EXPECT_EQ(text_at(1, 31, 19), "═ LIBRARY OPTIONS ═");
        EXPECT_EQ(text_at(2, 1, 19), " ╔══════════════╗  ");
        EXPECT_EQ(trimmed_line(3), " ║ ONLY.LIB     ║  Library listing for Path: LIBS");
        EXPECT_EQ(text_at(4, 1, 19), " ╟──────────────╢  ");
        EXPECT_EQ(trimmed_line(5),
                  " ║     ONLY.LIB ║  Use the arrow keys to highlight the desired Library");
        EXPECT_EQ(trimmed_line(6), " ║              ║  or type in a new name, then press 'Enter'.");
        EXPECT_EQ(trimmed_line(7), " ║              ║  'Esc' returns to the current library.");
        EXPECT_EQ(trimmed_line(23), " ║              ║");
        EXPECT_EQ(trimmed_line(24), " ╚══════════════╝");
        EXPECT_EQ(
            trimmed_line(25),
            "  F4=Models  F6=Change_Path  F7=Change_Editor  F8=Spec/Date_Options  Esc=Return");
        EXPECT_EQ(con.cell(2, 10).attr, palette.attr_entered);
        EXPECT_EQ(con.cell(4, 6).attr, palette.attr_entered);
        EXPECT_EQ(con.cell(4, 5).attr, palette.attr_highlight);
        EXPECT_EQ(con.cell(20, 3).attr, palette.attr_window);
        EXPECT_EQ(con.cell(46, 3).attr, palette.attr_highlight);  // the path
        EXPECT_EQ(con.cell(1, 25).attr, palette.attr_panel);
        EXPECT_TRUE(con.cursor_visible());
        con.push_key(kEsc);
      }});
  EXPECT_EQ(worksheet::screen.drawn_scroll, 50);
}

TEST_F(LibraryOptionsTest, EnterOrTypedNameChoosesTheLibraryFile) {
  add_files({"ONLY.LIB", "other.txt"});
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* expected;
  } kCases[] = {
      {"Enter alone takes the selection", {kEnter}, "ONLY.LIB"},
      {"lower case name", {'m', 'y', 'l', 'i', 'b', kEnter}, "mylib.lib"},
      {"upper case name", {'M', 'Y', 'L', 'I', 'B', kEnter}, "MYLIB.LIB"},
      {"a long name keeps its length",
       {'t', 'r', 'a', 'n', 's', 'i', 's', 't', 'o', 'r', 's', kEnter},
       "transistors.lib"},
      {"its own extension in any case",
       {'P', 'o', 'w', 'e', 'r', '.', 'L', 'I', 'B', kEnter},
       "Power.LIB"},
      {"another extension replaced", {'t', 'e', 's', 't', '.', 't', 'x', 't', kEnter}, "test.lib"},

      {"typed then erased",
       {'a', 'b', platform::kBackspace, platform::kBackspace, kEnter},
       "ZV24.LIB"},
      {"Esc while typing goes on in the list", {'q', kEsc, kEnter}, "ONLY.LIB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.library_file = "ZV24.LIB";
    con.clear_keys();
    for (int key : c.keys) con.push_key(key);
    library::library_options();
    EXPECT_EQ(app_config.library_file, c.expected);
    // An empty queue shows that the screen closed on the last key and not on an earlier one.
    EXPECT_EQ(con.keys_left(), 0u);
  }
}

// A library name is one plain file name: anything else is refused with a
// notice and the list stays for another name.
TEST_F(LibraryOptionsTest, ANameThatIsNoPlainFileNameIsRefused) {
  add_files({"ONLY.LIB"});
  // ".txt" and "." have nothing before the extension, so no name is left once it has been
  // replaced. The others hold a path separator, or a comma, which separates the settings in the
  // configuration line.
  for (const char* typed : {"/", "a/b", "..\\x", ".txt", ".", "a,b"}) {
    SCOPED_TRACE(typed);
    app_config.library_file = "ZV24.LIB";
    std::string notice;
    run_script(library::library_options, {
                                             [&] {
                                               con.push_text(typed);
                                               con.push_key(kEnter);
                                             },
                                             [&] {
                                               // Read before a key is pressed, because the key
                                               // takes the notice away.
                                               notice = con.line_text(21);
                                               con.push_key(' ');
                                             },
                                             [&] {
                                               EXPECT_EQ(window_names(),
                                                         std::vector<std::string>{"ONLY.LIB"});
                                               con.push_key(kEsc);
                                             },
                                         });
    EXPECT_NE(notice.find(library::kLibraryNameNotice), std::string::npos) << notice;
    EXPECT_EQ(app_config.library_file, "ZV24.LIB");
  }
  // Asks the rule directly, with names that already have their extension. A blank inside a name is
  // allowed; an empty name, a bare extension, either kind of slash, a comma and control characters
  // such as tab and \x7f are not.
  struct Case {
    const char* name;
    bool plain;
  } kCases[] = {
      {"ZV24.LIB", true}, {"MY LIB.LIB", true}, {"", false},         {".LIB", false},
      {"/.LIB", false},   {"A/B.LIB", false},   {"A\\B.LIB", false}, {"A\tB.LIB", false},
      {"A,B.LIB", false}, {"\x7f.LIB", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(library::plain_library_name(c.name), c.plain);
  }
}

TEST_F(LibraryOptionsTest, MovingThenEscOrEnter) {
  add_files({"A.LIB", "B.LIB", "C.LIB"});
  // The expected names come from the test's own reading of the folder, so a mistake in the
  // program's sorting cannot confirm itself.
  const std::vector<std::string> order = listed("LIBS");
  ASSERT_EQ(order.size(), 3u);
  struct Case {
    const char* name;
    std::vector<int> ext;  // cursor keys before the last key
    int last_key;
    std::string expected;
  } kCases[] = {
      {"Esc after moving", {kUp, kUp}, kEsc, "ZV24.LIB"},
      {"Up then Enter", {kUp}, kEnter, order[1]},
      {"Home then Enter", {kHome}, kEnter, order[0]},
      {"Up past the top stays on the first", {kUp, kUp, kUp, kUp}, kEnter, order[0]},
      {"Home, End", {kHome, kEnd}, kEnter, order[2]},
      {"Down past the end stays on the last", {kDown}, kEnter, order[2]},
      {"Page Up clamps to the first", {kPageUp}, kEnter, order[0]},
      {"Other function keys do nothing", {platform::kF1}, kEnter, order[2]},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.library_file = "ZV24.LIB";
    con.clear_keys();
    for (int key : c.ext) con.push_ext(key);
    con.push_key(c.last_key);
    library::library_options();
    EXPECT_EQ(app_config.library_file, c.expected);
  }
}

TEST_F(LibraryOptionsTest, LongListScrollsWithTheSelection) {
  std::vector<std::string> files;
  // The window has 19 lines, 5 to 23, so with 30 names the first index shown can be at most 30 -
  // 19 = 11.
  for (int i = 0; i < 30; ++i) files.push_back(platform::format_text("N%02d.LIB", i));
  add_files(files);
  const std::vector<std::string> order = listed("LIBS");
  ASSERT_EQ(order.size(), 30u);
  // After each key: the window's first index and the selection's index.
  auto expect_view = [&](int scroll, int selection) {
    EXPECT_EQ(worksheet::screen.form_scroll, scroll);
    EXPECT_EQ(window_name(5), order[scroll]);
    EXPECT_EQ(highlighted_line(), 5 + selection - scroll);
    EXPECT_EQ(window_name(5 + selection - scroll), order[selection]);
  };
  run_script(library::library_options, {
                                           [&] {
                                             expect_view(11, 29);
                                             // A page is 18 entries, one less than the window.
                                             // From 29 this gives 11, which is already the top
                                             // line, so the window does not move.
                                             con.push_ext(kPageUp);
                                           },
                                           [&] {
                                             expect_view(11, 11);
                                             // The selection is on the top line, so going to 10
                                             // takes the window along.
                                             con.push_ext(kUp);
                                           },
                                           [&] {
                                             expect_view(10, 10);
                                             // 10 - 18 would fall below the list, so both the
                                             // selection and the window stop at 0.
                                             con.push_ext(kPageUp);
                                           },
                                           [&] {
                                             expect_view(0, 0);
                                             // 0 + 18 is the last line of the window, still
                                             // visible, and the scroll stays 0. The Down after it
                                             // goes to 19 and must scroll by one.
                                             con.push_ext(kPageDown);
                                           },
                                           [&] {
                                             expect_view(0, 18);
                                             con.push_ext(kDown);
                                           },
                                           [&] {
                                             expect_view(1, 19);
                                             // 19 + 18 = 37 lies past the end: the selection stops
                                             // at 29 and the window at 11, with its last line
                                             // filled.
                                             con.push_ext(kPageDown);
                                           },
                                           [&] {
                                             expect_view(11, 29);
                                             con.push_ext(kHome);
                                           },
                                           [&] {
                                             expect_view(0, 0);
                                             con.push_ext(kEnd);
                                           },
                                           [&] {
                                             expect_view(11, 29);
                                             con.push_key(kEsc);
                                           },
                                       });
}

TEST_F(LibraryOptionsTest, MoreThan255NamesKeepsTheFirst255) {
  std::vector<std::string> files;
  for (int i = 0; i < 300; ++i) files.push_back(platform::format_text("F%03d.LIB", i));
  add_files(files);
  const std::vector<std::string> order = listed("LIBS");
  run_script(library::library_options, {[&] {
               // The highest index is 254, and it stands on the window's last line, so the window
               // starts 18 entries earlier, at 236.
               EXPECT_EQ(worksheet::screen.form_scroll, 254 - 18);
               EXPECT_EQ(window_name(23), order[254]);
               EXPECT_EQ(highlighted_line(), 23);
               con.push_key(kEnter);
             }});
  // The expected name comes from the sorted list of all 300 files. The limit must therefore keep
  // the first 255 by name, not the first 255 that the folder happens to return.
  EXPECT_EQ(app_config.library_file, order[254]);
}

TEST_F(LibraryOptionsTest, FolderWithoutLibrariesListsTheCurrentFile) {
  add_files({"NOTES.TXT", "LIBRARY.TXT", ".ZV24.LIB.zentravi-4711-a8Bc2Q"});
  // With nothing to list, the current file stands in as the only entry, so the list is not empty
  // and Enter has something to choose. LIBRARY.TXT does not count, as it holds no ".LIB" with the
  // dot.
  app_config.library_file = "MINE.LIB";
  run_script(library::library_options, {[&] {
               EXPECT_EQ(window_names(), std::vector<std::string>{"MINE.LIB"});
               EXPECT_EQ(highlighted_line(), 5);
               EXPECT_EQ(con.line_bytes(6).substr(3, 12), std::string(12, ' '));
               con.push_key(kEnter);
             }});
  EXPECT_EQ(app_config.library_file, "MINE.LIB");
}

TEST_F(LibraryOptionsTest, InvalidPathAsksForAnotherUntilOneCanBeListed) {
  // Lies in the temporary folder itself, which is the path "." that the dialogue ends on.
  folder.write("HERE.LIB", "* library\n");
  app_config.library_path = "NOSUCH";
  run_script(library::library_options,
             {
                 [&] {
                   // A folder that does not exist is offered first; no.
                   EXPECT_NE(
                       con.line_text(21).find("Library folder NOSUCH does not exist. Create it?"),
                       std::string::npos)
                       << con.screen_text();
                   con.push_key('n');
                   con.push_key(kEnter);
                 },
                 [&] {
                   EXPECT_NE(con.line_text(21).find("ERROR: Library PATH 'NOSUCH' is not valid - "
                                                    "change Library PATH."),
                             std::string::npos)
                       << con.screen_text();
                   con.push_key(' ');
                 },
                 [&] {
                   EXPECT_EQ(text_at(3, 20, 21), "Change Library Path: ");
                   // Esc as the first key of the path dialogue chooses the program's folder, so
                   // the path becomes "." and the listing can go on.
                   con.push_key(kEsc);
                 },
                 [&] {
                   EXPECT_EQ(app_config.library_path, ".");
                   EXPECT_EQ(trimmed_line(3), " ║ HERE.LIB     ║  Library listing for Path: .");
                   EXPECT_EQ(window_names(), std::vector<std::string>{"HERE.LIB"});
                   con.push_key(kEnter);
                 },
             });
  EXPECT_EQ(app_config.library_file, "HERE.LIB");
  // The answer "n" must not leave a folder behind.
  EXPECT_FALSE(folder.exists("NOSUCH"));
}

TEST_F(LibraryOptionsTest, AMissingFolderIsMadeOnYesAndListed) {
  // Goes up out of the temporary folder and back into it by name, then down two levels that do not
  // exist. One answer must create both NEW and PR, and the backslashes must work as separators.
  app_config.library_path = "..\\" + folder.path().filename().string() + "\\NEW\\PR";
  app_config.library_file = "MINE.LIB";
  run_script(library::library_options,
             {
                 [&] {
                   EXPECT_NE(con.line_text(21).find("\\NEW\\PR does not exist. Create it?"),
                             std::string::npos)
                       << con.screen_text();
                   // Enter alone accepts the offered answer, which is yes here.
                   con.push_key(kEnter);
                 },
                 [&] {
                   // The new folder is empty, so the current file is shown in its place.
                   EXPECT_EQ(window_names(), std::vector<std::string>{"MINE.LIB"});
                   con.push_key(kEnter);
                 },
             });
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "NEW" / "PR"));
  EXPECT_EQ(app_config.library_file, "MINE.LIB");
}

TEST_F(LibraryOptionsTest, F6ListsTheNewPath) {
  add_files({"FIRST.LIB"});
  add_files({"SECOND.LIB"}, "other");
  // A folder whose name differs only in case is another folder: the path
  // is used as typed.
  add_files({"WRONG.LIB"}, "OTHER");
  run_script(library::library_options,
             {
                 [&] {
                   EXPECT_EQ(window_names(), std::vector<std::string>{"FIRST.LIB"});
                   con.push_ext(kF6);
                 },
                 [&] {
                   EXPECT_EQ(trimmed_line(25),
                             "   Paths: Default(..\\PR)  Disc(A:)  Parent(..)  "
                             "Root(\\)  ZENTRAVI(Esc or .)");
                   EXPECT_EQ(text_at(4, 1, 23), " ╟──────────────╢  LIBS");
                   // Columns 20 to 80 are 61 characters. The list screen's help stood on this line
                   // and has to be wiped.
                   EXPECT_EQ(text_at(5, 20), std::string(61, ' '));
                   con.push_text("other");
                   con.push_key(kEnter);
                 },
                 [&] {
                   EXPECT_EQ(app_config.library_path, "other");
                   EXPECT_EQ(window_names(), std::vector<std::string>{"SECOND.LIB"});
                   con.push_key(kEnter);
                 },
             });
  EXPECT_EQ(app_config.library_file, "SECOND.LIB");
}

// The window of a long list must not stay scrolled past the end of the
// shorter list of the new path.
TEST_F(LibraryOptionsTest, F6ToAShorterListFillsTheWindow) {
  std::vector<std::string> files;
  for (int i = 0; i < 30; ++i) files.push_back(platform::format_text("N%02d.LIB", i));
  add_files(files);
  // Leaves N00 to N19, one more than the window's 19 lines, so the right scroll for the new list
  // is 1 and differs both from 0 and from the old 11.
  files.resize(20);
  add_files(files, "SHORT");
  const std::vector<std::string> order = listed("SHORT");
  ASSERT_EQ(order.size(), 20u);
  run_script(library::library_options, {
                                           [&] {
                                             EXPECT_EQ(worksheet::screen.form_scroll, 11);
                                             con.push_ext(kF6);
                                           },
                                           [&] {
                                             con.push_text("short");
                                             con.push_key(kEnter);
                                           },
                                           [&] {
                                             // 20 - 19 = 1. Keeping the old 11 would show only
                                             // nine names and leave the rest of the window blank.
                                             EXPECT_EQ(worksheet::screen.form_scroll, 1);
                                             EXPECT_EQ(window_name(5), order[1]);
                                             EXPECT_EQ(window_name(23), order[19]);
                                             EXPECT_EQ(highlighted_line(), 23);
                                             con.push_key(kEsc);
                                           },
                                       });
}

TEST_F(LibraryOptionsTest, PathDialogue) {
  struct Case {
    const char* name;
    const char* start;
    std::string typed;
    int last_key;
    const char* expected;
    // Null for the cases that must be accepted without a notice; the rows that give no text here
    // rely on this default.
    const char* notice = nullptr;
  } kCases[] = {
      {"Esc first gives the program folder", "..\\PR", "", kEsc, "."},
      {"Enter alone keeps the path", "..\\PR", "", kEnter, "..\\PR"},
      {"typed path as typed", "..\\PR", "libs\\new", kEnter, "libs\\new"},
      {"a Unix path as typed", "..\\PR", "/srv/lib", kEnter, "/srv/lib"},
      {"Esc after typing keeps the shown path", "d:\\models", "x", kEsc, "d:\\models"},
      {"typed then erased keeps the path", "..\\PR", "a\b", kEnter, "..\\PR"},
      {"as long as the setting", "..\\PR", std::string(29, 'p'), kEnter,
       "ppppppppppppppppppppppppppppp"},
      // Refused with a notice that says why; the old path stays.
      {"longer than the setting", "..\\PR", std::string(34, 'p'), kEnter, "..\\PR",
       "The path is longer than 29 characters; the old path is kept."},
      {"a comma would split ZV24.CF", "..\\PR", "a,b", kEnter, "..\\PR",
       "No comma here: commas separate the settings in ZV24.CF."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.library_path = c.start;
    con.clear_keys();
    con.push_text(c.typed);
    con.push_key(c.last_key);
    std::string shown_notice;
    // The queued keys are enough to finish an accepted path, so a request for more can only come
    // from a notice. The handler keeps its text and dismisses it; shown_notice still empty
    // afterwards proves that there was none.
    con.on_empty = [&](platform::MemoryConsole& console) {
      shown_notice = console.line_text(21);
      console.push_key(kEnter);
      return true;
    };
    library::change_library_path();
    // The handler refers to shown_notice, which ends with this turn of the loop.
    con.on_empty = nullptr;
    EXPECT_EQ(app_config.library_path, c.expected);
    if (c.notice != nullptr) {
      EXPECT_NE(shown_notice.find(c.notice), std::string::npos) << shown_notice;
    } else {
      EXPECT_EQ(shown_notice, "");
    }
  }
  // Each text from column 20, the rest of its line cleared.
  auto to_line_end = [](std::string text) { return text + std::string(61 - text.size(), ' '); };
  // The dialogue stays on the screen after it returns, so these checks read what the last case
  // drew.
  EXPECT_EQ(text_at(3, 20), to_line_end("Change Library Path:"));
  EXPECT_EQ(text_at(5, 20), to_line_end(""));
  EXPECT_EQ(text_at(6, 20), to_line_end("The normal path for the Library Files is (..\\PR)."));
  EXPECT_EQ(text_at(7, 20), to_line_end("Press 'Esc' to use the ZENTRAVI directory for the path,"));
  EXPECT_EQ(text_at(8, 20),
            to_line_end("Press 'Enter' to accept the current library path as shown,"));
  EXPECT_EQ(text_at(9, 20), to_line_end("or type in the new path and press 'Enter'."));
  EXPECT_EQ(con.cell(20, 4).attr, palette.attr_highlight);  // the field
}

TEST_F(LibraryOptionsTest, EditorDialogue) {
  struct Case {
    const char* name;
    std::string typed;
    int last_key;
    // The command is limited to 49 characters. A longer one is cut, unlike a path, which is
    // refused when too long: 50 letters e are stored as 49. Blanks alone count as no answer.
    std::string expected;
  } kCases[] = {
      {"Enter alone keeps the command", "", kEnter, "EDIT"},
      {"typed command keeps its case", "nano -w", kEnter, "nano -w"},
      {"Esc after typing keeps the command", "vi", kEsc, "EDIT"},
      {"longer than the setting is cut", std::string(50, 'e'), kEnter, std::string(49, 'e')},
      {"blanks alone keep the command", "   ", kEnter, "EDIT"},
      {"a comma is refused", "ed a,b", kEnter, "EDIT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.editor_command = "EDIT";
    con.clear_keys();
    con.push_text(c.typed);
    con.push_key(c.last_key);
    // Only the refused comma needs another key; the other cases end with the keys already queued
    // and do not come here.
    con.on_empty = [](platform::MemoryConsole& console) {
      EXPECT_NE(console.line_text(21).find("No comma here"), std::string::npos);
      console.push_key(kEnter);  // the notice
      return true;
    };
    library::change_editor();
    con.on_empty = nullptr;
    EXPECT_EQ(app_config.editor_command, c.expected);
  }
  EXPECT_NE(con.line_text(1).find(" CHANGE EDITOR "), std::string::npos);
  EXPECT_EQ(trimmed_line(3),
            " CAUTION - DON'T CHANGE THE EDITOR UNLESS YOU HAVE PROBLEMS, SEE MENU HELP.");
  EXPECT_EQ(trimmed_line(5), " The normal editor for the Library Files is (EDIT).");
  EXPECT_EQ(trimmed_line(6), " Press 'Enter' alone to accept the current editor as shown,");
  EXPECT_EQ(trimmed_line(7), " or type in the new editor (with path) and press 'Enter':");
  EXPECT_EQ(con.cell(1, 8).attr, palette.attr_window);
  EXPECT_EQ(con.cell(2, 8).attr, palette.attr_highlight);  // the field starts in column 2
}

TEST_F(LibraryOptionsTest, SpecDateAnswers) {
  struct Case {
    const char* name;
    // One key answers each question: specs, date, and whether the format is right. After "n" to
    // the last one the questions start again, so "nyn" followed by Enter, n, Enter is two rounds
    // and the second one counts. The text with \0 needs its length given, or the string would end
    // at the zero; \0 and H are one cursor key, which takes the offered answer.
    std::string keys;
    int specs, date;
    // " 400V 10A " is the sample text for specs that are wanted. Esc as the first key leaves
    // "old", so the text changes only once the specs question has been answered.
    const char* spec_text;
    const char* date_text;
  } kCases[] = {
      {"specs no, date yes", "nyy", 0, 1, "", " 03/97"},
      {"Enter keeps the offered answers", "\r\r\r", 1, 0, " 400V 10A ", ""},
      {"upper-case answers", "NYY", 0, 1, "", " 03/97"},
      {"Esc first changes nothing", "\x1b", 0, 1, "old", " 03/97"},
      {"Esc at the date keeps the specs answer", "y\x1b", 1, 1, " 400V 10A ", " 03/97"},
      {"not correct asks again",
       "nyn"
       "\rn\r",
       1, 0, " 400V 10A ", ""},
      {"a cursor key answers one question", std::string("\0Hyy", 4), 1, 1, " 400V 10A ", " 03/97"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // These start values are the opposite of the offered answers, yes for specs and no for the
    // date. The case with Enter alone ends at 1 and 0, so the offers do not follow the current
    // settings.
    app_config.include_specs = 0;
    app_config.include_date = 1;
    app_config.date_text = " 03/97";
    sheet.spec_text = "old";
    con.clear_keys();
    con.push_text(c.keys);
    library::spec_date_options();
    EXPECT_EQ(con.keys_left(), 0u);
    EXPECT_EQ(app_config.include_specs, c.specs);
    EXPECT_EQ(app_config.include_date, c.date);
    EXPECT_EQ(sheet.spec_text, c.spec_text);
    EXPECT_EQ(app_config.date_text, c.date_text);
  }
}

TEST_F(LibraryOptionsTest, SpecDateScreenAndPreview) {
  con.push_text("nyy");
  library::spec_date_options();
  EXPECT_NE(con.line_text(1).find(" SPEC/DATE OPTIONS "), std::string::npos);
  const char* const kExpected[] = {
      "",
      " The general format for the comment line is:",
      "",
      "      *SRC=(Part#);(Model#);(Device);(Type);(MFG) 400V 10A 03/97 (NOTE)",
      "",
      " Only two options are available: Specs (400V 10A) and Date (03/97).",
      "",
      " Do you want to include Specs (400V 10A) (y/n)? n",
      " Do you want to include Date (03/97) (y/n)? y",
      "",
      " The new format is:",
      "",
      "      *SRC=(Part#);(Model#);(Device);(Type);(MFG) 03/97(NOTE)",
      "",
      " Is this correct (y/n)? y",
  };
  // Entry i belongs to screen line i + 2. The trace gives the screen line, so a failure points to
  // the place on the screen.
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i + 2);
    EXPECT_EQ(trimmed_line(i + 2), kExpected[i]);
  }
}

TEST_F(LibraryOptionsTest, F8SettingsReachTheConfigurationAndTheNextSrcLine) {
  add_files({"ONLY.LIB"});
  struct Case {
    const char* name;
    const char* answers;
    // The last two numbers are the specs and date settings, in that order. The line starts with
    // the library path, its file and the editor, separated by commas, which is why those texts may
    // not hold one.
    const char* config;
    const char* src_line;
  } kCases[] = {
      {"date without specs", "nyy", "LIBS,ZV24.LIB,EDIT,1,0,1",
       "*SRC=D1N4005;D1N4005;Diode;Si; 03/97 "},
      {"specs without date", "\r\r\r", "LIBS,ZV24.LIB,EDIT,1,1,0",
       "*SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us "},
      {"both", "yYy", "LIBS,ZV24.LIB,EDIT,1,1,1",
       "*SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us 03/97 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    run_script(library::library_options, {
                                             [&] { con.push_ext(kF8); },
                                             [&] { con.push_text(c.answers); },
                                             [&] {
                                               // back on the list screen
                                               EXPECT_EQ(text_at(3, 20, 30),
                                                         "Library listing for Path: LIBS");
                                               con.push_key(kEsc);
                                             },
                                         });
    // Checked before the listing is made, so a setting that was not stored can be told apart from
    // one that the *SRC= line ignores.
    EXPECT_EQ(ui::config_line(), c.config);
    // The diode's next listing, built without the screen.
    ui::device_index = 0;
    sheet.worksheet_device = 0;
    std::vector<std::string> notices;
    // Builds the listing from the sheet and the settings alone. The specs in it are the diode's
    // own, 600V 1A 3us, and not the 400V 10A sample that the dialogue left in spec_text.
    generator_run::regenerate(devices::kDiode, notices);
    EXPECT_EQ(sheet.listing.lines[0], c.src_line);
  }
}

TEST_F(LibraryOptionsTest, EditorCommandLines) {
  EnvironmentGuard guard;
  const std::string bin = (folder.path() / "bin").string();
  folder.write("bin/vi", "#!/bin/sh\n");
  chmod((folder.path() / "bin/vi").c_str(), 0755);
  // Has no execute permission, so vi is the only editor in this folder that can be started.
  folder.write("bin/nano", "not executable\n");
  // As the whole search path this folder hides the editors installed on the machine, so the
  // results do not depend on where the test runs.
  mkdir((folder.path() / "empty").c_str(), 0755);
  const std::string empty = (folder.path() / "empty").string();
  struct Case {
    const char* name;
    const char* editor;
    const char* path;
    const char* visual;
    const char* editor_env;
    std::string search_path;
    // EDIT alone, in any case, stands for VISUAL, then EDITOR, then the first editor found on
    // PATH; an empty VISUAL is passed over. "EDIT -r" is more than that word and runs as typed.
    // The path gets forward slashes and single quotes, and a quote inside it closes the quoting,
    // adds an escaped quote and opens it again: A B'C;D becomes 'A B'\''C;D/ZV24.LIB'.
    const char* expected;
  } kCases[] = {
      {"EDIT takes VISUAL", "EDIT", "..\\PR", "myvisual", "myeditor", empty,
       "myvisual '../PR/ZV24.LIB'"},
      {"EDIT in any case", "edit", "..\\PR", "myvisual", nullptr, empty,
       "myvisual '../PR/ZV24.LIB'"},
      {"then EDITOR, with its arguments", "EDIT", "..\\PR", "", "code -w", empty,
       "code -w '../PR/ZV24.LIB'"},
      {"then the first editor on PATH", "EDIT", "..\\PR", nullptr, nullptr, bin,
       "vi '../PR/ZV24.LIB'"},
      {"nothing found", "EDIT", "..\\PR", nullptr, nullptr, empty, ""},
      {"root folder", "EDIT", "\\", "myvisual", nullptr, empty, "myvisual '/ZV24.LIB'"},
      {"other command runs as typed", "EDIT -r", "..\\PR", "myvisual", nullptr, empty,
       "EDIT -r '../PR/ZV24.LIB'"},
      {"path with blank, quote and semicolon", "ed", "A B'C;D", nullptr, nullptr, empty,
       "ed 'A B'\\''C;D/ZV24.LIB'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.editor_command = c.editor;
    app_config.library_path = c.path;
    // All three are set for every case, nulls included, because the values of the case before
    // would otherwise still be there.
    EnvironmentGuard::set("VISUAL", c.visual);
    EnvironmentGuard::set("EDITOR", c.editor_env);
    EnvironmentGuard::set("PATH", c.search_path.c_str());
    EXPECT_EQ(library::editor_command_line("ZV24.LIB"), c.expected);
  }
}

// The editor is a script that records its arguments; the library path tries
// to smuggle commands into the command line.
TEST_F(LibraryOptionsTest, EditorReceivesThePathAsOneArgument) {
  EnvironmentGuard guard;
  const std::string record = (folder.path() / "args.txt").string();
  const std::string script = (folder.path() / "rec.sh").string();
  // The script writes its argument count first, replacing the old file, then adds one line for
  // each argument. A path split at a blank would show as a higher count and more lines.
  folder.write("rec.sh", "#!/bin/sh\necho \"$#\" > '" + record +
                             "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record +
                             "'; done\n");
  // The shell starts the script by its path, which needs the execute permission.
  chmod(script.c_str(), 0755);
  struct Case {
    const char* name;
    const char* path;
    const char* editor_setting;
    const char* expected_path;  // the one argument the editor receives
  } kCases[] = {
      {"blank, quote and semicolon", "A B'C;D", nullptr, "A B'C;D/ZV24.LIB"},
      {"command after a semicolon", "; touch PWNED", nullptr, "; touch PWNED/ZV24.LIB"},
      {"command substitution", "$(touch PWNED)", nullptr, "$(touch PWNED)/ZV24.LIB"},
      {"back quotes", "`touch PWNED`", nullptr, "`touch PWNED`/ZV24.LIB"},
      {"quote breaking out", "x'; touch PWNED; '", nullptr, "x'; touch PWNED; '/ZV24.LIB"},
      {"root folder", "\\", nullptr, "/ZV24.LIB"},
      {"EDIT through VISUAL", "..\\PR", "EDIT", "../PR/ZV24.LIB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without this, a case whose editor did not start could pass on the record of the case before.
    std::remove(record.c_str());
    app_config.library_path = c.path;
    if (c.editor_setting) {
      app_config.editor_command = c.editor_setting;
      // Here the script is reached through VISUAL, with EDIT as the setting, so the quoting is
      // tried on that way too.
      EnvironmentGuard::set("VISUAL", script.c_str());
    } else {
      app_config.editor_command = script;
    }
    const std::string expected_path = c.expected_path;
    con.clear_keys();
    // The notice before the editor starts waits for a key. Queued in advance, it lets the launch
    // run through without a script of steps.
    con.push_key(' ');
    const int suspends = con.suspend_count();
    library::launch_editor("ZV24.LIB");
    // "1" is the argument count, and the path follows unchanged: quotes, semicolons and $() arrive
    // as plain characters.
    EXPECT_EQ(folder.read("args.txt"), "1\n" + expected_path + "\n");
    // A command run from the path would have made this file in the current directory, which is the
    // temporary folder.
    EXPECT_FALSE(folder.exists("PWNED"));
    // The console is handed over exactly once for the editor.
    EXPECT_EQ(con.suspend_count(), suspends + 1);
    EXPECT_EQ(con.keys_left(), 0u);
  }
}

TEST_F(LibraryOptionsTest, EditorNoticeAndEditorThatCannotStart) {
  EnvironmentGuard guard;
  mkdir((folder.path() / "empty").c_str(), 0755);
  const std::string empty = (folder.path() / "empty").string();
  struct Case {
    const char* name;
    const char* editor;
    const char* search_path;
    // The message has 26 characters before the command and 3 after it. The last case's command has
    // 48 characters and is cut to 42, which gives 71 in all and keeps the closing bracket and full
    // stop.
    std::string notice;
  } kCases[] = {
      {"missing command", "no-such-editor-zv", nullptr,
       "Cannot start the editor ( no-such-editor-zv )."},
      {"EDIT finds no editor", "EDIT", "", "Cannot start the editor ( EDIT )."},
      {"long command cut to fit the box", "no-such-editor-with-a-long-name-to-cut-it-here-x",
       nullptr, "Cannot start the editor ( no-such-editor-with-a-long-name-to-cut-it- )."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.editor_command = c.editor;
    // With both unset, EDIT has only the search path left to find an editor.
    EnvironmentGuard::set("VISUAL", nullptr);
    EnvironmentGuard::set("EDITOR", nullptr);
    // The value in the table only says whether to change PATH; what is set is the empty folder. It
    // stays set for the next case, which fails to start either way, and the guard restores it at
    // the end.
    if (c.search_path) EnvironmentGuard::set("PATH", empty.c_str());
    run_script(
        [] { library::launch_editor("ZV24.LIB"); },
        {
            [&] {
              EXPECT_NE(con.line_text(21).find("Note: New models are at the end of the file."),
                        std::string::npos);
              EXPECT_NE(con.line_text(22).find("[ Press any key ]"), std::string::npos);
              // Answers the note that comes up before the editor is started; only after this key
              // can the start fail and the second notice appear.
              con.push_key(' ');
            },
            [&] {
              // Checks the stored message as well as the screen line, so a text cut only while
              // drawing would be noticed.
              EXPECT_EQ(ui::screen_texts.message_text, c.notice);
              EXPECT_LE(c.notice.size(), size_t{ui::kMessageCapacity});
              EXPECT_NE(con.line_text(21).find(c.notice), std::string::npos) << con.screen_text();
              con.push_key(' ');
            },
        });
  }
}

}  // namespace
