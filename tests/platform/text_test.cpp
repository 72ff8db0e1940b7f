#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts shorter and longer than the stack buffer come out whole.
TEST(FormatText, TextsOfAnyLength) {
  struct Case {
    size_t length;
  } const kCases[] = {{0}, {1}, {255}, {256}, {257}, {4000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    const std::string body(c.length, 'x');
    const std::string out = platform::format_text("<%s|%d>", body.c_str(), 42);
    EXPECT_EQ(out, "<" + body + "|42>");
  }
  EXPECT_EQ(platform::format_text("%s", ""), "");
  EXPECT_EQ(platform::format_text("%.3G", 0.000123456), "0.000123");
}

}  // namespace
