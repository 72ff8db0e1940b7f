// The real program in a 132 x 43 tmux pane: the worksheet's form keeps its
// place, and the lower window takes the extra lines, so the whole model
// check of the diode stands in it with the status line on the last line; a
// pane made 80 x 25 meanwhile is drawn for 25 lines at the next key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::TmuxSession;

constexpr const char* kWorksheetStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(TallTerminalEndToEnd, TheLowerWindowTakesTheExtraLines) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  for (const char* help : {"ZV24MENU.TXT", "ZV24DIOD.TXT"}) {
    std::error_code ec;
    fs::copy_file(fs::path(ZV_HELP_DIR) / help, tmux.folder() / help, ec);
  }
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY, tmux.folder(), {132, 43, ""}));
  EXPECT_EQ(tmux.pane_size(), "132x43\n");

  Capture cap;
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  tmux.send("Enter");  // DIODE
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(43)) == kWorksheetStatus; }, &cap))
      << cap.text;
  EXPECT_TRUE(contains(cap.row_text(2), ".MODEL Name (D1N4005)")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(18), "[ DIODE MODEL HELP ]")) << cap.text;

  tmux.send("F6");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return contains(c.text, "7 of 7 figures simulated"); }, &cap))
      << cap.text;
  // The whole table from line 19 on, its last line above the status line.
  EXPECT_EQ(trim_right(cap.row_text(19)), " DIODE D1N4005 simulated in ngspice, figure by figure:");
  int summary = 0;
  for (int line = 19; line <= 42; ++line)
    if (contains(cap.row_text(line), "7 of 7 figures simulated")) summary = line;
  EXPECT_GT(summary, 25) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(43), "USE ARROWS")) << cap.text;

  tmux.send("Tab");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(43)) == kWorksheetStatus; }, &cap))
      << cap.text;
  e2e::run(tmux.tmux() + " resize-window -t zv -x 80 -y 25");
  tmux.send("Down");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(25)) == kWorksheetStatus; }, &cap))
      << cap.text;
  EXPECT_TRUE(contains(cap.row_text(18), "[ MODEL CHECK ]")) << cap.text;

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

}  // namespace
