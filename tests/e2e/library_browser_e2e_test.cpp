// The real program in tmux with a library of three models: F4 lists them,
// typing searches by name, F3 reopens the BJT in its worksheet with the
// figure it was saved with, and saved over its copy it is the same model
// byte for byte; Del then deletes another model, and only its lines go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::TmuxSession;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines a command printed, each ended by CR LF as the library ends them.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(LibraryBrowserEndToEnd, ListSearchReopenSaveBackAndDelete) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  const fs::path work = tmux.folder() / "ZENTRAVI";
  const fs::path library = tmux.folder() / "PR" / "ZV24.LIB";
  fs::create_directories(work);
  fs::create_directories(library.parent_path());
  for (const char* help : {"ZV24MENU.TXT", "ZV24BJT.TXT"}) {
    std::error_code ec;
    fs::copy_file(fs::path(ZV_HELP_DIR) / help, work / help, ec);
  }
  // The BJT as a save leaves it (its listing with the rows line after the
  // "*SRC=" line), a diode saved before rows lines were written, and a
  // subcircuit written by hand.
  int status = 0;
  std::string bjt = e2e::run(std::string(ZV_GEN_BINARY) + " bjt hFE=320", &status);
  ASSERT_EQ(status, 0);
  bjt.insert(bjt.find('\n') + 1, "* rows: bjt 7=320\n");
  const std::string diode = e2e::run(std::string(ZV_GEN_BINARY) + " diode", &status);
  const std::string sep = "**********\r\n";
  const std::string header =
      "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n";
  const std::string amp = ".SUBCKT AMP1 IN OUT 0\r\nR1 IN OUT 10K\r\n.ENDS AMP1\r\n";
  const std::string before = header + sep + crlf(bjt) + sep + crlf(diode) + sep + amp + sep;
  std::ofstream(library, std::ios::binary) << before;

  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY, work));
  Capture cap;
  auto press = [&](const std::string& keys, const std::function<bool(const Capture&)>& until) {
    tmux.send(keys);
    return tmux.wait_for(until, &cap);
  };
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  ASSERT_TRUE(contains(cap.row_text(25), "F4=Models")) << cap.text;
  ASSERT_TRUE(press("F4", [](const Capture& c) {
    return contains(c.row_text(1), "LIBRARY MODELS") && contains(c.text, "3 models");
  })) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(4), " SUBCKT         AMP1 ")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(5), " Diode          D1N4005 ")) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(6), " BJT            MPSA06 ")) << cap.text;

  for (const char c : std::string("mps")) tmux.type(c);
  ASSERT_TRUE(tmux.wait_for([](const Capture& c) { return contains(c.text, "Search: mps"); }, &cap))
      << cap.text;
  EXPECT_TRUE(contains(cap.row_text(4), "MPSA06")) << cap.text;
  EXPECT_FALSE(contains(cap.row_text(5), "D1N4005")) << cap.text;

  // Reopened: the BJT worksheet, hFE (row 7, on line 9) as typed.
  ASSERT_TRUE(press("F3", [](const Capture& c) {
    return contains(c.row_text(1), "[ BJT ]") && contains(c.row_text(25), "^s=Save");
  })) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(9), "320.000")) << cap.text;
  // Saved over its copy (the saved worksheet offers no; Left turns it to
  // yes): the same bytes, moved to the end as a save puts a model.
  ASSERT_TRUE(press("C-s", [](const Capture& c) { return contains(c.text, "Save BJT MPSA06"); }))
      << cap.text;
  tmux.send("Left");
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return contains(c.text, "Replace this previous BJT 'MPSA06' (y/n)?");
  })) << cap.text;
  ASSERT_TRUE(press("y", [](const Capture& c) {
    return contains(c.row_text(25), "PRESS 'Enter' TO CONTINUE");
  })) << cap.text;
  ASSERT_TRUE(press("Enter", [](const Capture& c) { return contains(c.row_text(1), "[ BJT ]"); }))
      << cap.text;
  EXPECT_EQ(e2e::read_file(library),
            header + sep + crlf(diode) + sep + amp + sep + crlf(bjt) + sep);

  // Back in the menu, the diode deleted from the library.
  ASSERT_TRUE(press("Escape", e2e::menu_shown)) << cap.text;
  ASSERT_TRUE(press("F4", [](const Capture& c) { return contains(c.text, "3 models"); }))
      << cap.text;
  tmux.send("Down");
  ASSERT_TRUE(press("Delete", [](const Capture& c) {
    return contains(c.text, "Delete Diode D1N4005 from library file ZV24.LIB?");
  })) << cap.text;
  tmux.send("Left");
  ASSERT_TRUE(press("Enter", [](const Capture& c) { return contains(c.text, "2 models"); }))
      << cap.text;
  EXPECT_EQ(e2e::read_file(library), header + sep + amp + sep + crlf(bjt) + sep);

  ASSERT_TRUE(press("Escape", e2e::menu_shown)) << cap.text;
  ASSERT_TRUE(press("Escape", [](const Capture& c) { return contains(c.text, "Exit ZENTRAVI?"); }))
      << cap.text;
  tmux.send("Enter");
  std::string ended;
  ASSERT_TRUE(tmux.wait_for_file("ZENTRAVI/status", &ended));
  EXPECT_EQ(ended, "EXIT=1\n");
}

}  // namespace
