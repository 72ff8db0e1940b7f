// The thyristors' holding-current reader on made-up bench waveforms, without
// a simulator: a supply falling by 1 V per millisecond through 120 ohm into
// a device that holds 0.7 V while it carries 10 mA or more and then snaps
// off within three samples.
#include "devices/thyristor_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr double kLoad = 120;
constexpr double kHolding = 0.01;
constexpr double kStep = 1e-4;  // s between samples
constexpr double kFalls = 5e-3;

struct Waves {
  std::vector<double> t, supply, device;
};
Waves waves;
double sign = 1;

std::vector<double> scaled(const std::vector<double>& v, double by) {
  std::vector<double> out = v;
  for (double& x : out) x *= by;
  return out;
}

// The bench's vectors as ngspice would form them, in the polarity chosen.
std::vector<double> values(const std::string& expression) {
  if (expression == "time") return waves.t;
  if (expression == "v(s)") return scaled(waves.supply, sign);
  if (expression == "-v(s)") return scaled(waves.supply, -sign);
  if (expression == "v(a)") return scaled(waves.device, sign);
  if (expression == "-v(a)") return scaled(waves.device, -sign);
  std::vector<double> current;
  for (size_t i = 0; i < waves.t.size(); ++i)
    current.push_back((waves.supply[i] - waves.device[i]) / kLoad);
  // i(VS) flows into the supply's positive terminal.
  if (expression == "i(VS)") return scaled(current, -sign);
  if (expression == "-i(VS)") return scaled(current, sign);
  return {};
}

bool run(const std::string&) { return true; }

const check::Simulator kSimulator = {run, values};

enum class Device { latched, never_on, never_off };

// 12 V up to kFalls, then 1 V less each millisecond down to 0.
Waves bench(Device device) {
  Waves w;
  int snapping = 0;
  for (double t = 0; t < 18e-3; t += kStep) {
    const double vs = t < kFalls ? 12 : std::max(0.0, 12 - (t - kFalls) * 1000);
    double vd = vs;
    if (device == Device::never_off || (device == Device::latched && snapping < 3)) {
      vd = std::min(0.7, vs);
      if (device == Device::latched && (vs - 0.7) / kLoad < kHolding) {
        ++snapping;
        vd = 0.7 + (vs - 0.7) * snapping / 3.0;
      }
    }
    w.t.push_back(t);
    w.supply.push_back(vs);
    w.device.push_back(vd);
  }
  return w;
}

TEST(ThyristorHoldingReader, ReadsTheLastCurrentBeforeTheDeviceDropsOut) {
  struct Case {
    const char* name;
    Device device;
    double sign;
    bool has_value;
    const char* problem;
  } const kCases[] = {
      {"MT2 positive, drops out", Device::latched, 1, true, ""},
      {"MT2 negative, drops out", Device::latched, -1, true, ""},
      {"never fired", Device::never_on, 1, false, "not on when the supply began to fall"},
      {"never lets go", Device::never_off, 1, false, "did not turn off"},
      {"never lets go, MT2 negative", Device::never_off, -1, false, "did not turn off"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    waves = bench(c.device);
    sign = c.sign;
    const check::Reading r = devices::holding_current(kSimulator, c.sign > 0 ? 1 : -1, kFalls);
    EXPECT_EQ(r.value.has_value(), c.has_value) << r.problem;
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    // The last sample at or above 10 mA: one step of the supply (0.1 V)
    // is 0.83 mA of the load current.
    if (r.value) {
      EXPECT_GE(*r.value, kHolding);
      EXPECT_LT(*r.value, kHolding + 0.1 / kLoad);
    }
  }
}

TEST(ThyristorHoldingReader, WithoutWaveformsThereIsNoValue) {
  waves = Waves{};
  sign = 1;
  const check::Reading r = devices::holding_current(kSimulator, 1, kFalls);
  EXPECT_FALSE(r.value.has_value());
  EXPECT_EQ(r.problem, "the bench transient gave no waveforms");

  // A transient that ends before the supply falls.
  waves = bench(Device::latched);
  const check::Reading early = devices::holding_current(kSimulator, 1, 1);
  EXPECT_FALSE(early.value.has_value());
  EXPECT_EQ(early.problem, "the transient ends before the supply falls");
}

}  // namespace
