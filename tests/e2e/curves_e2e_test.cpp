// The real program in an 80 x 25 tmux pane: F8 in the BJT worksheet opens
// the plot window with the curves of the model, its title naming the curve,
// the axes labelled with their units and the line drawn in braille; Right
// steps to the next curve, Tab returns to the form with the plot in the
// lower window.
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
constexpr int kTitleLine = 7;  // the plot window's title while it has the keys

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Whether a line holds a braille character (U+2800 to U+28FF).
bool has_braille(const std::string& text) {
  return contains(text, "\xE2\xA0") || contains(text, "\xE2\xA1") || contains(text, "\xE2\xA2") ||
         contains(text, "\xE2\xA3");
}

TEST(CurvesEndToEnd, F8OpensThePlotWindowOfTheBjt) {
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

  tmux.send("F8");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) {
        return contains(c.row_text(kTitleLine), "[ CURVE 1/6: hFE(IC), VCE = 5 V ]");
      },
      &cap))
      << cap.text;
  // The y axis' label with the legend, the x axis' label with its unit.
  EXPECT_EQ(trim_right(cap.row_text(kTitleLine + 1)).rfind("hFE ", 0), 0u) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(kTitleLine + 1), "default")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(24), "IC (A)")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(24), "100n")) << cap.text;
  int braille_lines = 0;
  for (int line = kTitleLine + 2; line <= 22; ++line)
    braille_lines += has_braille(cap.row_text(line));
  EXPECT_GE(braille_lines, 8) << cap.text;
  // The form above the window stays.
  EXPECT_TRUE(contains(cap.row_text(2), ".MODEL Name (MPSA06)")) << cap.text;

  tmux.send("Right");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) {
        return contains(c.row_text(kTitleLine), "[ CURVE 2/6: VCE(sat)(IC), IB = IC/10 ]");
      },
      &cap))
      << cap.text;
  EXPECT_EQ(trim_right(cap.row_text(kTitleLine + 1)).rfind("VCE(sat) (V) ", 0), 0u) << cap.text;

  tmux.send("Tab");  // back to the form, the plot in the lower window
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return trim_right(c.row_text(25)) == kWorksheetStatus; }, &cap))
      << cap.text;
  EXPECT_TRUE(contains(cap.row_text(18), "[ CURVE 2/6: VCE(sat)(IC)")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(8), "Max. Continuous Collector Current, ICmax")) << cap.text;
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
