/*
 * Expands the $(...) placeholders of a figure's texts into text or numbers for one subject, and
 * reads results out of sampled curves. Both expanders run their text through expand_with, whose
 * callback hands the inside of a placeholder to product_of, and that multiplies or divides what
 * factor_of finds: numbers, the polarity sign, worksheet rows converted to SI, or points of
 * figures simulated earlier. A point must therefore be in subject.points before a text that names
 * it is expanded. The curve searches at the end work on plain vectors, and nothing here keeps
 * state between calls.
 */
#include "check/figure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "platform/text.h"

namespace check {

namespace {

struct UnitEntry {
  const char* unit;  // as printed on a row
  double factor;     // to SI
  const char* si;    // the SI unit
};

// A unit missing from this table is not an error: si_factor then gives 1 and si_unit "", so the
// row's value passes through unscaled and prints without a unit.
constexpr UnitEntry kUnits[] = {
    {"A", 1, "A"},        {"mA", 1e-3, "A"}, {"uA", 1e-6, "A"},    {"V", 1, "V"},
    {"pF", 1e-12, "F"},   {"nF", 1e-9, "F"}, {"ns", 1e-9, "s"},    {"us", 1e-6, "s"},
    {"MHz", 1e6, "Hz"},   {"W", 1, "W"},     {"ohms", 1, "ohm"},   {"Kohms", 1e3, "ohm"},
    {"S", 1, "S"},        {"mhos", 1, "S"},  {"mmhos", 1e-3, "S"}, {"mmohs", 1e-3, "S"},
    {"umhos", 1e-6, "S"}, {"nH", 1e-9, "H"},
};

// Some rows print their unit with a full stop ("pF.", "V."); it is not part
// of the unit.
const UnitEntry* unit_entry(const char* unit) {
  if (unit == nullptr) return nullptr;
  std::string_view name(unit);
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  for (const UnitEntry& u : kUnits)
    if (name == u.unit) return &u;
  return nullptr;
}

// One name or number of a placeholder's product.
struct Factor {
  double value = 1;
  const char* unit = "";  // the SI unit of a row, "" for a number or P
  // False makes product_of stop and report the token as a problem.
  bool known = true;
};

// Names are compared without their parentheses, because expand_with ends a placeholder at the
// first ')' and a text could not spell them. The first matching row wins; -1 when there is none.
int row_of(const Subject& subject, const std::string& name) {
  if (subject.kind == nullptr) return -1;
  for (int k = 0; k <= subject.kind->last_field() && k < worksheet::kMaxRows; ++k)
    if (placeholder_name(subject.kind->rows[k].short_name) == name) return k;
  return -1;
}

// The order of the tests matters: P comes first, then anything strtod reads completely, then @
// points, and only then rows. A row whose name passes an earlier test cannot be reached.
Factor factor_of(const std::string& token, const Subject& subject) {
  Factor f;
  if (token == "P") {
    f.value = subject.p_device ? -1 : 1;
    return f;
  }
  char* end = nullptr;
  const double number = std::strtod(token.c_str(), &end);
  // The number must fill the whole token, so a name that merely begins with digits still goes on
  // to the row lookup.
  if (!token.empty() && end == token.c_str() + token.size()) {
    f.value = number;
    return f;
  }
  if (token.size() > 1 && token[0] == '@') {
    // The point of a figure simulated before this one.
    for (const FigurePoint& point : subject.points) {
      if (placeholder_name(point.figure.c_str()) != token.substr(1)) continue;
      f.value = point.value;
      f.unit = point.unit;
      return f;
    }
    f.known = false;
    return f;
  }
  const int row = row_of(subject, token);
  if (row < 0) {
    f.known = false;
    return f;
  }
  f.value = row_in_si(subject, row);
  f.unit = si_unit(subject.kind->rows[row].unit);
  return f;
}

// The product inside $(...): [-]factor{(*|/)factor}. The unit is that of the
// first row named in it.
struct Product {
  double value = 1;
  const char* unit = "";
  std::string problem;
};

// Works strictly from left to right without precedence: with VCE = 5 V and IC = 10 mA, "-VCE/IC*2"
// is -(5 / 0.01 * 2) = -1000.
Product product_of(const std::string& inside, const Subject& subject) {
  Product p;
  std::string text = inside;
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  bool negative = false;
  // Only a sign at the very front applies to names. After an operator, "-2" still works because
  // strtod reads it, but "-IC" is looked up as a name with the minus in it.
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.erase(0, 1);
  }
  bool unit_set = false;
  char op = '*';
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of("*/", start);
    const std::string token =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const Factor f = factor_of(token, subject);
    // The empty token is tested separately because a row with an empty short name would match it
    // and count as known.
    if (!f.known || token.empty()) {
      p.problem =
          token.size() > 1 && token[0] == '@'
              ? "no point of a figure " + token.substr(1) + " before it in $(" + inside + ")"
              : "no row named '" + token + "' in $(" + inside + ")";
      return p;
    }
    if (op == '*') {
      p.value *= f.value;
    } else if (f.value != 0) {
      p.value /= f.value;
    } else {
      p.problem = "a division by zero in $(" + inside + ")";
      return p;
    }
    if (!unit_set && f.unit[0] != '\0') {
      p.unit = f.unit;
      unit_set = true;
    }
    if (end == std::string::npos) break;
    op = text[end];
    start = end + 1;
  }
  if (negative) p.value = -p.value;
  return p;
}

// Calls replace(inside) for every $(...) of the text; the first problem
// stops the expansion.
template <typename Replace>
Expansion expand_with(const std::string& text, Replace replace) {
  // On a problem the text holds only what was expanded so far, so callers must look at the problem
  // before using it.
  Expansion out;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find("$(", pos);
    if (open == std::string::npos) {
      out.text += text.substr(pos);
      return out;
    }
    const size_t close = text.find(')', open + 2);
    if (close == std::string::npos) {
      out.problem = "an unclosed $( in \"" + text + "\"";
      return out;
    }
    out.text += text.substr(pos, open - pos);
    const std::string inside = text.substr(open + 2, close - open - 2);
    std::string problem;
    out.text += replace(inside, problem);
    if (!problem.empty()) {
      out.problem = problem;
      return out;
    }
    pos = close + 1;
  }
}

}  // namespace

double si_factor(const char* unit) {
  const UnitEntry* u = unit_entry(unit);
  return u != nullptr ? u->factor : 1;
}

const char* si_unit(const char* unit) {
  const UnitEntry* u = unit_entry(unit);
  return u != nullptr ? u->si : "";
}

std::string engineering(double value, const char* unit) {
  struct Prefix {
    double scale;
    const char* text;
  };
  static constexpr Prefix kPrefixes[] = {
      {1e9, "G"},  {1e6, "M"},  {1e3, "k"},   {1, ""},      {1e-3, "m"},
      {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"},
  };
  const std::string suffix = unit != nullptr && unit[0] != '\0' ? unit : "";
  if (!std::isfinite(value)) return "?";
  // Zero would pass no threshold below and end up with the smallest prefix; a ratio has no unit to
  // carry one.
  if (suffix.empty() || value == 0) {
    std::string text = platform::format_text("%.3g", value);
    return suffix.empty() ? text : text + " " + suffix;
  }
  const double magnitude = std::fabs(value);
  // Values below every threshold stay with the smallest prefix: 2e-17 F prints as "0.02 fF".
  const Prefix* chosen = &kPrefixes[std::size(kPrefixes) - 1];
  for (const Prefix& p : kPrefixes) {
    // 999.7 mA prints as "1e+03 mA" with %.3g: such a value takes the next
    // prefix up.
    if (magnitude >= p.scale * 0.9995) {
      chosen = &p;
      break;
    }
  }
  return platform::format_text("%.3g %s%s", value / chosen->scale, chosen->text, suffix.c_str());
}

// Numbers are written in plain SI with 12 digits and no unit, so that expand_number can read them
// back.
Expansion expand(const std::string& text, const Subject& subject) {
  return expand_with(text, [&](const std::string& inside, std::string& problem) -> std::string {
    if (inside == "model") return subject.model_name;
    const Product p = product_of(inside, subject);
    problem = p.problem;
    return platform::format_text("%.12g", p.value);
  });
}

// Handles each clause between ", " on its own. A clause whose point is not known is dropped, and
// one with another problem is kept unexpanded. With VCE = 5 V and no point, "VCE = $(VCE), IC =
// $(@)" becomes "VCE = 5 V".
std::string expand_condition(const std::string& text, const Subject& subject,
                             std::optional<double> where, const char* where_unit) {
  std::string condition;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(", ", start);
    const std::string clause =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool point_missing = false;
    const Expansion e =
        expand_with(clause, [&](const std::string& inside, std::string& problem) -> std::string {
          if (inside == "@") {
            if (where && std::isfinite(*where)) return engineering(*where, where_unit);
            point_missing = true;
            return "";
          }
          if (inside == "model") return subject.model_name;
          const Product p = product_of(inside, subject);
          // The problem is deliberately not passed on: the flag drops the whole clause, whereas a
          // problem would keep its raw text.
          if (!p.problem.empty() && inside.find('@') != std::string::npos) {
            point_missing = true;
            return "";
          }
          problem = p.problem;
          return engineering(p.value, p.unit);
        });
    if (!point_missing)
      condition += (condition.empty() ? "" : ", ") + (e.problem.empty() ? e.text : clause);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return condition;
}

// A null text gives none and leaves the problem untouched, which tells "no number given" from a
// failed expansion.
std::optional<double> expand_number(const char* text, const Subject& subject,
                                    std::string* problem) {
  if (text == nullptr) return std::nullopt;
  const Expansion e = expand(text, subject);
  if (!e.problem.empty()) {
    if (problem != nullptr) *problem = e.problem;
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(e.text.c_str(), &end);
  // Only a leading number is required; text after it is ignored.
  if (end == e.text.c_str()) {
    if (problem != nullptr) *problem = "\"" + e.text + "\" is not a number";
    return std::nullopt;
  }
  return value;
}

double row_in_si(const Subject& subject, int row) {
  if (subject.kind == nullptr || row < 0 || row >= worksheet::kMaxRows) return 0;
  return subject.values[row] * si_factor(subject.kind->rows[row].unit);
}

std::string placeholder_name(const char* short_name) {
  std::string name;
  for (const char* c = short_name; c != nullptr && *c != '\0'; ++c)
    if (*c != '(' && *c != ')') name += *c;
  return name;
}

// Finds the first crossing at or after `after`, on an ascending scale, by linear interpolation.
// Scale {1, 2} with values {0, 4} and level 1 gives a = -1, b = 3, t = 0.25 and so x = 1.25.
std::optional<double> crossing(const std::vector<double>& scale, const std::vector<double>& values,
                               double level, Edge edge, double after) {
  const size_t n = std::min(scale.size(), values.size());
  for (size_t i = 1; i < n; ++i) {
    if (scale[i] < after) continue;
    const double a = values[i - 1] - level;
    const double b = values[i] - level;
    // The earlier sample must lie strictly off the level while the later one may sit on it. A
    // curve that reaches the level exactly at a sample is thus counted once, a curve that starts
    // on it is no crossing, and a - b below cannot be zero.
    const bool rising = a < 0 && b >= 0;
    const bool falling = a > 0 && b <= 0;
    if (!(edge != Edge::falling && rising) && !(edge != Edge::rising && falling)) continue;
    const double t = a / (a - b);
    const double x = scale[i - 1] + t * (scale[i] - scale[i - 1]);
    // The segment may begin before `after`, so the interpolated point needs its own test.
    if (x < after) continue;
    return x;
  }
  return std::nullopt;
}

// The scale may run up or down, since each segment is tested by its own lower and upper end.
// Outside the samples the result is none; nothing is extrapolated.
std::optional<double> value_at(const std::vector<double>& scale, const std::vector<double>& values,
                               double x) {
  const size_t n = std::min(scale.size(), values.size());
  if (n == 1 && scale[0] == x) return values[0];
  for (size_t i = 1; i < n; ++i) {
    const double lo = std::min(scale[i - 1], scale[i]);
    const double hi = std::max(scale[i - 1], scale[i]);
    if (x < lo || x > hi) continue;
    // Two samples at the same x would make the interpolation divide by zero.
    if (hi == lo) return values[i];
    const double t = (x - scale[i - 1]) / (scale[i] - scale[i - 1]);
    return values[i - 1] + t * (values[i] - values[i - 1]);
  }
  return std::nullopt;
}

std::optional<size_t> index_of_maximum(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  size_t best = 0;
  // The strict comparison keeps the first of several equal maxima.
  for (size_t i = 1; i < values.size(); ++i)
    if (values[i] > values[best]) best = i;
  return best;
}

bool is_p_device(const Polarity& polarity, const std::array<int, worksheet::kMaxRows>& entered) {
  if (polarity.row < 0 || polarity.row >= worksheet::kMaxRows) return false;
  // A zero in p_codes matches nothing, so a row whose entered code is 0 does not make a P device.
  for (int code : polarity.p_codes)
    if (code != 0 && entered[polarity.row] == code) return true;
  return false;
}

}  // namespace check
