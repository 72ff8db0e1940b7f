/*
 * Runs the viewer against an in-memory console and compares what it leaves on the screen and in
 * its state. A test typically writes a text file to a temporary folder, sets view_state, queues
 * keys, calls text_viewer() and then reads back screen lines, colours and positions. The viewer,
 * its text buffer and the worksheet's listing are shared globals, so a test with several cases has
 * to set again whatever the previous case moved. Keys go into the queue before the call and end
 * with one that leaves the viewer, unless the test draws without keys or supplies them through the
 * on_empty hook.
 */
#include "viewer/text_viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
using platform::kF1;
using platform::kF2;
using platform::kHome;
using platform::kPageDown;
using platform::kPageUp;
using platform::kTab;
using platform::kUp;
using viewer::view_buffer;
using viewer::view_state;

// Line numbers of at least two digits: 7 -> "07", 699 -> "699".
std::string number_text(int i) { return platform::format_text("%02d", i); }

// "L00\r\nL01\r\n..." : count numbered lines with CR LF ends.
std::string numbered_lines(int count, const char* prefix = "L") {
  // Numbering starts at 0, so the number in a line is also its slot in the buffer: with "L27" at
  // the top of the window, view_top_line is 27.
  std::string text;
  for (int i = 0; i < count; ++i) text.append(prefix).append(number_text(i)).append("\r\n");
  return text;
}

// The count is in screen columns. The character takes several bytes in UTF-8, so the std::string
// constructor that repeats a single char cannot build this.
std::string double_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "═";
  return s;
}

// A key as the keyboard delivers it: plain, or a function/cursor key.
struct Key {
  // Chooses between push_ext and push_key. Arrows, paging keys and function keys are extended
  // here; Esc, Enter, Tab, Ctrl+S and letters are plain.
  bool extended;
  int code;
};

class TextViewerTest : public testing_support::ProgramTest {
 protected:
  // Queues the keys without running anything. Keys pushed later come after these, so a test can
  // add its closing Esc or Tab separately.
  void push(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
      if (k.extended) {
        con.push_ext(k.code);
      } else {
        con.push_key(k.code);
      }
    }
  }
  // The window's text lines as they read on the screen, trailing blanks cut.
  std::vector<std::string> window_lines() const {
    std::vector<std::string> lines;
    for (int line = view_state.separator_line + 1; line <= 24; ++line)
      lines.push_back(platform::without_trailing_blanks(con.line_text(line)));
    return lines;
  }
  // Prepares a help window of six lines below a form; nothing is drawn until text_viewer() runs.
  // The scroll positions are left as they are, so a test that needs a certain top line has to set
  // it.
  void open_device_help(const std::string& file, const std::string& text) {
    folder.write(file, text);
    view_state.help_file_name = file;
    view_state.lower_window_mode = viewer::WindowMode::help;
    view_state.separator_line = 18;
  }
  // Fills the listing as a generated model would. last_line is an index, not a count: 12 lines
  // give 11. Older lines behind the new end are not cleared.
  void make_listing(int lines) {
    auto& listing = worksheet::sheet.listing;
    for (int i = 0; i < lines; ++i) listing.lines[i] = "LISTING " + std::to_string(i);
    listing.last_line = lines - 1;
    listing.listing_title = "GENERATED SPICE MODEL";
  }

  // Files written here are found by the viewer under their bare names.
  testing_support::TempFolder folder;
};

// The window shows six lines, so the last top line is the number of lines less 6, but not below 0:
// 30 lines give 24, 3 lines give 0. A page is six lines as well, so Page Down from 20 would reach
// 26 and is held at 24.
TEST_F(TextViewerTest, ScrollKeysKeepTheWindowOnTheText) {
  struct Case {
    const char* name;
    int file_lines;
    // Put into view_top_line before the call and on purpose sometimes out of range. The cases with
    // 5 of 3 lines and 40 of 30 lines press no scroll key, so the viewer itself has to bring the
    // position back.
    int start_top;
    std::vector<Key> keys;
    int expected_top;
  } kCases[] = {
      {"short text, End", 3, 0, {{true, kEnd}}, 0},
      {"short text, Page Down, Down, Enter",
       3,
       0,
       {{true, kPageDown}, {true, kDown}, {false, kEnter}},
       0},
      {"short text opened below its end", 3, 5, {}, 0},
      {"End shows the last full page", 30, 0, {{true, kEnd}}, 24},
      {"Page Down from 20 stops at the last page", 30, 20, {{true, kPageDown}}, 24},
      {"Up at the top stays", 30, 0, {{true, kUp}}, 0},
      {"Enter scrolls by one", 30, 0, {{false, kEnter}}, 1},
      {"Enter three times", 30, 0, {{false, kEnter}, {false, kEnter}, {false, kEnter}}, 3},
      {"Down, Down, Up", 30, 0, {{true, kDown}, {true, kDown}, {true, kUp}}, 1},
      {"Page Down twice", 30, 0, {{true, kPageDown}, {true, kPageDown}}, 12},
      {"Page Up from 10", 30, 10, {{true, kPageUp}}, 4},
      {"Page Up from 3 stops at the top", 30, 3, {{true, kPageUp}}, 0},
      {"Home from 15", 30, 15, {{true, kHome}}, 0},
      {"Down at the last page stays", 30, 24, {{true, kDown}}, 24},
      {"opened past the end shows the last page", 30, 40, {}, 24},
      {"a letter changes nothing", 30, 7, {{false, 'x'}}, 7},
      {"F1 in the help changes nothing", 30, 7, {{true, kF1}}, 7},
      {"an unused function key changes nothing", 30, 7, {{true, platform::kF9}}, 7},
      {"exactly a window of text", 6, 0, {{true, kEnd}, {true, kDown}}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The same file name is rewritten with 3, 30 or 6 lines, so a case also fails when the viewer
    // still shows the text of the case before.
    open_device_help("HELP30.TXT", numbered_lines(c.file_lines));
    view_state.view_top_line = c.start_top;
    push(c.keys);
    // Ends the viewer; without it the viewer would wait on an empty queue.
    con.push_key(kEsc);
    viewer::text_viewer();

    EXPECT_EQ(view_state.view_top_line, c.expected_top);
    EXPECT_EQ(view_state.help_start_line, c.expected_top);  // Esc stores the position
    // An empty queue shows that none of the earlier keys ended the viewer before the Esc.
    EXPECT_EQ(con.keys_left(), 0u);
    const std::vector<std::string> shown = window_lines();
    // Stops here on a wrong count, since the loop below indexes six entries.
    ASSERT_EQ(shown.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      const int slot = c.expected_top + i;
      // Text starts in column 2, hence the leading blank. Window lines past the end of the file
      // must be blank: with 3 lines of text the last three entries are empty.
      const std::string expected = slot < c.file_lines ? " L" + number_text(slot) : "";
      EXPECT_EQ(shown[i], expected) << "window line " << i;
    }
  }
}

// On a terminal of 24 lines the window ends on line 23 (line 24 is not
// shown): one line shorter, the pages and the last page follow it.
TEST_F(TextViewerTest, TwentyFourLinesMakeTheWindowOneLineShorter) {
  con.set_screen_lines(24);
  open_device_help("HELP30.TXT", numbered_lines(30));
  con.go_to(1, 24);
  con.write("UNTOUCHED");
  // Page Down moves to 5 and End then to 25, so the final position depends on the shorter window's
  // last page.
  con.push_ext(kPageDown);
  con.push_ext(kEnd);
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(view_state.view_top_line, 25);  // 30 lines, a window of 5
  std::vector<std::string> shown;
  for (int line = 19; line <= 23; ++line)
    shown.push_back(platform::without_trailing_blanks(con.line_text(line)));
  EXPECT_EQ(shown, (std::vector<std::string>{" L25", " L26", " L27", " L28", " L29"}));
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(24)), "UNTOUCHED");
  EXPECT_NE(con.line_text(25).find("USE ARROWS"), std::string::npos);  // the status line stays
}

// Below a worksheet's form F6, F7 and Ctrl+S end the viewer for the
// worksheet to do them, keeping the window's place; in the menu's help they
// are keys like any other.
TEST_F(TextViewerTest, WorksheetKeysEndTheViewerBelowAWorksheetOnly) {
  struct Case {
    Key key;
    viewer::ViewerEnd end;
  } const kCases[] = {
      {{true, platform::kF6}, viewer::ViewerEnd::check},
      {{true, platform::kF7}, viewer::ViewerEnd::refine},
      {{false, platform::kCtrlS}, viewer::ViewerEnd::save},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key.code);
    open_device_help("HELP.TXT", numbered_lines(30));
    view_state.view_top_line = 0;
    push({{true, kDown}, c.key});
    EXPECT_EQ(viewer::text_viewer(), c.end);
    EXPECT_EQ(view_state.help_start_line, 1);
    EXPECT_EQ(con.keys_left(), 0u);

    view_state.separator_line = 1;  // the menu's help
    view_state.view_top_line = 0;
    // The key must be swallowed and the Esc must do the leaving. Had the key ended the viewer, the
    // result would not be back and the Esc would still be queued.
    push({c.key, {false, kEsc}});
    EXPECT_EQ(viewer::text_viewer(), viewer::ViewerEnd::back);
    EXPECT_EQ(con.keys_left(), 0u);
  }
}

TEST_F(TextViewerTest, TabLeavesLikeEscAndCursorIsHidden) {
  open_device_help("HELP.TXT", numbered_lines(30));
  con.push_ext(kDown);
  con.push_key(kTab);
  viewer::text_viewer();
  EXPECT_EQ(view_state.help_start_line, 1);
  EXPECT_FALSE(con.cursor_visible());
}

// A slot takes 80 characters. Reaching the 80th closes it at once, so 85 characters become 80 and
// 5, and a line of exactly 80 is followed by an empty slot that its line end closes.
TEST_F(TextViewerTest, FileTextsBecomeSlots) {
  const std::string x80(80, 'x');
  // A form feed ends a slot like a line end does. On a line of its own it therefore gives two
  // empty slots, one closed by the form feed and one by the CR LF behind it.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> slots;
  } kCases[] = {
      {"CR LF lines", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"LF alone ends a line", "ONE\nTWO\n", {"ONE", "TWO"}},
      {"a CR inside a line is dropped", "A\rB\r\n", {"AB"}},
      {"form feed in the middle of a line", "ABC\fDEF\r\nGHI\r\n", {"ABC", "DEF", "GHI"}},
      {"form feed on a line of its own", "A\r\n\f\r\nB\r\n", {"A", "", "", "B"}},
      {"85 characters take two slots",
       std::string(85, 'y') + "\r\n",
       {std::string(80, 'y'), std::string(5, 'y')}},
      {"exactly 80 characters leave an empty slot", x80 + "\r\nNEXT\r\n", {x80, "", "NEXT"}},
      {"a last line without a line end is shown", "ONE\r\nLAST", {"ONE", "LAST"}},
      {"empty lines count", "\r\n\r\nA\r\n", {"", "", "A"}},
      {"an empty file", "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    folder.write("SLOTS.TXT", c.bytes);
    ASSERT_EQ(viewer::load_text_file("SLOTS.TXT"), 1);
    EXPECT_EQ(view_state.loaded_file_name, "SLOTS.TXT");
    // The count has to match before the slots are compared one by one. The empty file comes last,
    // after a text of three slots, so its check of slot 0 finds text that was not cleared.
    ASSERT_EQ(view_buffer.view_line_count, static_cast<int>(c.slots.size()));
    for (size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(view_buffer.slots[i], c.slots[i]) << i;
    // Nothing of an earlier, longer text lingers after the new one.
    EXPECT_EQ(view_buffer.slots[c.slots.size()], "");
  }
}

// Follows an unfinished last line through to the screen, where the lines below the text have to be
// blank.
TEST_F(TextViewerTest, LastLineWithoutLineEndIsShown) {
  open_device_help("TAIL.TXT", "FIRST\r\nSECOND\r\nNO LINE END");
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(window_lines(),
            (std::vector<std::string>{" FIRST", " SECOND", " NO LINE END", "", "", ""}));
}

// The text behind the form feed starts again in column 2 of the next line; it does not continue at
// the column where the first part stopped.
TEST_F(TextViewerTest, FormFeedLineIsShownOnTheNextWindowLine) {
  open_device_help("FF.TXT", "BEFORE\fAFTER\r\nMORE\r\n");
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(window_lines(), (std::vector<std::string>{" BEFORE", " AFTER", " MORE", "", "", ""}));
}

// A slot holds 80 characters, but the leading blank leaves room for 79 on the screen. The
// character at index 79 is in the buffer and not shown, and the next window line goes on at index
// 80.
TEST_F(TextViewerTest, LongSlotShowsItsFirst79Characters) {
  std::string line;
  // Cycling letters make a shift by one visible: index 79 is a B, which is missing on the screen,
  // and the second window line starts with the C of index 80.
  for (int i = 0; i < 85; ++i) line += static_cast<char>('A' + i % 26);
  open_device_help("WIDE.TXT", line + "\r\n");
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(con.line_text(19), " " + line.substr(0, 79));
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(20)), " " + line.substr(80));
  // Both edges are checked so that the panel colour is known to cover the full width, the leading
  // blank included.
  EXPECT_EQ(con.cell(1, 19).attr, ui::palette.attr_panel);
  EXPECT_EQ(con.cell(80, 19).attr, ui::palette.attr_panel);
}

TEST_F(TextViewerTest, FileOfMoreThan700LinesKeepsTheFirst700) {
  folder.write("BIG.TXT", numbered_lines(750, "BIG"));
  std::string notice;
  // The hook runs when a key is wanted and none is queued. It reads the notice while the program
  // is waiting, then supplies the key that lets loading go on.
  con.on_empty = [&](platform::MemoryConsole& c) {
    notice = c.line_text(21);
    c.push_key(kEnter);  // the notice waits for a key
    return true;
  };
  EXPECT_EQ(viewer::load_text_file("BIG.TXT"), 1);
  // The hook holds a reference to the local string above, so it is removed once loading is done. A
  // further wait for a key would then fail the test.
  con.on_empty = nullptr;
  EXPECT_EQ(ui::screen_texts.message_text,
            "BIG.TXT file too large. First 700 lines are available.");
  EXPECT_NE(notice.find("BIG.TXT file too large. First 700 lines are available."),
            std::string::npos);
  EXPECT_EQ(view_buffer.view_line_count, 700);
  // Slots count from 0, so this is the 700th line and the last one kept.
  EXPECT_EQ(view_buffer.slots[699], "BIG699");
  EXPECT_EQ(view_state.loaded_file_name, "BIG.TXT");
  EXPECT_EQ(con.keys_left(), 0u);
}

// The limit itself still fits: 700 lines fill slots 0 to 699 exactly.
TEST_F(TextViewerTest, FileOfExactly700LinesNeedsNoNotice) {
  folder.write("FULL.TXT", numbered_lines(700, "F"));
  // No key is queued: a notice would throw KeysExhausted.
  EXPECT_EQ(viewer::load_text_file("FULL.TXT"), 1);
  EXPECT_EQ(view_buffer.view_line_count, 700);
  EXPECT_EQ(view_buffer.slots[699], "F699");
}

// A help file that is not installed: one notice naming where the program
// looked, then a window with one line saying so, as often as it is drawn;
// once the file is there it is shown.
TEST_F(TextViewerTest, AMissingHelpFileIsReportedOnceAndTheWindowSaysSo) {
  const std::string notice = "File ZVNOFILE.TXT not found here or in the installed help folder.";
  const std::string line = " The help is not installed (ZVNOFILE.TXT is neither here nor in ";
  view_state.help_file_name = "ZVNOFILE.TXT";
  view_state.separator_line = 18;
  // Drawing without taking keys leaves the notice as the one place that waits, so the hook's
  // counter counts notices.
  view_state.view_draw_only = true;
  int notices = 0;
  con.on_empty = [&](platform::MemoryConsole& c) {
    ++notices;
    EXPECT_NE(c.line_text(21).find(notice), std::string::npos) << c.screen_text();
    c.push_key(kEnter);  // the notice; no other key is waited for
    return true;
  };
  EXPECT_EQ(viewer::text_viewer(), viewer::ViewerEnd::back);
  EXPECT_EQ(notices, 1);
  // Tests that the line starts with the expected text; what follows it is left open.
  EXPECT_EQ(con.line_text(19).rfind(line, 0), 0u) << con.line_text(19);
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(20)), "");

  // Drawn again: no second notice.
  con.clear_screen();
  view_state.view_draw_only = true;
  EXPECT_EQ(viewer::text_viewer(), viewer::ViewerEnd::back);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(con.line_text(19).rfind(line, 0), 0u);
  // From here on a notice would find no key to answer it.
  con.on_empty = nullptr;

  // The earlier failure must not stick: the same name has to be looked up again once the file
  // exists.
  folder.write("ZVNOFILE.TXT", "NOW HERE\r\n");
  view_state.view_draw_only = true;
  EXPECT_EQ(viewer::text_viewer(), viewer::ViewerEnd::back);
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(19)), " NOW HERE");
}

// A help file is read once; an edit on disk shows at the next drawing.
TEST_F(TextViewerTest, AHelpFileIsReadAgainOnlyWhenItChanged) {
  folder.write("ZVHELP.TXT", "FIRST\r\n");
  ASSERT_EQ(viewer::load_text_file("ZVHELP.TXT"), 1);
  EXPECT_EQ(view_buffer.slots[0], "FIRST");
  // Overwrites slot 0 while the loaded file name stays the same. The next load must therefore put
  // the text back and not just return because the name matches.
  viewer::listing_to_view(0);  // the buffer holds something else meanwhile
  ASSERT_EQ(viewer::load_text_file("ZVHELP.TXT"), 1);
  EXPECT_EQ(view_buffer.slots[0], "FIRST");
  // The new text is 12 bytes against 7 before, so the change shows in the file's size even if both
  // writes carry the same time stamp.
  folder.write("ZVHELP.TXT", "SECOND ONE\r\n");
  ASSERT_EQ(viewer::load_text_file("ZVHELP.TXT"), 1);
  EXPECT_EQ(view_buffer.slots[0], "SECOND ONE");
}

TEST_F(TextViewerTest, FrameOfEachWindowAsTheUserSeesIt) {
  // The parts add up to the 80 columns of the screen: 16 + 19 + 9 + 17 + 19.
  const std::string diode_bar = " ZENTRAVI 2.4.3 " + double_lines(19) + "[ DIODE ]" +
                                double_lines(17) + " Library: ZV24.LIB ";
  // Title lines are centred in 80 columns, and an odd remainder puts the extra double line on the
  // left: the 25 columns of the model listing's title leave 55, split into 28 and 27.
  struct Case {
    const char* name;
    int device;
    int subcircuit;
    int separator;
    // The number of the WindowMode: 1 shows the help file, 2 the listing.
    int mode;
    std::string title_bar;  // line 1 ("" when the window's title line replaces it)
    std::string title_line;
    std::string status;
  } kCases[] = {
      {"menu help", 0, 0, 1, 1, "", double_lines(29) + "[ ZENTRAVI MENU HELP ]" + double_lines(29),
       "   USE ARROWS, PgUp, PgDn, Home, End           Tab or Esc = Return to the menu"},
      {"diode help", 0, 0, 18, 1, diode_bar,
       double_lines(30) + "[ DIODE MODEL HELP ]" + double_lines(30),
       "   USE ARROWS, PgUp, PgDn, Home, End      F2 = Model/Subcircuit   Tab = Window"},
      {"power MOSFET help", 7, 1, 18, 1,
       " ZENTRAVI 2.4.3 " + double_lines(15) + "[ POWER MOSFET ]" + double_lines(14) +
           " Library: ZV24.LIB ",
       double_lines(24) + "[ POWER MOSFET SUBCIRCUIT HELP ]" + double_lines(24),
       "   USE ARROWS, PgUp, PgDn, Home, End      F2 = Model/Subcircuit   Tab = Window"},
      {"diode listing", 0, 0, 18, 2, diode_bar,
       double_lines(28) + "[ GENERATED SPICE MODEL ]" + double_lines(27),
       "   USE ARROWS, PgUp, PgDn, Home, End          F1 = Help         Tab = Window"},
      {"zener listing", 1, 1, 15, 2,
       " ZENTRAVI 2.4.3 " + double_lines(16) + "[ ZENER DIODE ]" + double_lines(14) +
           " Library: ZV24.LIB ",
       double_lines(25) + "[ GENERATED SPICE SUBCIRCUIT ]" + double_lines(25),
       "   USE ARROWS, PgUp, PgDn, Home, End          F1 = Help         Tab = Window"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ui::device_index = c.device;
    viewer::view_state.subcircuit_mode = c.subcircuit;
    // Sets the title for a model again in each round, so the subcircuit title has to be put in
    // after it.
    make_listing(3);
    if (c.subcircuit == 1) worksheet::sheet.listing.listing_title = "GENERATED SPICE SUBCIRCUIT";
    folder.write("FRAME.TXT", numbered_lines(40));
    view_state.help_file_name = "FRAME.TXT";
    view_state.separator_line = c.separator;
    view_state.lower_window_mode = static_cast<viewer::WindowMode>(c.mode);
    // No scroll key is sent, so the window stays at its first line, which the check of the first
    // text line below counts on.
    con.push_key(kEsc);
    viewer::text_viewer();

    if (!c.title_bar.empty()) {
      EXPECT_EQ(con.line_text(1), c.title_bar);
      EXPECT_EQ(con.cell(1, 1).attr, ui::palette.attr_dim);
      EXPECT_EQ(con.cell(80, 1).attr, ui::palette.attr_dim);
    }
    EXPECT_EQ(con.line_text(c.separator), c.title_line);
    EXPECT_EQ(con.cell(1, c.separator).attr, ui::palette.attr_highlight);
    EXPECT_EQ(con.cell(80, c.separator).attr, ui::palette.attr_highlight);
    EXPECT_EQ(platform::without_trailing_blanks(con.line_text(25)), c.status);
    EXPECT_EQ(con.cell(80, 25).attr, ui::palette.attr_highlight);
    EXPECT_EQ(platform::without_trailing_blanks(con.line_text(c.separator + 1)),
              c.mode == 2 ? " LISTING 0" : " L00");
    // Column 2 holds the first character of the text; column 1 is the leading blank.
    EXPECT_EQ(con.cell(2, c.separator + 1).attr, ui::palette.attr_panel);
  }
}

// A longer file name takes its room from the double lines before it: three characters more than
// the name in the frame test leave 14 of them instead of 17. The device name does not move.
TEST_F(TextViewerTest, TitleBarShowsTheLibraryFileEndingAtColumn79) {
  ui::app_config.library_file = "MYPARTS.LIB";
  open_device_help("H.TXT", "A\r\n");
  con.push_key(kEsc);
  viewer::text_viewer();
  const std::string bar = con.line_text(1);
  EXPECT_EQ(bar, " ZENTRAVI 2.4.3 " + double_lines(19) + "[ DIODE ]" + double_lines(14) +
                     " Library: MYPARTS.LIB ");
}

TEST_F(TextViewerTest, DrawOnlyRepaintsTheTextLinesAndTakesNoKey) {
  open_device_help("D.TXT", numbered_lines(30));
  view_state.view_draw_only = true;
  view_state.view_top_line = 10;
  // No key queued: waiting for one would throw.
  EXPECT_EQ(viewer::text_viewer(), viewer::ViewerEnd::back);
  // Title bar, separator and status line stay blank, since this mode paints the text lines alone.
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(1)), "");
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(18)), "");
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(25)), "");
  EXPECT_EQ(window_lines(),
            (std::vector<std::string>{" L10", " L11", " L12", " L13", " L14", " L15"}));
  EXPECT_EQ(view_state.help_start_line, 0);
}

// The argument is the index of the last line, so 2 copies three lines. The copy is cut to 80
// characters, while the listing keeps its 102.
TEST_F(TextViewerTest, ListingGoesIntoTheBufferCutToTheSlot) {
  auto& listing = worksheet::sheet.listing;
  const std::string long_line = "+ " + std::string(100, 'Q');
  listing.lines[0] = "*SRC=D1N4148;D1N4148;Diodes;Si;";
  listing.lines[1] = long_line;
  listing.lines[2] = ".MODEL D1N4148 D";
  // The name must survive the copy although the buffer now holds the listing, because F1 uses it
  // to find the way back to the help.
  view_state.loaded_file_name = "ZV24DIOD.TXT";
  viewer::listing_to_view(2);
  EXPECT_EQ(view_buffer.view_line_count, 3);
  EXPECT_EQ(view_buffer.slots[1], long_line.substr(0, 80));
  EXPECT_EQ(view_buffer.slots[2], ".MODEL D1N4148 D");
  EXPECT_EQ(listing.lines[1], long_line);  // the listing keeps it whole
  EXPECT_EQ(view_state.loaded_file_name, "ZV24DIOD.TXT");
}

TEST_F(TextViewerTest, F1InTheListingOpensTheHelpAtItsStartLine) {
  open_device_help("DIODHELP.TXT", numbered_lines(40, "H"));
  view_state.loaded_file_name = "DIODHELP.TXT";  // read by the worksheet's repaint
  // Differs from the loaded name on purpose: F1 has to take the file that was loaded last and put
  // its name here.
  view_state.help_file_name = "SOMETHING.TXT";
  view_state.lower_window_mode = viewer::WindowMode::listing;
  // With 40 lines the last top line is 34, so 27 can be shown as it is and a wrong position cannot
  // hide behind the limit.
  view_state.help_start_line = 27;
  view_state.listing_top_line = 3;
  view_state.view_top_line = 3;
  make_listing(12);
  // Moves the listing from 3 to 4, the position F1 has to store before the help replaces it.
  con.push_ext(kDown);
  con.push_ext(kF1);
  con.push_key(kTab);
  viewer::text_viewer();

  EXPECT_EQ(view_state.lower_window_mode, viewer::WindowMode::help);
  EXPECT_EQ(view_state.help_file_name, "DIODHELP.TXT");
  EXPECT_EQ(view_state.listing_top_line, 4);
  EXPECT_EQ(view_state.view_top_line, 27);
  EXPECT_EQ(view_state.help_start_line, 27);
  EXPECT_EQ(window_lines(),
            (std::vector<std::string>{" H27", " H28", " H29", " H30", " H31", " H32"}));
  EXPECT_EQ(con.line_text(18), double_lines(30) + "[ DIODE MODEL HELP ]" + double_lines(30));
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(25)),
            "   USE ARROWS, PgUp, PgDn, Home, End      F2 = Model/Subcircuit   Tab = Window");
}

TEST_F(TextViewerTest, F2InTheHelpOpensTheListingWhereItWasLeft) {
  struct Case {
    const char* name;
    int help_top;
    int expected_help_start;
  } kCases[] = {
      {"help moved past its start line is remembered", 30, 30},
      {"help above the entry line keeps the start line", 10, 27},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Also puts the window back into help mode, which the case before left showing the listing.
    open_device_help("DIODHELP.TXT", numbered_lines(40, "H"));
    view_state.help_start_line = 27;
    view_state.help_line_at_entry = 27;
    view_state.view_top_line = c.help_top;
    view_state.listing_top_line = 2;
    make_listing(12);
    con.push_ext(kF2);
    con.push_ext(kDown);
    con.push_key(kEsc);
    viewer::text_viewer();

    EXPECT_EQ(view_state.lower_window_mode, viewer::WindowMode::listing);
    EXPECT_EQ(view_state.help_start_line, c.expected_help_start);
    EXPECT_EQ(view_state.listing_top_line, 3);
    EXPECT_EQ(window_lines()[0], " LISTING 3");
    EXPECT_EQ(con.line_text(18), double_lines(28) + "[ GENERATED SPICE MODEL ]" + double_lines(27));
    EXPECT_EQ(platform::without_trailing_blanks(con.line_text(25)),
              "   USE ARROWS, PgUp, PgDn, Home, End          F1 = Help         Tab = Window");
  }
}

TEST_F(TextViewerTest, HelpAndListingKeepTheirPositionsAcrossSwitches) {
  open_device_help("DIODHELP.TXT", numbered_lines(40, "H"));
  view_state.help_start_line = 27;
  view_state.help_line_at_entry = 27;
  view_state.view_top_line = 27;
  make_listing(12);
  // Down takes the help from 27 to 28 and F2 stores it; End takes the listing to 6 and F1 stores
  // that and reopens the help at 28.
  push({{true, kDown}, {true, kF2}, {true, kEnd}, {true, kF1}});
  con.push_key(kTab);
  viewer::text_viewer();
  EXPECT_EQ(view_state.lower_window_mode, viewer::WindowMode::help);
  EXPECT_EQ(view_state.help_start_line, 28);
  EXPECT_EQ(view_state.listing_top_line, 6);  // 12 lines in a window of 6
  EXPECT_EQ(window_lines()[0], " H28");
}

// The position is set in view_top_line alone, so the 5 found in listing_top_line at the end was
// stored by Esc.
TEST_F(TextViewerTest, F2InTheListingChangesNothing) {
  make_listing(12);
  view_state.separator_line = 18;
  view_state.lower_window_mode = viewer::WindowMode::listing;
  view_state.view_top_line = 5;
  con.push_ext(kF2);
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(view_state.lower_window_mode, viewer::WindowMode::listing);
  EXPECT_EQ(view_state.listing_top_line, 5);
}

TEST_F(TextViewerTest, MenuHelpReopensWhereItWasLeft) {
  folder.write("MENUHELP.TXT", numbered_lines(100, "M"));
  view_state.help_file_name = "MENUHELP.TXT";
  view_state.separator_line = 1;
  view_state.lower_window_mode = viewer::WindowMode::help;
  push({{true, kPageDown}, {true, kPageDown}});
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(view_state.view_top_line, 46);
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(2)), " M46");
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(24)), " M68");

  // Nothing is set between the two calls: the place is kept in view_top_line itself.
  con.push_key(kEsc);
  viewer::text_viewer();
  EXPECT_EQ(view_state.view_top_line, 46);
  EXPECT_EQ(platform::without_trailing_blanks(con.line_text(2)), " M46");
}

// The file name has to go together with the text, since F1 in the listing relies on it. The help
// file falls back to the menu's.
TEST_F(TextViewerTest, ResetClearsTheBufferAndTheState) {
  folder.write("R.TXT", numbered_lines(5));
  ASSERT_EQ(viewer::load_text_file("R.TXT"), 1);
  view_state.view_top_line = 3;
  viewer::reset_viewer_state();
  EXPECT_EQ(view_buffer.view_line_count, 0);
  EXPECT_EQ(view_buffer.slots[0], "");
  EXPECT_EQ(view_state.loaded_file_name, "");
  EXPECT_EQ(view_state.help_file_name, "ZV24MENU.TXT");
  EXPECT_EQ(view_state.view_top_line, 0);
}

// The menu help that ships with the program.
TEST(MenuHelpFile, IsPlainTextWithCrLfLinesThatFitTheWindow) {
  const testing_support::ShippedHelp help = testing_support::shipped_help("ZV24MENU.TXT");
  ASSERT_FALSE(help.bytes.empty()) << "help/ZV24MENU.TXT is missing";
  testing_support::expect_plain_help_lines(help);
  // A file beyond the buffer's 700 lines would open with the notice about its size and lose its
  // end.
  EXPECT_LT(help.lines.size(), 700u);
}

}  // namespace
