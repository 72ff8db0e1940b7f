/*
 * Calls the checked math functions with ordinary, extreme and invalid arguments and checks both
 * the result and the error kind reported. The functions work in long double, yet their results
 * must fit a double: domain errors, singularities and underflow give 0, overflow gives DBL_MAX
 * with the sign of the true result. Reports pass through the hook set by set_math_error_hook into
 * a list that both tests share, so each clears it before use and removes the hook when done with
 * it.
 */
#include "platform/checked_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace platform;

// Keeps every report since the last clear, not just the latest, so a call that reports the same
// error twice fails the comparison.
std::vector<int> reported;
void record_kind(int kind) { reported.push_back(kind); }

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
// Infinity is an overflow as the argument of log or sqrt, but a valid exponent: pow(0.5, inf) is 0
// with no report.
constexpr long double kInf = std::numeric_limits<long double>::infinity();

TEST(CheckedMathTest, ErrorsAreReportedAndGiveFiniteResults) {
  struct Case {
    const char* name;
    // Held as a function so that the call runs in the loop, with the hook set and the list
    // cleared, and not while the table is being built.
    std::function<long double()> call;
    // The limits are those of double, not long double: exp(800), about 1e347, overflows, and
    // exp(-720), about 1e-313, counts as underflow although a subnormal double could hold it.
    long double expected;
    int kind;  // 0: no report
  } kCases[] = {
      {"log(1)", [] { return checked_log(1); }, 0, 0},
      {"log(-1)", [] { return checked_log(-1); }, 0, kDomain},
      {"log(0)", [] { return checked_log(0); }, 0, kSingularity},
      {"log(NaN)", [] { return checked_log(kNaN); }, 0, kDomain},
      {"log(inf)", [] { return checked_log(kInf); }, DBL_MAX, kOverflow},
      {"exp(0)", [] { return checked_exp(0); }, 1, 0},
      {"exp(1e6)", [] { return checked_exp(1e6L); }, DBL_MAX, kOverflow},
      {"exp(800): beyond double, inside long double", [] { return checked_exp(800); }, DBL_MAX,
       kOverflow},
      {"exp(-1e6)", [] { return checked_exp(-1e6L); }, 0, kUnderflow},
      {"exp(-720): below the double range", [] { return checked_exp(-720); }, 0, kUnderflow},
      {"pow(2, 10)", [] { return checked_pow(2, 10); }, 1024, 0},
      {"pow(-2, 3)", [] { return checked_pow(-2, 3); }, -8, 0},
      {"pow(0, 0)", [] { return checked_pow(0, 0); }, 1, 0},
      {"pow(-8, 0.5)", [] { return checked_pow(-8, 0.5L); }, 0, kDomain},
      {"pow(0, -1)", [] { return checked_pow(0, -1); }, 0, kSingularity},
      {"pow(10, 400)", [] { return checked_pow(10, 400); }, DBL_MAX, kOverflow},
      {"pow(-10, 401)", [] { return checked_pow(-10, 401); }, -DBL_MAX, kOverflow},
      {"pow(10, -5000): zero even in long double", [] { return checked_pow(10, -5000); }, 0,
       kUnderflow},
      {"pow(0.5, inf)", [] { return checked_pow(0.5L, kInf); }, 0, 0},
      {"sqrt(16)", [] { return checked_sqrt(16); }, 4, 0},
      {"sqrt(-1)", [] { return checked_sqrt(-1); }, 0, kDomain},
      {"sqrt(NaN)", [] { return checked_sqrt(kNaN); }, 0, kDomain},
      {"sqrt(1e700): beyond double", [] { return checked_sqrt(1e700L); }, DBL_MAX, kOverflow},
      {"sqrt(inf)", [] { return checked_sqrt(kInf); }, DBL_MAX, kOverflow},
      {"6 / 3", [] { return checked_div(6, 3); }, 2, 0},
      {"1 / 0", [] { return checked_div(1, 0); }, 0, kSingularity},
      {"0 / 0", [] { return checked_div(0, 0); }, 0, kSingularity},
      {"0 / 5", [] { return checked_div(0, 5); }, 0, 0},
      {"1e-300 / 1e300", [] { return checked_div(1e-300L, 1e300L); }, 0, kUnderflow},
      {"1e-4000 / 1e4000", [] { return checked_div(1e-4000L, 1e4000L); }, 0, kUnderflow},
      {"1e300 / 1e-300", [] { return checked_div(1e300L, 1e-300L); }, DBL_MAX, kOverflow},
      {"-1e300 / 1e-300", [] { return checked_div(-1e300L, 1e-300L); }, -DBL_MAX, kOverflow},
      {"stored 1.5", [] { return to_stored(1.5L); }, 1.5, 0},
      {"stored 1e400", [] { return to_stored(1e400L); }, DBL_MAX, kOverflow},
      {"stored -1e400", [] { return to_stored(-1e400L); }, -DBL_MAX, kOverflow},
      {"stored NaN", [] { return to_stored(kNaN); }, 0, kDomain},
      {"stored 1e-312", [] { return to_stored(1e-312L); }, 0, kUnderflow},
      {"stored -1e-320", [] { return to_stored(-1e-320L); }, 0, kUnderflow},
      {"stored 0", [] { return to_stored(0.0L); }, 0, 0},
  };
  set_math_error_hook(record_kind);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reported.clear();
    long double result = c.call();
    EXPECT_TRUE(std::isfinite(result));
    // The comparison is exact, but it takes -0 and 0 as equal, so the sign of a zero result is not
    // tested.
    EXPECT_EQ(result, c.expected);
    EXPECT_LE(std::fabs(result), static_cast<long double>(DBL_MAX)) << "storable as a double";
    if (c.kind == 0) {
      EXPECT_TRUE(reported.empty());
    } else {
      EXPECT_EQ(reported, std::vector<int>{c.kind});
    }
  }
  set_math_error_hook(nullptr);
}

TEST(CheckedMathTest, KeepsExtendedPrecisionUntilStored) {
  set_math_error_hook(record_kind);
  reported.clear();
  // 1 + 2^-60 is lost in a double but not in the 64-bit mantissa of long double.
  long double tiny = checked_pow(2, -60);
  // Dividing by 1 must leave the 2^-60 in place; a result rounded to double on the way would make
  // the difference 0. Where long double is no wider than double, this check fails.
  EXPECT_NE(checked_div(1 + tiny, 1) - 1, 0.0L);
  EXPECT_EQ(to_stored(1 + tiny), 1.0);
  // Losing the low bits in to_stored is ordinary rounding and must not be reported as underflow.
  EXPECT_TRUE(reported.empty());
  set_math_error_hook(nullptr);
  EXPECT_NEAR(static_cast<double>(checked_log(2)), 0.693147, 1e-6);  // works without any hook too
  // With the hook removed, an error must still give its substitute result.
  EXPECT_EQ(checked_log(-1), 0);
}

}  // namespace
