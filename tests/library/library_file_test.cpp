// Saving the model into the library file: the question, the search for
// earlier copies, replacing, stepping back, renaming and appending, against
// real files in a temporary folder.
#include "library/library_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "test_support.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace {

using platform::kEnter;
using platform::kEsc;
using shell::app_config;
using worksheet::sheet;

const std::string kHeader =
    "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n";
const std::string kSep = "**********\r\n";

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
  std::vector<std::string> lines;  // lines 1..25, index 0 is line 1
  std::string at_cursor;           // the line the cursor was on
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
    shell::device_index = 0;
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

  // The listing as the library receives it, closing separator included.
  std::string appended() const {
    std::string text;
    for (int i = 0; i <= sheet.listing.last_line; ++i) text += sheet.listing.lines[i] + "\r\n";
    return text + kSep;
  }

  // Answers the screen's key requests in order, noting the screen at each.
  void answer(std::vector<int> keys) {
    con.on_empty = [this, keys, next = size_t{0}](platform::MemoryConsole& c) mutable {
      if (next >= keys.size()) return false;
      Prompt p;
      for (int l = 1; l <= platform::kLines; ++l) p.lines.push_back(c.line_text(l));
      p.at_cursor = c.line_text(c.where_y());
      prompts.push_back(p);
      c.push_key(keys[next++]);
      return true;
    };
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
  std::vector<std::string> lib_folder_entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path() / "LIB"))
      names.push_back(e.path().filename().string());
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
  static std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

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
      {"saved, Enter", worksheet::kModeSaved, {kEnter}, false, worksheet::kModeSaved},
      {"saved, y Enter", worksheet::kModeSaved, {'y', kEnter}, true, worksheet::kModeSaved},
      {"changed, n Enter", worksheet::kModeChanged, {'n', kEnter}, false, worksheet::kModeChanged},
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
  EXPECT_EQ(con.cell(1, 3).attr, shell::palette.attr_highlight);
  EXPECT_EQ(con.cell(2, 6).attr, shell::palette.attr_window);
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
      {"new name left empty", {'n', 'X', platform::kBackspace, kEnter}, false,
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
      EXPECT_EQ(trimmed(p.line(2)),
                platform::format_text(" %d previous DIODE 'D1N4148' found in file 'ZV24.LIB':", 3 - i));
      EXPECT_EQ(shown_copy(p), model_lines("D1N4148", kTags[i]));
    }
    EXPECT_EQ(trimmed(prompts[5].at_cursor), " New name, Append anyway, Return (n/a/r)? n");
    if (c.keys_after.size() > 1) {
      EXPECT_EQ(trimmed(prompts[6].at_cursor).substr(0, 30), " Enter new name for D1N4148:");
    }
  }
}

TEST_F(LibrarySave, YesToEveryCopyRemovesThemAllAndAppendsOnce) {
  write_library(kThreeCopies);
  answer({kEnter, 'y', 'Y', kEnter, kEnter});
  save();
  EXPECT_EQ(library(), kHeader + kSep + stored("D1N914", "other") + kSep + appended());
  EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);

  ASSERT_EQ(prompts.size(), 5u);
  const char* kTags[] = {"third", "second", "first"};
  for (int i = 0; i < 3; ++i) {
    const Prompt& p = prompts[1 + i];
    EXPECT_EQ(trimmed(p.line(2)),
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

TEST_F(LibrarySave, AFunctionKeyAtTheReplaceQuestionReplacesOneCopy) {
  write_library(kThreeCopies);
  // Down arrow replaces (any key but Esc and n does); its second code is no
  // answer to the next question.
  answer({kEnter, 0, platform::kDown, kEsc});
  save();
  EXPECT_EQ(library(), kHeader + kSep + stored("D1N4148", "first") + kSep +
                           stored("D1N914", "other") + kSep + stored("D1N4148", "second") + kSep);
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_EQ(shown_copy(prompts[3]), model_lines("D1N4148", "second"));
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
  const std::string before =
      "* ------< SPICE Library with D1N4148 models >------\r\n" + kSep +
      "*SRC=BRIDGE;BRIDGE;Diode;Bridge;\r\n"
      ".SUBCKT BRIDGE 1 2 3 4\r\n"
      "D1 1 3 DX\r\n"
      "D2 2 3 DX\r\n"
      "* DX stands for a D1N4148 in older designs\r\n"
      ".ENDS\r\n" + kSep;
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
  const std::string other = "*SRC=D1N914;D1N914;Diode;Si; 100V 0.2A 4ns \r\n"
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
  for (const std::string& line : {std::string("*SRC=X;D1 ;Diode\r\n"),
                                  std::string(".model   D1 D (IS=1N)\r\n"),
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
  struct Case {
    const char* name;
    std::string before;
    std::string added_first;
  } kCases[] = {
      {"last line is a model line", kHeader + kSep + "*SRC=X;X;Diode;Si;\n.MODEL X D\n", kSep},
      {"last line is a separator", kHeader + kSep + "*SRC=X;X;Diode;Si;\n.MODEL X D\n*****\n", ""},
      {"separator without a line end", kHeader + kSep + "*SRC=X;\n**********", "\r\n"},
      {"text without a line end", kHeader + kSep + "* note", "\r\n" + kSep},
      {"empty file", "", kHeader + kSep},
      {"only a line without its end", "* note", "\r\n" + kHeader + kSep},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(c.before);
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter});
    save();
    EXPECT_EQ(library(), c.before + c.added_first + appended());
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
      EXPECT_TRUE(prompts[1].shows("Library too large to search for duplicates. D1N4148 added at end."));
      // No search, and no separator before the model.
      EXPECT_EQ(library(), c.before + appended());
    }
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  }
}

TEST_F(LibrarySave, AnUnwritableLibraryIsReportedAndNothingIsCreated) {
  struct Case {
    const char* name;
    const char* path;
    bool file_is_folder;
  } kCases[] = {
      {"missing folder", "NOPE", false},
      {"missing folder inside", "LIB\\NOPE", false},
      {"the file name is a folder", "LIB", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.file_is_folder) std::filesystem::create_directories(folder.path() / "LIB" / "ZV24.LIB");
    app_config.library_path = c.path;
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    answer({kEnter, kEnter, kEnter});
    save();
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_TRUE(prompts[1].shows("Old file ZV24.LIB not found. Creating new file."));
    EXPECT_TRUE(prompts[2].shows(
        platform::format_text("Can't save. - Defective library file path ( %s )", c.path)));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  }
  EXPECT_FALSE(folder.exists("NOPE"));
  EXPECT_FALSE(folder.exists("LIB/NOPE"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "LIB" / "ZV24.LIB"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "LIB" / "ZV24.LIB"));
}

TEST_F(LibrarySave, AFailedRewriteLeavesTheOldLibrary) {
  struct Case {
    const char* name;
    int err;
    platform::WriteStep step;
    std::vector<int> keys;  // after the replace answer
  } kCases[] = {
      // A device failure before the rename: the user abandons at the prompt.
      {"interrupted before the rename", EIO, platform::WriteStep::rename, {'a', kEnter}},
      {"disk full", ENOSPC, platform::WriteStep::write, {'a', kEnter}},
      {"refused rename", EACCES, platform::WriteStep::rename, {kEnter}},
  };
  const std::string before = kHeader + kSep + stored("D1N4148", "old") + kSep;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_library(before);
    prompts.clear();
    sheet.worksheet_mode = worksheet::kModeChanged;
    platform::inject_write_error_for_tests(c.err, 1, c.step);
    std::vector<int> keys = {kEnter, 'y'};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    answer(keys);
    save();
    EXPECT_EQ(library(), before);
    EXPECT_EQ(lib_folder_entries(), std::vector<std::string>{"ZV24.LIB"});
    EXPECT_TRUE(prompts.back().shows(" Cannot open file ZV24.LIB for writing"));
    EXPECT_TRUE(prompts.back().shows("PRESS 'Enter' TO CONTINUE"));
    EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeChanged);
  }
}

TEST_F(LibrarySave, AFailedAppendLeavesTheOldLibrary) {
  const std::string before = kHeader + kSep + stored("D1N914", "old") + kSep;
  write_library(before);
  platform::inject_write_error_for_tests(ENOSPC, 1, platform::WriteStep::write);
  answer({kEnter, 'a', kEnter});
  save();
  EXPECT_EQ(library(), before);
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_TRUE(prompts[1].shows("Disk error: write fault on drive C R)etry, A)bort:"));
  EXPECT_TRUE(prompts[2].shows("Can't save. - Defective library file path ( LIB )"));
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
  const std::string before = kHeader + kSep + stored("D1N4148", "old") + kSep +
                             stored("D1N914", "other") + kSep;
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
  EXPECT_EQ(trimmed(prompts.back().line(2)), " 1 previous DIODE 'D1N914' found in file 'ZV24.LIB':");
  EXPECT_EQ(shown_copy(prompts.back()), model_lines("D1N914", "other"));
}

TEST_F(LibrarySaveRename, ANewNameIsSavedWithTheRegeneratedListing) {
  struct Case {
    const char* name;
    const char* typed_name;
    std::vector<int> keys_after;  // after the name
    std::string kept;             // what stays of the old file
  } kCases[] = {
      {"a name not in the file", "1n914b", {},
       kHeader + kSep + stored("D1N4148", "old") + kSep + stored("D1N914", "other") + kSep},
      {"replacing the new name's copy", "D1N914", {'y', kEnter},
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
    EXPECT_EQ(library(), c.kept + appended());
  }
}

}  // namespace
