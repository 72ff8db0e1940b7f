/*
 * Packs messages into a byte string, sends it whole, and cuts the incoming stream back into
 * messages. Packer reserves the length and fills it in at finish(), so several messages can queue
 * in one string. receive() alternates between take(), which needs a whole message, and a read of
 * whatever the socket holds. Bytes beyond one message wait in the inbox, so a stream needs the
 * same Inbox for all its calls.
 */
#include "check/ngspice_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace check::wire {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kHeader = 5;  // the length and the kind
// A message longer than this is taken as a broken stream.
constexpr uint32_t kLongestMessage = 1u << 30;
constexpr size_t kReadSize = 16 * 1024;

void put(std::string& out, const void* data, size_t size) {
  out.append(static_cast<const char*>(data), size);
}

uint32_t length_at(const std::string& bytes, size_t at) {
  uint32_t n = 0;
  std::memcpy(&n, bytes.data() + at, sizeof n);
  return n;
}

// Takes a whole message off the front of the inbox when one is there.
bool take(Inbox& inbox, Message& message, bool& broken) {
  const size_t left = inbox.bytes.size() - inbox.taken;
  if (left < kHeader) return false;
  const uint32_t length = length_at(inbox.bytes, inbox.taken);
  // The length counts the kind byte but not itself, so 0 is impossible. A body holding just the
  // text "ab" has 4 + 2 bytes: its length is 7 and it fills 11 bytes of the stream.
  if (length < 1 || length > kLongestMessage) {
    broken = true;
    return false;
  }
  if (left < sizeof length + length) return false;
  message.kind = static_cast<Kind>(inbox.bytes[inbox.taken + sizeof length]);
  message.body.assign(inbox.bytes, inbox.taken + kHeader, length - 1);
  inbox.taken += sizeof length + length;
  if (inbox.taken == inbox.bytes.size()) {
    inbox.bytes.clear();
    inbox.taken = 0;
  }
  return true;
}

}  // namespace

// start_ is an offset because appending may move the string's buffer. Nothing else may append to
// `out` before finish(), or it would count as part of this message.
Packer::Packer(std::string& out, Kind kind) : out_(out), start_(out.size()) {
  const uint32_t length = 0;
  put(out_, &length, sizeof length);
  out_.push_back(static_cast<char>(kind));
}

Packer& Packer::number(uint32_t n) {
  put(out_, &n, sizeof n);
  return *this;
}

Packer& Packer::text(std::string_view t) {
  number(static_cast<uint32_t>(t.size()));
  out_.append(t);
  return *this;
}

Packer& Packer::values(const std::vector<double>& v) {
  number(static_cast<uint32_t>(v.size()));
  if (!v.empty()) put(out_, v.data(), v.size() * sizeof(double));
  return *this;
}

void Packer::finish() {
  const uint32_t length = static_cast<uint32_t>(out_.size() - start_ - sizeof(uint32_t));
  std::memcpy(out_.data() + start_, &length, sizeof length);
}

uint32_t Unpacker::number() {
  uint32_t n = 0;
  // at_ never passes the body's end, so the subtraction cannot wrap.
  if (body_.size() - at_ < sizeof n) {
    ok_ = false;
    return 0;
  }
  std::memcpy(&n, body_.data() + at_, sizeof n);
  at_ += sizeof n;
  return n;
}

std::string Unpacker::text() {
  const uint32_t n = number();
  if (body_.size() - at_ < n) {
    ok_ = false;
    return "";
  }
  std::string t = body_.substr(at_, n);
  at_ += n;
  return t;
}

std::vector<double> Unpacker::values() {
  const uint32_t n = number();
  // Checked before v is allocated, and by division so that a huge count cannot overflow: with 20
  // bytes left, 20 / 8 gives 2 and a count of 3 fails.
  if ((body_.size() - at_) / sizeof(double) < n) {
    ok_ = false;
    return {};
  }
  std::vector<double> v(n);
  if (n > 0) std::memcpy(v.data(), body_.data() + at_, n * sizeof(double));
  at_ += n * sizeof(double);
  return v;
}

bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

Got receive(int fd, Inbox& inbox, Message& message, Clock::time_point deadline) {
  for (;;) {
    bool broken = false;
    // Comes before the deadline check, so a message already in the inbox is returned even when the
    // time is up.
    if (take(inbox, message, broken)) return Got::message;
    if (broken) return Got::closed;
    if (deadline != Clock::time_point::max()) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return Got::timed_out;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timespec wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      pollfd p = {fd, POLLIN, 0};
      const int ready = ppoll(&p, 1, &wait, nullptr);
      if (ready < 0 && errno != EINTR) return Got::closed;
      // A timeout or a signal goes round again, where the time left is worked out afresh from the
      // fixed deadline.
      if (ready <= 0) continue;
    }
    if (inbox.taken > 0) {
      inbox.bytes.erase(0, inbox.taken);
      inbox.taken = 0;
    }
    char chunk[kReadSize];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Got::closed;
    inbox.bytes.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace check::wire
