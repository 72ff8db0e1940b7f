/*
 * Drives the notice box, the yes/no question, the title bar, the palettes, the wait for Enter and
 * F9 in the device menu on an in-memory console of 80 columns. The code under test takes its text
 * from ui::screen_texts and its colours from ui::palette, so a test sets those globals first and
 * then makes the call. Keys are either queued ahead or supplied by con.on_empty, which runs when a
 * key is wanted and none is queued. That callback is also the one moment a box can be seen, since
 * a notice or question restores the screen before it returns.
 */
#include "ui/screen_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/device_menu.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "test_support.h"
#include "ui/app_config.h"

namespace {

using platform::kEnter;
using platform::kEsc;

// The cells from column to column + count - 1 of a line, as a person reads them.
std::string text_at(const platform::MemoryConsole& con, int column, int line, int count) {
  // Columns count from 1 and string positions from 0, hence column - 1. The cut is made on the
  // console's bytes, one per cell, before the conversion: a box glyph takes several bytes in
  // UTF-8, so cutting the converted text would miscount columns or split a glyph.
  return platform::glyphs_to_utf8(con.line_bytes(line).substr(column - 1, count));
}

// std::string(count, c) repeats a single char, and a glyph such as ═ is several bytes long in
// UTF-8.
std::string repeat_utf8(const std::string& glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

class ScreenKit : public testing_support::ProgramTest {};

// A 40-character message gives a box 48 wide: a blank, the border and two blanks on each side.
// Centred on 80 columns it starts at (80 - 48) / 2 = 16 and ends at 63. The argument 20 is the
// line of the top border.
TEST_F(ScreenKit, NoticeBoxGeometryAndPressAnyKey) {
  ui::screen_texts.message_text = std::string(40, 'M');
  con.set_attr(0x17);
  con.go_to(20, 21);
  con.write("UNDER THE BOX");
  std::vector<std::string> box;
  std::vector<platform::Cell> edges;
  std::string while_waiting;
  int attr_while_waiting = -1;
  // Runs while notice() waits with the box on screen. Everything about the box has to be copied
  // here; the pushed key then ends the wait, and returning true lets the read go on.
  con.on_empty = [&](platform::MemoryConsole& c) {
    // The bottom border is read in two pieces, columns 16 to 30 and 48 to 63, because the key
    // prompt covers 31 to 47 between them.
    box = {text_at(c, 16, 20, 48), text_at(c, 16, 21, 48), text_at(c, 16, 22, 15),
           text_at(c, 48, 22, 16)};
    // Columns 15 and 64 lie just outside the box, 16 and 63 are its outermost cells. Three lines
    // of four cells make the 12 entries that are checked below in groups of four.
    for (int line = 20; line <= 22; ++line)
      for (int column : {15, 16, 63, 64}) edges.push_back(c.cell(column, line));
    while_waiting = text_at(c, 31, 22, 17);
    attr_while_waiting = c.cell(31, 22).attr;
    c.push_key('x');
    return true;
  };
  EXPECT_EQ(ui::notice(20), 'x');

  // The box: columns 16..63 on lines 20..22, nothing outside it.
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[0], " ╔" + repeat_utf8("═", 44) + "╗ ");
  EXPECT_EQ(box[1], " ║  " + std::string(40, 'M') + "  ║ ");
  EXPECT_EQ(box[2], " ╚" + repeat_utf8("═", 13));
  EXPECT_EQ(box[3], repeat_utf8("═", 14) + "╝ ");
  ASSERT_EQ(edges.size(), 12u);
  for (size_t i = 0; i < edges.size(); i += 4) {
    SCOPED_TRACE(i);
    EXPECT_EQ(edges[i].attr, 7);  // untouched screen beside the box
    EXPECT_EQ(edges[i + 1].attr, ui::palette.attr_alert);
    EXPECT_EQ(edges[i + 2].attr, ui::palette.attr_alert);
    EXPECT_EQ(edges[i + 3].attr, 7);
  }
  // "[ Press any key ]" on columns 31..47 while the key is awaited.
  EXPECT_EQ(while_waiting, "[ Press any key ]");
  EXPECT_EQ(attr_while_waiting, ui::palette.attr_highlight);

  // After the key the screen is whole again.
  EXPECT_EQ(text_at(con, 20, 21, 13), "UNDER THE BOX");
  EXPECT_EQ(con.cell(20, 21).attr, 0x17);
  for (int line = 20; line <= 22; ++line)
    for (int column = 16; column <= 63; ++column)
      if (line != 21 || column < 20 || column > 32) {
        EXPECT_EQ(con.cell(column, line).ch, ' ') << column << "," << line;
        EXPECT_EQ(con.cell(column, line).attr, 7) << column << "," << line;
      }
  EXPECT_FALSE(con.cursor_visible());
}

// A function or cursor key, typed at the notice or ahead of it, only
// dismisses it: nothing of it is left for the next reader.
TEST_F(ScreenKit, NoticeTakesBothCodesOfATwoCodeKey) {
  ui::screen_texts.message_text = "Notice";
  for (const int code : {platform::kF5, platform::kDown, platform::kF7}) {
    SCOPED_TRACE(code);
    // A two-code key is reported as 0. The x queued behind it shows whether the second code was
    // taken too: if it were left over, read_key() would return that code instead of x.
    con.push_ext(code);
    con.push_key('x');
    EXPECT_EQ(ui::notice(20), 0);
    EXPECT_EQ(con.read_key(), 'x');
  }
}

// An answered question leaves the screen as it was, so the notice after it
// stands alone.
TEST_F(ScreenKit, AnAnsweredQuestionIsGoneBeforeTheNextBox) {
  con.go_to(1, 21);
  con.write("UNDER THE BOXES");
  std::string under_notice;
  // The question finds its key already queued, so the text kept here is the screen during the
  // notice, which has none. Enter then dismisses the notice.
  con.on_empty = [&](platform::MemoryConsole& c) {
    under_notice = c.screen_text();
    c.push_key(kEnter);
    return true;
  };
  for (const std::vector<int>& keys : {std::vector<int>{kEnter}, std::vector<int>{kEsc}}) {
    for (int k : keys) con.push_key(k);
    ui::screen_texts.message_text = "Library folder ..\\PR does not exist. Create it?";
    ui::question(20, true);
    EXPECT_EQ(con.line_text(21).substr(0, 15), "UNDER THE BOXES");
    EXPECT_EQ(con.screen_text().find("Create it?"), std::string::npos) << con.screen_text();
    ui::screen_texts.message_text = "Nothing was saved.";
    ui::notice(20);
    EXPECT_EQ(under_notice.find("Create it?"), std::string::npos) << under_notice;
    EXPECT_NE(under_notice.find("Nothing was saved."), std::string::npos) << under_notice;
    EXPECT_EQ(con.screen_text().find("Nothing was saved."), std::string::npos);
  }
}

// A message longer than a line of the box is broken at blanks onto more
// lines (at most three, the rest cut with "..."); the border and the key
// prompt move down with it, and everything comes back after the key.
TEST_F(ScreenKit, ALongMessageTakesMoreLines) {
  // The width follows the text. 72 characters break at a blank into 36 and 35, and 80 W's split
  // evenly into 40 and 40. 300 W's fill three lines of 71, the last being 68 W's and the three
  // dots, so 90 are dropped.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // as the box shows them, without padding
  } const kCases[] = {
      {"72 characters",
       "VR takes volts: a number, optionally with a suffix such as 10, 10V, 0.5k",
       {"VR takes volts: a number, optionally", "with a suffix such as 10, 10V, 0.5k"}},
      {"a word longer than a line",
       std::string(80, 'W'),
       {std::string(40, 'W'), std::string(40, 'W')}},
      {"more than three lines",
       std::string(300, 'W'),
       {std::string(71, 'W'), std::string(71, 'W'), std::string(68, 'W') + "..."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    con.set_attr(7);
    con.clear_screen();
    ui::screen_texts.message_text = c.text;
    std::vector<std::string> shown;
    con.on_empty = [&](platform::MemoryConsole& m) {
      for (int line = 1; line <= 25; ++line) shown.push_back(m.line_text(line));
      m.push_key('x');
      return true;
    };
    ui::notice(20);
    ASSERT_EQ(shown.size(), 25u);
    const int n = static_cast<int>(c.lines.size());
    EXPECT_NE(shown[19].find("╔"), std::string::npos);
    for (int i = 0; i < n; ++i)
      EXPECT_NE(shown[20 + i].find("║  " + c.lines[i] + " "), std::string::npos) << shown[20 + i];
    EXPECT_NE(shown[20 + n].find("╚"), std::string::npos) << shown[20 + n];
    EXPECT_NE(shown[20 + n].find("[ Press any key ]"), std::string::npos) << shown[20 + n];
    for (int line = 1; line <= 25; ++line) EXPECT_EQ(con.line_text(line), std::string(80, ' '));
  }
}

TEST_F(ScreenKit, QuestionAnswers) {
  struct Case {
    const char* name;
    int offer_yes;
    std::vector<int> keys;  // a negative entry is a two-code key
    int answer;
  } const kCases[] = {
      {"Enter, yes offered", 1, {kEnter}, 'y'},
      {"Enter, no offered", 0, {kEnter}, 'n'},
      {"Right then Enter", 1, {-platform::kRight, kEnter}, 'n'},
      {"Left then Enter, no offered", 0, {-platform::kLeft, kEnter}, 'y'},
      {"Space swaps the offer", 1, {' ', kEnter}, 'n'},
      {"Space twice swaps back", 1, {' ', ' ', kEnter}, 'y'},
      {"n, y, Enter", 1, {'n', 'y', kEnter}, 'y'},
      {"N upper case", 1, {'N', kEnter}, 'n'},
      {"Y upper case, no offered", 0, {'Y', kEnter}, 'y'},
      {"Right twice stays on no", 1, {-platform::kRight, -platform::kRight, kEnter}, 'n'},
      {"Esc with yes offered", 1, {kEsc}, 27},
      {"Esc with no offered", 0, {kEsc}, 27},
      {"Esc after a move", 1, {-platform::kRight, kEsc}, 27},
      {"F9 swaps", 1, {-platform::kF9, kEnter}, 'n'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Keys left by a case that failed would otherwise answer the next one.
    con.clear_keys();
    for (int k : c.keys) {
      // The sign only marks which kind of key to queue; the code itself is positive, so it is
      // negated back for push_ext.
      if (k < 0) {
        con.push_ext(-k);
      } else {
        con.push_key(k);
      }
    }
    ui::screen_texts.message_text = "Exit ZENTRAVI?";
    EXPECT_EQ(static_cast<int>(ui::question(21, c.offer_yes != 0)), c.answer);
    // An empty queue proves that both codes of the arrows and F9 were read as one key.
    EXPECT_EQ(con.keys_left(), 0u);
  }
}

TEST_F(ScreenKit, QuestionShowsTheOfferedAnswerHighlighted) {
  ui::screen_texts.message_text = "Exit ZENTRAVI?";  // 14 characters: box from column 29
  std::vector<std::pair<int, int>> seen;  // attributes of "[yes]" and "[no]" at each wait
  std::string box, answers;
  con.on_empty = [&](platform::MemoryConsole& c) {
    box = text_at(c, 29, 22, 22);
    answers = text_at(c, 35, 23, 9);
    seen.emplace_back(c.cell(35, 23).attr, c.cell(40, 23).attr);
    // The first wait sees the offer as it was opened and moves it to no; the second sees the moved
    // highlight and accepts it.
    if (seen.size() == 1) {
      c.push_ext(platform::kRight);
    } else {
      c.push_key(kEnter);
    }
    return true;
  };
  EXPECT_EQ(static_cast<int>(ui::question(21, true)), 'n');
  EXPECT_EQ(box, " ║  Exit ZENTRAVI?  ║ ");
  EXPECT_EQ(answers, "[yes][no]");
  const int hi = ui::palette.attr_highlight;
  const int alert = ui::palette.attr_alert;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(hi, alert));
  EXPECT_EQ(seen[1], std::make_pair(alert, hi));
}

TEST_F(ScreenKit, TitleBarColumns) {
  ui::screen_texts.screen_title = "LIBRARY OPTIONS";
  ui::draw_title_bar();
  // The pieces checked below add up to the whole line: 16 + 15 + 17 + 22 + 10 = 80.
  const std::string bytes = con.line_bytes(1);
  EXPECT_EQ(bytes.substr(0, 16), " ZENTRAVI 2.4.3 ");
  EXPECT_EQ(bytes.substr(16, 15), std::string(15, platform::kHLine2));  // columns 17..31
  EXPECT_EQ(bytes.substr(31, 17), " LIBRARY OPTIONS ");                 // columns 32..48
  EXPECT_EQ(bytes.substr(48, 22), std::string(22, platform::kHLine2));  // columns 49..70
  EXPECT_EQ(bytes.substr(70, 10), " 03-07-97 ");                        // date from column 72
  for (int col = 1; col <= 80; ++col)
    EXPECT_EQ(con.cell(col, 1).attr, ui::palette.attr_highlight) << col;
  // Drawing the bar also sets the screen below it to the window colour and leaves that as the
  // current attribute, so text written next comes out in it.
  EXPECT_EQ(con.cell(1, 2).attr, ui::palette.attr_window);
  EXPECT_EQ(con.attr(), ui::palette.attr_window);
}

// The blank before the title stands at column 39 minus half the length, rounded down: 21
// characters give 39 - 10 = 29, 5 give 37, and an empty title still leaves its two blanks from 39.
TEST_F(ScreenKit, TitleBarCentresTitlesOfEitherLength) {
  struct Case {
    const char* title;
    int starts_at;  // column of the blank before the title
  } const kCases[] = {
      {"SAVE MODEL/SUBCIRCUIT", 29},  // 21 characters
      {"DIODE", 37},
      {"", 39},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    ui::screen_texts.screen_title = c.title;
    ui::draw_title_bar();
    const std::string bytes = con.line_bytes(1);
    // Index starts_at - 2 is the column just left of that blank. It must still be the double line,
    // which catches a title drawn too far left or with extra padding.
    EXPECT_EQ(bytes[c.starts_at - 2], platform::kHLine2);
    EXPECT_EQ(bytes.substr(c.starts_at - 1, std::string(c.title).size() + 2),
              std::string(" ") + c.title + " ");
    EXPECT_EQ(bytes.substr(69, 11), std::string(1, platform::kHLine2) + " 03-07-97 ");
  }
}

// Flag 0 is the monochrome set. Flags 1 and 2 differ only in the window attribute, 30 against 46.
TEST_F(ScreenKit, BothPalettes) {
  struct Case {
    int flag;
    ui::Palette expected;
  } const kCases[] = {
      {0, {112, 15, 7, 127, 15, 15, 7}},
      {1, {112, 30, 7, 47, 48, 79, 32}},
      {2, {112, 46, 7, 47, 48, 79, 32}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flag);
    ui::app_config.color_flag = c.flag;
    // The flag must be set first, since apply_palette() fills ui::palette from it.
    ui::apply_palette();
    const ui::Palette& p = ui::palette;
    const ui::Palette& e = c.expected;
    EXPECT_EQ(p.attr_highlight, e.attr_highlight);
    EXPECT_EQ(p.attr_window, e.attr_window);
    EXPECT_EQ(p.attr_dim, e.attr_dim);
    EXPECT_EQ(p.attr_entered, e.attr_entered);
    EXPECT_EQ(p.attr_panel, e.attr_panel);
    EXPECT_EQ(p.attr_alert, e.attr_alert);
    EXPECT_EQ(p.attr_computed, e.attr_computed);
  }
}

TEST_F(ScreenKit, WaitForEnterIgnoresOtherKeys) {
  con.push_text("ab ");
  con.push_ext(platform::kF1);
  con.push_key(kEnter);
  ui::wait_for_enter();
  EXPECT_EQ(con.keys_left(), 0u);
  // The message is 31 wide and starts at column 25: 24 + 31 + 25 = 80. It stays on the line after
  // Enter, unlike a notice.
  EXPECT_EQ(con.line_text(25),
            std::string(24, ' ') + "   PRESS 'Enter' TO CONTINUE   " + std::string(25, ' '));
  EXPECT_EQ(con.cell(25, 25).attr, ui::palette.attr_alert);
  EXPECT_EQ(con.attr(), ui::palette.attr_highlight);
}

// F9 in the menu: monochrome, then the colours of flag 1, whatever the flag
// was at the start.
class MenuColourToggle : public testing_support::ProgramTest {
 protected:
  testing_support::TempFolder folder;
};

// F9 turns a flag other than 0 into 0, and 0 into 1. Starting from 2, two presses therefore go 2,
// 0, 1 and do not bring back 2.
TEST_F(MenuColourToggle, F9TwiceReturnsToTheColoursOfFlagOne) {
  struct Case {
    int flag_before;
    int presses;
    int flag_after;
    int window_attr;
  } const kCases[] = {
      {1, 1, 0, 15}, {1, 2, 1, 30}, {2, 1, 0, 15}, {2, 2, 1, 30}, {0, 1, 1, 30}, {0, 2, 0, 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag_before << ", F9 x" << c.presses);
    ui::app_config.color_flag = c.flag_before;
    ui::apply_palette();
    ui::app_config.config_line_at_start.clear();
    con.clear_keys();
    for (int i = 0; i < c.presses; ++i) con.push_ext(platform::kF9);
    // Esc opens the exit question and Enter accepts the yes it offers, which ends device_menu()
    // with 1.
    con.push_key(kEsc);
    con.push_key(kEnter);
    EXPECT_EQ(app::device_menu(), 1);
    EXPECT_EQ(ui::app_config.color_flag, c.flag_after);
    EXPECT_EQ(ui::palette.attr_window, c.window_attr);
    // The menu was drawn in the new colours: the box and the entries.
    EXPECT_EQ(con.cell(10, 10).attr, c.window_attr);
    EXPECT_EQ(con.cell(15, 12).attr, c.window_attr);  // ZENER DIODE, not highlighted
    EXPECT_EQ(con.cell(15, 11).attr, 112);            // DIODE, highlighted
    EXPECT_EQ(con.cell(1, 1).attr, 112);              // the menu's background
  }
}

}  // namespace
