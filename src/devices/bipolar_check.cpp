#include "devices/bipolar_check.h"

#include <cmath>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace devices {

// Where |ic / ib| falls through 1, interpolated on logarithmic axes; none
// when it does not within the sweep.
namespace {

std::optional<double> unity_gain_frequency(const check::Simulator& sim) {
  const std::vector<double> f = sim.values("real(frequency)");
  const std::vector<double> h = sim.values("mag(i(VC))");
  if (f.empty() || f.size() != h.size()) return std::nullopt;
  std::vector<double> log_f, log_h;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] <= 0 || h[i] <= 0) return std::nullopt;
    log_f.push_back(std::log10(f[i]));
    log_h.push_back(std::log10(h[i]));
  }
  const std::optional<double> x = check::crossing(log_f, log_h, 0, check::Edge::falling, log_f[0]);
  if (!x) return std::nullopt;
  return std::pow(10.0, *x);
}

}  // namespace

// fT at the collector current where it is highest: the gain sweep gives the
// base drive of each collector current from ICmax down four decades (four
// points a decade); an AC analysis at each gives fT there, and a parabola
// through the best point and its neighbours (in log IC) gives one more.
// Near its unity crossing the gain falls as 1 / f, a straight line on
// logarithmic axes, so ten points a decade find the crossing closely.
check::Reading transition_frequency(const check::Subject& subject, const check::Simulator& sim,
                                    int icmax_row) {
  check::Reading reading;
  if (!sim.run("dc vlog -6 0 0.01")) {
    reading.problem = "the gain sweep did not run";
    return reading;
  }
  const std::vector<double> lg = sim.values("v(lg)");
  const std::vector<double> ic = sim.values("abs(i(VC))");
  if (lg.empty() || lg.size() != ic.size()) {
    reading.problem = "the gain sweep gave no collector current";
    return reading;
  }
  const double icmax = check::row_in_si(subject, icmax_row);

  // fT at the collector current 10^x, or none.
  auto ft_at = [&](double x) -> std::optional<double> {
    const std::optional<double> drive = check::value_at(ic, lg, std::pow(10.0, x));
    if (!drive) return std::nullopt;
    if (!sim.run(platform::format_text("alter vlog dc = %.12g", *drive))) return std::nullopt;
    if (!sim.run("ac dec 10 1k 1t")) return std::nullopt;
    return unity_gain_frequency(sim);
  };

  constexpr int kPerDecade = 4;
  constexpr int kPoints = 4 * kPerDecade + 1;
  std::vector<double> xs, fts;
  const double top = std::log10(icmax);
  for (int j = 0; j < kPoints; ++j) {
    const double x = top - static_cast<double>(j) / kPerDecade;
    if (const std::optional<double> ft = ft_at(x)) {
      xs.push_back(x);
      fts.push_back(*ft);
    }
  }
  const std::optional<size_t> best = check::index_of_maximum(fts);
  if (!best) {
    reading.problem = "the current gain does not fall to 1 below 1 THz";
    return reading;
  }
  double best_x = xs[*best], best_ft = fts[*best];
  if (*best > 0 && *best + 1 < fts.size()) {
    const double y0 = fts[*best - 1], y1 = fts[*best], y2 = fts[*best + 1];
    const double denominator = y0 - 2 * y1 + y2;
    if (denominator < 0) {
      // The vertex of the parabola through the three points (xs fall by
      // one step from each point to the next).
      const double step = xs[*best] - xs[*best + 1];
      const double x = xs[*best] - 0.5 * step * (y0 - y2) / denominator;
      if (const std::optional<double> ft = ft_at(x); ft && *ft > best_ft) {
        best_ft = *ft;
        best_x = x;
      }
    }
  }
  reading.value = best_ft;
  reading.where = std::pow(10.0, best_x);
  return reading;
}

bool transition_frequency_curve(const check::Subject&, const check::Simulator& sim,
                                const std::vector<double>& copies,
                                std::vector<check::SampledSeries>& series, std::string& problem) {
  if (!sim.run("op")) {
    problem = "the operating point did not run";
    return false;
  }
  std::vector<double> ic;
  for (size_t k = 1; k <= copies.size(); ++k) {
    const std::vector<double> v = sim.values(platform::format_text("abs(i(VC%zu))", k));
    if (v.empty()) {
      problem = "the operating point gave no collector current";
      return false;
    }
    ic.push_back(v[0]);
  }
  if (!sim.run("ac dec 20 1k 1t")) {
    problem = "the AC analysis did not run";
    return false;
  }
  const std::vector<double> f = sim.values("real(frequency)");
  check::SampledSeries s;
  for (size_t k = 1; k <= copies.size(); ++k) {
    const std::vector<double> h = sim.values(platform::format_text("mag(i(VC%zu))", k));
    if (f.size() < 2 || h.size() != f.size()) {
      problem = "the AC analysis gave no collector current";
      return false;
    }
    // On logarithmic axes, where |h21| falls through 1.
    std::vector<double> log_f, log_h;
    for (size_t i = 0; i < f.size() && f[i] > 0 && h[i] > 0; ++i) {
      log_f.push_back(std::log10(f[i]));
      log_h.push_back(std::log10(h[i]));
    }
    const std::optional<double> x =
        check::crossing(log_f, log_h, 0, check::Edge::falling, log_f.empty() ? 0 : log_f[0]);
    if (!x) continue;  // no fT below 1 THz at this current
    s.x.push_back(ic[k - 1]);
    s.y.push_back(std::pow(10.0, *x));
  }
  series.push_back(std::move(s));
  return true;
}

}  // namespace devices
