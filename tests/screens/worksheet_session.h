// A worksheet driven on the in-memory console as a person would: opened as
// the menu opens it, each wait for a key answered by the test's step, and
// left with Esc (without the save question) when a step types nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/memory_console.h"
#include "platform/text.h"
#include "test_support.h"
#include "worksheet/generator.h"

namespace testing_support {

// Keeps what the screen showed each time it was handed to the terminal
// while no key was asked for: a notice that stays up while ngspice runs.
class RecordingConsole : public platform::MemoryConsole {
 public:
  void present() override { shown.push_back(screen_text()); }
  std::vector<std::string> shown;
};

class WorksheetSession : public ProgramTest {
 protected:
  // The kind's help file in the test's folder, the menu's settings for
  // opening it.
  void open(const worksheet::DeviceKind& kind);

  // Line n as a person reads it, without the blanks at its end.
  std::string line(int n) const;

  // Runs the worksheet; each time the screen waits with no key left,
  // `step` is called with its count and pushes the next keys (none: leave).
  void run(const std::function<void(int)>& step);

  RecordingConsole screen;
  TempFolder folder;

 private:
  const worksheet::DeviceKind* kind_ = nullptr;
};

using platform::contains;

}  // namespace testing_support
