/*
 * Computes in long double and then forces the result into the double range. Arguments without a
 * usable result are caught first; the rest passes through bounded or bounded_nonzero, which
 * replace a NaN, an excess or a vanishing result and report its kind. The hook is one pointer
 * shared by all callers, and while it is null errors are still replaced, only silently.
 */
#include "platform/checked_math.h"

#include <cfloat>
#include <cmath>

namespace platform {

namespace {

MathErrorHook math_hook = nullptr;

long double report(int kind, long double result) {
  if (math_hook != nullptr) math_hook(kind);
  return result;
}

// A result that must stay inside the double range.
long double bounded(long double r) {
  if (std::isnan(r)) return report(kDomain, 0.0L);
  if (std::fabs(r) > DBL_MAX) return report(kOverflow, r > 0 ? DBL_MAX : -DBL_MAX);
  // Subnormal doubles count as underflow too: 1e-310 becomes 0.
  if (r != 0 && std::fabs(r) < DBL_MIN) return report(kUnderflow, 0.0L);
  return r;
}

// A result that is never zero in exact arithmetic: a 0 means it fell below
// even the long double range.
long double bounded_nonzero(long double r) {
  if (r == 0) return report(kUnderflow, 0.0L);
  return bounded(r);
}

}  // namespace

void set_math_error_hook(MathErrorHook hook) { math_hook = hook; }

long double checked_log(long double x) {
  if (std::isnan(x)) return report(kDomain, 0.0L);
  if (x < 0) return report(kDomain, 0.0L);
  if (x == 0) return report(kSingularity, 0.0L);
  return bounded(std::log(x));
}

long double checked_exp(long double x) {
  if (std::isnan(x)) return report(kDomain, 0.0L);
  // exp of minus infinity is exactly 0, which bounded_nonzero would report as an underflow.
  if (std::isinf(x)) return bounded(std::exp(x));
  return bounded_nonzero(std::exp(x));
}

long double checked_pow(long double x, long double y) {
  if (std::isnan(x) || std::isnan(y)) return report(kDomain, 0.0L);
  if (x == 0 && y < 0) return report(kSingularity, 0.0L);
  if (x < 0 && std::floor(y) != y) return report(kDomain, 0.0L);
  // Here 0 can be the exact result, as in pow(0, 2), and must not be reported.
  if (x == 0 || std::isinf(x) || std::isinf(y)) return bounded(std::pow(x, y));
  return bounded_nonzero(std::pow(x, y));
}

long double checked_sqrt(long double x) {
  if (std::isnan(x) || x < 0) return report(kDomain, 0.0L);
  return bounded(std::sqrt(x));
}

long double checked_div(long double num, long double den) {
  if (den == 0 || std::isnan(den) || std::isnan(num)) return report(kSingularity, 0.0L);
  // A zero numerator gives a true 0, not an underflow.
  if (num == 0 || std::isinf(den)) return bounded(num / den);
  return bounded_nonzero(num / den);
}

double to_stored(long double x) {
  if (std::isnan(x)) return static_cast<double>(report(kDomain, 0.0L));
  if (std::fabs(x) > DBL_MAX)
    return x > 0 ? report(kOverflow, DBL_MAX) : report(kOverflow, -DBL_MAX);
  if (x != 0 && std::fabs(x) < DBL_MIN) return static_cast<double>(report(kUnderflow, 0.0L));
  return static_cast<double>(x);
}

}  // namespace platform
