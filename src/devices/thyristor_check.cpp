/*
 * Finds the holding current by stepping through the samples of a bench transient, and supplies the
 * levels and labels of the two-direction curve family. A search that fails returns early with
 * `problem` set and `value` left unassigned.
 */
#include "devices/thyristor_check.h"

#include <string>
#include <vector>

namespace devices {

check::Reading holding_current(const check::Simulator& sim, int sign, double falls_from) {
  check::Reading reading;
  const bool negative = sign < 0;
  const std::vector<double> t = sim.values("time");
  // Negating every waveform for a negative sign lets one set of comparisons serve both directions.
  const std::vector<double> supply = sim.values(negative ? "-v(s)" : "v(s)");
  const std::vector<double> device = sim.values(negative ? "-v(a)" : "v(a)");
  // i(VS) flows into the supply's positive terminal, so out of it into the
  // load it is -i(VS).
  const std::vector<double> current = sim.values(negative ? "i(VS)" : "-i(VS)");
  const size_t n = t.size();
  if (n < 2 || supply.size() != n || device.size() != n || current.size() != n) {
    reading.problem = "the bench transient gave no waveforms";
    return reading;
  }
  size_t start = 0;
  while (start < n && t[start] < falls_from) ++start;
  // The search compares neighbouring samples, so at least one must follow `start`.
  if (start + 1 >= n) {
    reading.problem = "the transient ends before the supply falls";
    return reading;
  }
  // Latched, the device holds far less than half the supply.
  if (!(device[start] < 0.5 * supply[start])) {
    reading.problem = "the device was not on when the supply began to fall";
    return reading;
  }
  for (size_t j = start + 1; j < n; ++j) {
    const double fall = supply[j - 1] - supply[j];
    const double rise = device[j] - device[j - 1];
    // Flat supply steps are skipped, as any steady device voltage would pass there. If the supply
    // drops 0.02 V while the device gains 0.5 V, the sample before that step is reported.
    if (fall > 0 && rise >= fall) {
      reading.value = current[j - 1];
      return reading;
    }
  }
  reading.problem = "the device did not turn off as the supply fell";
  return reading;
}

std::vector<double> both_directions(const check::Subject&) { return {1, -1}; }

std::string direction(double level) { return level > 0 ? "MT2+" : "MT2-"; }

}  // namespace devices
