// The messages between the program and the process that runs ngspice for
// it, over one stream socket: each message is its length (four bytes), its
// kind (one byte) and its body. Bodies are built from unsigned numbers of
// four bytes, texts (their length, then their bytes) and doubles, in the
// machine's own byte order: both ends are the same program.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace check::wire {

enum class Kind : uint8_t {
  // To the simulator's process.
  circuit = 1,  // the number of lines, then each line
  command,      // a command run at once
  run,          // an analysis command; the program keeps its deadline
  vector,       // a vector's name, then 1 for magnitudes (0 for real parts)
  // From it.
  ready,    // ngspice has started
  refused,  // ngspice did not start: why
  line,     // a printed line: 1 for ngspice's standard error (0 output), the text
  done,     // the answer to circuit, command and run: ngspice's return code
  values,   // the answer to vector: 1 when the vector exists, their count, the values
  ended,    // ngspice ended itself: its status; the process ends after it
};

struct Message {
  Kind kind = Kind::done;
  std::string body;
};

// Appends one message to `out`: start it, add its parts, finish it.
class Packer {
 public:
  Packer(std::string& out, Kind kind);
  Packer& number(uint32_t n);
  Packer& text(std::string_view t);
  Packer& values(const std::vector<double>& v);
  void finish();

 private:
  std::string& out_;
  size_t start_;
};

// Reads the parts of a message's body in the order they were added; a part
// beyond the end reads as 0 or empty and makes `ok` false.
class Unpacker {
 public:
  explicit Unpacker(const std::string& body) : body_(body) {}
  uint32_t number();
  std::string text();
  std::vector<double> values();
  bool ok() const { return ok_; }

 private:
  const std::string& body_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Writes all of `bytes`; false when the other end is gone (never SIGPIPE).
bool send_all(int fd, const std::string& bytes);

enum class Got { message, closed, timed_out };

// What arrived from a socket and was not taken yet.
struct Inbox {
  std::string bytes;
  size_t taken = 0;  // the bytes before this were taken
};

// The next message from `fd`, read through `inbox`, waiting until the
// deadline at most: `closed` at the end of the stream or on a broken
// message, `timed_out` when the deadline passed first.
Got receive(int fd, Inbox& inbox, Message& message, std::chrono::steady_clock::time_point deadline);

}  // namespace check::wire
