/*
 * Runs a device kind's curves through ngspice and keeps the outcome as a CurveReport. For each
 * CurveSpec that applies, simulate_series expands the range and circuit, wraps the curve in a
 * Figure and calls run_figure, which comes back through read_curve; the samples are then filtered
 * by kept_series. The default model goes first, the refined one next, and add_marks last, because
 * a peak figure takes its x from the default series. CurveRun carries the state between
 * simulate_series and read_curve through one global pointer, so curves are simulated one at a
 * time. last_curves holds the report of the model on screen.
 */
#include "check/curves.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "check/refine.h"
#include "platform/text.h"

namespace check {

CurveReport last_curves;

namespace {

// The curve being simulated, for the reader that run_figure calls (a plain
// function, so the curve reaches it through this pointer).
struct CurveRun {
  // Both pointers borrow objects from the caller of simulate_series and are valid only while that
  // call lasts.
  const CurveSpec* spec = nullptr;
  const Subject* subject = nullptr;
  std::vector<double> xs;      // the copies' x values, or the sweep's ends
  std::vector<double> levels;  // a family's levels (empty: one series)
  std::vector<SampledSeries> series;
  std::string problem;
};
// Set only around the run_figure call and null otherwise. read_curve dereferences it without a
// test, so it must not be called outside that stretch.
CurveRun* active_curve = nullptr;

// Every '#' of the text replaced by the member's number.
std::string numbered(const char* text, int member) {
  std::string out;
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    if (*c == '#')
      out += std::to_string(member);
    else
      out += *c;
  }
  return out;
}

bool has_member_mark(const char* text) {
  return text != nullptr && std::string_view(text).find('#') != std::string_view::npos;
}

// The subject with $(@x) and $(@level) set.
Subject with_point(const Subject& subject, const char* name, double value) {
  // Works on a copy, so a point set for one copy or member never reaches the next.
  Subject s = subject;
  s.points.push_back({name, value, ""});
  return s;
}

// `count` values from `from` to `to`, evenly spaced or evenly spaced in the
// logarithm (both ends positive then).
std::vector<double> spaced(double from, double to, int count, bool logarithmic) {
  std::vector<double> v;
  // A count below 2 gives only the start, which also keeps count - 1 from being a zero divisor.
  // Otherwise both ends are included: 0.001 to 1 with 4 logarithmic values gives 0.001, 0.01, 0.1
  // and 1.
  if (count < 2) {
    v.push_back(from);
    return v;
  }
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / (count - 1);
    v.push_back(logarithmic
                    ? std::pow(10.0, std::log10(from) + t * (std::log10(to) - std::log10(from)))
                    : from + t * (to - from));
  }
  return v;
}

std::string level_label(const CurveSpec& spec, double level) {
  if (spec.family.label != nullptr) return spec.family.label(level);
  return std::string(spec.family.quantity) + " = " + engineering(level, spec.family.unit);
}

// The values of an expression of member k (its '#' numbered, $(@level) its
// level), or empty with the problem.
std::vector<double> member_values(const Simulator& sim, const char* expression, int member,
                                  const Subject& subject, std::string& problem) {
  // The '#' is replaced before the placeholders are expanded, so the expansion already sees the
  // member's number and the simulator is asked for that member's own source or node.
  const Expansion e = expand(numbered(expression, member), subject);
  if (!e.problem.empty()) {
    problem = e.problem;
    return {};
  }
  std::vector<double> v = sim.values(e.text);
  if (v.empty()) problem = "no value of " + e.text;
  return v;
}

// The reader run_figure calls on the loaded circuit: the analyses of the
// active curve and its series.
Reading read_curve(const Subject&, const Simulator& sim) {
  // Takes the subject from the active run rather than from the argument, and leaves the samples in
  // run.series; the Reading itself carries only success or a problem.
  CurveRun& run = *active_curve;
  const CurveSpec& spec = *run.spec;
  const Subject& subject = *run.subject;
  Reading reading;
  const size_t members = run.levels.empty() ? 1 : run.levels.size();
  auto member_subject = [&](size_t k) {
    return run.levels.empty() ? subject : with_point(subject, "level", run.levels[k]);
  };
  auto member_label = [&](size_t k) {
    return run.levels.empty() ? std::string() : level_label(spec, run.levels[k]);
  };

  switch (spec.samples.kind) {
    case Sampling::custom:
      if (spec.custom == nullptr || !spec.custom(subject, sim, run.xs, run.series, run.problem)) {
        if (run.problem.empty()) run.problem = "the curve has no sampler";
        reading.problem = run.problem;
        return reading;
      }
      break;
    case Sampling::sweep: {
      if (run.xs.size() != 2) {
        reading.problem = "the sweep has no range";
        return reading;
      }
      const double from = run.xs.front(), to = run.xs.back();
      // A sweep of count samples needs count - 1 steps. A logarithmic one moves VSW evenly over
      // the decimal logarithms: 1e-6 to 1 with 61 samples runs from -6 to 0 in steps of 0.1. When
      // from lies above to, the step comes out negative and the sweep runs downwards.
      const int steps = std::max(1, spec.samples.count - 1);
      const double a = spec.samples.logarithmic ? std::log10(from) : from;
      const double b = spec.samples.logarithmic ? std::log10(to) : to;
      if (!sim.run(platform::format_text("dc vsw %.12g %.12g %.12g", a, b, (b - a) / steps))) {
        reading.problem = "the sweep did not run";
        return reading;
      }
      std::vector<double> x;
      if (spec.x_value != nullptr) {
        x = member_values(sim, spec.x_value, 1, subject, run.problem);
      } else {
        x = sim.values("v(sw)");
        if (spec.samples.logarithmic)
          for (double& v : x) v = std::pow(10.0, v);
      }
      if (x.empty()) {
        reading.problem = run.problem.empty() ? "the sweep gave no values" : run.problem;
        return reading;
      }
      for (size_t k = 0; k < members; ++k) {
        SampledSeries s;
        s.label = member_label(k);
        if (!run.levels.empty()) s.level = run.levels[k];
        s.x = x;
        s.y = member_values(sim, spec.y_value, static_cast<int>(k + 1), member_subject(k),
                            run.problem);
        if (s.y.size() != x.size()) {
          reading.problem = run.problem.empty() ? "the sweep gave no values" : run.problem;
          return reading;
        }
        run.series.push_back(std::move(s));
      }
      break;
    }
    case Sampling::copies: {
      SampledSeries s;
      for (size_t k = 0; k < run.xs.size(); ++k) {
        // Copy k is read with its own number and its own $(@x), since one analysis has solved all
        // copies together. One missing value fails the whole curve, as the series would otherwise
        // lose a point unnoticed.
        const std::vector<double> y =
            member_values(sim, spec.y_value, static_cast<int>(k + 1),
                          with_point(subject, "x", run.xs[k]), run.problem);
        if (y.empty()) {
          reading.problem = run.problem;
          return reading;
        }
        s.x.push_back(run.xs[k]);
        s.y.push_back(y[0]);
      }
      run.series.push_back(std::move(s));
      break;
    }
  }
  // The samples travel in run.series; simulate_series looks at the result's status and does not
  // use this number.
  reading.value = 1;
  return reading;
}

// The circuit lines of a curve, every placeholder replaced: the shared
// lines once, the lines with '#' once per copy or family member.
bool curve_lines(const CurveSpec& spec, const Subject& subject, const CurveRun& run,
                 std::vector<std::string>& lines, std::string& problem) {
  // read_curve sweeps this source by name, so its name and the node sw must stay in step with the
  // dc command and v(sw) there.
  if (spec.samples.kind == Sampling::sweep) lines.push_back("VSW sw 0 DC 0");
  for (const char* line : spec.circuit) {
    std::vector<Subject> members;
    // Picks one subject per output line. With two x values, "VS# k# 0 DC $(@x) AC 1" turns into
    // VS1 at the first x and VS2 at the second. A sweep without a family yields member 1 alone,
    // while copies without x values drop the line.
    if (!has_member_mark(line)) {
      members.push_back(subject);
    } else if (spec.samples.kind != Sampling::sweep) {
      for (double x : run.xs) members.push_back(with_point(subject, "x", x));
    } else if (!run.levels.empty()) {
      for (double level : run.levels) members.push_back(with_point(subject, "level", level));
    } else {
      members.push_back(subject);
    }
    for (size_t k = 0; k < members.size(); ++k) {
      const Expansion e = expand(numbered(line, static_cast<int>(k + 1)), members[k]);
      if (!e.problem.empty()) {
        problem = "the test circuit has " + e.problem;
        return false;
      }
      lines.push_back(e.text);
    }
  }
  return true;
}

bool positive_axis(const Axis& axis, double v) { return !axis.logarithmic || v > 0; }

// A value where it lies on the axis: its logarithm on a logarithmic axis.
double on_axis(const Axis& axis, double v) { return axis.logarithmic ? std::log10(v) : v; }

// A series where it lies on the curve's axes.
struct OnAxes {
  std::vector<double> x, y;
};
// Lets interpolation work on logarithms where the axis does, so a value read between samples lies
// on the straight line that is drawn. Samples must be positive on such an axis, which kept_series
// ensures.
OnAxes on_axes(const Curve& curve, const Series& series) {
  OnAxes a;
  for (size_t i = 0; i < series.x.size() && i < series.y.size(); ++i) {
    a.x.push_back(on_axis(curve.x, series.x[i]));
    a.y.push_back(on_axis(curve.y, series.y[i]));
  }
  return a;
}

// The samples a series keeps: finite, positive on a logarithmic axis, not
// the one before it again, and none from the first one beyond the limit on.
Series kept_series(const SampledSeries& sampled, Model model, const Curve& curve,
                   std::optional<double> y_limit) {
  Series s;
  s.model = model;
  s.label = sampled.label;
  s.level = sampled.level;
  const size_t n = std::min(sampled.x.size(), sampled.y.size());
  for (size_t i = 0; i < n; ++i) {
    const double x = sampled.x[i], y = sampled.y[i];
    // The series ends here and does not resume: with a limit of 2, the y values 1, 1.5, 2.5, 1.2
    // keep the first two. A y that is not finite is only skipped, without ending the series.
    if (y_limit && std::isfinite(y) && y > *y_limit) break;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (!positive_axis(curve.x, x) || !positive_axis(curve.y, y)) continue;
    if (!s.x.empty() && s.x.back() == x && s.y.back() == y) continue;  // a sample again
    s.x.push_back(x);
    s.y.push_back(y);
  }
  return s;
}

Axis axis_of(const AxisSpec& spec) {
  return Axis{spec.quantity != nullptr ? spec.quantity : "", spec.unit != nullptr ? spec.unit : "",
              spec.scale == AxisScale::logarithmic};
}

const char* model_prefix(Model model) {
  return model == Model::default_model ? "default: " : "refined: ";
}

// Simulates one curve for one listing and adds its series (or its problem).
void simulate_series(const CurveSpec& spec, const Subject& subject, Model model,
                     const TimeLimit& limit, Curve& curve) {
  CurveRun run;
  run.spec = &spec;
  run.subject = &subject;
  std::string problem;
  const char* prefix = model_prefix(model);

  // Both ends null means no range, and xs stays empty; a custom sampler may do without one.
  if (spec.samples.from != nullptr || spec.samples.to != nullptr) {
    std::optional<double> from = expand_number(spec.samples.from, subject, &problem);
    std::optional<double> to = expand_number(spec.samples.to, subject, &problem);
    if (!from || !to || !std::isfinite(*from) || !std::isfinite(*to) ||
        (spec.samples.logarithmic && (*from <= 0 || *to <= 0))) {
      curve.problems.push_back(prefix +
                               (problem.empty() ? std::string("no range to sample") : problem));
      return;
    }
    // A range of no width (a row of 0, say) is widened around its value.
    if (*from == *to) {
      // Equal ends would make a sweep of step zero, or copies all at one x. A logarithmic 0.001
      // becomes 0.0001 to 0.01, a linear 0 becomes -1 to 1.
      if (spec.samples.logarithmic) {
        *from /= 10;
        *to *= 10;
      } else {
        *from -= 1;
        *to += 1;
      }
    }
    // read_curve works the sweep's samples out from the two ends, whereas copies and custom curves
    // need each x now, since curve_lines writes one set of '#' lines per value.
    run.xs = spec.samples.kind == Sampling::sweep
                 ? std::vector<double>{*from, *to}
                 : spaced(*from, *to, spec.samples.count, spec.samples.logarithmic);
  }
  if (spec.family.levels != nullptr) run.levels = spec.family.levels(subject);

  std::vector<std::string> lines;
  if (!curve_lines(spec, subject, run, lines, problem)) {
    curve.problems.push_back(prefix + problem);
    return;
  }
  // The Figure only gets pointers into lines and analysis, so both must stay alive and unchanged
  // until run_figure returns.
  std::vector<const char*> pointers;
  for (const std::string& line : lines) pointers.push_back(line.c_str());
  std::string analysis;
  if (spec.samples.kind != Sampling::sweep && spec.analysis != nullptr) {
    const Expansion e = expand(spec.analysis, subject);
    if (!e.problem.empty()) {
      curve.problems.push_back(prefix + e.problem);
      return;
    }
    analysis = e.text;
  }

  Figure figure{.name = spec.name,
                .row = 0,
                .condition = nullptr,
                .circuit = pointers,
                .analysis = analysis.empty() ? nullptr : analysis.c_str(),
                .reader = {.kind = ReadKind::custom, .custom = read_curve}};
  active_curve = &run;
  // The time limit is tested before each curve, so once it is used up the remaining curves are not
  // started and pass through the status check below with the result of figure_not_run.
  const FigureResult result = time_left(limit) ? run_figure(figure, subject, limit)
                                               : figure_not_run(figure, subject, limit);
  active_curve = nullptr;

  // Messages are kept even when the run succeeded, so a curve can have both series and problems,
  // and curves_failed then counts it as failed.
  for (const std::string& m : result.messages) curve.problems.push_back(prefix + ("ngspice: " + m));
  if (result.status != FigureStatus::simulated) {
    curve.problems.push_back(prefix + result.problem);
    return;
  }
  std::optional<double> y_limit;
  if (spec.y_limit != nullptr) y_limit = expand_number(spec.y_limit, subject, nullptr);
  for (const SampledSeries& sampled : run.series) {
    Series s = kept_series(sampled, model, curve, y_limit);
    if (s.x.size() < 2) {
      curve.problems.push_back(std::string(prefix) + "too few samples" +
                               (s.label.empty() ? std::string() : " at " + s.label));
      continue;
    }
    curve.series.push_back(std::move(s));
  }
}

// The worksheet's figures on the curve, from the default model's subject.
void add_marks(const CurveSpec& spec, const Subject& subject, Curve& curve) {
  for (const MarkSpec& m : spec.marks) {
    Mark mark;
    mark.figure = m.figure;
    mark.checked = m.checked;
    mark.crossing = m.crossing;
    if (m.level != nullptr) {
      mark.level = expand_number(m.level, subject, nullptr);
      if (!mark.level) continue;
    }
    // The default model's series the mark lies on.
    const Series* on = nullptr;
    // Takes the first default series, or the first whose level equals the mark's exactly; only a
    // mark without an x needs it.
    for (const Series& s : curve.series)
      if (s.model == Model::default_model && on == nullptr &&
          (!mark.level || s.level == mark.level))
        on = &s;
    const std::optional<double> y = expand_number(m.y, subject, nullptr);
    std::optional<double> x;
    if (m.x != nullptr) {
      x = expand_number(m.x, subject, nullptr);
    } else if (on != nullptr) {
      // A peak figure stands at the x of the highest sample but keeps the worksheet's y, so its
      // distance from the line shows how far the model misses it. With no default series it has no
      // x and is dropped.
      if (const std::optional<size_t> i = index_of_maximum(on->y)) x = on->x[*i];
    }
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) continue;
    if (!positive_axis(curve.x, *x) || !positive_axis(curve.y, *y)) continue;
    mark.x = *x;
    mark.y = *y;
    curve.marks.push_back(std::move(mark));
  }
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const char* model_name(Model model) {
  return model == Model::default_model ? "default" : "refined";
}

CurveReport simulate_curves(const Subject& subject, const std::vector<std::string>* refined) {
  CurveReport report;
  report.model_name = subject.model_name;
  // The listings are copied into the report so that curves_out_of_date can later compare them with
  // the model on screen.
  report.listing = subject.listing;
  if (refined != nullptr) report.refined_listing = *refined;
  if (subject.kind != nullptr) {
    report.device = subject.kind->device_index;
    report.kind_name = subject.kind->kind_name;
  }
  if (subject.kind == nullptr || subject.kind->curves == nullptr) {
    report.unavailable = "This device kind has no curves.";
    return report;
  }
  const std::string problem = load_ngspice(check_settings.library_name, check_settings.read_spinit);
  if (!problem.empty()) {
    report.unavailable = problem;
    return report;
  }
  Subject refined_subject = subject;
  if (refined != nullptr) refined_subject.listing = *refined;
  // All curves together are held to the check's time limit.
  const TimeLimit limit = {std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(check_settings.check_time_limit_ms),
                           platform::format_text("the curves' time limit of %g s",
                                                 check_settings.check_time_limit_ms / 1000.0)};
  for (const CurveSpec& spec : subject.kind->curves->curves) {
    if (spec.applies != nullptr && !spec.applies(subject)) continue;
    Curve curve;
    curve.name = spec.name;
    curve.condition = expand_condition(spec.condition != nullptr ? spec.condition : "", subject,
                                       std::nullopt, "");
    curve.x = axis_of(spec.x);
    curve.y = axis_of(spec.y);
    curve.point_figure = spec.point_figure != nullptr ? spec.point_figure : "";
    curve.point_condition = spec.point_condition != nullptr ? spec.point_condition : "";
    if (spec.family.levels != nullptr) curve.family_quantity = spec.family.quantity;
    simulate_series(spec, subject, Model::default_model, limit, curve);
    if (refined != nullptr)
      simulate_series(spec, refined_subject, Model::refined_model, limit, curve);
    add_marks(spec, subject, curve);
    report.curves.push_back(std::move(curve));
  }
  return report;
}

namespace {

// The model on screen: its subject with the default listing, and the
// refined listing while it is shown.
struct CurrentModel {
  Subject subject;
  // Points into the global refined_view, so it holds only as long as that view is left alone.
  const std::vector<std::string>* refined = nullptr;
};

std::optional<CurrentModel> current_model() {
  const worksheet::DeviceKind* kind = worksheet::current_kind;
  if (kind == nullptr) return std::nullopt;
  CurrentModel model{subject_of_sheet(*kind), nullptr};
  const RefinedView& view = refined_view;
  // A refinement counts only while it is shown and was made for the current device. Its own
  // default listing then replaces the sheet's, so both lines drawn come from the same pair of
  // listings.
  if (view.shown && view.refinement.device == kind->device_index) {
    model.subject.listing = view.refinement.default_listing;
    model.refined = &view.refinement.listing;
  }
  return model;
}

}  // namespace

void simulate_current_curves() {
  const std::optional<CurrentModel> model = current_model();
  if (!model) {
    last_curves = CurveReport{};
    last_curves.unavailable = "This device kind has no model to draw.";
    return;
  }
  last_curves = simulate_curves(model->subject, model->refined);
}

bool curves_out_of_date() {
  const std::optional<CurrentModel> model = current_model();
  // An unavailable report always counts as out of date, so that drawing can be tried again.
  if (!model || last_curves.device != model->subject.kind->device_index ||
      !last_curves.unavailable.empty())
    return true;
  const std::vector<std::string> none;
  return last_curves.listing != model->subject.listing ||
         last_curves.refined_listing != (model->refined != nullptr ? *model->refined : none);
}

void reset_curve_state() { last_curves = CurveReport{}; }

bool curves_failed(const CurveReport& report) {
  if (!report.unavailable.empty()) return true;
  for (const Curve& c : report.curves)
    if (!c.problems.empty()) return true;
  return false;
}

// Adds each data-sheet point to every curve whose figure and condition names match, ignoring case,
// and returns those that found no curve. Points are appended, so a second call on the same report
// adds them again.
std::vector<DatasheetPoint> place_points(CurveReport& report,
                                         const std::vector<DatasheetPoint>& points) {
  std::vector<DatasheetPoint> left;
  for (const DatasheetPoint& p : points) {
    bool placed = false;
    for (Curve& curve : report.curves) {
      if (curve.point_figure.empty() || lower(curve.point_figure) != lower(p.figure)) continue;
      std::optional<double> x;
      for (const auto& [name, value] : p.conditions)
        if (lower(name) == lower(curve.point_condition)) x = value;
      if (!x || !positive_axis(curve.x, *x) || !positive_axis(curve.y, p.value)) continue;
      Mark mark{.figure = p.figure, .x = *x, .y = p.value, .level = std::nullopt, .checked = false};
      // On a family, the member whose level the point names (the nearest).
      if (!curve.family_quantity.empty()) {
        std::optional<double> level;
        for (const auto& [name, value] : p.conditions)
          if (lower(name) == lower(curve.family_quantity)) level = value;
        // On a family curve a point that names no level cannot be assigned to a member and is not
        // placed there.
        if (!level) continue;
        // With members at 4, 5 and 6, a point at 5.4 goes to 5. The strict comparison gives a tie
        // to the earlier series.
        double best = INFINITY;
        for (const Series& s : curve.series) {
          if (s.level && std::fabs(*s.level - *level) < best) {
            best = std::fabs(*s.level - *level);
            mark.level = s.level;
          }
        }
      }
      curve.points.push_back(std::move(mark));
      placed = true;
    }
    if (!placed) left.push_back(p);
  }
  return left;
}

std::optional<double> series_crossing(const Curve& curve, const Series& series, double y) {
  if (!positive_axis(curve.y, y)) return std::nullopt;
  const OnAxes a = on_axes(curve, series);
  // The target goes onto the axis like the samples, and the result is brought back from it, so
  // callers deal in plain values only.
  const std::optional<double> x = crossing(a.x, a.y, on_axis(curve.y, y), Edge::either, -INFINITY);
  if (!x) return std::nullopt;
  return curve.x.logarithmic ? std::pow(10.0, *x) : *x;
}

std::optional<double> series_value_at(const Curve& curve, const Series& series, double x) {
  if (!positive_axis(curve.x, x)) return std::nullopt;
  const OnAxes a = on_axes(curve, series);
  // A condition at the end of the range is read there, whatever the last
  // digits of the sweep's end.
  double at = on_axis(curve.x, x);
  if (!a.x.empty()) {
    // The ends come from a search, not from the first and last sample, because a sweep may run
    // downwards. Over 0 to 10 on a linear axis the slack is 1e-8: a request at 10 still reads a
    // last sample at 9.9999999999, while one at 10.1 goes to value_at unchanged.
    const auto [lo, hi] = std::minmax_element(a.x.begin(), a.x.end());
    const double slack = 1e-9 * std::max(1.0, *hi - *lo);
    if (at < *lo && at > *lo - slack) at = *lo;
    if (at > *hi && at < *hi + slack) at = *hi;
  }
  const std::optional<double> y = value_at(a.x, a.y, at);
  if (!y) return std::nullopt;
  return curve.y.logarithmic ? std::pow(10.0, *y) : *y;
}

}  // namespace check
