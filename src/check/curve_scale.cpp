/*
 * Works out where an axis begins and ends, which ticks it gets, and where a value falls along it.
 * x_scale and y_scale gather the curve's values with values_of and hand them to make_scale;
 * scale_position then uses the resulting Scale to turn values into fractions of the axis. On a
 * logarithmic axis lo and hi are decimal logarithms while ticks hold plain values, so the two must
 * not be mixed.
 */
#include "check/curve_scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/text.h"

namespace check {

namespace {

// A logarithmic axis shows at most this many decades below its top.
constexpr double kMostDecades = 10;

// The step of at most `count` - 1 intervals over the span: 1, 2 or 5 times
// a power of ten.
double nice_step(double span, int count) {
  // For a span of 9.3 and 7 ticks, raw is 1.55 and power 1, so the step is 2; a raw of 6 passes 5
  // and gives 10.
  const double raw = span / std::max(1, count - 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10 * power;
}

Scale make_scale(const std::vector<double>& values, bool logarithmic, int most_ticks) {
  Scale s;
  s.logarithmic = logarithmic;
  std::vector<double> v;
  for (double x : values)
    if (std::isfinite(x) && (!logarithmic || x > 0)) v.push_back(logarithmic ? std::log10(x) : x);
  // Without usable values the axis runs from 0 to 1, which on a logarithmic axis means 1 to 10.
  double lo = v.empty() ? 0 : *std::min_element(v.begin(), v.end());
  double hi = v.empty() ? 1 : *std::max_element(v.begin(), v.end());
  most_ticks = std::max(2, most_ticks);
  if (logarithmic) {
    lo = std::max(lo, hi - kMostDecades);
    if (hi - lo < 1e-9) {
      lo -= 0.5;
      hi += 0.5;
    }
    if (hi - lo >= 1) {
      lo = std::floor(lo + 1e-9);
      hi = std::ceil(hi - 1e-9);
      const int decades = static_cast<int>(std::lround(hi - lo));
      // The number of decades divided by the intervals, rounded up: 10 decades with 7 ticks give
      // (10 + 5) / 6 = 2, a tick at every second decade.
      const int every = std::max(1, (decades + most_ticks - 2) / (most_ticks - 1));
      for (int d = 0; d <= decades; d += every) s.ticks.push_back(std::pow(10.0, lo + d));
    } else {
      // Less than a decade: the ticks of a linear scale within it.
      const double a = std::pow(10.0, lo), b = std::pow(10.0, hi);
      const double step = nice_step(b - a, most_ticks);
      for (double t = std::ceil(a / step - 1e-9) * step; t <= b * (1 + 1e-9); t += step)
        if (t > 0) s.ticks.push_back(t);
    }
    s.lo = lo;
    s.hi = hi;
    return s;
  }
  if (hi - lo < 1e-12 * std::max(1.0, std::fabs(hi))) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double step = nice_step(hi - lo, most_ticks);
  s.lo = std::floor(lo / step + 1e-9) * step;
  s.hi = std::ceil(hi / step - 1e-9) * step;
  // The margin on the end keeps rounding in the repeated sum from losing the last tick, and a tiny
  // remainder near zero becomes exactly 0.
  for (double t = s.lo; t <= s.hi + step * 1e-6; t += step)
    s.ticks.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
  return s;
}

// Every x (or y) of the curve's series, marks and points.
std::vector<double> values_of(const Curve& curve, bool x) {
  std::vector<double> v;
  for (const Series& s : curve.series)
    v.insert(v.end(), (x ? s.x : s.y).begin(), (x ? s.x : s.y).end());
  for (const auto* marks : {&curve.marks, &curve.points})
    for (const Mark& m : *marks) v.push_back(x ? m.x : m.y);
  return v;
}

}  // namespace

Scale x_scale(const Curve& curve, int most_ticks) {
  return make_scale(values_of(curve, true), curve.x.logarithmic, most_ticks);
}

Scale y_scale(const Curve& curve, int most_ticks) {
  return make_scale(values_of(curve, false), curve.y.logarithmic, most_ticks);
}

std::optional<double> scale_position(const Scale& s, double value) {
  // Written as a negated comparison, the last test also refuses ends that are NaN, besides
  // preventing a division by zero.
  if (!std::isfinite(value) || (s.logarithmic && value <= 0) || !(s.hi > s.lo)) return std::nullopt;
  const double t = ((s.logarithmic ? std::log10(value) : value) - s.lo) / (s.hi - s.lo);
  if (t < -1e-9 || t > 1 + 1e-9) return std::nullopt;
  return std::clamp(t, 0.0, 1.0);
}

std::string tick_label(double value) {
  struct Prefix {
    double scale;
    const char* text;
  };
  static constexpr Prefix kPrefixes[] = {
      {1e12, "T"}, {1e9, "G"},  {1e6, "M"},  {1e3, "k"},   {1, ""},
      {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"},
  };
  if (!std::isfinite(value)) return "?";
  if (std::fabs(value) < 1e-18) return "0";
  const double magnitude = std::fabs(value);
  const Prefix* chosen = &kPrefixes[std::size(kPrefixes) - 1];
  for (const Prefix& p : kPrefixes) {
    // The factor matches the rounding to three digits: 999.6 would print as 1e+03 without a
    // prefix, but passes 999.5 and becomes 1k.
    if (magnitude >= p.scale * 0.9995) {
      chosen = &p;
      break;
    }
  }
  return platform::format_text("%.3g%s", value / chosen->scale, chosen->text);
}

std::string axis_label(const Axis& axis) {
  return axis.unit.empty() ? axis.quantity : axis.quantity + " (" + axis.unit + ")";
}

std::string short_level(const std::string& label) {
  const size_t eq = label.find(" = ");
  std::string s = eq == std::string::npos ? label : label.substr(eq + 3);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

}  // namespace check
