#include "devices/transfer_sweep.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace devices {

namespace {

struct Curve {
  std::vector<double> gate;     // |VG|, V
  std::vector<double> current;  // |I| into the output terminal, A
};

// One transfer curve with the output source at `output` volts (magnitude);
// empty when the sweep did not run or gave no vectors.
Curve transfer_curve(const check::Simulator& sim, const TransferSetup& setup, double output) {
  const int s = setup.sign;
  if (!sim.run(platform::format_text("alter %s dc = %.12g", setup.output_source, s * output)))
    return {};
  if (!sim.run(platform::format_text("dc %s %.12g %.12g %.12g", setup.gate_source,
                                     s * setup.gate_from, s * setup.gate_to, s * setup.gate_step)))
    return {};
  Curve c;
  c.gate = sim.values(platform::format_text("%d*v(%s)", s, setup.gate_node));
  // The source supplies the output current: it leaves the source's plus
  // terminal, so i() is negative for an N device.
  c.current = sim.values(platform::format_text("%d*i(%s)", -s, setup.output_source));
  if (c.gate.size() < 3 || c.gate.size() != c.current.size()) return {};
  return c;
}

// Where the current first rises through `level`: the segment's end index i
// and the fraction t between points i - 1 and i.
struct Point {
  size_t i = 0;
  double t = 0;
};

std::optional<Point> rising_through(const std::vector<double>& current, double level) {
  for (size_t i = 1; i < current.size(); ++i) {
    if (current[i - 1] < level && current[i] >= level)
      return Point{i, (level - current[i - 1]) / (current[i] - current[i - 1])};
  }
  return std::nullopt;
}

// Why the current was not found on the curve.
std::string not_reached(const TransferSetup& setup, const std::vector<double>& curve,
                        double current) {
  const std::string amps = check::engineering(current, "A");
  if (curve.front() >= current)
    return platform::format_text("the current is above %s already with the gate at %g V",
                                 amps.c_str(), setup.sign * setup.gate_from);
  return platform::format_text("the current does not reach %s with the gate swept to %g V",
                               amps.c_str(), setup.sign * setup.gate_to);
}

}  // namespace

void set_gate_sweep(TransferSetup& setup, double threshold, double g, double current) {
  constexpr double kOffSide = 2, kOnSide = 20;  // V
  constexpr int kSteps = 2500;
  double span = kOnSide;
  if (g > 0) span = std::max(span, 3 * 2 * current / g);
  setup.gate_from = threshold - kOffSide;
  setup.gate_to = threshold + span;
  setup.gate_step = (setup.gate_to - setup.gate_from) / kSteps;
}

check::Reading transconductance(const check::Simulator& sim, const TransferSetup& setup,
                                double current) {
  check::Reading reading;
  const Curve c = transfer_curve(sim, setup, setup.output_voltage);
  if (c.gate.empty()) {
    reading.problem = "the transfer sweep did not run";
    return reading;
  }
  const std::optional<Point> p = rising_through(c.current, current);
  if (!p) {
    reading.problem = not_reached(setup, c.current, current);
    return reading;
  }
  // Central differences at the points either side, interpolated; the
  // segment's own slope where a neighbour is missing.
  const size_t n = c.gate.size();
  auto slope = [&](size_t k) {
    const size_t lo = k > 0 ? k - 1 : k;
    const size_t hi = k + 1 < n ? k + 1 : k;
    return (c.current[hi] - c.current[lo]) / (c.gate[hi] - c.gate[lo]);
  };
  reading.value = slope(p->i - 1) + p->t * (slope(p->i) - slope(p->i - 1));
  reading.where = setup.output_voltage;
  return reading;
}

check::Reading output_conductance(const check::Simulator& sim, const TransferSetup& setup,
                                  double current) {
  constexpr double kHalfStep = 0.5;  // V either side of the output voltage
  check::Reading reading;
  const Curve below = transfer_curve(sim, setup, setup.output_voltage - kHalfStep);
  const Curve above = transfer_curve(sim, setup, setup.output_voltage + kHalfStep);
  if (below.gate.empty() || above.gate.size() != below.gate.size()) {
    reading.problem = "the transfer sweeps did not run";
    return reading;
  }
  // The curve at the output voltage itself is the mean of the two; the
  // gate voltage is read there, the difference of the two at that gate
  // voltage.
  std::vector<double> middle(below.current.size());
  for (size_t i = 0; i < middle.size(); ++i)
    middle[i] = 0.5 * (below.current[i] + above.current[i]);
  const std::optional<Point> p = rising_through(middle, current);
  if (!p) {
    reading.problem = not_reached(setup, middle, current);
    return reading;
  }
  const double d0 = above.current[p->i - 1] - below.current[p->i - 1];
  const double d1 = above.current[p->i] - below.current[p->i];
  reading.value = (d0 + p->t * (d1 - d0)) / (2 * kHalfStep);
  reading.where = setup.output_voltage;
  return reading;
}

}  // namespace devices
