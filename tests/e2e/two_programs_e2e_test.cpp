// Two real programs on one library, each in its own tmux pane, started in
// folders A and B beside the library folder PR: A waits at the replace
// question for its earlier copy while B saves another model; when A answers,
// both models are in the library and A's old copy is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::TmuxSession;

constexpr const char* kHeaderStart = "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3 ";
constexpr const char* kSep = "**********\r\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A program's pane: sends a key and waits for what it shows.
struct Pane {
  TmuxSession& tmux;
  Capture cap;
  bool press(const std::string& key, const std::function<bool(const Capture&)>& shown) {
    tmux.send(key);
    return tmux.wait_for(shown, &cap);
  }
};

bool worksheet_of(const Capture& c, const std::string& kind) {
  return contains(c.row_text(1), "[ " + kind + " ]") && contains(c.row_text(25), "^s=Save");
}

TEST(TwoProgramsEndToEnd, ASaveWhileAnotherWaitsAtItsQuestionIsKept) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession first;
  TmuxSession second;
  ASSERT_FALSE(first.folder().empty());
  const fs::path root = first.folder();
  for (const char* name : {"A", "B", "PR"}) fs::create_directory(root / name);
  for (const char* program : {"A", "B"})
    for (const char* help : {"ZV24MENU.TXT", "ZV24DIOD.TXT", "ZV24ZENR.TXT"})
      fs::copy_file(fs::path(ZV_HELP_DIR) / help, root / program / help);
  const fs::path library = root / "PR" / "ZV24.LIB";
  const std::string old_copy = "*SRC=D1N4005;D1N4005;Diode;Si;old\r\n.MODEL D1N4005 D(IS=1N)\r\n";
  {
    const std::string before =
        std::string(kHeaderStart) + " 03/97 >------\r\n" + kSep + old_copy + kSep;
    FILE* f = std::fopen(library.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(before.data(), 1, before.size(), f);
    std::fclose(f);
  }
  ASSERT_TRUE(first.start(ZV_PROGRAM_BINARY, root / "A"));
  ASSERT_TRUE(second.start(ZV_PROGRAM_BINARY, root / "B"));
  Pane a{first, {}};
  Pane b{second, {}};

  // A: the diode, saved; its earlier copy is shown with the replace question.
  ASSERT_TRUE(first.wait_for(e2e::menu_shown, &a.cap)) << a.cap.text;
  ASSERT_TRUE(a.press("Enter", [](const Capture& c) { return worksheet_of(c, "DIODE"); }))
      << a.cap.text;
  ASSERT_TRUE(a.press("C-s", [](const Capture& c) {
    return contains(c.text, "Save DIODE D1N4005 in library file ZV24.LIB?");
  })) << a.cap.text;
  // An unchanged worksheet offers no: Left turns it to yes.
  ASSERT_TRUE(a.press("Left", [](const Capture& c) { return e2e::offered_answer(c) == "yes"; }))
      << a.cap.text;
  ASSERT_TRUE(a.press("Enter", [](const Capture& c) {
    return contains(c.text, " Replace this previous DIODE 'D1N4005' (y/n)? y");
  })) << a.cap.text;

  // B, meanwhile: the zener diode, saved beside it.
  ASSERT_TRUE(second.wait_for(e2e::menu_shown, &b.cap)) << b.cap.text;
  ASSERT_TRUE(b.press("Down", [](const Capture& c) { return e2e::menu_shown(c); })) << b.cap.text;
  ASSERT_TRUE(b.press("Enter", [](const Capture& c) { return worksheet_of(c, "ZENER DIODE"); }))
      << b.cap.text;
  ASSERT_TRUE(b.press("C-s", [](const Capture& c) {
    return contains(c.text, "Save ZENER DIODE D1N4733 in library file ZV24.LIB?");
  })) << b.cap.text;
  ASSERT_TRUE(b.press("Left", [](const Capture& c) { return e2e::offered_answer(c) == "yes"; }))
      << b.cap.text;
  ASSERT_TRUE(b.press("Enter", [](const Capture& c) {
    return worksheet_of(c, "ZENER DIODE") && !contains(c.text, "Save ZENER DIODE");
  })) << b.cap.text;
  const std::string with_zener = e2e::read_file(library);
  ASSERT_TRUE(contains(with_zener, ".SUBCKT D1N4733 ")) << with_zener;
  ASSERT_TRUE(contains(with_zener, old_copy)) << with_zener;

  // A answers: its old copy goes, B's model stays.
  ASSERT_TRUE(a.press("y", [](const Capture& c) {
    return contains(c.text, "Replacing previous DIODE 'D1N4005'.") &&
           contains(c.row_text(25), "PRESS 'Enter' TO CONTINUE");
  })) << a.cap.text;
  ASSERT_TRUE(a.press("Enter", [](const Capture& c) {
    return worksheet_of(c, "DIODE") && !contains(c.text, "SAVE MODEL/SUBCIRCUIT");
  })) << a.cap.text;
  EXPECT_FALSE(contains(a.cap.text, "changed meanwhile")) << "its answer still applied";

  const std::string after = e2e::read_file(library);
  EXPECT_FALSE(contains(after, old_copy)) << after;
  EXPECT_EQ(count_of(after, ".SUBCKT D1N4733 "), 1u) << after;
  EXPECT_EQ(count_of(after, ".MODEL D1N4005 D "), 1u) << after;
  EXPECT_LT(after.find(".SUBCKT D1N4733 "), after.find(".MODEL D1N4005 D ")) << after;
  EXPECT_EQ(after.rfind(kHeaderStart, 0), 0u) << after;
  EXPECT_EQ(after.substr(after.size() - 12), kSep);
}

}  // namespace
