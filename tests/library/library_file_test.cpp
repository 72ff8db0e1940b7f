// Saving the model into the library file: the question, the search for
// earlier copies, replacing, stepping back, renaming and appending, against
// real files in a temporary folder.
#include "library/library_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/library_options.h"
#include "screens/save_dialogue.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using platform::kEnter;
using platform::kEsc;
using ui::app_config;
using worksheet::sheet;

const std::string kHeader =
    "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n";
const std::string kSep = "**********\r\n";
const std::string kLockFile = ".ZV24.LIB.zentravi-lock";

// The listing lines of a small diode model; `tag` tells copies apart.
std::vector<std::string> model_lines(const std::string& name, const std::string& tag) {
  return {"*SRC=" + name + ";" + name + ";Diode;Si;" + tag,
          ".MODEL " + name + " D(IS=2.52N RS=.042 N=1.7 TT=5U",
          "+ CJO=10P M=.333 VJ=.75 BV=100 IBV=100N)"};
}

// A stored copy as the file holds it (without its closing separator).
std::string stored(const std::string& name, const std::string& tag) {
  std::string text;
  for (const std::string& line : model_lines(name, tag)) text += line + "\r\n";
  return text;
}

// What the screen showed when a key was asked for.
struct Prompt {
  std::vector<std::string> lines;   // lines 1..25, index 0 is line 1
  std::string at_cursor;            // the line the cursor was on
  std::string library;              // the library file on disk at that moment
  std::vector<std::string> folder;  // the names in the library folder
  const std::string& line(int n) const { return lines[n - 1]; }
  bool shows(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

class LibrarySave : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directory(folder.path() / "LIB");
    app_config.library_path = "LIB";
    ui::device_index = 0;
    sheet.worksheet_mode = worksheet::kModeChanged;
    set_model("D1N4148", "new");
  }
  void TearDown() override {
    platform::inject_write_error_for_tests(0, 0);
    platform::inject_read_error_for_tests(0, 0);
    ProgramTest::TearDown();
  }

  // Puts a model of that name in the worksheet's listing.
  void set_model(const std::string& name, const std::string& tag) {
    sheet.row_texts[0] = name;
    const std::vector<std::string> lines = model_lines(name, tag);
    for (size_t i = 0; i < lines.size(); ++i) sheet.listing.lines[i] = lines[i];
    sheet.listing.last_line = static_cast<int>(lines.size()) - 1;
  }

  // The listing as the library receives it, closing separator included,
  // each line ended as the library ends its lines.
  std::string appended(const std::string& end = "\r\n") const {
    std::string text;
    for (int i = 0; i <= sheet.listing.last_line; ++i) text += sheet.listing.lines[i] + end;
    return text + library::kSeparator + end;
  }
  // The same with the rows line of a worksheet the generator built it from
  // after its "*SRC=" line.
  std::string appended_with_rows(const std::string& rows_line) const {
    std::string text;
    for (int i = 0; i <= sheet.listing.last_line; ++i) {
      text += sheet.listing.lines[i] + "\r\n";
      if (i == 0) text += rows_line + "\r\n";
    }
    return text + kSep;
  }

  // Answers the screen's key requests in order, noting the screen at each.
  void answer(std::vector<int> keys) {
    con.on_empty = [this, keys, next = size_t{0}](platform::MemoryConsole& c) mutable {
      if (next >= keys.size()) return false;
      prompts.push_back(prompt_of(c));
      c.push_key(keys[next++]);
      return true;
    };
  }
  Prompt prompt_of(const platform::MemoryConsole& c) const {
    Prompt p;
    for (int l = 1; l <= platform::kLines; ++l) p.lines.push_back(c.line_text(l));
    p.at_cursor = c.line_text(c.where_y());
    p.library = library();
    p.folder = lib_folder_entries();
    return p;
  }
  static std::vector<int> typed(std::vector<int> keys, const std::string& text) {
    for (char ch : text) keys.push_back(ch);
    return keys;
  }

  // Runs the save; every queued answer must have been used.
  void save() {
    library::save_to_library();
    EXPECT_EQ(con.keys_left(), 0u);
  }

  std::string library() const { return folder.read("LIB/ZV24.LIB"); }
  void write_library(const std::string& bytes) const { folder.write("LIB/ZV24.LIB", bytes); }
  // The names in the library folder; the library's lock file, which stays
  // beside it once a save has been made, is left out.
  std::vector<std::string> lib_folder_entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "LIB", error))
      if (e.path().filename() != kLockFile) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The lines of a copy as shown, from line 3 on, until the prompt.
  static std::vector<std::string> shown_copy(const Prompt& p) {
    std::vector<std::string> shown;
    for (int l = 3; l <= platform::kLines; ++l) {
      if (p.line(l).rfind(" Replace this previous", 0) == 0) break;
      shown.push_back(trimmed(p.line(l)));
    }
    return shown;
  }
  static std::string trimmed(const std::string& s) { return platform::without_trailing_blanks(s); }

  testing_support::TempFolder folder;
  std::vector<Prompt> prompts;
};

const std::string kThreeCopies = kHeader + kSep + stored("D1N4148", "first") + kSep +
                                 stored("D1N914", "other") + kSep + stored("D1N4148", "second") +
                                 kSep + stored("D1N4148", "third") + kSep;

TEST_F(LibrarySave, FullPathJoinsFolderAndFile) {
  struct Case {
    const char* path;
    const char* file;
    const char* full;
  } kCases[] = {
      {"..\\PR", "ZV24.LIB", "..\\PR\\ZV24.LIB"},
      {"\\", "MY.LIB", "\\MY.LIB"},
      {"A:\\SPICE", "X.LIB", "A:\\SPICE\\X.LIB"},
      {"LIB", "ZV24.LIB", "LIB\\ZV24.LIB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    app_config.library_path = c.path;
    app_config.library_file = c.file;
    EXPECT_EQ(library::library_full_path(), c.full);
  }
}

TEST_F(LibrarySave, FirstSaveCreatesTheFileWithHeaderAndSeparators) {
  answer({kEnter, kEnter});
  save();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(prompts[0].shows("Save DIODE D1N4148 in library file ZV24.LIB?"));
  EXPECT_TRUE(prompts[1].shows("Old file ZV24.LIB not found. Creating new file."));
  EXPECT_EQ(library(), kHeader + kSep +
                           "*SRC=D1N4148;D1N4148;Diode;Si;new\r\n"
                           ".MODEL D1N4148 D(IS=2.52N RS=.042 N=1.7 TT=5U\r\n"
                           "+ CJO=10P M=.333 VJ=.75 BV=100 IBV=100N)\r\n"
                           "**********\r\n");
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
}

TEST_F(LibrarySave, DefaultFolderBesideTheWorkingFolder) {
  // "..\PR" from a working folder next to a lower-case "pr".
  std::filesystem::create_directories(folder.path() / "pr");
  std::filesystem::create_directories(folder.path() / "WORK");
  std::filesystem::current_path(folder.path() / "WORK");
  app_config.library_path = "..\\PR";
  answer({kEnter, kEnter});
  save();
  EXPECT_EQ(folder.read("pr/ZV24.LIB"), kHeader + kSep + appended());
}

TEST_F(LibrarySave, TheQuestionOffersYesOnlyForAChangedModel) {
  struct Case {
    const char* name;
    int mode;
    std::vector<int> keys;
    bool saved;
    int mode_after;
  } kCases[] = {
      {"changed, Enter", worksheet::kModeChanged, {kEnter}, true, worksheet::kModeSaved},
      {"saved, Enter (its offered no), the notice",
       worksheet::kModeSaved,
       {kEnter, kEnter},
       false,
       worksheet::kModeSaved},
      {"saved, y Enter", worksheet::kModeSaved, {'y', kEnter}, true, worksheet::kModeSaved},
      {"changed, n Enter, the notice",
       worksheet::kModeChanged,
       {'n', kEnter, kEnter},
       false,
       worksheet::kModeChanged},
      {"changed, Esc", worksheet::kModeChanged, {kEsc}, false, worksheet::kModeChanged},
      {"regeneration asks nothing", worksheet::kModeRegenerate, {}, true, worksheet::kModeSaved},
  };
  const std::string before = kHeader + kSep + stored("D1N914", "old") + kSep;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(before);
    prompts.clear();
    sheet.worksheet_mode = c.mode;
    answer(c.keys);
    save();
    EXPECT_EQ(library(), c.saved ? before + appended() : before);
    EXPECT_EQ(sheet.worksheet_mode, c.mode_after);
    // [no] says so; Esc and the saved model's Enter (its offered no) too.
    const bool answered_no = !c.saved && !c.keys.empty() && c.keys[0] != kEsc;
    EXPECT_EQ(!prompts.empty() && prompts.back().shows("Nothing was saved."), answered_no);
  }
}

TEST_F(LibrarySave, SavingTwiceWithYesKeepsOneCopy) {
  answer({kEnter, kEnter});
  save();
  const std::string first = library();

  prompts.clear();
  sheet.worksheet_mode = worksheet::kModeChanged;
  answer({kEnter, 'y', kEnter});
  save();
  EXPECT_EQ(library(), first);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);

  ASSERT_EQ(prompts.size(), 3u);
  const Prompt& shown = prompts[1];
  EXPECT_EQ(trimmed(shown.line(1).substr(0, 16)), " ZENTRAVI 2.4.3");
  EXPECT_TRUE(shown.shows(" SAVE MODEL/SUBCIRCUIT "));
  EXPECT_EQ(trimmed(shown.line(2)), " 1 previous DIODE 'D1N4148' found in file 'ZV24.LIB':");
  EXPECT_EQ(shown_copy(shown), model_lines("D1N4148", "new"));
  EXPECT_EQ(trimmed(shown.at_cursor), " Replace this previous DIODE 'D1N4148' (y/n)? y");
  EXPECT_EQ(con.cell(1, 3).attr, ui::palette.attr_highlight);
  EXPECT_EQ(con.cell(2, 6).attr, ui::palette.attr_window);
  EXPECT_TRUE(prompts[2].shows(" Replacing previous DIODE 'D1N4148'."));
  EXPECT_TRUE(prompts[2].shows("PRESS 'Enter' TO CONTINUE"));
}

TEST_F(LibrarySave, EachNoStepsBackFromTheLastCopyToTheFirst) {
  struct Case {
    const char* name;
    std::vector<int> keys_after;  // from the n/a/r prompt on
    bool appended;
    int mode_after;
  } kCases[] = {
      {"append anyway", {'a'}, true, worksheet::kModeSaved},
      {"return", {'R'}, false, worksheet::kModeSaved},
      {"Esc", {kEsc}, false, worksheet::kModeSaved},
      {"new name, Esc before typing", {'n', kEsc}, false, worksheet::kModeSaved},
      {"new name, typed then Esc", {kEnter, 'X', kEsc}, false, worksheet::kModeChanged},
      {"new name left empty",
       {'n', 'X', platform::kBackspace, kEnter},
       false,
       worksheet::kModeChanged},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(kThreeCopies);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeSaved;
    std::vector<int> keys = {'y', kEnter, 'n', 'N', 'n'};
    keys.insert(keys.end(), c.keys_after.begin(), c.keys_after.end());
    answer(keys);
    save();
    EXPECT_EQ(library(), c.appended ? kThreeCopies + appended() : kThreeCopies);
    EXPECT_EQ(sheet.worksheet_mode, c.mode_after);
    EXPECT_EQ(sheet.row_texts[0], "D1N4148");

    ASSERT_GE(prompts.size(), 6u);
    const char* kTags[] = {"third", "second", "first"};
    for (int i = 0; i < 3; ++i) {
      const Prompt& p = prompts[2 + i];
      EXPECT_EQ(
          trimmed(p.line(2)),
          platform::format_text(" %d previous DIODE 'D1N4148' found in file 'ZV24.LIB':", 3 - i));
      EXPECT_EQ(shown_copy(p), model_lines("D1N4148", kTags[i]));
    }
    EXPECT_EQ(trimmed(prompts[5].at_cursor), " New name, Append anyway, Return (n/a/r)? n");
    if (c.keys_after.size() > 1) {
      EXPECT_EQ(trimmed(prompts[6].at_cursor).substr(0, 30), " Enter new name for D1N4148:");
    }
  }
}

// A new name is a name typed into row 0: one ngspice cannot read as a name
// is refused with the worksheet's notice, and the save ends as without one.
TEST_F(LibrarySave, ANewNameNgspiceCannotReadIsRefused) {
  write_library(kThreeCopies);
  answer({'y', kEnter, 'n', 'N', 'n', 'n', '\'', 'Q', '\'', kEnter, kEnter});
  save();
  EXPECT_EQ(library(), kThreeCopies);
  EXPECT_EQ(sheet.row_texts[0], "D1N4148");
  bool refused = false;
  for (const Prompt& p : prompts) refused = refused || p.shows(worksheet::kNameCharsMessage);
  EXPECT_TRUE(refused);
}

TEST_F(LibrarySave, YesToEveryCopyRemovesThemAllAndAppendsOnce) {
  write_library(kThreeCopies);
  answer({kEnter, 'y', 'Y', 'y', kEnter});
  save();
  EXPECT_EQ(library(), kHeader + kSep + stored("D1N914", "other") + kSep + appended());
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);

  ASSERT_EQ(prompts.size(), 5u);
  const char* kTags[] = {"third", "second", "first"};
  for (int i = 0; i < 3; ++i) {
    const Prompt& p = prompts[1 + i];
    EXPECT_EQ(
        trimmed(p.line(2)),
        platform::format_text(" %d previous DIODE 'D1N4148' found in file 'ZV24.LIB':", 3 - i));
    EXPECT_EQ(shown_copy(p), model_lines("D1N4148", kTags[i]));
  }
  int enter_prompts = 0;
  for (const Prompt& p : prompts) enter_prompts += p.shows("PRESS 'Enter' TO CONTINUE") ? 1 : 0;
  EXPECT_EQ(enter_prompts, 1);
  EXPECT_TRUE(prompts[4].shows("PRESS 'Enter' TO CONTINUE"));
}

TEST_F(LibrarySave, SteppingBackThenReplacingOffersTheNextRemainingCopy) {
  write_library(kThreeCopies);
  // n: the second copy; y removes it, and the pass with the same target
  // offers the first and the third; Esc there keeps them.
  answer({kEnter, 'n', 'y', kEsc});
  save();
  EXPECT_EQ(library(), kHeader + kSep + stored("D1N4148", "first") + kSep +
                           stored("D1N914", "other") + kSep + stored("D1N4148", "third") + kSep);
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_EQ(shown_copy(prompts[2]), model_lines("D1N4148", "second"));
  EXPECT_EQ(trimmed(prompts[3].line(2)), " 2 previous DIODE 'D1N4148' found in file 'ZV24.LIB':");
  EXPECT_EQ(shown_copy(prompts[3]), model_lines("D1N4148", "third"));
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
}

TEST_F(LibrarySave, OnlyYReplacesAndOtherKeysAreIgnored) {
  const std::string without_third = kHeader + kSep + stored("D1N4148", "first") + kSep +
                                    stored("D1N914", "other") + kSep + stored("D1N4148", "second") +
                                    kSep;
  struct Case {
    const char* name;
    std::vector<int> keys;  // from the replace question on
    std::string after;
  } kCases[] = {
      // A stray letter, Enter, a cursor key (both codes) and a blank are no
      // answer: the copy stays until y, n or Esc.
      {"stray keys, then Esc", {'a', kEnter, 0, platform::kDown, ' ', kEsc}, kThreeCopies},
      {"stray keys, then y", {'a', kEnter, 0, platform::kDown, 'y', kEsc}, without_third},
      {"upper-case Y", {'Y', kEsc}, without_third},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(kThreeCopies);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    std::vector<int> keys = {kEnter};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    answer(keys);
    save();
    EXPECT_EQ(library(), c.after);
    // Each ignored key left the question as it was, nothing echoed.
    for (size_t i = 1; i < prompts.size(); ++i) {
      if (c.keys[i - 1] == 'y' || c.keys[i - 1] == 'Y') break;
      SCOPED_TRACE(i);
      EXPECT_EQ(trimmed(prompts[i].at_cursor), " Replace this previous DIODE 'D1N4148' (y/n)? y");
      EXPECT_EQ(shown_copy(prompts[i]), model_lines("D1N4148", "third"));
    }
  }
}

TEST_F(LibrarySave, TheNameIsFoundWithABlankAfterShortNamesAndCaseSensitively) {
  struct Case {
    const char* name;
    const char* saving;
    const char* stored_name;
    bool found;
  } kCases[] = {
      {"two characters do not find a longer name", "D1", "D1N4005", false},
      {"two characters find their own model line", "D1", "D1", true},
      {"seven characters need the blank", "D1N4005", "D1N4005X", false},
      {"eight characters find a longer name", "D1N4148A", "D1N4148AB", true},
      {"nine characters", "D1N4148AB", "D1N4148AB", true},
      {"a name changed to lower case is not found", "D1N4005", "d1n4005", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string before = kHeader + kSep + stored(c.stored_name, "old") + kSep;
    write_library(before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    set_model(c.saving, "new");
    answer(c.found ? std::vector<int>{kEnter, kEsc} : std::vector<int>{kEnter});
    save();
    EXPECT_EQ(library(), c.found ? before : before + appended());
    if (c.found) {
      ASSERT_EQ(prompts.size(), 2u);
      EXPECT_EQ(shown_copy(prompts[1]), model_lines(c.stored_name, "old"));
    }
  }
}

TEST_F(LibrarySave, ANameInsideAnotherModelIsNoCopy) {
  // The name stands deep in another subcircuit and in the header: no
  // separator is among the three lines above, so nothing is offered.
  const std::string before = "* ------< SPICE Library with D1N4148 models >------\r\n" + kSep +
                             "*SRC=BRIDGE;BRIDGE;Diode;Bridge;\r\n"
                             ".SUBCKT BRIDGE 1 2 3 4\r\n"
                             "D1 1 3 DX\r\n"
                             "D2 2 3 DX\r\n"
                             "* DX stands for a D1N4148 in older designs\r\n"
                             ".ENDS\r\n" +
                             kSep;
  write_library(before);
  answer({kEnter});
  save();
  EXPECT_EQ(library(), before + appended());
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
}

TEST_F(LibrarySave, ANameFoundOutsideANamePlaceIsNoCopy) {
  // As the generators write them: the type letter "D " stands in every diode
  // card, and any blank after a field. Neither a name of one letter nor an
  // empty name may take another model for a copy of itself.
  const std::string other =
      "*SRC=D1N914;D1N914;Diode;Si; 100V 0.2A 4ns \r\n"
      ".MODEL D1N914 D (IS=2.5N RS=0.6 N=1.8 BV=100 IBV=5U\r\n"
      "+ CJO=4P VJ=0.75 M=0.333 TT=5.76N)\r\n";
  const std::string before = kHeader + kSep + other + kSep;
  for (const char* name : {"D", "", " ", "Si"}) {
    SCOPED_TRACE(std::string("name '") + name + "'");
    write_library(before);
    sheet.worksheet_mode = worksheet::kModeChanged;
    set_model(name, "new");
    answer({kEnter});
    save();
    EXPECT_EQ(library(), before + appended());
  }
  // The same model's own lines are found in each place a name stands.
  for (const std::string& line :
       {std::string("*SRC=X;D1 ;Diode\r\n"), std::string(".model   D1 D (IS=1N)\r\n"),
        std::string("  .SUBCKT D1 1 2\r\n")}) {
    SCOPED_TRACE(line);
    const std::string with_copy = kHeader + kSep + line + kSep;
    write_library(with_copy);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    set_model("D1", "new");
    answer({kEnter, kEsc});
    save();
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(library(), with_copy);
  }
}

TEST_F(LibrarySave, ALongLastLineCountsByItsLastPiece) {
  // The separator stands in the first 80 columns only: the search would not
  // see the file end in one, so the new model gets a separator of its own.
  const std::string last = std::string(10, '*') + std::string(100, '-');
  const std::string before = kHeader + kSep + stored("D1N914", "other") + last + "\r\n";
  write_library(before);
  answer({kEnter});
  save();
  EXPECT_EQ(library(), before + kSep + appended());
}

TEST_F(LibrarySave, ARegenerationThatEndsWithoutSavingLeavesTheModelChanged) {
  write_library(kHeader + kSep + stored("D1N4148", "old") + kSep);
  sheet.worksheet_mode = worksheet::kModeRegenerate;
  answer({kEsc});
  save();
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  EXPECT_EQ(library(), kHeader + kSep + stored("D1N4148", "old") + kSep);
}

TEST_F(LibrarySave, AHandEditedFileKeepsEveryLineButTheReplacedCopy) {
  const std::string long_kept = ".MODEL OTHER D(IS=1E-14 " + std::string(95, 'K') + ")";
  const std::string long_old = ".MODEL D1N4148 D(IS=1E-14 " + std::string(93, 'Y') + ")";
  ASSERT_EQ(long_kept.size(), 120u);
  ASSERT_EQ(long_old.size(), 120u);
  const std::string kept_head =
      "* my own library, LF line ends\n"
      "**********\n"
      "*SRC=OTHER;OTHER;Diode;Si;\n" +
      long_kept + "\n" + "**********\r\n";
  const std::string copy = "*SRC=D1N4148;D1N4148;Diode;Si;old\n" + long_old + "\n" + "**********\n";
  const std::string kept_tail = "* a note typed at the end, no line end";
  write_library(kept_head + copy + kept_tail);

  answer({kEnter, 'y', kEnter});
  save();
  // The note has no line end and is no separator: the model starts on a
  // line of its own after a separator.
  EXPECT_EQ(library(), kept_head + kept_tail + "\r\n" + kSep + appended());

  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(shown_copy(prompts[1]),
            (std::vector<std::string>{"*SRC=D1N4148;D1N4148;Diode;Si;old", long_old.substr(0, 80),
                                      long_old.substr(80)}));
  // The search saw the long lines in 80-column pieces in the viewer's buffer.
  EXPECT_EQ(viewer::view_buffer.slots[3], long_kept.substr(0, 80));
  EXPECT_EQ(viewer::view_buffer.slots[4], long_kept.substr(80));
  EXPECT_EQ(viewer::view_buffer.slots[10], kept_tail);
  EXPECT_EQ(viewer::view_buffer.view_line_count, 10);  // the note has no line end
}

TEST_F(LibrarySave, ACopyWithoutClosingSeparatorIsRemovedToTheEnd) {
  const std::string kept = kHeader + kSep + stored("D1N914", "other") + kSep;
  struct Case {
    const char* name;
    std::string copy;
  } kCases[] = {
      {"with a line end", stored("D1N4148", "old")},
      {"without a line end", "*SRC=D1N4148;D1N4148;Diode;Si;old\r\n.MODEL D1N4148 D(IS=1E-14)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(kept + c.copy);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter, 'y', kEnter});
    save();
    EXPECT_EQ(library(), kept + appended());
  }
}

TEST_F(LibrarySave, AppendingToAFileWithoutFinalSeparator) {
  // Lines edited in with LF alone after the header: the model follows the
  // file's last line end.
  struct Case {
    const char* name;
    std::string before;
    std::string added_first;
    std::string end;
  } kCases[] = {
      {"last line is a model line", kHeader + kSep + "*SRC=X;X;Diode;Si;\n.MODEL X D\n",
       "**********\n", "\n"},
      {"last line is a separator", kHeader + kSep + "*SRC=X;X;Diode;Si;\n.MODEL X D\n*****\n", "",
       "\n"},
      {"separator without a line end", kHeader + kSep + "*SRC=X;\n**********", "\n", "\n"},
      {"text without a line end", kHeader + kSep + "* note", "\r\n" + kSep, "\r\n"},
      {"empty file", "", kHeader + kSep, "\r\n"},
      {"only a line without its end", "* note", "\r\n" + kHeader + kSep, "\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(c.before);
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter});
    save();
    EXPECT_EQ(library(), c.before + c.added_first + appended(c.end));
  }
}

// A library of `lines` complete lines whose last is no separator, with one
// copy of D1N4148 near its start; `tail` follows the last line end.
std::string library_of(int lines, const std::string& tail = "") {
  std::string text = kHeader + kSep + stored("D1N4148", "old") + kSep;
  for (int i = 6; i < lines; ++i) text += platform::format_text("* filler line %d\r\n", i);
  return text + tail;
}

TEST_F(LibrarySave, A700LineLibraryIsNotSearched) {
  struct Case {
    const char* name;
    std::string before;
    bool searched;
  } kCases[] = {
      {"699 lines", library_of(699), true},
      {"699 lines and a last line without its end", library_of(699, "* end"), true},
      {"700 lines", library_of(700), false},
      {"699 lines, the last one long", library_of(698) + std::string(85, 'L') + "\r\n", false},
  };
  const size_t copy_at = kHeader.size() + kSep.size();
  const size_t copy_size = stored("D1N4148", "old").size() + kSep.size();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(c.before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    if (c.searched) {
      answer({kEnter, 'y', kEnter});
      save();
      std::string rest = c.before;
      rest.erase(copy_at, copy_size);
      const bool open_line = rest.back() != '\n';
      EXPECT_EQ(library(), rest + (open_line ? "\r\n" : "") + kSep + appended());
    } else {
      answer({kEnter, kEnter});
      save();
      ASSERT_EQ(prompts.size(), 2u);
      EXPECT_TRUE(
          prompts[1].shows("Library too large to search for duplicates. D1N4148 added at end."));
      // No search, and no separator before the model.
      EXPECT_EQ(library(), c.before + appended());
    }
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  }
}

TEST_F(LibrarySave, ALibraryThatCannotBeOpenedIsReportedWithItsCause) {
  folder.write("LIB/F", "a file, not a folder");
  std::filesystem::create_directories(folder.path() / "LIB" / "DIR" / "ZV24.LIB");
  struct Case {
    const char* name;
    const char* path;
    std::vector<int> keys;  // after the save question
    std::vector<std::string> notices;
  } kCases[] = {
      // No: the program's notice, and why.
      {"missing folder, no",
       "NOPE",
       {'n', kEnter, kEnter},
       {"Library folder NOPE does not exist. Create it?",
        "Can't save. - Defective library file path ( NOPE ): no such folder"}},
      {"missing folder inside, Esc",
       "LIB\\NOPE",
       {kEsc, kEnter},
       {"Library folder LIB\\NOPE does not exist. Create it?",
        "Can't save. - Defective library file path ( LIB\\NOPE ): no such folder"}},
      {"the path is a file",
       "LIB\\F",
       {kEnter},
       {"Can't save. - Defective library file path ( LIB\\F ): not a directory"}},
      // Not "not found", and never replaced by a new file.
      {"the library is a folder",
       "LIB\\DIR",
       {kEnter},
       {"Can't save. - Cannot read file ZV24.LIB: is a directory"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app_config.library_path = c.path;
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    std::vector<int> keys = {kEnter};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    answer(keys);
    save();
    // The question and each notice in turn, on line 21; nothing else.
    std::vector<std::string> shown;
    for (const Prompt& p : prompts)
      for (const std::string& text : c.notices)
        if (p.line(21).find(text) != std::string::npos && (shown.empty() || shown.back() != text))
          shown.push_back(text);
    EXPECT_EQ(shown, c.notices);
    for (const Prompt& p : prompts) EXPECT_FALSE(p.shows("not found"));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  }
  EXPECT_FALSE(folder.exists("NOPE"));
  EXPECT_FALSE(folder.exists("LIB/NOPE"));
  EXPECT_EQ(folder.read("LIB/F"), "a file, not a folder");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "LIB" / "DIR" / "ZV24.LIB"));
}

TEST_F(LibrarySave, AMissingLibraryFolderIsMadeOnYes) {
  // The default "..\PR" from a folder that has no PR beside it, and a path
  // two folders deep.
  std::filesystem::create_directories(folder.path() / "WORK");
  std::filesystem::current_path(folder.path() / "WORK");
  struct Case {
    const char* path;
    const char* made;
  } kCases[] = {{"..\\PR", "PR"}, {"..\\NEW\\SUB", "NEW/SUB"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    app_config.library_path = c.path;
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter, kEnter, kEnter});
    save();
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_TRUE(prompts[1].shows(
        platform::format_text("Library folder %s does not exist. Create it?", c.path)));
    EXPECT_TRUE(prompts[2].shows("Old file ZV24.LIB not found. Creating new file."));
    EXPECT_EQ(folder.read(std::string(c.made) + "/ZV24.LIB"), kHeader + kSep + appended());
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  }
}

TEST_F(LibrarySave, AFailedRewriteLeavesTheOldLibrary) {
  struct Case {
    const char* name;
    int err;
    platform::WriteStep step;
    std::vector<int> keys;  // after the Enter prompt of the replacement
    const char* cause;
  } kCases[] = {
      // The one write comes after the replacement's Enter prompt. A device
      // failure before the rename: the user abandons at the prompt.
      {"interrupted before the rename",
       EIO,
       platform::WriteStep::rename,
       {'a', kEnter},
       "input/output error"},
      {"disk full", ENOSPC, platform::WriteStep::write, {'a', kEnter}, "no space left on device"},
      {"refused rename", EACCES, platform::WriteStep::rename, {kEnter}, "permission denied"},
  };
  const std::string before = kHeader + kSep + stored("D1N4148", "old") + kSep;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    platform::inject_write_error_for_tests(c.err, 1, c.step);
    std::vector<int> keys = {kEnter, 'y', kEnter};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    answer(keys);
    save();
    EXPECT_EQ(library(), before);
    EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
    EXPECT_TRUE(
        prompts.back().shows(std::string(" Cannot open file ZV24.LIB for writing: ") + c.cause))
        << testing::PrintToString(prompts.back().lines);
    EXPECT_TRUE(prompts.back().shows("PRESS 'Enter' TO CONTINUE"));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  }
}

TEST_F(LibrarySave, AFailedAppendLeavesTheOldLibrary) {
  const std::string before = kHeader + kSep + stored("D1N914", "old") + kSep;
  write_library(before);
  platform::inject_write_error_for_tests(ENOSPC, 1, platform::WriteStep::write);
  answer({kEnter, 'a', kEnter, kEnter});
  save();
  EXPECT_EQ(library(), before);
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_TRUE(prompts[1].shows("Disk error: write fault on drive C R)etry, A)bort:"));
  // The cause does not fit beside the program's text: a notice of its own.
  EXPECT_TRUE(prompts[2].shows("Can't save. - Defective library file path ( LIB )"));
  EXPECT_TRUE(prompts[3].shows("Reason: no space left on device"));
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});

  // Retry after the disk has room again: the model is saved.
  prompts.clear();
  platform::inject_write_error_for_tests(ENOSPC, 1, platform::WriteStep::write);
  answer({kEnter, 'r'});
  save();
  EXPECT_EQ(library(), before + appended());
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
}

TEST_F(LibrarySave, AFailedReadDoesNotReplaceTheLibrary) {
  const std::string before = kHeader + kSep + stored("D1N914", "old") + kSep;
  write_library(before);
  platform::inject_read_error_for_tests(EIO, 1);
  answer({kEnter, 'a', kEnter});
  save();
  EXPECT_EQ(library(), before);
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_TRUE(prompts[1].shows("Disk error: read fault on drive C"));
  EXPECT_TRUE(prompts[2].shows("Can't save. - Defective library file path ( LIB )"));
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
}

// Renaming runs the real diode generator in save-regeneration.
class LibrarySaveRename : public LibrarySave {
 protected:
  void SetUp() override {
    LibrarySave::SetUp();
    sheet.worksheet_device = 0;
    sheet.row_texts[0] = "D1N4148";
  }
};

TEST_F(LibrarySaveRename, ANewNameThatExistsIsSearchedAgain) {
  const std::string before =
      kHeader + kSep + stored("D1N4148", "old") + kSep + stored("D1N914", "other") + kSep;
  write_library(before);
  std::vector<int> keys = typed({kEnter, 'n', 'n'}, "d1n914");
  keys.push_back(kEnter);  // ends the name field
  keys.push_back(kEsc);    // at the replace question for the new name
  answer(keys);
  save();
  EXPECT_EQ(library(), before);
  // The new name stays, and the model counts as changed.
  EXPECT_EQ(sheet.row_texts[0], "D1N914");
  EXPECT_EQ(sheet.entered[0], 1);
  EXPECT_EQ(sheet.current_field, 0);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  EXPECT_EQ(sheet.listing.lines[0].rfind("*SRC=D1N914;D1N914;Diode;", 0), 0u);
  ASSERT_EQ(prompts.size(), keys.size());
  EXPECT_EQ(trimmed(prompts.back().line(2)),
            " 1 previous DIODE 'D1N914' found in file 'ZV24.LIB':");
  EXPECT_EQ(shown_copy(prompts.back()), model_lines("D1N914", "other"));
}

TEST_F(LibrarySaveRename, ANewNameIsSavedWithTheRegeneratedListing) {
  struct Case {
    const char* name;
    const char* typed_name;
    std::vector<int> keys_after;  // after the name
    std::string kept;             // what stays of the old file
  } kCases[] = {
      {"a name not in the file",
       "1n914b",
       {},
       kHeader + kSep + stored("D1N4148", "old") + kSep + stored("D1N914", "other") + kSep},
      {"replacing the new name's copy",
       "D1N914",
       {'y', kEnter},
       kHeader + kSep + stored("D1N4148", "old") + kSep},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(kHeader + kSep + stored("D1N4148", "old") + kSep + stored("D1N914", "other") +
                  kSep);
    prompts.clear();
    sheet.row_texts[0] = "D1N4148";
    sheet.entered[0] = 0;
    sheet.worksheet_mode = worksheet::kModeChanged;
    std::vector<int> keys = typed({kEnter, 'n', 'n'}, c.typed_name);
    keys.push_back(kEnter);
    keys.insert(keys.end(), c.keys_after.begin(), c.keys_after.end());
    answer(keys);
    save();
    const std::string upper = platform::to_upper(c.typed_name);
    EXPECT_EQ(sheet.row_texts[0], upper);
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
    ASSERT_EQ(sheet.listing.lines[0].rfind("*SRC=" + upper + ";" + upper + ";Diode;", 0), 0u);
    EXPECT_GE(sheet.listing.last_line, 1);
    EXPECT_NE(sheet.listing.lines[1].find(upper), std::string::npos);
    // The diode's generator built the listing: its worksheet goes with it.
    EXPECT_EQ(library(), c.kept + appended_with_rows("* rows: diode 0=" + upper));
  }
}

}  // namespace

namespace {

std::string fixture(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << path;
  return bytes.str();
}

// The lines of a file, each with its line end.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      end = bytes.size();
    } else {
      end += bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

}  // namespace

TEST_F(LibrarySave, AReplacingSaveWritesOnceAtTheEnd) {
  // Until the last answer the file on disk is the old library, whole and
  // alone in its folder; then it is the new one.
  struct Case {
    const char* name;
    std::string before;
    std::vector<int> keys;
    std::string after;
  } kCases[] = {
      {"one copy",
       kHeader + kSep + stored("D1N4148", "old") + kSep + stored("D1N914", "other") + kSep,
       {kEnter, 'y', kEnter},
       kHeader + kSep + stored("D1N914", "other") + kSep},
      {"three copies",
       kThreeCopies,
       {kEnter, 'y', 'y', 'y', kEnter},
       kHeader + kSep + stored("D1N914", "other") + kSep},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(c.before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer(c.keys);
    save();
    ASSERT_EQ(prompts.size(), c.keys.size());
    for (const Prompt& p : prompts) {
      EXPECT_EQ(p.library, c.before);
      EXPECT_EQ(p.folder, std::vector<std::string>{"ZV24.LIB"});
    }
    EXPECT_TRUE(prompts.back().shows("PRESS 'Enter' TO CONTINUE"));
    EXPECT_EQ(library(), c.after + appended());
    EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
  }
}

namespace {

// The deterministic stand-in for kill -9: the save runs in a child process
// that kills itself at one chosen moment, a key request or a step of the
// write.
int kill_at_prompt = -1;
int prompts_seen = 0;
platform::WriteStep kill_at_step = platform::WriteStep::write;
int kill_at_step_count = -1;  // the n-th time that step is reached
int steps_seen = 0;

void kill_at_write_step(platform::WriteStep step) {
  if (step == kill_at_step && steps_seen++ == kill_at_step_count) ::raise(SIGKILL);
}

}  // namespace

TEST_F(LibrarySave, AKilledSaveLeavesTheOldOrTheNewLibraryAndTheNextSaveCleansUp) {
  const std::vector<int> keys = {kEnter, 'y', 'y', 'y', kEnter};
  const std::string before = kThreeCopies;
  const std::string after = kHeader + kSep + stored("D1N914", "other") + kSep + appended();
  struct Moment {
    std::string name;
    int prompt;
    platform::WriteStep step;
  };
  std::vector<Moment> moments;
  for (int i = 0; i < static_cast<int>(keys.size()); ++i)
    moments.push_back({"at key request " + std::to_string(i), i, platform::WriteStep::write});
  moments.push_back({"temporary file made, nothing written", -1, platform::WriteStep::write});
  moments.push_back({"written, not flushed", -1, platform::WriteStep::sync});
  moments.push_back({"flushed, not renamed", -1, platform::WriteStep::rename});
  moments.push_back({"not killed", -2, platform::WriteStep::write});
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    write_library(before);
    sheet.worksheet_mode = worksheet::kModeChanged;
    const pid_t child = ::fork();
    if (child == 0) {
      kill_at_prompt = m.prompt;
      kill_at_step = m.step;
      kill_at_step_count = m.prompt == -1 ? 0 : -1;
      platform::set_write_step_hook_for_tests(kill_at_write_step);
      con.on_empty = [&keys](platform::MemoryConsole& c) {
        if (prompts_seen == kill_at_prompt) ::raise(SIGKILL);
        if (prompts_seen >= static_cast<int>(keys.size())) return false;
        c.push_key(keys[prompts_seen++]);
        return true;
      };
      library::save_to_library();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, m.prompt != -2) << status;
    const std::string on_disk = library();
    EXPECT_TRUE(on_disk == before || on_disk == after) << on_disk;
    // The next save (an append beside the copies) leaves the library alone
    // in its folder.
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer(on_disk == before ? std::vector<int>{kEnter, 'n', 'n', 'n', 'a'}
                             : std::vector<int>{kEnter, 'n', 'a'});
    save();
    EXPECT_EQ(library(), on_disk + appended());
    EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
  }
}

TEST_F(LibrarySave, ALongSeparatorLineWithANameBeyondColumn80IsNoCopy) {
  // The fixture: a separator line longer than 80 columns, ".MODEL D1N4148 "
  // from column 81. That piece does not start a line: only the real copy
  // is offered, and the other model stays whole.
  const std::string before = fixture("long-separator-line.lib");
  const std::vector<std::string> lines = lines_of(before);
  ASSERT_EQ(lines.size(), 10u);
  ASSERT_EQ(lines[5].substr(80, 15), ".MODEL D1N4148 ");
  write_library(before);
  answer({kEnter, 'y', kEnter});
  save();
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(trimmed(prompts[1].line(2)), " 1 previous DIODE 'D1N4148' found in file 'ZV24.LIB':");
  EXPECT_EQ(shown_copy(prompts[1]),
            (std::vector<std::string>{"*SRC=D1N4148;D1N4148;Diode;Si;old",
                                      ".MODEL D1N4148 D(IS=2.52N RS=.042 N=1.7 TT=5U",
                                      "+ CJO=10P M=.333 VJ=.75 BV=100 IBV=100N)"}));
  // The copy goes with the (long) separator line that closes it.
  EXPECT_EQ(library(),
            lines[0] + lines[1] + lines[6] + lines[7] + lines[8] + lines[9] + appended());
}

TEST_F(LibrarySave, NoLineOfAnotherModelIsRemoved) {
  const std::string other = "*SRC=BAV99;BAV99;Diode;Si;dual\r\n.MODEL BAV99 D(IS=4.58N)\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::vector<int> keys;
    std::string after;  // before the appended model
  } kCases[] = {
      // Another model's head stands between the separator and the name: no
      // copy starts there (an inner line of a subcircuit, a model without
      // its separator).
      {"inner model line of a subcircuit",
       kHeader + kSep + ".SUBCKT DZ 1 2\r\n.MODEL D1N4148 D(IS=1N)\r\n.ENDS\r\n" + kSep,
       {kEnter},
       kHeader + kSep + ".SUBCKT DZ 1 2\r\n.MODEL D1N4148 D(IS=1N)\r\n.ENDS\r\n" + kSep},
      {"a model line after another model",
       kHeader + kSep + ".MODEL BAV99 D\r\n.MODEL D1N4148 D\r\n" + kSep,
       {kEnter},
       kHeader + kSep + ".MODEL BAV99 D\r\n.MODEL D1N4148 D\r\n" + kSep},
      // A copy with no separator before the next model's "*SRC=" line ends
      // there; the separator before the copy then stands before it.
      {"another model follows without a separator",
       kHeader + kSep + stored("D1N4148", "old") + other + kSep,
       {kEnter, 'y', kEnter},
       kHeader + kSep + other + kSep},
      {"the last copy runs into another model at the end of the file",
       kHeader + kSep + stored("D1N4148", "old") + other,
       {kEnter, 'y', kEnter},
       kHeader + kSep + other + kSep},
      // A renamed comment line of the copy itself belongs to it.
      {"the copy's own comment line under another name",
       kHeader + kSep + "*SRC=OLDNAME;OLDNAME;Diode;Si;\r\n.MODEL D1N4148 D(IS=1N)\r\n" + kSep +
           other + kSep,
       {kEnter, 'y', kEnter},
       kHeader + kSep + other + kSep},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(c.before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer(c.keys);
    save();
    EXPECT_EQ(library(), c.after + appended());
  }
}

TEST_F(LibrarySave, CrLfAndCrAloneAreLineEndsAndKeptAsTheyWere) {
  struct Case {
    const char* name;
    const char* end;
  } kCases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string e = c.end;
    const std::string kept = "* my library" + e + "**********" + e +
                             "*SRC=D1N914;D1N914;Diode;Si;" + e + ".MODEL D1N914 D(IS=2.5N)" + e +
                             "**********" + e;
    const std::string copy =
        "*SRC=D1N4148;D1N4148;Diode;Si;old" + e + ".MODEL D1N4148 D(IS=1N)" + e + "**********" + e;
    write_library(kept + copy);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter, 'y', kEnter});
    save();
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(shown_copy(prompts[1]), (std::vector<std::string>{"*SRC=D1N4148;D1N4148;Diode;Si;old",
                                                                ".MODEL D1N4148 D(IS=1N)"}));
    // The model is written with the file's own line end.
    EXPECT_EQ(library(), kept + appended(e));
  }
  // Mixed ends, a CR before a CR LF (an empty line between) and a last CR.
  const std::string mixed =
      "* a\r**********\n*SRC=D1N4148;D1N4148;Diode;Si;old\r\r\n"
      ".MODEL D1N4148 D\r\n*****\r";
  write_library(mixed);
  prompts.clear();
  sheet.worksheet_mode = worksheet::kModeChanged;
  answer({kEnter, 'y', kEnter});
  save();
  EXPECT_EQ(library(), "* a\r**********\n" + appended("\n"));
  // Found by fuzzing: a line ended by CR alone, the copy, then an empty
  // line ended by LF. Joined, the two ends would read as one and the empty
  // line would be gone: the CR gets its LF.
  write_library(
      "* a\r**********\r*SRC=D1N4148;D1N4148;Diode;Si;old\r.MODEL D1N4148 D\r*****\n\n* b\n");
  prompts.clear();
  sheet.worksheet_mode = worksheet::kModeChanged;
  answer({kEnter, 'y', kEnter});
  save();
  EXPECT_EQ(library(), "* a\r**********\r\n\n* b\n**********\n" + appended("\n"));
}

TEST_F(LibrarySave, ANameThatLooksLikeTheSourceLineStartIsNoCopy) {
  // "*SRC=D1N4" found at the start of a "*SRC=" line: nothing stands before
  // it, so it is no name there.
  const std::string before = kHeader + kSep + stored("D1N4148", "old") + kSep;
  write_library(before);
  set_model("*SRC=D1N4", "new");
  answer({kEnter});
  save();
  EXPECT_EQ(library(), before + appended());
}

TEST_F(LibrarySave, ALibraryNameThatIsNoPlainFileNameIsRefused) {
  for (const char* name : {"/.LIB", "A/B.LIB", ".ZV24.LIB", "..\\X.LIB"}) {
    SCOPED_TRACE(name);
    app_config.library_file = name;
    prompts.clear();
    answer({kEnter, kEnter});
    save();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(prompts[1].shows(library::kLibraryNameNotice));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  }
  EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{});
  EXPECT_FALSE(folder.exists(".LIB"));
  EXPECT_FALSE(folder.exists("LIB/A"));
}

TEST_F(LibrarySave, AReadOnlyLibraryIsNeverRewritten) {
  const std::string before = kHeader + kSep + stored("D1N4148", "old") + kSep;
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string shown;
  } kCases[] = {
      {"append",
       {kEnter, 'n', 'a', kEnter},
       "Cannot open file ZV24.LIB for writing: permission denied"},
      {"replace",
       {kEnter, 'y', kEnter},
       " Cannot open file ZV24.LIB for writing: permission denied"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(before);
    std::filesystem::permissions(folder.path() / "LIB/ZV24.LIB", std::filesystem::perms(0444));
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer(c.keys);
    save();
    EXPECT_TRUE(prompts.back().shows(c.shown)) << testing::PrintToString(prompts.back().lines);
    EXPECT_EQ(library(), before);
    EXPECT_EQ(std::filesystem::status(folder.path() / "LIB/ZV24.LIB").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms(0444));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
    std::filesystem::permissions(folder.path() / "LIB/ZV24.LIB", std::filesystem::perms(0644));
  }
}

TEST_F(LibrarySave, InAReadOnlyFolderAWritableLibraryIsAppendedToButNotReplaced) {
  // As an ordinary user (the superuser may write any folder), in a child.
  const std::string before = kHeader + kSep + stored("D1N4148", "old") + kSep;
  write_library(before);
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(folder.path() / "LIB/ZV24.LIB", std::filesystem::perms(0666));
  std::filesystem::permissions(folder.path() / "LIB", std::filesystem::perms(0555));
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(77);
    }
    // Replace: refused with the reason, the file untouched.
    answer({kEnter, 'y', kEnter});
    library::save_to_library();
    if (library() != before) ::_exit(1);
    if (!prompts.back().shows(
            "Cannot open file ZV24.LIB for writing: its folder cannot be written"))
      ::_exit(2);
    if (!prompts.back().shows("in this folder a model can only be appended.")) ::_exit(3);
    // Append: in place, the old lines untouched.
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter, 'n', 'a'});
    library::save_to_library();
    if (library() != before + appended()) ::_exit(4);
    if (sheet.worksheet_mode != worksheet::kModeSaved) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::filesystem::permissions(folder.path() / "LIB", std::filesystem::perms(0755));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(library(), before + appended());
  EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
}

namespace {

// Set in the child process that plays another program saving meanwhile: its
// prompts are answered but not noted.
bool in_other_program = false;

}  // namespace

// Two programs, or a program and an editor, on one library: what another
// does while this save waits at a question is never lost.
class LibrarySaveMeanwhile : public LibrarySave {
 protected:
  void TearDown() override {
    platform::set_lock_wait_for_tests(0);
    LibrarySave::TearDown();
  }

  // Answers as a user who saves: yes to the save and to every replace
  // question, Enter to notices and to the Enter prompt. At the prompt
  // numbered `at`, `meanwhile` runs first.
  void answer_saving(int at, const std::function<void()>& meanwhile) {
    con.on_empty = [this, at, meanwhile](platform::MemoryConsole& c) {
      if (!in_other_program) {
        prompts.push_back(prompt_of(c));
        if (static_cast<int>(prompts.size()) - 1 == at) meanwhile();
        if (prompts.size() > 20) return false;  // a save that never ends
      }
      c.push_key(c.line_text(c.where_y()).find(" Replace this previous") == 0 ? 'y' : kEnter);
      return true;
    };
  }

  // Another program saves the model to its end, in a child process, with
  // the answers of answer_saving.
  void other_program_saves(const std::string& name, const std::string& tag) {
    const pid_t child = ::fork();
    if (child == 0) {
      in_other_program = true;
      set_model(name, tag);
      sheet.worksheet_mode = worksheet::kModeChanged;
      library::save_to_library();
      ::_exit(sheet.worksheet_mode == worksheet::kModeSaved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other save failed";
  }

  bool asked_again() const {
    for (const Prompt& p : prompts)
      if (p.shows("Library file ZV24.LIB was changed meanwhile. Searching it again.")) return true;
    return false;
  }

  // The prompts the save shows when nothing happens meanwhile.
  int undisturbed_prompts(const std::string& before) {
    if (before.empty()) {
      std::filesystem::remove(folder.path() / "LIB/ZV24.LIB");
    } else {
      write_library(before);
    }
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer_saving(-1, [] {});
    save();
    return static_cast<int>(prompts.size());
  }
};

std::string copy_block(const std::string& name, const std::string& tag) {
  return stored(name, tag) + kSep;
}

TEST_F(LibrarySaveMeanwhile, AnotherProgramsSaveAtAnyQuestionIsKept) {
  const std::string other = copy_block("D1N914", "other");
  struct Case {
    const char* name;
    std::string before;                 // "" no library yet
    const char* other_name;             // what the other program saves
    std::string after;                  // the library after both
    bool asked_again_after_first_read;  // the answers no longer apply
  } kCases[] = {
      {"it appends while this one replaces", kHeader + kSep + copy_block("D1N4148", "old") + other,
       "MPSA06", kHeader + kSep + other + copy_block("MPSA06", "b"), false},
      {"both find no library", "", "MPSA06", kHeader + kSep + copy_block("MPSA06", "b"), false},
      // The copy this save replaces is gone, another copy of the name came
      // in: the questions are asked again on the library as it is, and the
      // other program's copy is shown before it is replaced.
      {"it replaces the same copy", kHeader + kSep + copy_block("D1N4148", "old") + other,
       "D1N4148", kHeader + kSep + other, true},
      {"both make the same new model", "", "D1N4148", kHeader + kSep, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int moments = undisturbed_prompts(c.before);
    ASSERT_GE(moments, 1);
    for (int at = 0; at < moments; ++at) {
      SCOPED_TRACE("the other save at prompt " + std::to_string(at));
      if (c.before.empty()) {
        std::filesystem::remove(folder.path() / "LIB/ZV24.LIB");
      } else {
        write_library(c.before);
      }
      prompts.clear();
      sheet.worksheet_mode = worksheet::kModeChanged;
      answer_saving(at, [&] { other_program_saves(c.other_name, "b"); });
      save();
      EXPECT_EQ(library(), c.after + appended());
      EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
      // Before the first read (the save question) the other model is simply
      // there to be found.
      EXPECT_EQ(asked_again(), c.asked_again_after_first_read && at > 0);
      if (asked_again()) {
        bool shown = false;
        for (const Prompt& p : prompts) shown = shown || p.shows("*SRC=D1N4148;D1N4148;Diode;Si;b");
        EXPECT_TRUE(shown) << "the other program's copy was offered";
      }
      EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
    }
  }
}

TEST_F(LibrarySaveMeanwhile, AnEditorsRewriteBetweenQuestionAndWriteIsKept) {
  const std::string before =
      kHeader + kSep + copy_block("D1N4148", "old") + copy_block("D1N914", "other");
  const std::string edited_other = copy_block("D1N914", "edited");
  struct Case {
    const char* name;
    std::string edited;  // "" the file removed
    bool in_place;       // written into the file as it stands, not renamed over it
    std::string after;
    bool asked_again;
  } kCases[] = {
      {"another model edited, renamed over",
       kHeader + "* a note\r\n" + kSep + copy_block("D1N4148", "old") + edited_other, false,
       kHeader + "* a note\r\n" + kSep + edited_other, false},
      {"another model edited in place",
       kHeader + kSep + copy_block("D1N4148", "old") + edited_other, true,
       kHeader + kSep + edited_other, false},
      // The copy to replace is not as it was shown: it is shown again.
      {"the copy itself edited", kHeader + kSep + copy_block("D1N4148", "edited") + edited_other,
       false, kHeader + kSep + edited_other, true},
      {"the copy removed by hand", kHeader + kSep + edited_other, false,
       kHeader + kSep + edited_other, true},
      {"the library removed", "", false, kHeader + kSep, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    // At the replace question.
    answer_saving(1, [&] {
      const std::filesystem::path lib = folder.path() / "LIB/ZV24.LIB";
      if (c.edited.empty()) {
        std::filesystem::remove(lib);
      } else if (c.in_place) {
        std::ofstream(lib, std::ios::binary | std::ios::trunc) << c.edited;
      } else {
        folder.write("LIB/edit.tmp", c.edited);
        std::filesystem::rename(folder.path() / "LIB/edit.tmp", lib);
      }
    });
    save();
    EXPECT_EQ(library(), c.after + appended());
    EXPECT_EQ(asked_again(), c.asked_again);
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  }
}

TEST_F(LibrarySaveMeanwhile, ALibraryLockedByAnotherProgramKeepsTheModelOnScreen) {
  platform::set_lock_wait_for_tests(100);
  const std::string before = kHeader + kSep + copy_block("D1N4148", "old");
  write_library(before);
  std::optional<platform::UpdateLock> other;
  // The other program takes the lock at the last answer and keeps it.
  answer_saving(2, [&] { other = platform::lock_for_update(library::library_full_path()); });
  save();
  ASSERT_TRUE(other.has_value());
  EXPECT_FALSE(other->busy());
  EXPECT_TRUE(
      prompts.back().shows("Library file ZV24.LIB is in use by another program. Model not saved."));
  EXPECT_EQ(library(), before);
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  EXPECT_EQ(sheet.row_texts[0], "D1N4148");

  // Once it lets go, the same save goes through.
  other.reset();
  prompts.clear();
  answer_saving(-1, [] {});
  save();
  EXPECT_EQ(library(), kHeader + kSep + appended());
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
}

// The write at the end of a save on a library that changed after its
// questions: `asked` is what they saw, `now` what the file holds (the other
// program's save came between the read and the write).
TEST_F(LibrarySaveMeanwhile, TheWriteWorksOnTheLibraryAsItIsNow) {
  const std::string other = copy_block("D1N914", "other");
  const std::string old_copy = copy_block("D1N4148", "old");
  const std::string theirs = copy_block("MPSA06", "b");
  struct Case {
    const char* name;
    std::string asked;
    std::string now;
    bool replace;  // the save removes its one old copy
    library::CommitStatus status;
    std::string after;  // before the appended model
  } kCases[] = {
      {"two plain appends", kHeader + kSep + other, kHeader + kSep + other + theirs, false,
       library::CommitStatus::written, kHeader + kSep + other + theirs},
      {"two first saves", "", kHeader + kSep + theirs, false, library::CommitStatus::written,
       kHeader + kSep + theirs},
      {"a replacement beside another append", kHeader + kSep + old_copy + other,
       kHeader + kSep + old_copy + other + theirs, true, library::CommitStatus::written,
       kHeader + kSep + other + theirs},
      {"the copy moved by an edit", kHeader + kSep + old_copy + other,
       kHeader + kSep + other + old_copy, true, library::CommitStatus::written,
       kHeader + kSep + other},
      {"a copy of the name came in", kHeader + kSep + other,
       kHeader + kSep + other + copy_block("D1N4148", "b"), false, library::CommitStatus::changed,
       kHeader + kSep + other + copy_block("D1N4148", "b")},
      {"the copy to replace is gone", kHeader + kSep + old_copy + other, kHeader + kSep + other,
       true, library::CommitStatus::changed, kHeader + kSep + other},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(c.now);
    library::SaveDecision decision;
    decision.asked = c.asked;
    decision.search = library::search_text("D1N4148");
    decision.append = true;
    const library::LibraryText asked = library::split_library(c.asked);
    if (c.replace) {
      const library::Found found = library::find_copy(asked, decision.search, library::kLastCopy);
      ASSERT_GE(found.start, 0);
      decision.removed.push_back(library::removal_of(asked, decision.search, found));
    }
    const library::Commit commit = library::commit_save(library::library_full_path(), decision,
                                                        kHeader.substr(0, 74), sheet.listing);
    EXPECT_EQ(commit.status, c.status);
    EXPECT_EQ(library(),
              c.status == library::CommitStatus::written ? c.after + appended() : c.after);
    if (c.status == library::CommitStatus::changed) {
      EXPECT_EQ(commit.now.bytes, c.now);
    }
  }
}
