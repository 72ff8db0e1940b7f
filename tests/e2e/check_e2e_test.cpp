// The real program in an 80 x 25 tmux pane: F6 in the DIODE worksheet starts
// ngspice (in a process of its own) and shows the model check in the lower
// window;
// nothing ngspice prints reaches the terminal, F2 brings the listing back,
// and the program ends with its usual status (no sanitizer report). F7 in
// the BJT worksheet shows the refined listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/tmux_session.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::TmuxSession;

constexpr const char* kWorksheetStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";

using platform::contains;

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(CheckEndToEnd, F6ShowsTheModelCheckOfTheDiode) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  for (const char* help : {"ZV24MENU.TXT", "ZV24DIOD.TXT"}) {
    std::error_code ec;
    fs::copy_file(fs::path(ZV_HELP_DIR) / help, tmux.folder() / help, ec);
  }
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY));

  Capture cap;
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  tmux.send("Enter");  // DIODE
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(25)) == kWorksheetStatus; }, &cap))
      << cap.text;

  tmux.send("F6");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) {
        return contains(c.row_text(18), "[ MODEL CHECK ]") && contains(c.row_text(22), " VL ");
      },
      &cap))
      << cap.text;
  EXPECT_EQ(trim_right(cap.row_text(19)), " DIODE D1N4005 simulated in ngspice, figure by figure:");
  EXPECT_EQ(trim_right(cap.row_text(21)).rfind(" VM       IF = 100 mA ", 0), 0u) << cap.text;
  // The form is untouched: ngspice's own lines went to the check, not here.
  EXPECT_TRUE(contains(cap.row_text(2), ".MODEL Name (D1N4005)")) << cap.text;
  for (const char* noise : {"ngspice", "Circuit:", "Note:", "stdout", "stderr"}) {
    for (int line = 2; line <= 17; ++line)
      EXPECT_FALSE(contains(cap.row_text(line), noise)) << noise << "\n" << cap.text;
  }

  tmux.send("F2");  // inside the window: the listing
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return contains(c.row_text(18), "[ GENERATED SPICE MODEL ]"); }, &cap))
      << cap.text;
  EXPECT_TRUE(contains(cap.row_text(20), ".MODEL D1N4005 D (IS=1.42N")) << cap.text;

  tmux.send("Tab");  // back to the form
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(25)) == kWorksheetStatus; }, &cap))
      << cap.text;
  tmux.send("Escape");  // nothing typed: no save question
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  tmux.send("Escape");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.text.find("Exit ZENTRAVI?") != std::string::npos; }, &cap))
      << cap.text;
  tmux.send("Enter");
  std::string status;
  ASSERT_TRUE(tmux.wait_for_file("status", &status)) << tmux.capture().text;
  EXPECT_EQ(status, "EXIT=1\n");
}

TEST(CheckEndToEnd, F7ShowsTheRefinedBjt) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  for (const char* help : {"ZV24MENU.TXT", "ZV24BJT.TXT"}) {
    std::error_code ec;
    fs::copy_file(fs::path(ZV_HELP_DIR) / help, tmux.folder() / help, ec);
  }
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY));

  Capture cap;
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  tmux.send("b");  // BJT, the first kind with that initial
  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) {
        return trim_right(c.row_text(25)) == kWorksheetStatus &&
               contains(c.row_text(2), ".MODEL Name (MPSA06)");
      },
      &cap))
      << cap.text;

  tmux.send("F7");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return contains(c.row_text(18), "[ REFINED SPICE MODEL ]"); }, &cap))
      << cap.text;
  EXPECT_EQ(trim_right(cap.row_text(20)).rfind(" * refined: ", 0), 0u) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(20), "all figures within 2 %")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(21), ".MODEL MPSA06 NPN (")) << cap.text;

  tmux.send("Tab");  // back to the form, which shows its own status line
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(25)) == kWorksheetStatus; }, &cap))
      << cap.text;
  tmux.send("Escape");  // the refined listing is a change: the save question
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) {
        return c.text.find("Save BJT MPSA06 in library file") != std::string::npos;
      },
      &cap))
      << cap.text;
  tmux.send("n");
  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.text.find("Nothing was saved.") != std::string::npos; },
      &cap))
      << cap.text;
  tmux.send("Enter");
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  tmux.send("Escape");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.text.find("Exit ZENTRAVI?") != std::string::npos; }, &cap))
      << cap.text;
  tmux.send("Enter");
  std::string status;
  ASSERT_TRUE(tmux.wait_for_file("status", &status)) << tmux.capture().text;
  EXPECT_EQ(status, "EXIT=1\n");
}

}  // namespace
