// What every fuzz target shares: a private working folder made the current
// folder once, the program's start state before each input, and a reader
// that takes the input apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memory_console.h"

namespace fuzzing {

// The in-memory console the targets drive; set as the program's console.
extern platform::MemoryConsole* console;

// Makes (once) a private folder under TMPDIR (/dev/shm when there is one)
// and goes there; then resets the program state, puts a fresh console in
// place and fixes the date at 03-07-97. No device-error hook: a failing
// device fails at once.
void start_input();

// Writes a file relative to the working folder, replacing it.
void write_file(const std::string& name, const std::string& bytes);
// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& name);
// Removes everything in the working folder.
void clear_folder();

// Takes the input apart from the front.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  // Up to n bytes as text.
  std::string text(size_t n);
  // Everything left.
  std::string rest();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Stops the program with a message on standard error (abort), so the
// fuzzer keeps the input as a crash.
[[noreturn]] void fail(const std::string& what);

// Bytes as printable text: line ends kept, other control bytes as \xNN.
std::string escaped(const std::string& bytes);

// Whether a generated line prints an infinity or a NaN after an "=".
bool prints_non_finite(const std::string& line);

}  // namespace fuzzing
