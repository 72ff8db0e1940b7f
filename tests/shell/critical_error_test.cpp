/*
 * Drives the shell's critical-error code with scripted keys and checks both what it returns and
 * what it leaves on the screen. The wording table is tested on its own. The other tests run on the
 * fixture's in-memory console, where the keys are queued before the call because the prompt reads
 * until it gets an answer. Afterwards the screen rows show the prompt followed by the echoed keys.
 */
#include "shell/critical_error.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Only the low byte of the code picks the text: 0x1F0A ends in 0x0A and reads as 10, 0x100 reads
// as 0, and -1 reads as 255, which has no text.
TEST(DiskErrorText, TableByLowByte) {
  struct Case {
    int code;
    const char* text;
  } const kCases[] = {
      {0, "write protect"},        {1, "unknown unit"},       {2, "Drive open/empty"},
      {3, "unknown command"},      {4, "data error (CRC)"},   {5, "bad request"},
      {6, "seek error"},           {7, "unknown media type"}, {8, "sector not found"},
      {9, "printer out of paper"}, {10, "write fault"},       {11, "read fault"},
      {12, "general failure"},     {13, "reserved"},          {14, "reserved"},
      {15, "invalid disk change"}, {16, "unknown error"},     {255, "unknown error"},
      {0x1F0A, "write fault"},     {0x100, "write protect"},  {-1, "unknown error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(shell::disk_error_text(c.code), c.text);
  }
}

class CriticalError : public testing_support::ProgramTest {};

// Drive 0 is A, and the answer is returned as true for a retry. An error on another device returns
// false even after R, and its prompt neither names a drive nor offers a choice.
TEST_F(CriticalError, PromptsAndAnswers) {
  struct Case {
    const char* name;
    bool is_disk;
    int drive;
    int code;
    const char* keys;
    bool retry;
    std::string line;  // line 6 afterwards: the prompt and the echoed keys
  } const kCases[] = {
      {"disk, retry", true, 0, 0, "r", true,
       "Disk error: write protect on drive A R)etry, A)bort: r"},
      {"disk, upper-case R", true, 2, 10, "R", true,
       "Disk error: write fault on drive C R)etry, A)bort: R"},
      {"disk, abort after other keys", true, 1, 0x0C02, "xq a", false,
       "Disk error: Drive open/empty on drive B R)etry, A)bort: xq a"},
      {"disk, A", true, 0, 11, "A", false, "Disk error: read fault on drive A R)etry, A)bort: A"},
      {"disk, code without a text", true, 0, 40, "a", false,
       "Disk error: unknown error on drive A R)etry, A)bort: a"},
      {"other device, R still fails", false, 0, 9, "r", false, "Device errorr"},
      {"other device, A", false, 3, 2, "za", false, "Device errorza"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    con.clear_keys();
    con.set_attr(7);
    con.clear_screen();
    con.go_to(20, 4);  // somewhere on the screen, as a file operation left it
    con.push_text(c.keys);
    EXPECT_EQ(shell::critical_error_handler(c.is_disk, c.drive, c.code), c.retry);
    // Keys that are no answer are consumed too: "xq a" takes four reads before the abort.
    EXPECT_EQ(con.keys_left(), 0u);
    // "\r\n\n": back to column 1, two lines down.
    EXPECT_EQ(con.line_text(4), std::string(80, ' '));
    EXPECT_EQ(con.line_text(5), std::string(80, ' '));
    // From row 4 the two line feeds lead to row 6. Padding to 80 columns compares the whole row,
    // so stray text after the echo would fail.
    EXPECT_EQ(con.line_text(6), c.line + std::string(80 - c.line.size(), ' '));
    EXPECT_EQ(con.line_text(7), std::string(80, ' '));
  }
}

// R answers 1 and A answers 2, in either case. Other printable keys are echoed while the prompt
// waits on; carriage return and Esc leave no trace, so "\r\x1bxyR" shows as "xyR".
TEST_F(CriticalError, PromptTakesOnlyRAndA) {
  struct Case {
    const char* keys;
    int answer;
    const char* echoed;
  } const kCases[] = {
      {"r", 1, "r"}, {"R", 1, "R"}, {"a", 2, "a"}, {"A", 2, "A"}, {"\r\x1bxyR", 1, "xyR"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    con.clear_keys();
    con.set_attr(7);
    con.clear_screen();
    con.push_text(c.keys);
    EXPECT_EQ(shell::retry_abort_prompt("Go? "), c.answer);
    EXPECT_EQ(con.line_text(1).substr(0, 4 + std::string(c.echoed).size()),
              std::string("Go? ") + c.echoed);
  }
}

TEST_F(CriticalError, CursorKeysAreNoAnswer) {
  // The second code of Insert is the code of "R": it must not retry.
  con.push_ext(82);
  con.push_ext(30);  // and that of Alt+A is no abort either
  con.push_key('a');
  EXPECT_EQ(shell::retry_abort_prompt("? "), 2);
  // The prompt fills two columns and the echoed "a" the third; the blank after it shows that the
  // two extended keys printed nothing.
  EXPECT_EQ(con.line_text(1).substr(0, 4), "? a ");
}

TEST_F(CriticalError, PromptKeepsTheColours) {
  con.set_attr(0x1E);
  con.push_key('r');
  shell::retry_abort_prompt("Text");
  EXPECT_EQ(con.cell(1, 1).attr, 0x1E);
  EXPECT_EQ(con.cell(5, 1).attr, 0x1E);  // the echoed key
  EXPECT_EQ(con.attr(), 0x1E);
}

}  // namespace
