// The program as installed (bin/ and share/zentravi/ side by side) started
// in an empty folder: the first save offers to make the library folder
// ..\PR, and after Y the model is in a new library there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/tmux_session.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::TmuxSession;

using platform::contains;

// Each key goes out only after the screen it answers has appeared, and the file is read last, once
// the worksheet is back.
TEST(LibraryEndToEnd, AnInstalledProgramInAnEmptyFolderSavesItsFirstModelAfterY) {
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";
  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  // The help files go only under share/zentravi, and the start folder stays empty, so nothing the
  // program needs lies beside it there.
  const fs::path prefix = tmux.folder() / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "zentravi");
  fs::copy_file(ZV_PROGRAM_BINARY, prefix / "bin" / "zentravi");
  for (const auto& help : fs::directory_iterator(ZV_HELP_DIR))
    fs::copy_file(help.path(), prefix / "share" / "zentravi" / help.path().filename());
  // The library path ..\PR is taken from this folder, so home/empty leads to home/PR, which does
  // not exist yet.
  const fs::path work = tmux.folder() / "home" / "empty";
  fs::create_directories(work);
  ASSERT_TRUE(tmux.start((prefix / "bin" / "zentravi").string(), work));

  Capture cap;
  auto press = [&](const std::string& keys, const std::function<bool(const Capture&)>& until) {
    tmux.send(keys);
    return tmux.wait_for(until, &cap);
  };
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  ASSERT_TRUE(press("Enter", [](const Capture& c) { return contains(c.text, "D1N4005"); }))
      << cap.text;
  ASSERT_TRUE(press("C-s", [](const Capture& c) {
    return contains(c.text, "Save DIODE D1N4005 in library file ZV24.LIB?");
  })) << cap.text;
  // Choosing yes by its letter makes the next Enter independent of which answer the question
  // offers for an unchanged worksheet.
  tmux.send("y");
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return contains(c.text, "Library folder ..\\PR does not exist. Create it?");
  })) << cap.text;
  // Enter alone takes the offered answer, which creates the folder; the notice about the new file
  // follows.
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return contains(c.text, "Old file ZV24.LIB not found. Creating new file.");
  })) << cap.text;
  // The model name also stands in the save question, so the notice must be gone too.
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return !contains(c.text, "Creating new file") && contains(c.text, "D1N4005");
  })) << cap.text;

  const std::string library = e2e::read_file(tmux.folder() / "home" / "PR" / "ZV24.LIB");
  EXPECT_TRUE(contains(library, "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI "))
      << library;
  EXPECT_TRUE(contains(library, "\r\n.MODEL D1N4005 D ")) << library;
  // Ten asterisks and CR LF make the 12 characters compared: the separator closes the file.
  EXPECT_EQ(library.substr(library.size() - 12), "**********\r\n");
  EXPECT_FALSE(fs::exists(work / "ZV24.LIB"));
}

}  // namespace
