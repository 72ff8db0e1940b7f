#include "ui/critical_error.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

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
    EXPECT_STREQ(ui::disk_error_text(c.code), c.text);
  }
}

class CriticalError : public testing_support::ProgramTest {};

// The prompt stands alone on line 25 over whatever was there, takes only R
// or A (other keys are not echoed), and gives the line back afterwards; a
// second prompt after R takes the same line, so the screen never scrolls.
TEST_F(CriticalError, PromptsAndAnswers) {
  struct Case {
    const char* name;
    bool is_disk;
    int drive;
    int code;
    const char* keys;
    bool retry;
    std::string prompt;  // line 25 while the answer is awaited
  } const kCases[] = {
      {"disk, retry", true, 0, 0, "r", true,
       "Disk error: write protect on drive A R)etry, A)bort: "},
      {"disk, upper-case R", true, 2, 10, "R", true,
       "Disk error: write fault on drive C R)etry, A)bort: "},
      {"disk, abort after other keys", true, 1, 0x0C02, "xq a", false,
       "Disk error: Drive open/empty on drive B R)etry, A)bort: "},
      {"disk, A", true, 0, 11, "A", false, "Disk error: read fault on drive A R)etry, A)bort: "},
      {"disk, code without a text", true, 0, 40, "a", false,
       "Disk error: unknown error on drive A R)etry, A)bort: "},
      {"other device, R still fails", false, 0, 9, "r", false, "Device error"},
      {"other device, A", false, 3, 2, "za", false, "Device error"},
  };
  const auto padded = [](const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    con.clear_keys();
    con.set_attr(7);
    con.clear_screen();
    con.go_to(1, 1);
    con.write("TITLE BAR");
    con.go_to(1, 25);
    con.write("STATUS LINE");
    con.go_to(20, 4);  // somewhere on the screen, as a file operation left it
    std::vector<std::string> shown;
    con.on_empty = [&](platform::MemoryConsole& console) {
      if (!shown.empty()) return false;
      shown.push_back(console.line_text(25));
      console.push_text(c.keys);
      return true;
    };
    EXPECT_EQ(ui::critical_error_handler(c.is_disk, c.drive, c.code), c.retry);
    con.on_empty = nullptr;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], padded(c.prompt));
    EXPECT_EQ(con.line_text(25), padded("STATUS LINE"));
    EXPECT_EQ(con.line_text(1), padded("TITLE BAR"));
    EXPECT_EQ(con.where_x(), 20);
    EXPECT_EQ(con.where_y(), 4);
  }
}

// A console that records line 25 each time the screen is shown.
class RecordingConsole : public platform::MemoryConsole {
 public:
  void present() override {
    shown.push_back(line_text(25));
    first_cell_attr.push_back(cell(1, 25).attr);
  }
  std::vector<std::string> shown;
  std::vector<int> first_cell_attr;
};

TEST_F(CriticalError, PromptTakesOnlyRAndAAndEchoesOnlyThem) {
  struct Case {
    const char* keys;
    int answer;
    const char* echoed;
  } const kCases[] = {
      {"r", 1, "r"}, {"R", 1, "R"}, {"a", 2, "a"}, {"A", 2, "A"}, {"\r\x1bxyR", 1, "R"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    RecordingConsole recording;
    platform::set_console(&recording);
    recording.push_text(c.keys);
    EXPECT_EQ(ui::retry_abort_prompt("Go? "), c.answer);
    platform::set_console(&con);
    ASSERT_FALSE(recording.shown.empty());
    // Every key but the answer left the prompt as it was; the answer shows.
    for (size_t i = 0; i + 1 < recording.shown.size(); ++i)
      EXPECT_EQ(recording.shown[i].substr(0, 5), "Go?  ");
    EXPECT_EQ(recording.shown.back().substr(0, 5), std::string("Go? ") + c.echoed);
    EXPECT_EQ(recording.line_text(25), std::string(80, ' '));  // given back
  }
}

TEST_F(CriticalError, CursorKeysAreNoAnswer) {
  // The second code of Insert is the code of "R": it must not retry.
  con.push_ext(82);
  con.push_ext(30);  // and that of Alt+A is no abort either
  con.push_key('a');
  EXPECT_EQ(ui::retry_abort_prompt("? "), 2);
  EXPECT_EQ(con.keys_left(), 0u);
}

// The prompt is drawn in the colours of the moment (no box, no colour of
// its own); the line then gets its own colours back.
TEST_F(CriticalError, PromptKeepsTheColours) {
  RecordingConsole recording;
  platform::set_console(&recording);
  recording.set_attr(0x1E);
  recording.push_key('r');
  ui::retry_abort_prompt("Text");
  platform::set_console(&con);
  ASSERT_FALSE(recording.first_cell_attr.empty());
  EXPECT_EQ(recording.first_cell_attr.front(), 0x1E);
  EXPECT_EQ(recording.cell(1, 25).attr, 7);
  EXPECT_EQ(recording.attr(), 0x1E);
}

}  // namespace
