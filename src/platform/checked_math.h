// Logarithm, exponential, power, square root and division that report their
// errors instead of handing on an infinity or a NaN.
//
// Each error is reported to the math error hook with its kind, and the
// function goes on with a defined, finite result:
//   1 domain:      log(-1), sqrt(-1), pow(-8, 0.5)  -> 0
//   2 singularity: log(0), pow(0, -1), x / 0         -> 0
//   3 overflow:    exp(1e6), pow(10, 400)            -> +-DBL_MAX
//   4 underflow:   exp(-1e6) (result below the double range) -> 0
// Arguments and results are long double; results stay inside the double
// range so that a value stored as double is always finite.
#pragma once

namespace platform {

enum MathErrorKind { kDomain = 1, kSingularity = 2, kOverflow = 3, kUnderflow = 4 };

using MathErrorHook = void (*)(int kind);
void set_math_error_hook(MathErrorHook hook);

long double checked_log(long double x);
long double checked_exp(long double x);
long double checked_pow(long double x, long double y);
long double checked_sqrt(long double x);
long double checked_div(long double num, long double den);

// Rounds to double for storing; a value outside the double range is
// reported as an overflow and stored as +-DBL_MAX, one below the smallest
// normal double (other than 0) as an underflow and stored as 0, a NaN as a
// domain error and stored as 0.
double to_stored(long double x);

}  // namespace platform
