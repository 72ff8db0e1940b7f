/*
 * Builds, compares and cuts strings for the rest of the program. Case is folded one char at a time
 * for ASCII letters, so other bytes pass unchanged, and both case-blind comparisons go through the
 * same folding. The results are new strings that share nothing with the text passed in.
 */
#include "platform/text.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

std::string format_text(const char* format, ...) {
  // One formatting into a stack buffer; only a longer text is formatted
  // again, into the string itself.
  char buffer[256];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second formatting needs a copy taken beforehand.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string out;
  if (n > 0 && static_cast<size_t>(n) < sizeof buffer) {
    out.assign(buffer, static_cast<size_t>(n));
  } else if (n > 0) {
    out.resize(static_cast<size_t>(n));
    // The size passed counts the closing zero, which lands on the string's own terminator. When n
    // is 0 or negative, neither branch runs and the result is empty.
    std::vsnprintf(out.data(), out.size() + 1, format, copy);
  }
  va_end(copy);
  return out;
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

std::string shortened(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width == 0) return std::string();
  // One column goes to the "~" and an odd one left over to the tail: width 12 gives head 5 and
  // tail 6, width 1 gives just "~".
  const size_t head = (width - 1) / 2;
  const size_t tail = width - 1 - head;
  return std::string(text.substr(0, head)) + "~" + std::string(text.substr(text.size() - tail));
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string without_trailing_blanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view()
                                                    : text.substr(0, last + 1));
}

}  // namespace platform
