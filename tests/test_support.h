// Shared test scaffolding: a fresh program state on an in-memory console,
// and a temporary folder that is the current folder during a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/memory_console.h"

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

}  // namespace testing_support
