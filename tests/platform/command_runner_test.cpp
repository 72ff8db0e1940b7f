/*
 * Checks that shell_quote turns a text into one literal shell word and that run_command runs a
 * line through the shell and returns its status. The tests run real commands; the fixture's
 * console counts how often it was suspended, and files in a temporary folder show what a command
 * did.
 */
#include "platform/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "test_support.h"

namespace {

using testing_support::ProgramTest;
using testing_support::TempFolder;

// Inside single quotes only the quote itself is special, so each one becomes close, escaped quote,
// reopen: it's gives 'it'\''s'. An empty text still needs '' or the argument would vanish.
TEST(ShellQuoteTest, MakesOneSingleQuotedWord) {
  struct Case {
    const char* text;
    const char* expected;
  } kCases[] = {
      {"", "''"},
      {"ZV24.LIB", "'ZV24.LIB'"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"''", "''\\'''\\'''"},
      {"$(x) `y` \\ \"z\"", "'$(x) `y` \\ \"z\"'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::shell_quote(c.text), c.expected);
  }
}

using RunCommandTest = ProgramTest;

TEST_F(RunCommandTest, ReturnsTheStatusAndSuspendsTheConsole) {
  struct Case {
    const char* line;
    // Death by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
    int status;
  } kCases[] = {
      {"exit 3", 3},
      {"true", 0},
      {"zv_no_such_command_here 2>/dev/null", 127},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  int suspends = con.suspend_count();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(platform::run_command(c.line), c.status);
    EXPECT_EQ(con.suspend_count(), ++suspends);
  }
}

TEST_F(RunCommandTest, QuotedArgumentArrivesAsOneWordAndRunsNothing) {
  TempFolder folder;
  // The script records its argument count and first argument; a split word would change the
  // leading 1.
  folder.write("args.sh", "printf '%s\\n' \"$#\" \"$1\" > args.out\n");
  const std::string text = "my lib's; name $(touch ran1) `touch ran2` \"x\" \\ & | > ran3";
  EXPECT_EQ(platform::run_command("sh ./args.sh " + platform::shell_quote(text)), 0);
  EXPECT_EQ(folder.read("args.out"), "1\n" + text + "\n");
  EXPECT_FALSE(folder.exists("ran1"));
  EXPECT_FALSE(folder.exists("ran2"));
  EXPECT_FALSE(folder.exists("ran3"));
}

TEST_F(RunCommandTest, InterruptGoesToTheCommandNotToTheProgram) {
  struct sigaction before {};
  // A null new action only reads the current one.
  sigaction(SIGINT, nullptr, &before);
  // The command interrupts its parent (us) and then itself: we survive and
  // see the command ended by SIGINT.
  EXPECT_EQ(platform::run_command("kill -INT $PPID; kill -INT $$; exit 0"), 128 + SIGINT);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the program's own SIGINT action is back";
}

}  // namespace
