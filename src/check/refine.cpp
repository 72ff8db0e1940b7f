#include "check/refine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/text.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"

namespace check {

RefineSettings refine_settings;
// While `shown` is true, refinement.default_listing holds the listing before refinement and
// `values` the worksheet values it was made for; keep_refined_listing compares both with the
// sheet.
RefinedView refined_view;

namespace {

// A step changes a parameter by at most a factor of ten.
constexpr double kMaxStep = 2.302585092994046;
// Steps of one figure's solve in one sweep.
constexpr int kStepsPerSolve = 8;
// Significant digits of a moved value: three as in every generated listing,
// more where the figure is so sensitive that three digits cannot place it
// (a diode's reverse current moves by a factor of e for every N VT of BV).
constexpr int kMinDigits = 3;
constexpr int kMaxDigits = 9;
// What the rounding of a value may cost a figure, as a share of it.
constexpr double kRoundingShare = 0.005;
// The magnitudes a moved value stays between, whatever its lever's bounds:
// well inside the range of normal doubles, with room for the rounding of
// its text. Refinement works on logarithms and never leaves that range, so
// it needs no checked arithmetic (whose errors are an entry's notices).
constexpr double kSmallestValue = 1e-300;
constexpr double kLargestValue = 1e300;

std::string upper(std::string_view text) { return platform::to_upper(text); }

bool blank(char c) { return c == ' ' || c == '\t'; }

// A column range rather than a copy of the text, so that a value can be replaced in its line
// without disturbing the spacing around it.
struct Field {
  size_t begin;
  size_t length;
};

std::vector<Field> fields_of(const std::string& line) {
  std::vector<Field> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t begin = i;
    while (i < line.size() && !blank(line[i])) ++i;
    fields.push_back({begin, i - begin});
  }
  return fields;
}

// A blank line counts as a comment too, so callers may take the first field of any other line.
bool is_comment(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '*';
}

// The value of NAME= in the line: its first column and length.
std::optional<ParameterSpot> assignment_in(const std::string& line, size_t index,
                                           const std::string& name) {
  // The search runs on an upper-case copy but the columns are applied to the line itself, so upper
  // must keep the length. The name has to arrive in upper case.
  const std::string u = upper(line);
  const std::string key = name + "=";
  for (size_t pos = u.find(key); pos != std::string::npos; pos = u.find(key, pos + 1)) {
    // The name must start a word or follow a bracket: looking for IS=, the match inside "BIS=1" is
    // passed over, while "NPN(IS=1E-14" is accepted.
    if (pos > 0 && !blank(u[pos - 1]) && u[pos - 1] != '(') continue;
    const size_t begin = pos + key.size();
    size_t end = begin;
    while (end < line.size() && !blank(line[end]) && line[end] != ')') ++end;
    // An assignment with nothing after the equals sign gives no spot; the search goes on to the
    // next match in the line.
    if (end > begin) return ParameterSpot{index, begin, end - begin};
  }
  return std::nullopt;
}

// The reference's display name: "value(RGK)" -> "RGK".
std::string display_name(const std::string& reference) {
  if (reference.rfind("value(", 0) == 0 && reference.back() == ')')
    return reference.substr(6, reference.size() - 7);
  return reference;
}

// A null text gives an empty list, which refine reports as a figure with no parameter of its own.
std::vector<std::string> words_of(const char* text) {
  std::vector<std::string> words;
  if (text == nullptr) return words;
  const std::string s = text;
  for (const Field& f : fields_of(s)) words.push_back(s.substr(f.begin, f.length));
  return words;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : separator) + w;
  return text;
}

std::string lever_names(const Lever& lever) {
  std::vector<std::string> names;
  for (const std::string& r : words_of(lever.parameters)) names.push_back(display_name(r));
  return joined(names, " ");
}

std::string text_at(const std::vector<std::string>& listing, const ParameterSpot& spot) {
  return listing[spot.line].substr(spot.begin, spot.length);
}

// Replaces the reference's value text; false when the listing has no such
// parameter.
bool replace_value(std::vector<std::string>& listing, const std::string& reference,
                   const std::string& text) {
  // The spot is looked up afresh for each write, because a replacement of another length shifts
  // the columns behind it in the same line.
  const std::optional<ParameterSpot> spot = find_parameter(listing, reference);
  if (!spot) return false;
  listing[spot->line].replace(spot->begin, spot->length, text);
  return true;
}

// The figure's distance from its data sheet on a logarithmic scale
// (ln(simulated / data sheet)), or as a share where either is not positive;
// none without a value or with a data-sheet value of 0.
std::optional<double> residual(const FigureResult& r) {
  if (!r.simulated || r.datasheet == 0 || !std::isfinite(*r.simulated)) return std::nullopt;
  if (*r.simulated > 0 && r.datasheet > 0)
    return static_cast<double>(std::log(static_cast<long double>(*r.simulated)) -
                               std::log(static_cast<long double>(r.datasheet)));
  return (*r.simulated - r.datasheet) / std::fabs(r.datasheet);
}

bool within(const FigureResult& r, double percent) {
  if (r.status != FigureStatus::simulated || !r.simulated) return false;
  // A figure without an error percentage, such as one with a data-sheet value of 0, counts as
  // within once it has a simulated value, since there is nothing to measure it by.
  return !r.error_percent || std::fabs(*r.error_percent) <= percent;
}

bool all_within(const CheckReport& report, double percent) {
  // A report with no figures is not a success, so an empty check cannot pass as a finished
  // refinement.
  if (!report.unavailable.empty() || report.figures.empty()) return false;
  for (const FigureResult& f : report.figures)
    if (!within(f, percent)) return false;
  return true;
}

// The fewest digits whose rounding costs the figure at most kRoundingShare,
// for a figure that moves by `slope` per unit of the parameter's logarithm.
int digits_for(double slope) {
  // Rounding to d digits shifts a value by at most 5 * 10^-d of itself, and the figure by slope
  // times that. For a slope of 38: 0.19 at 3 digits, 0.019 at 4, 0.0019 at 5, so 5 digits are
  // used.
  int d = kMinDigits;
  while (d < kMaxDigits && std::fabs(slope) * 5 * std::pow(10.0, -d) > kRoundingShare) ++d;
  return d;
}

// A lever as the solver holds it.
struct LeverState {
  std::vector<std::string> references;
  std::string names;            // "RC RE"
  std::string problem;          // why it cannot be used; "" when it can
  // Kept from one sweep to the next, so that a later solve starts with the measured slope instead
  // of the figure's preset one.
  std::optional<double> slope;  // the last estimate of d ln(figure) / d ln(parameter)
};

// The refinement under way.
struct Work {
  Subject subject;  // the listing being refined, with the figures' points
  std::vector<std::string> default_listing;
  std::vector<const Figure*> figures;
  std::vector<std::optional<FigureResult>> results;  // the latest of each figure
  std::vector<int> result_versions;                  // the listing version each was made on
  std::vector<LeverState> levers;
  std::vector<std::string> why;       // per figure: why its last solve fell short
  std::vector<bool> given_up;         // its lever cannot bring it within the target
  std::map<std::string, int> digits;  // per reference (upper case): digits its value needs
  int version = 0;                    // counts the listing's changes
  int simulations = 0;
  TimeLimit limit;           // the refinement's
  TimeLimit solving;         // the part of it solving may take, leaving the last check its time
  bool out_of_time = false;  // solving stopped at its limit
};

// Whether another figure may be simulated while solving.
bool can_simulate(const Work& w) {
  return w.simulations < refine_settings.budget && time_left(w.solving);
}

const FigureResult& evaluate(Work& w, size_t i) {
  FigureResult result = run_figure(*w.figures[i], w.subject, w.solving);
  ++w.simulations;
  add_point(result, w.subject);
  w.results[i] = std::move(result);
  w.result_versions[i] = w.version;
  return *w.results[i];
}

void take_report(Work& w, const CheckReport& report) {
  // Results are paired with figures by position, which is why refine first makes sure that both
  // lists have the same length. The version must already be that of the listing the report was
  // made on.
  for (size_t i = 0; i < w.figures.size() && i < report.figures.size(); ++i) {
    w.results[i] = report.figures[i];
    w.result_versions[i] = w.version;
    add_point(report.figures[i], w.subject);
  }
}

// A point of one solve: the lever's factor (its logarithm), the figure's
// residual there, and what it was.
struct Point {
  double x;
  double r;
  FigureResult result;
  std::vector<std::string> texts;  // the references' value texts
  bool at_low = false;             // the factor was held at a bound
  bool at_high = false;
};

// Where a lever's search starts: each parameter's value in the listing and
// the bounds of the common factor e^x they are moved by (as x; the default,
// x = 0, inside them).
struct LeverStart {
  std::vector<double> values;
  double x_low = -1e300;
  double x_high = 1e300;
};

// The lever's start, or nothing (with the reason in w.why) when one of its
// parameters is not a number other than 0 or lies beyond the range a value
// may be moved in.
std::optional<LeverStart> lever_start(Work& w, size_t i) {
  const LeverState& lever = w.levers[i];
  const Lever& moves = w.figures[i]->moves;
  LeverStart start;
  for (const std::string& reference : lever.references) {
    const std::optional<ParameterSpot> spot = find_parameter(w.subject.listing, reference);
    const std::optional<double> v =
        spot ? parse_spice_number(text_at(w.subject.listing, *spot)) : std::nullopt;
    if (!v || *v == 0 || !std::isfinite(*v)) {
      w.why[i] = display_name(reference) + " is not a number other than 0";
      return std::nullopt;
    }
    // A negative parameter (a P-channel threshold) moves by its magnitude
    // and keeps its sign; the bounds are those of the magnitude, in
    // logarithms relative to it.
    start.values.push_back(*v);
    const double magnitude = std::fabs(*v);
    if (magnitude < kSmallestValue || magnitude > kLargestValue) {
      w.why[i] = "out of reach: " + display_name(reference) + " = " +
                 text_at(w.subject.listing, *spot) + " lies beyond the range it can be moved in";
      w.given_up[i] = true;
      return std::nullopt;
    }
    const double ln_magnitude = std::log(magnitude);
    const double ln_low =
        std::max(moves.low > 0 ? std::log(moves.low) : ln_magnitude + std::log(1e-6),
                 std::log(kSmallestValue));
    const double ln_high =
        std::min(moves.high > moves.low && moves.high > 0 ? std::log(moves.high)
                                                          : ln_magnitude + std::log(1e6),
                 std::log(kLargestValue));
    start.x_low = std::max(start.x_low, ln_low - ln_magnitude);
    start.x_high = std::min(start.x_high, ln_high - ln_magnitude);
  }
  // A default beyond the bounds may stay where it is.
  start.x_low = std::min(start.x_low, 0.0);
  start.x_high = std::max(start.x_high, 0.0);
  return start;
}

// Writes the factor e^x into the listing; returns the factor as written
// (its logarithm), the value texts in `texts`.
double write_factor(Work& w, const LeverState& lever, const LeverStart& start, double x,
                    std::vector<std::string>& texts) {
  texts.clear();
  double written_x = x;
  for (size_t k = 0; k < lever.references.size(); ++k) {
    const std::string key = upper(lever.references[k]);
    const int digits = std::max(w.digits[key], kMinDigits);
    const double value =
        static_cast<double>(start.values[k] * std::exp(static_cast<long double>(x)));
    const std::string text = worksheet::format_spice_value(value, digits);
    replace_value(w.subject.listing, lever.references[k], text);
    texts.push_back(text);
    if (k == 0) {
      const double as_written = parse_spice_number(text).value_or(value);
      const double first = start.values[0];
      written_x = as_written != 0 && (as_written > 0) == (first > 0)
                      ? std::log(std::fabs(as_written)) - std::log(std::fabs(first))
                      : x;
    }
  }
  ++w.version;
  return written_x;
}

bool tried(const std::vector<Point>& points, double x) {
  for (const Point& p : points)
    if (std::fabs(p.x - x) < 1e-12) return true;
  return false;
}

size_t best_point(const std::vector<Point>& points) {
  size_t best = 0;
  for (size_t p = 1; p < points.size(); ++p)
    if (std::fabs(points[p].r) < std::fabs(points[best].r)) best = p;
  return best;
}

// The next factor to try from the points so far: a secant step from the
// best point with the slope of the last two (kept in `slope`), inside the
// bracket where the data-sheet value lies between two points, at most
// kMaxStep from the best and within the bounds.
double next_factor(const std::vector<Point>& points, double& slope, double x_low, double x_high) {
  const size_t best = best_point(points);
  if (points.size() >= 2) {
    const Point& a = points[points.size() - 2];
    const Point& b = points.back();
    if (b.x != a.x && std::fabs(b.r - a.r) > 1e-12) {
      const double s = (b.r - a.r) / (b.x - a.x);
      if (std::isfinite(s) && s != 0) slope = s;
    }
  }
  double x = points[best].x - points[best].r / slope;
  // With the data-sheet value between two points, stay between them.
  const Point* below = nullptr;
  const Point* above = nullptr;
  for (const Point& p : points) {
    if (p.r < 0 && (below == nullptr || p.r > below->r)) below = &p;
    if (p.r > 0 && (above == nullptr || p.r < above->r)) above = &p;
  }
  if (below != nullptr && above != nullptr) {
    const double lo = std::min(below->x, above->x), hi = std::max(below->x, above->x);
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
  }
  x = std::clamp(x, points[best].x - kMaxStep, points[best].x + kMaxStep);
  return std::clamp(x, x_low, x_high);
}

// Writes the factor with the digits the slope asks for, and more while the
// rounding gives back a value already tried; returns the factor as written.
double write_untried_factor(Work& w, const LeverState& lever, const LeverStart& start, double x,
                            double slope, const std::vector<Point>& points,
                            std::vector<std::string>& texts) {
  for (const std::string& ref : lever.references) {
    int& d = w.digits[upper(ref)];
    d = std::max({d, kMinDigits, digits_for(slope)});
  }
  double xa = write_factor(w, lever, start, x, texts);
  while (tried(points, xa)) {
    bool more = false;
    for (const std::string& ref : lever.references) {
      int& d = w.digits[upper(ref)];
      if (d < kMaxDigits) {
        ++d;
        more = true;
      }
    }
    if (!more) break;
    xa = write_factor(w, lever, start, x, texts);
  }
  return xa;
}

// Why a figure the search did not bring within the target stays outside
// (running out of time also marks the refinement out of time).
std::string why_outside(Work& w, const LeverState& lever, bool low_tried, bool high_tried,
                        bool moved_nothing) {
  if (low_tried) return "out of reach: " + lever.names + " at its lower bound does not get there";
  if (high_tried) return "out of reach: " + lever.names + " at its upper bound does not get there";
  if (moved_nothing) return "moving " + lever.names + " does not change it";
  if (w.simulations >= refine_settings.budget) return "the budget of simulations ran out";
  if (!time_left(w.solving)) {
    w.out_of_time = true;
    return w.limit.name + " ran out";
  }
  return "not reached by " + lever.names;
}

// Brings figure i towards its data-sheet value with its lever: a search
// over the lever's factor from the default, then the listing keeps the best
// point, or the default values when the figure is beyond what the lever can
// give.
void solve(Work& w, size_t i) {
  LeverState& lever = w.levers[i];
  const Lever& moves = w.figures[i]->moves;
  w.why[i].clear();
  if (!lever.problem.empty()) {
    w.why[i] = lever.problem;
    return;
  }
  const std::optional<LeverStart> start = lever_start(w, i);
  if (!start) return;
  double x_low = start->x_low, x_high = start->x_high;

  if (!w.results[i] || w.result_versions[i] != w.version) evaluate(w, i);
  const std::optional<double> r0 = residual(*w.results[i]);
  if (!r0) {
    w.why[i] = w.results[i]->cut_short ? w.results[i]->problem : "no value to start from";
    return;
  }
  if (within(*w.results[i], refine_settings.aim_percent)) return;

  std::vector<std::string> texts0;
  for (const std::string& ref : lever.references) {
    const std::optional<ParameterSpot> spot = find_parameter(w.subject.listing, ref);
    texts0.push_back(text_at(w.subject.listing, *spot));
  }
  std::vector<Point> points = {{0, *r0, *w.results[i], texts0}};
  double slope = lever.slope.value_or(moves.slope != 0 ? moves.slope : 1);
  size_t written = 0;  // the point whose values the listing holds

  // The search.
  for (int step = 0; step < kStepsPerSolve && can_simulate(w); ++step) {
    const size_t best = best_point(points);
    const double x = next_factor(points, slope, x_low, x_high);
    if (!std::isfinite(x) || tried(points, x)) break;  // nothing new to try (a bound)
    const bool at_low = x <= start->x_low && start->x_low < 0;
    const bool at_high = x >= start->x_high && start->x_high > 0;
    std::vector<std::string> texts;
    const double xa = write_untried_factor(w, lever, *start, x, slope, points, texts);
    written = points.size();
    if (tried(points, xa)) break;
    const FigureResult& result = evaluate(w, i);
    const std::optional<double> r = residual(result);
    if (!r) {
      // No value there: the search stays on this side of the point.
      if (xa > points[best].x)
        x_high = 0.5 * (xa + points[best].x);
      else
        x_low = 0.5 * (xa + points[best].x);
      written = points.size() + 1;  // the listing holds a point not kept
      continue;
    }
    points.push_back({xa, *r, result, texts, at_low, at_high});
    if (within(result, refine_settings.aim_percent)) break;
  }

  // What the search found.
  const size_t best = best_point(points);
  bool low_tried = false, high_tried = false, moved = false;
  for (const Point& p : points) {
    low_tried = low_tried || p.at_low;
    high_tried = high_tried || p.at_high;
    if (std::fabs(p.r - points[0].r) > 1e-6) moved = true;
  }
  const bool moved_nothing = points.size() > 1 && !moved;
  const bool reached = within(points[best].result, refine_settings.target_percent);
  // A figure beyond what its parameter can give is not forced: the
  // parameter goes back to its value in the default listing.
  const bool beyond = !reached && (low_tried || high_tried || moved_nothing);
  lever.slope = slope;
  if (beyond) {
    for (const std::string& ref : lever.references) {
      const std::optional<ParameterSpot> spot = find_parameter(w.default_listing, ref);
      if (spot) replace_value(w.subject.listing, ref, text_at(w.default_listing, *spot));
    }
    ++w.version;
    w.result_versions[i] = -1;  // measured again by the next check
  } else {
    if (written != best) {
      for (size_t k = 0; k < lever.references.size(); ++k)
        replace_value(w.subject.listing, lever.references[k], points[best].texts[k]);
      ++w.version;
    }
    w.results[i] = points[best].result;
    w.result_versions[i] = w.version;
    add_point(points[best].result, w.subject);
  }

  if (reached) return;
  w.given_up[i] = beyond;
  w.why[i] = why_outside(w, lever, low_tried, high_tried, moved_nothing);
}

void set_sheet_listing(const std::vector<std::string>& listing) {
  worksheet::ModelListing& l = worksheet::sheet.listing;
  const size_t n = std::min(listing.size(), static_cast<size_t>(worksheet::kListingLines));
  for (size_t i = 0; i < n; ++i) l.lines[i] = listing[i];
  // last_line is the index of the last line, not a count, and sheet_listing reads up to and
  // including it.
  l.last_line = n > 0 ? static_cast<int>(n) - 1 : 0;
}

std::vector<std::string> sheet_listing() {
  std::vector<std::string> lines;
  const worksheet::ModelListing& l = worksheet::sheet.listing;
  for (int i = 0; i <= l.last_line && i < worksheet::kListingLines; ++i)
    lines.push_back(l.lines[i]);
  return lines;
}

std::string percent_text(const std::optional<double>& p) {
  return p ? platform::format_text("%+.2f", *p) : "---";
}

}  // namespace

std::optional<double> parse_spice_number(std::string_view text) {
  const std::string s(text);
  char* end = nullptr;
  const double number = std::strtod(s.c_str(), &end);
  // Text that does not start with a number, such as an expression in braces, gives no value, so
  // solve refuses to scale it.
  if (end == s.c_str()) return std::nullopt;
  const std::string suffix = upper(std::string_view(end));
  double factor = 1;
  // MEG and MIL are tested before the single letters because M alone is milli: "4.7MEG" is 4.7e6
  // but "4.7M" is 4.7e-3. Letters after the scale are ignored, so "10uF" is 1e-5, and an unknown
  // letter, as in "5V", leaves the number as it is.
  if (suffix.rfind("MEG", 0) == 0) {
    factor = 1e6;
  } else if (suffix.rfind("MIL", 0) == 0) {
    factor = 25.4e-6;
  } else if (!suffix.empty()) {
    switch (suffix[0]) {
      case 'T':
        factor = 1e12;
        break;
      case 'G':
        factor = 1e9;
        break;
      case 'K':
        factor = 1e3;
        break;
      case 'M':
        factor = 1e-3;
        break;
      case 'U':
        factor = 1e-6;
        break;
      case 'N':
        factor = 1e-9;
        break;
      case 'P':
        factor = 1e-12;
        break;
      case 'F':
        factor = 1e-15;
        break;
      default:
        break;
    }
  }
  const double value = number * factor;
  // Also turns away "inf" and "nan", which strtod accepts, and products that overflow.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<ParameterSpot> find_parameter(const std::vector<std::string>& listing,
                                            std::string_view reference) {
  // Three forms are understood: value(RGK) for an element, MODEL.NAME for a parameter of one
  // model, and a bare NAME for the first assignment outside comments. The spot is good only until
  // its line is edited.
  const std::string ref(reference);
  if (ref.size() > 7 && ref.rfind("value(", 0) == 0 && ref.back() == ')') {
    // An element's value: the field after the element's two nodes, for a
    // resistor, capacitor or inductor, or a source given by a plain number.
    const std::string element = upper(ref.substr(6, ref.size() - 7));
    const char letter = element.empty() ? ' ' : element[0];
    if (letter != 'R' && letter != 'C' && letter != 'L' && letter != 'V' && letter != 'I')
      return std::nullopt;
    for (size_t i = 0; i < listing.size(); ++i) {
      if (is_comment(listing[i])) continue;
      const std::vector<Field> f = fields_of(listing[i]);
      // In "RGK 2 3 1k" the fields are the name, two nodes and the value, so the value is field 3
      // and a shorter line has none.
      if (f.size() < 4 || upper(listing[i].substr(f[0].begin, f[0].length)) != element) continue;
      const std::string value = listing[i].substr(f[3].begin, f[3].length);
      // A source written as "DC 5" or with a waveform has a word in this place; overwriting it
      // with a number would break the line.
      if ((letter == 'V' || letter == 'I') && !parse_spice_number(value)) return std::nullopt;
      return ParameterSpot{i, f[3].begin, f[3].length};
    }
    return std::nullopt;
  }
  const size_t dot = ref.find('.');
  if (dot != std::string::npos && dot > 0) {
    // NAME= of one .MODEL statement, its continuation lines included.
    const std::string model = upper(ref.substr(0, dot));
    const std::string name = upper(ref.substr(dot + 1));
    for (size_t i = 0; i < listing.size(); ++i) {
      const std::vector<Field> f = fields_of(listing[i]);
      if (f.size() < 2 || upper(listing[i].substr(f[0].begin, f[0].length)) != ".MODEL" ||
          upper(listing[i].substr(f[1].begin, f[1].length)) != model)
        continue;
      // The statement reaches as far as lines starting with "+" follow it. Stopping at the first
      // other line keeps a parameter of the same name in the next model from being taken.
      for (size_t j = i; j < listing.size(); ++j) {
        if (j > i) {
          const size_t first = listing[j].find_first_not_of(" \t");
          if (first == std::string::npos || listing[j][first] != '+') break;
        }
        if (auto spot = assignment_in(listing[j], j, name)) return spot;
      }
      // The first statement with this model name decides; a later one of the same name is not
      // searched.
      return std::nullopt;
    }
    return std::nullopt;
  }
  const std::string name = upper(ref);
  for (size_t i = 0; i < listing.size(); ++i) {
    if (is_comment(listing[i])) continue;
    if (auto spot = assignment_in(listing[i], i, name)) return spot;
  }
  return std::nullopt;
}

Refinement refine(const Subject& subject, const std::vector<Move>* seed) {
  Refinement out;
  out.device = subject.kind != nullptr ? subject.kind->device_index : -1;
  out.kind_name = subject.kind != nullptr ? subject.kind->kind_name : "";
  out.model_name = subject.model_name;
  out.default_listing = subject.listing;
  out.listing = subject.listing;
  Work w;
  const auto started = std::chrono::steady_clock::now();
  w.limit = {started + std::chrono::milliseconds(refine_settings.time_limit_ms),
             platform::format_text("the refinement's time limit of %g s",
                                   refine_settings.time_limit_ms / 1000.0)};
  out.before = run_check(subject, w.limit);
  out.simulations = static_cast<int>(out.before.figures.size());
  // Solving leaves the check of the refined listing as long as the first
  // check took.
  w.solving = w.limit;
  w.solving.end -= std::chrono::steady_clock::now() - started;

  w.subject = subject;
  w.subject.points.clear();
  w.default_listing = subject.listing;
  if (out.before.unavailable.empty() && subject.kind != nullptr &&
      subject.kind->figures != nullptr) {
    for (const Figure& f : subject.kind->figures->figures)
      if (figure_applies(f, subject)) w.figures.push_back(&f);
  }
  if (!out.before.unavailable.empty() || w.figures.size() != out.before.figures.size()) {
    // Nothing could be simulated (no ngspice, no figures): no refinement.
    out.after = out.before;
    for (const FigureResult& f : out.before.figures)
      out.outcomes.push_back({f.figure, "", f.error_percent, f.error_percent, false, f.problem});
    return out;
  }
  const size_t count = w.figures.size();
  w.results.resize(count);
  w.result_versions.assign(count, -1);
  w.levers.resize(count);
  w.why.resize(count);
  w.given_up.assign(count, false);
  for (size_t i = 0; i < count; ++i) {
    LeverState& lever = w.levers[i];
    lever.references = words_of(w.figures[i]->moves.parameters);
    lever.names = lever_names(w.figures[i]->moves);
    if (lever.references.empty()) lever.problem = "no parameter of its own to move";
    for (const std::string& ref : lever.references)
      if (lever.problem.empty() && !find_parameter(subject.listing, ref))
        lever.problem = "the listing has no " + display_name(ref);
  }

  CheckReport current = out.before;
  if (seed != nullptr && !seed->empty()) {
    for (const Move& m : *seed) replace_value(w.subject.listing, m.reference, m.to);
    current = run_check(w.subject, w.limit);
    w.simulations += static_cast<int>(current.figures.size());
  }
  take_report(w, current);

  for (int sweep = 0; sweep < refine_settings.sweeps; ++sweep) {
    if (all_within(current, refine_settings.target_percent)) break;
    if (w.simulations >= refine_settings.budget) break;
    const std::vector<std::string> listing_before = w.subject.listing;
    for (size_t i = 0; i < count && w.simulations < refine_settings.budget; ++i) {
      if (w.levers[i].references.empty() || w.given_up[i]) continue;
      if (w.results[i] && within(*w.results[i], refine_settings.target_percent)) continue;
      if (!time_left(w.solving)) {
        w.why[i] = w.limit.name + " ran out";
        w.out_of_time = true;
        continue;
      }
      solve(w, i);
    }
    if (w.subject.listing == listing_before) break;  // nothing moved any more
    ++w.version;
    current = run_check(w.subject, w.limit);
    w.simulations += static_cast<int>(current.figures.size());
    take_report(w, current);
  }
  out.simulations += w.simulations;
  if (w.out_of_time || current.out_of_time == w.limit.name ||
      out.before.out_of_time == w.limit.name)
    out.out_of_time = w.limit.name;
  out.after = std::move(current);
  out.within = all_within(out.after, refine_settings.target_percent);

  // What moved, in the order of the figures, each parameter once.
  for (const LeverState& lever : w.levers) {
    for (const std::string& ref : lever.references) {
      bool listed = false;
      for (const Move& m : out.moves) listed = listed || upper(m.reference) == upper(ref);
      if (listed) continue;
      const std::optional<ParameterSpot> a = find_parameter(subject.listing, ref);
      const std::optional<ParameterSpot> b = find_parameter(w.subject.listing, ref);
      if (!a || !b) continue;
      const std::string from = text_at(subject.listing, *a), to = text_at(w.subject.listing, *b);
      if (from != to) out.moves.push_back({ref, display_name(ref), from, to});
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const FigureResult& a = out.before.figures[i];
    const FigureResult& b = out.after.figures[i];
    FigureOutcome o;
    o.figure = a.figure;
    o.lever = w.levers[i].names;
    o.before_percent = a.error_percent;
    o.after_percent = b.error_percent;
    o.within = within(b, refine_settings.target_percent);
    if (!o.within) {
      if (b.status != FigureStatus::simulated)
        o.why = b.problem;
      else if (!w.why[i].empty())
        o.why = w.why[i];
      else
        o.why = w.levers[i].problem.empty()
                    ? "not settled: other figures' parameters move it as well"
                    : w.levers[i].problem;
    }
    out.outcomes.push_back(std::move(o));
  }

  out.listing = w.subject.listing;
  out.listing.insert(out.listing.begin() + (out.listing.empty() ? 0 : 1), refined_comment(out));
  out.after.listing = out.listing;
  return out;
}

// Judged by the final check alone; a figure outside the target does not by itself count as a
// failure.
bool refinement_failed(const Refinement& refinement) { return check_failed(refinement.after); }

// Gives for example "* refined: BF RB, VM outside 5 %". The leading asterisk makes it a comment
// for ngspice and for find_parameter.
std::string refined_comment(const Refinement& r) {
  std::vector<std::string> names;
  for (const Move& m : r.moves) names.push_back(m.name);
  std::vector<std::string> outside;
  for (const FigureOutcome& o : r.outcomes)
    if (!o.within) outside.push_back(o.figure);
  const std::string moved = names.empty() ? "nothing moved" : joined(names, " ");
  const std::string target = platform::format_text("%g %%", refine_settings.target_percent);
  if (outside.empty()) return "* refined: " + moved + ", all figures within " + target;
  return "* refined: " + moved + ", " + joined(outside, " ") + " outside " + target;
}

std::vector<std::string> refinement_table(const Refinement& r) {
  std::vector<std::string> lines;
  lines.push_back(platform::format_text("%s %s refined in ngspice (%d simulations):",
                                        r.kind_name.c_str(), r.model_name.c_str(), r.simulations));
  if (!r.before.unavailable.empty()) {
    lines.push_back(r.before.unavailable.substr(0, 79));
    return lines;
  }
  lines.push_back(platform::format_text("%-8s %10s %-5s %10s %10s  %s", "Figure", "Data sheet",
                                        "Unit", "Default %", "Refined %", "Moves"));
  for (size_t i = 0; i < r.outcomes.size() && i < r.before.figures.size(); ++i) {
    const FigureOutcome& o = r.outcomes[i];
    const FigureResult& f = r.before.figures[i];
    std::string line = platform::format_text("%-8s %10s %-5s %10s %10s  %s", o.figure.c_str(),
                                             platform::format_text("%.4g", f.datasheet).c_str(),
                                             f.unit.c_str(), percent_text(o.before_percent).c_str(),
                                             percent_text(o.after_percent).c_str(),
                                             o.lever.empty() ? "-" : o.lever.c_str());
    if (!o.within) line += " *";
    lines.push_back(line.substr(0, 79));
  }
  lines.push_back("");
  if (r.moves.empty()) {
    lines.push_back("Nothing moved.");
  } else {
    lines.push_back("Moved:");
    for (const Move& m : r.moves)
      lines.push_back(
          platform::format_text("  %-10s %12s -> %s", m.name.c_str(), m.from.c_str(), m.to.c_str())
              .substr(0, 79));
  }
  bool first = true;
  for (const FigureOutcome& o : r.outcomes) {
    if (o.within) continue;
    if (first) lines.push_back("");
    first = false;
    lines.push_back(("* " + o.figure + ": " + o.why).substr(0, 79));
  }
  if (!r.out_of_time.empty()) {
    lines.push_back("");
    lines.push_back(("Not every figure done within " + r.out_of_time + ".").substr(0, 79));
  }
  lines.push_back("");
  lines.push_back(
      r.within ? platform::format_text("All figures within %g %%.", refine_settings.target_percent)
               : platform::format_text("Not every figure within %g %%.",
                                       refine_settings.target_percent));
  return lines;
}

bool refine_current_model() {
  const worksheet::DeviceKind* kind = worksheet::current_kind;
  const int device = kind != nullptr ? kind->device_index : -1;
  RefinedView& view = refined_view;
  if (kind == nullptr) {
    view = RefinedView{};
    view.refinement.device = device;
    view.refinement.before.unavailable = "This device kind has no model to check.";
    return false;
  }
  Subject subject = subject_of_sheet(*kind);
  const bool was_shown = view.shown && view.refinement.device == device;
  if (was_shown) subject.listing = view.refinement.default_listing;
  Refinement r = refine(subject);
  r.device = device;
  view.refinement = std::move(r);
  view.values = worksheet::sheet.values;
  if (!view.refinement.before.unavailable.empty()) {
    if (was_shown) set_sheet_listing(view.refinement.default_listing);
    view.shown = false;
    return false;
  }
  view.shown = true;
  set_sheet_listing(view.refinement.listing);
  return true;
}

void keep_refined_listing() {
  RefinedView& view = refined_view;
  if (!view.shown) return;
  const worksheet::DeviceKind* kind = worksheet::current_kind;
  if (kind == nullptr || view.refinement.device != kind->device_index) {
    view.shown = false;
    return;
  }
  const std::vector<std::string> listing = sheet_listing();
  if (worksheet::sheet.worksheet_mode == worksheet::kModeRegenerate) {
    // A new name: the same model again, refined from where the last
    // refinement ended, and proven by the simulator under the new name.
    const Subject subject = subject_of_sheet(*kind);
    const std::vector<Move> seed = view.refinement.moves;
    Refinement r = refine(subject, &seed);
    if (r.before.unavailable.empty()) {
      view.refinement = std::move(r);
    } else {
      // ngspice is gone: the moves that were proven under the old name,
      // written into the new default listing.
      Refinement& old = view.refinement;
      std::vector<std::string> lines = listing;
      for (const Move& m : old.moves) replace_value(lines, m.reference, m.to);
      lines.insert(lines.begin() + (lines.empty() ? 0 : 1), refined_comment(old));
      old.default_listing = listing;
      old.listing = lines;
      old.model_name = worksheet::sheet.row_texts[0];
    }
    view.values = worksheet::sheet.values;
    set_sheet_listing(view.refinement.listing);
    return;
  }
  if (listing == view.refinement.default_listing && worksheet::sheet.values == view.values) {
    set_sheet_listing(view.refinement.listing);
    return;
  }
  view.shown = false;
}

const char* listing_title(int subcircuit_mode) {
  if (refined_view.shown)
    return subcircuit_mode ? "REFINED SPICE SUBCIRCUIT" : "REFINED SPICE MODEL";
  return subcircuit_mode ? "GENERATED SPICE SUBCIRCUIT" : "GENERATED SPICE MODEL";
}

void reset_refine_state() {
  refine_settings = RefineSettings{};
  refined_view = RefinedView{};
}

}  // namespace check
