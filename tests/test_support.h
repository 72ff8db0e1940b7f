// Shared test scaffolding: a fresh program state on an in-memory console,
// and a temporary folder that is the current folder during a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_console.h"
#include "worksheet/generator.h"

namespace testing_support {

// Every test that touches program state derives from this: it resets all
// program-wide records, puts an in-memory console in place and fixes the
// date at 03-07-97.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  platform::MemoryConsole con;
};

// What a test gives the in-memory console's on_empty: called when the
// screen waits and no key is left.
using OnEmpty = std::function<bool(platform::MemoryConsole&)>;

// An on_empty that answers a notice box (the "[ Press any key ]" of a
// message box on screen) with Enter and adds its text to `notices`; when no
// notice waits, `next` is asked (none: the console runs out of keys).
OnEmpty answering_notices(std::vector<std::string>& notices, OnEmpty next = nullptr);

// What the device menu does before it opens a device: its index, the lower
// window drawn anew from its top, the cursor on row 0, the labels printed.
void open_like_menu(int device_index);

// A look at the screen as the worksheet waits, then the keys typed next.
struct Stage {
  std::function<void()> check;
  std::vector<int> keys;
};

// How run_stages runs the worksheet.
struct StageRun {
  std::vector<int> first = {};  // typed before the first wait
  // After the last stage (or one without keys) the worksheet is left, with
  // no save question; otherwise the console runs out of keys.
  bool leave = false;
  // When given, notice boxes are answered and their texts kept here.
  std::vector<std::string>* notices = nullptr;
};

// Runs the kind's worksheet on con: whenever the keys are used up, the
// next stage's check looks at the screen and its keys are typed. Fails the
// test when the worksheet is left before every stage ran.
void run_stages(platform::MemoryConsole& con, const worksheet::DeviceKind& kind,
                const std::vector<Stage>& stages, const StageRun& how = {});

// Runs a screen on the console; each time it waits with no key queued, the
// next step looks at the screen and queues keys. Fails the test when the
// screen returns before the last step.
void run_script(platform::MemoryConsole& con, const std::function<void()>& screen,
                std::vector<std::function<void()>> steps);

// A fresh temporary folder made the current folder for the test's lifetime.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file relative to the folder.
  void write(const std::string& name, const std::string& bytes) const;
  // Reads a file relative to the folder ("" when missing).
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// A help file as the program ships it (help/ of the source tree).
struct ShippedHelp {
  std::string bytes;               // the whole file
  std::vector<std::string> lines;  // the lines ended by CR LF, without it
  bool ends_with_crlf = false;     // no text after the last CR LF
};
ShippedHelp shipped_help(const std::string& name);

// Every line plain printable ASCII of at most 79 characters, so that the
// viewer shows it whole; no bare CR or LF in the file.
void expect_plain_help_lines(const ShippedHelp& help);

// A shell command run to its end: its exit status (128 + the signal when a
// signal ended it) and what it wrote to standard output.
struct CommandRun {
  int status = -1;
  std::string out;
};
CommandRun run_command(const std::string& command);

}  // namespace testing_support
