// An in-memory console: the 80 x 25 cells (or more lines), the cursor and
// a queue of keys that a test feeds in advance.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

// Thrown when a screen asks for a key and none is left: a test that forgot a
// key fails at once instead of hanging.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the screen waited for a key and none was queued") {}
};

class MemoryConsole : public Console {
 public:
  MemoryConsole();

  // Queue one plain key code.
  void push_key(int code) { keys_.push_back(code); }
  // Queue a function or cursor key: 0 and its second code.
  void push_ext(int second_code) {
    keys_.push_back(0);
    keys_.push_back(second_code);
  }
  // Queue every character of a text as a typed key.
  void push_text(std::string_view text);
  size_t keys_left() const { return keys_.size(); }
  void clear_keys() { keys_.clear(); }

  // Called for a key when the queue is empty; may push keys and returns
  // whether it did. Without it an empty queue throws KeysExhausted.
  std::function<bool(MemoryConsole&)> on_empty;

  // Whole screen as UTF-8, one line per row joined by "\n" (for failure output).
  std::string screen_text() const;
  int suspend_count() const { return suspends_; }
  // The lines of the terminal the tests play: 25, 24 (line 24 left out) or
  // more (a taller console; its 80 columns stand for a wider terminal too).
  using Console::set_screen_lines;

  bool key_waiting() override { return !keys_.empty(); }
  // The queue holds what the test will type later, not keys typed ahead, so
  // it stays; only the second code of a two-code key whose 0 was read last is
  // dropped, as a real keyboard buffer would lose it. With keys_typed_ahead
  // the queue is what the user has typed already, and is dropped whole.
  void discard_waiting_keys() override;
  bool keys_typed_ahead = false;
  void suspend() override { ++suspends_; }

 protected:
  int next_key() override;

 private:
  std::deque<int> keys_;
  bool last_was_zero_ = false;
  int suspends_ = 0;
};

}  // namespace platform
