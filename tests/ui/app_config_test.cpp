/*
 * Tests how the configuration file is read at start, turned into settings, and written back when
 * the exit question is answered with yes. Most tests load the file, set or check the global
 * ui::app_config, then call confirm_exit with keys queued beforehand. The file name is relative,
 * so each fixture test works in its own temporary folder. Settings and palette are global, which
 * is why cases reset them before loading.
 */
#include "ui/app_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_question.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "test_support.h"
#include "ui/screen_kit.h"

namespace {

using platform::kEnter;
using platform::kEsc;

// The folder member is built before SetUp runs and changes the current folder, so the relative
// file name used by the program and by stat both lead into it.
class AppConfigFile : public testing_support::ProgramTest {
 protected:
  // The inode of the configuration file, to tell a rewrite from no write.
  std::optional<ino_t> config_inode() const {
    struct stat st {};
    // A missing file gives nullopt, which compares unequal to any real inode.
    if (stat(ui::kConfigFileName, &st) != 0) return std::nullopt;
    return st.st_ino;
  }

  testing_support::TempFolder folder;
};

// Takes each file text through load, exit, and, where the file is rewritten, a second load and
// exit. The file is expected to be rewritten when the formatted settings differ from the text
// read, even if only by a line end.
TEST_F(AppConfigFile, ReadAtStartAndWrittenAtExit) {
  const std::string long30(30, 'L');
  const std::string long40(40, 'P');
  const std::string editor60(60, 'E');
  // Field 6 stands after the 149th character: it is cut off and reads 0.
  const std::string cut_line = "A,B,C,1,1," + std::string(140, ' ') + "1";

  struct Case {
    const char* name;
    std::optional<std::string> file;  // nothing: no file at all
    std::string path, library, editor;
    int color, specs, date;
    // For a nonzero colour flag this is flag * 16 + 14 cut to one byte: 1 gives 30, 2 gives 46, -3
    // gives 222 and 32767 gives 254. Flag 0 gives 15.
    int window_attr;
    // The first line as read, with its CR LF or LF still on it and at most 149 characters long.
    std::string at_start;                // config_line_at_start
    std::optional<std::string> written;  // nothing: the file is left as it was
  } const kCases[] = {
      {"no file", std::nullopt, "..\\PR", "ZV24.LIB", "EDIT", 1, 1, 0, 30, "",
       "..\\PR,ZV24.LIB,EDIT,1,1,0"},
      {"empty file", "", "..\\PR", "ZV24.LIB", "EDIT", 1, 1, 0, 30, "",
       "..\\PR,ZV24.LIB,EDIT,1,1,0"},
      {"the defaults as written", "..\\PR,ZV24.LIB,EDIT,1,1,0", "..\\PR", "ZV24.LIB", "EDIT", 1, 1,
       0, 30, "..\\PR,ZV24.LIB,EDIT,1,1,0", std::nullopt},
      {"written by hand with CR LF", "C:\\SPICE\\LIB,My Parts.lib,vi -n,0,0,1\r\n",
       "C:\\SPICE\\LIB", "My Parts.lib", "vi -n", 0, 0, 1, 15,
       "C:\\SPICE\\LIB,My Parts.lib,vi -n,0,0,1\r\n", "C:\\SPICE\\LIB,My Parts.lib,vi -n,0,0,1"},
      {"a line end after the defaults", "..\\PR,ZV24.LIB,EDIT,1,1,0\n", "..\\PR", "ZV24.LIB",
       "EDIT", 1, 1, 0, 30, "..\\PR,ZV24.LIB,EDIT,1,1,0\n", "..\\PR,ZV24.LIB,EDIT,1,1,0"},
      {"only the first line counts", "X,Y.LIB,Z,1,1,0\nsecond,line,here,0,0,0\n", "X", "Y.LIB", "Z",
       1, 1, 0, 30, "X,Y.LIB,Z,1,1,0\n", "X,Y.LIB,Z,1,1,0"},
      {"seven fields", "..\\PR,ZV24.LIB,EDIT,1,1,0,extra", "..\\PR", "ZV24.LIB", "EDIT", 1, 1, 0,
       30, "..\\PR,ZV24.LIB,EDIT,1,1,0,extra", "..\\PR,ZV24.LIB,EDIT,1,1,0"},
      {"colour flag 2", "..\\PR,ZV24.LIB,EDIT,2,1,0", "..\\PR", "ZV24.LIB", "EDIT", 2, 1, 0, 46,
       "..\\PR,ZV24.LIB,EDIT,2,1,0", std::nullopt},
      {"numbers that are not numbers", "P,F,E,yes,,x1", "P", "F", "E", 0, 0, 0, 15, "P,F,E,yes,,x1",
       "P,F,E,0,0,0"},
      {"blanks, signs and trailing text", "P,F,E,  -3,+7x, 12 ", "P", "F", "E", -3, 7, 12,
       (-3 * 16 + 14) & 0xFF, "P,F,E,  -3,+7x, 12 ", "P,F,E,-3,7,12"},
      {"a number beyond 16 bits", "P,F,E,99999,1,-99999", "P", "F", "E", 32767, 1, -32768,
       (32767 * 16 + 14) & 0xFF, "P,F,E,99999,1,-99999", "P,F,E,32767,1,-32768"},
      {"empty text fields", ",,,1,1,0", "", "", "", 1, 1, 0, 30, ",,,1,1,0", std::nullopt},
      {"blanks and case kept", " a b ,lower.lib,Edit Me,1,1,0", " a b ", "lower.lib", "Edit Me", 1,
       1, 0, 30, " a b ,lower.lib,Edit Me,1,1,0", std::nullopt},
      {"over-long fields cut to what the settings hold",
       long40 + "," + long30 + "," + editor60 + ",1,1,0", std::string(29, 'P'),
       std::string(29, 'L'), std::string(30, 'E'), 1, 1, 0, 30,
       long40 + "," + long30 + "," + editor60 + ",1,1,0",
       std::string(29, 'P') + "," + std::string(29, 'L') + "," + std::string(30, 'E') + ",1,1,0"},
      {"fewer than six fields keep the other defaults", "X,Y.LIB\r\n", "X", "Y.LIB", "EDIT", 1, 1,
       0, 30, "X,Y.LIB\r\n", "X,Y.LIB,EDIT,1,1,0"},
      {"four fields", "X,Y.LIB,ED,0", "X", "Y.LIB", "ED", 0, 1, 0, 15, "X,Y.LIB,ED,0",
       "X,Y.LIB,ED,0,1,0"},
      {"a line of 150 characters", cut_line, "A", "B", "C", 1, 1, 0, 30, cut_line.substr(0, 149),
       "A,B,C,1,1,0"},
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so the file left by the case before has to go; "no file" depends
    // on it.
    std::filesystem::remove(ui::kConfigFileName);
    if (c.file) folder.write(ui::kConfigFileName, *c.file);
    // Fields missing from a short line keep the values set here: "X,Y.LIB" still ends up with the
    // editor EDIT.
    ui::reset_app_config();
    ui::load_config();

    const ui::AppConfig& a = ui::app_config;
    EXPECT_EQ(a.library_path, c.path);
    EXPECT_EQ(a.library_file, c.library);
    EXPECT_EQ(a.editor_command, c.editor);
    EXPECT_EQ(a.color_flag, c.color);
    EXPECT_EQ(a.include_specs, c.specs);
    EXPECT_EQ(a.include_date, c.date);
    EXPECT_EQ(a.config_line_at_start, c.at_start);
    // The leading blank belongs to the text; the month comes from the date fixed in SetUp.
    EXPECT_EQ(a.date_text, c.date != 0 ? " 03/97" : "");
    EXPECT_EQ(ui::palette.attr_window, c.window_attr);
    // The limits apply to the stored settings, not to the file: 40 characters of path are cut to
    // 29, and 60 of editor command to 30.
    EXPECT_LE(a.library_path.size(), static_cast<size_t>(ui::kLibraryPathCapacity));
    EXPECT_LE(a.library_file.size(), static_cast<size_t>(ui::kLibraryFileCapacity));
    EXPECT_LE(a.editor_command.size(), static_cast<size_t>(ui::kEditorCommandCapacity));

    // Taken after loading and before the exit, so a change can only come from confirm_exit.
    const std::optional<ino_t> inode_before = config_inode();
    con.clear_keys();
    con.push_key(kEnter);  // yes, leave
    EXPECT_EQ(app::confirm_exit(), 1);
    if (c.written) {
      EXPECT_EQ(folder.read(ui::kConfigFileName), *c.written);
      // A second start reads back the same settings and leaves the file alone.
      ui::reset_app_config();
      ui::load_config();
      // Formatting the reloaded settings must give the written text exactly; otherwise every exit
      // would rewrite the file.
      EXPECT_EQ(ui::config_line(), *c.written);
      const std::optional<ino_t> inode_written = config_inode();
      con.push_key(kEnter);
      EXPECT_EQ(app::confirm_exit(), 1);
      EXPECT_EQ(config_inode(), inode_written);
    } else {
      // The case without a file expects a written text, so c.file holds a value whenever this
      // branch runs.
      EXPECT_EQ(folder.read(ui::kConfigFileName), *c.file);
      EXPECT_EQ(config_inode(), inode_before);
    }
    EXPECT_TRUE(con.cursor_visible());
  }
}

// Checks that loading derives both date texts from the clock, with two digits for each part, so
// that the year 2000 reads "00", and that it hides the cursor.
TEST_F(AppConfigFile, DatesFromTheClockAndTheCursorHidden) {
  struct Case {
    platform::Date date;
    const char* full_date;
    const char* month_year;
  } const kCases[] = {
      {{1997, 3, 7}, "03-07-97", "03/97"},
      {{2026, 12, 31}, "12-31-26", "12/26"},
      {{2000, 1, 1}, "01-01-00", "01/00"},
  };
  // The last field is 1, so date_text is filled as well.
  folder.write(ui::kConfigFileName, "..\\PR,ZV24.LIB,EDIT,1,1,1");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.full_date);
    platform::set_fixed_date(c.date);
    // Loading in the previous case hid the cursor; showing it again makes the check below prove
    // something in each case.
    con.set_cursor_visible(true);
    ui::load_config();
    EXPECT_EQ(ui::app_config.full_date, c.full_date);
    EXPECT_EQ(ui::app_config.month_year, c.month_year);
    EXPECT_EQ(ui::app_config.date_text, std::string(" ") + c.month_year);
    EXPECT_FALSE(con.cursor_visible());
  }
}

// Any nonzero value switches the date on, as -1 shows; zero empties the text again instead of
// leaving the old one.
TEST_F(AppConfigFile, DateTextFollowsIncludeDate) {
  ui::app_config.month_year = "03/97";
  ui::app_config.include_date = 1;
  ui::update_date_text();
  EXPECT_EQ(ui::app_config.date_text, " 03/97");
  ui::app_config.include_date = 0;
  ui::update_date_text();
  EXPECT_EQ(ui::app_config.date_text, "");
  ui::app_config.include_date = -1;
  ui::update_date_text();
  EXPECT_EQ(ui::app_config.date_text, " 03/97");
}

// Only a final yes may write the file and show the cursor. Each case queues all its keys at once,
// and none may be left over when the question returns.
TEST_F(AppConfigFile, ExitQuestionAnswers) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // a negative entry is a two-code key
    int result;
  } const kCases[] = {
      {"Enter takes the offered yes", {kEnter}, 1},
      {"Esc stays", {kEsc}, 0},
      {"Right then Enter stays", {-platform::kRight, kEnter}, 0},
      {"n then Enter stays", {'n', kEnter}, 0},
      {"n, y, Enter leaves", {'n', 'y', kEnter}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ui::kConfigFileName);
    ui::reset_app_config();
    ui::load_config();
    // With no file present, config_line_at_start is empty; the changed flag also shows that the
    // current settings are written, not the defaults.
    ui::app_config.color_flag = 0;  // a changed setting
    con.clear_keys();
    for (int k : c.keys) {
      if (k < 0) {
        // The minus sign is only this table's mark for an extended key; it is taken off before the
        // key is queued.
        con.push_ext(-k);
      } else {
        con.push_key(k);
      }
    }
    // Starts from a hidden cursor, so a visible one afterwards is the work of confirm_exit.
    con.set_cursor_visible(false);
    EXPECT_EQ(app::confirm_exit(), c.result);
    EXPECT_EQ(con.keys_left(), 0u);
    // Answered, the question is gone from the screen.
    EXPECT_EQ(con.screen_text().find("Exit ZENTRAVI?"), std::string::npos);
    if (c.result == 1) {
      EXPECT_EQ(folder.read(ui::kConfigFileName), "..\\PR,ZV24.LIB,EDIT,0,1,0");
      EXPECT_TRUE(con.cursor_visible());
    } else {
      EXPECT_FALSE(folder.exists(ui::kConfigFileName));
      EXPECT_FALSE(con.cursor_visible());
    }
  }
}

// Puts a folder where the file should be, so that writing fails, and expects a notice, an exit
// result of 1 all the same, and the folder left in place.
TEST_F(AppConfigFile, WriteFailureIsReportedAndTheProgramEndsAnyway) {
  // A folder of that name cannot be replaced by a file, even by root.
  std::filesystem::create_directory(folder.path() / ui::kConfigFileName);
  ui::load_config();
  // A folder yields no line to read, so loading goes on as if the file were empty.
  EXPECT_EQ(ui::app_config.config_line_at_start, "");
  std::string notice;
  // The one queued Enter answers the exit question, so the queue is empty when the notice waits.
  // That is the moment to copy its row, before the 'x' dismisses it.
  con.on_empty = [&](platform::MemoryConsole& c) {
    notice = c.line_text(11);
    c.push_key('x');
    return true;
  };
  con.push_key(kEnter);
  EXPECT_EQ(app::confirm_exit(), 1);
  const std::string text = "Cannot open ZV24.CF for writing. Configuration not saved.";
  // 57 characters: the box starts at column 36 - 28 = 8.
  EXPECT_EQ(notice, std::string(7, ' ') + " ║  " + text + "  ║ " + std::string(8, ' '));
  EXPECT_EQ(ui::screen_texts.message_text, text);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / ui::kConfigFileName));
  EXPECT_EQ(con.keys_left(), 0u);
}

// Uses no fixture, so it has to put the global settings back to their defaults itself, before and
// after.
TEST(ConfigLine, DefaultsAndFormat) {
  ui::reset_app_config();
  EXPECT_EQ(ui::config_line(), "..\\PR,ZV24.LIB,EDIT,1,1,0");
  // A single backslash, which must come out as it is, without being doubled or escaped.
  ui::app_config.library_path.assign(1, '\\');
  ui::app_config.library_file = "A.LIB";
  ui::app_config.editor_command = "notepad";
  ui::app_config.color_flag = 0;
  ui::app_config.include_specs = 0;
  ui::app_config.include_date = 1;
  EXPECT_EQ(ui::config_line(), "\\,A.LIB,notepad,0,0,1");
  // Keeps the changed settings from reaching later tests in the same process.
  ui::reset_app_config();
}

}  // namespace
