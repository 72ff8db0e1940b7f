// Small text helpers shared by every subsystem.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// printf into a std::string of any length.
// format_text("%s.LIB", "MYLIB") -> "MYLIB.LIB"
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII upper case: to_upper("d1n914") -> "D1N914"
std::string to_upper(std::string_view text);

// Whether text starts with prefix, without regard to ASCII case.
bool starts_with_nocase(std::string_view text, std::string_view prefix);

// Whether two texts are equal without regard to ASCII case.
bool equals_nocase(std::string_view a, std::string_view b);

// A text in at most `width` characters: whole, or cut in the middle with
// "~" so that its start and its ending stay in sight.
// shortened("power_mosfets.lib", 12) -> "power~ts.lib"
std::string shortened(std::string_view text, size_t width);

// Whether part occurs in text: contains("IS=1.42N RS=42M", "RS=") -> true
inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text without the blanks at either end: trimmed("  1.500 ") -> "1.500"
std::string trimmed(std::string_view text);

// The text without its trailing blanks, as a screen line reads:
// without_trailing_blanks(" F1=Help  ") -> " F1=Help"
std::string without_trailing_blanks(std::string_view text);

}  // namespace platform
