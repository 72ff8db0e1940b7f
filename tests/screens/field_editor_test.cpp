/*
 * Runs worksheet::edit_field on the in-memory console and checks the code it returns, the edited
 * text, the marks it leaves in the shared sheet and what it draws. Keys are queued on con before
 * the call, because the editor reads them from there. A read from an empty queue throws
 * platform::KeysExhausted, which the drawing tests use to stop the editor in mid-edit and look at
 * the screen. The field is drawn where the console cursor stands, so edit() places the cursor
 * first, and SetUp chooses the sheet row that typing marks as entered.
 */
#include "screens/field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "test_support.h"
#include "ui/screen_kit.h"
#include "worksheet/worksheet.h"

namespace {

using platform::kBackspace;
using platform::kDown;
using platform::kEnter;
using platform::kEsc;
using platform::kTab;
using worksheet::edit_field;
using worksheet::sheet;

constexpr int kCol = 45;
constexpr int kLine = 6;
constexpr int kRow = 4;  // the worksheet row under the cursor

class FieldEditorTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    sheet.current_field = kRow;
    sheet.worksheet_mode = worksheet::kModeSaved;
  }

  int edit(const std::string& start, int width) {
    text = start;
    con.go_to(kCol, kLine);
    return edit_field(text, width);
  }

  // The field's columns as a person sees them.
  std::string field(int width) const { return con.line_text(kLine).substr(kCol - 1, width); }

  std::string text;  // the field's text
};

std::vector<int> typed(const std::string& text, std::vector<int> then = {}) {
  std::vector<int> keys(text.begin(), text.end());
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

TEST_F(FieldEditorTest, KeySequences) {
  struct Case {
    const char* name;
    const char* start;
    int width;
    std::vector<int> keys;
    // Esc returns 15 once typing has begun and 27 before it. A cursor key returns 0 and leaves its
    // second code in the queue.
    int result;
    // For "~a~{|}z" the opening ~ is kept but the later ~, {, | and } are dropped, which leaves
    // "~az".
    const char* text;
    // Stays false for the 12 and 50 column fields although text is typed there: those edits leave
    // the worksheet's marks alone.
    bool typing_began;  // the row marked entered and the worksheet changed
  } const kCases[] = {
      {"new text replaces the old", "D1N4005", 9, typed("1N914", {kEnter}), 13, "1N914", true},
      {"a full field drops the rest", "", 9, typed("ABCDEFGHIJKL", {kEnter}), 13, "ABCDEFGHI",
       true},
      {"backspace past the start", "7.5", 9,
       typed("xy", {kBackspace, kBackspace, kBackspace, kEnter}), 13, "", true},
      {"backspace corrects", "", 9, typed("12", {kBackspace, '5', kEnter}), 13, "15", true},
      {"esc brings the start back", "1.5", 9, typed("77", {kEsc}), 15, "1.5", true},
      {"cursor key keeps the typing", "1.5", 9, typed("42", {0, kDown}), 0, "42", true},
      {"cursor key before typing", "1.5", 9, {0, kDown}, 0, "1.5", false},
      {"tab before typing", "1.5", 9, {kTab}, 9, "1.5", false},
      {"enter before typing", "1.5", 9, {kEnter}, 13, "1.5", false},
      {"esc before typing", "1.5", 9, {kEsc}, 27, "1.5", false},
      {"control keys while typing are ignored", "", 9, typed("5", {kTab, 5, 19, '6', kEnter}), 13,
       "56", true},
      {"a high first key starts the text", "", 9, typed("~a~{|}z", {kEnter}), 13, "~az", true},
      {"a wide field", "ZV24.LIB", 12, typed("MODELS12.LIB+", {kEnter}), 13, "MODELS12.LIB", false},
      {"a wide field restores on esc", "EDIT", 50, typed("vi", {kEsc}), 15, "EDIT", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one sheet, so a mark left by the case before would hide a missing one here.
    sheet.entered[kRow] = 0;
    sheet.worksheet_mode = worksheet::kModeSaved;
    con.clear_keys();
    for (int k : c.keys) con.push_key(k);
    EXPECT_EQ(edit(c.start, c.width), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(sheet.entered[kRow], c.typing_began ? 1 : 0);
    EXPECT_EQ(sheet.worksheet_mode,
              c.typing_began ? worksheet::kModeChanged : worksheet::kModeSaved);
    EXPECT_EQ(con.attr(), ui::palette.attr_highlight);
    EXPECT_TRUE(con.cursor_visible());
    if (c.result == 0) {
      EXPECT_EQ(con.read_key(), kDown);  // left for the caller
    }
  }
}

TEST_F(FieldEditorTest, ShowsTheStartTextThenTheTypedTextAndThePrompt) {
  // Hidden first, so the later check proves that the editor itself turns the cursor on.
  con.set_cursor_visible(false);
  EXPECT_THROW(edit("D1N4005", 9), platform::KeysExhausted);
  EXPECT_EQ(field(9), "D1N4005  ");
  for (int col = kCol; col < kCol + 9; ++col)
    EXPECT_EQ(con.cell(col, kLine).attr, ui::palette.attr_highlight);
  EXPECT_EQ(con.where_x(), kCol);
  EXPECT_TRUE(con.cursor_visible());
  EXPECT_EQ(con.line_text(25).find("TYPE NEW DATA"), std::string::npos);

  // The first edit typed nothing and showed no prompt; one typed character is enough to replace
  // the old text and bring the prompt up.
  con.push_text("1N9");
  EXPECT_THROW(edit("D1N4005", 9), platform::KeysExhausted);
  EXPECT_EQ(field(9), "1N9      ");
  EXPECT_EQ(con.where_x(), kCol + 3);
  EXPECT_EQ(con.where_y(), kLine);
  EXPECT_EQ(con.line_text(25),
            "      TYPE NEW DATA, PRESS 'Enter'         'Esc' RETURNS TO PREVIOUS DATA       ");
}

TEST_F(FieldEditorTest, ALongerStartTextIsShownWhole) {
  // Ten characters in a field of width 4: the eleventh column is read too, to see the blank after
  // the text.
  EXPECT_THROW(edit("MODELS.LIB", 4), platform::KeysExhausted);
  EXPECT_EQ(field(11), "MODELS.LIB ");
}

}  // namespace
