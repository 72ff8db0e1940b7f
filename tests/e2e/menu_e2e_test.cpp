// The real program in an 80 x 25 tmux pane: the menu appears, keys move the
// highlight, F9 switches the colours, Esc and Enter end it with status 1 and
// the configuration file at its defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::menu_shown;
using e2e::read_file;
using e2e::run;
using e2e::TmuxSession;

struct Entry {
  int column, line;
};
constexpr Entry kEntries[12] = {{15, 11}, {15, 12}, {15, 13}, {15, 14}, {15, 15}, {15, 16},
                                {44, 11}, {44, 12}, {44, 13}, {44, 14}, {44, 15}, {44, 16}};

// The entry drawn like the menu's background (the highlight colour); -1 when
// not exactly one is.
int highlighted(const Capture& cap) {
  const std::string background = cap.at(1, 8).style;
  int found = -1;
  for (int i = 0; i < 12; ++i) {
    if (cap.at(kEntries[i].column, kEntries[i].line).style == background) {
      if (found != -1) return -1;
      found = i;
    }
  }
  return found;
}

TEST(MenuEndToEnd, MoveHighlightToggleColoursAndExit) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";

  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  for (const char* help : {"ZV24MENU.TXT", "ZV24BJT.TXT"}) {
    std::error_code ec;
    fs::copy_file(fs::path(ZV_HELP_DIR) / help, tmux.folder() / help, ec);
  }
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY));

  Capture cap;
  ASSERT_TRUE(tmux.wait_for(menu_shown, &cap)) << cap.text;
  EXPECT_EQ(tmux.pane_size(), "80x25\n");
  EXPECT_EQ(highlighted(cap), 0) << cap.text;
  EXPECT_NE(cap.row_text(9).find("╔══════════════════ SELECT DEVICE TYPE ════"), std::string::npos)
      << cap.row_text(9);
  EXPECT_NE(cap.row_text(11).find("DIODE"), std::string::npos);
  EXPECT_NE(cap.row_text(16).find("SIDAC"), std::string::npos);
  const std::string window_style = cap.at(10, 10).style;
  const std::string entry_style = cap.at(15, 12).style;
  EXPECT_EQ(entry_style, window_style);
  EXPECT_NE(window_style, cap.at(1, 8).style);

  struct Step {
    const char* keys;  // tmux key names
    int highlighted;
  } const kSteps[] = {
      {"Down", 1},   // ZENER DIODE
      {"Right", 7},  // POWER MOSFET
      {"p", 3},      // after POWER MOSFET the next P is POWER BJT
      {"Up", 2},     // BJT
      {"End", 11},   // SIDAC
      {"s", 9},      // SCR, wrapping
      {"Home", 0},   // DIODE
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.keys);
    tmux.send(s.keys);
    EXPECT_TRUE(
        tmux.wait_for([&](const Capture& c) { return highlighted(c) == s.highlighted; }, &cap))
        << "highlighted " << highlighted(cap) << "\n"
        << cap.text;
  }

  // F9: other colours on the box; a second F9 brings the first ones back.
  tmux.send("F9");
  EXPECT_TRUE(tmux.wait_for(
      [&](const Capture& c) { return menu_shown(c) && c.at(10, 10).style != window_style; }, &cap))
      << cap.text;
  EXPECT_EQ(highlighted(cap), 0);
  tmux.send("F9");
  EXPECT_TRUE(tmux.wait_for(
      [&](const Capture& c) { return menu_shown(c) && c.at(10, 10).style == window_style; }, &cap))
      << cap.text;
  EXPECT_EQ(highlighted(cap), 0);

  // Esc asks; Enter takes the offered yes.
  tmux.send("Escape");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.text.find("Exit ZENTRAVI?") != std::string::npos; }, &cap))
      << cap.text;
  EXPECT_NE(cap.row_text(23).find("[yes][no]"), std::string::npos) << cap.row_text(23);
  tmux.send("Enter");

  std::string status;
  ASSERT_TRUE(tmux.wait_for_file("status", &status)) << tmux.capture().text;
  EXPECT_EQ(status, "EXIT=1\n");
  EXPECT_EQ(read_file(tmux.folder() / "ZV24.CF"), "..\\PR,ZV24.LIB,EDIT,1,1,0");
}

}  // namespace

namespace {

// The conventions of a terminal program on a 24-line terminal: the menu
// help loses a line, Esc pressed twice at once reaches the exit question,
// NO_COLOR starts in monochrome; too small a terminal shows its notice and
// Esc there ends the program as a confirmed exit would.
TEST(MenuEndToEnd, TwentyFourLinesEscapesNoColourAndTheSizeNotice) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  std::error_code ec;
  fs::copy_file(fs::path(ZV_HELP_DIR) / "ZV24MENU.TXT", tmux.folder() / "ZV24MENU.TXT", ec);
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY, tmux.folder(), {80, 24, "NO_COLOR=1"}));

  Capture cap;
  ASSERT_TRUE(tmux.wait_for(menu_shown, &cap)) << cap.text;
  EXPECT_EQ(tmux.pane_size(), "80x24\n");
  EXPECT_NE(cap.row_text(24).find("F1=Help"), std::string::npos) << cap.text;
  // Monochrome: the menu box is drawn like the entries, white on black.
  const std::string mono_window = cap.at(10, 10).style;

  tmux.send("F1");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.row_text(24).find("Esc = Return") != std::string::npos; },
      &cap))
      << cap.text;
  EXPECT_NE(cap.row_text(23).find_first_not_of(' '), std::string::npos) << "help text on line 23";

  // Keys typed at once after an Esc are each taken: Esc, F1, Esc leave the
  // help, open it again and leave it again.
  tmux.send("Escape F1 Escape");
  ASSERT_TRUE(tmux.wait_for(menu_shown, &cap)) << cap.text;
  EXPECT_EQ(cap.text.find("Exit ZENTRAVI?"), std::string::npos) << cap.text;
  tmux.send("F1");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.row_text(24).find("Esc = Return") != std::string::npos; },
      &cap))
      << cap.text;

  tmux.send("Escape Escape");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.text.find("Exit ZENTRAVI?") != std::string::npos; }, &cap))
      << cap.text;
  tmux.send("Right Enter");  // no: the menu stays
  ASSERT_TRUE(tmux.wait_for(menu_shown, &cap)) << cap.text;
  EXPECT_EQ(cap.at(10, 10).style, mono_window);

  // F9 under NO_COLOR shows colours; the stored flag is not changed by it.
  tmux.send("F9");
  ASSERT_TRUE(tmux.wait_for(
      [&](const Capture& c) { return menu_shown(c) && c.at(10, 10).style != mono_window; }, &cap))
      << cap.text;

  // Too small: the notice, then Esc ends the program with status 1.
  tmux.send("F9");  // back to the flag's monochrome: a changed setting to write
  ASSERT_TRUE(tmux.wait_for(
      [&](const Capture& c) { return menu_shown(c) && c.at(10, 10).style == mono_window; }, &cap))
      << cap.text;
  run(tmux.tmux() + " resize-window -t zv -x 70 -y 24 2>&1");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) {
        return c.text.find("ZENTRAVI needs a terminal of at least 80 x 24 characters.") !=
               std::string::npos;
      },
      &cap))
      << cap.text;
  tmux.send("Escape");
  std::string status;
  ASSERT_TRUE(tmux.wait_for_file("status", &status)) << tmux.capture().text;
  EXPECT_EQ(status, "EXIT=1\n");
  EXPECT_EQ(read_file(tmux.folder() / "ZV24.CF"), "..\\PR,ZV24.LIB,EDIT,0,1,0");
}

}  // namespace
