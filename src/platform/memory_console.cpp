/*
 * Plays the keyboard from a queue, remembering whether the last key taken was 0 so that a discard
 * can drop its second code.
 */
#include "platform/memory_console.h"

namespace platform {

MemoryConsole::MemoryConsole() = default;

void MemoryConsole::push_text(std::string_view text) {
  for (unsigned char c : text) keys_.push_back(c);
}

std::string MemoryConsole::screen_text() const {
  std::string s;
  for (int line = 1; line <= lines(); ++line) {
    s += line_text(line);
    s += '\n';
  }
  return s;
}

void MemoryConsole::discard_waiting_keys() {
  if (keys_typed_ahead) keys_.clear();
  if (last_was_zero_ && !keys_.empty()) keys_.pop_front();
  last_was_zero_ = false;
  forget_second_code();
}

int MemoryConsole::next_key() {
  if (keys_.empty()) {
    // The queue is checked again after on_empty, since front() on an empty deque is undefined even
    // when the hook returned true.
    if (!on_empty || !on_empty(*this) || keys_.empty()) throw KeysExhausted();
  }
  int k = keys_.front();
  keys_.pop_front();
  last_was_zero_ = (k == 0);
  return k;
}

}  // namespace platform
