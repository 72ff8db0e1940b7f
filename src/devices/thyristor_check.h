// What the three thyristor kinds (SCR, TRIAC, SIDAC) share in the model
// check and its curves: the holding current, read from a bench transient in
// which the supply of a latched device falls slowly, and the forward and
// on-state characteristics.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "check/curve.h"
#include "check/figure.h"

namespace devices {

// The bench's names: the supply VS drives node s, the load runs from s to
// node a, the device's anode (MT2) is node a and its cathode (MT1) ground.
//
// The holding current of the latched device while the supply falls, from
// the time `falls_from` on: the load current at the moment the device
// voltage starts to rise as fast as the supply falls. There the load line
// leaves the on-state characteristic and the device drops out, so this is
// the last current a meter in series would show before the current
// collapses. `sign` is -1 for a device conducting from MT1 to MT2 (the
// supply negative); the current is given as a magnitude.
check::Reading holding_current(const check::Simulator& sim, int sign, double falls_from);

// The curves of the thyristors, the current through the device forced as
// 10^v(sw) (times the family level, +1 or -1, of a device that conducts
// both ways), the voltage read by `y_value`:
//   breakover_curve  from `from` up to twice ITM: the blocking state up to
//                    the breakover, then the on-state;
//   on_state_curve   from twice ITM down four decades, ending where the
//                    voltage passes `y_limit`, as the device drops out into
//                    its blocking state.
constexpr check::CurveSpec breakover_curve(const char* name, const char* condition,
                                           std::span<const char* const> circuit, const char* from,
                                           const char* y_value, check::FamilySpec family,
                                           std::span<const check::MarkSpec> marks) {
  return {.name = name,
          .condition = condition,
          .x = {"IT", "A", check::AxisScale::logarithmic},
          .y = {"VT", "V"},
          .circuit = circuit,
          .samples = {.from = from, .to = "$(ITM*2)", .count = 241, .logarithmic = true},
          .y_value = y_value,
          .family = family,
          .marks = marks,
          .point_figure = "VT",
          .point_condition = "IT"};
}
constexpr check::CurveSpec on_state_curve(const char* condition,
                                          std::span<const char* const> circuit, const char* y_value,
                                          check::FamilySpec family,
                                          std::span<const check::MarkSpec> marks,
                                          const char* y_limit) {
  return {.name = "VT(IT) on-state",
          .condition = condition,
          .x = {"IT", "A", check::AxisScale::logarithmic},
          .y = {"VT", "V"},
          .circuit = circuit,
          .samples = {.from = "$(ITM*2)", .to = "$(ITM/10000)", .count = 81, .logarithmic = true},
          .y_value = y_value,
          .family = family,
          .marks = marks,
          .y_limit = y_limit,
          .point_figure = "VT",
          .point_condition = "IT"};
}

// The family of a device that conducts both ways: MT2 positive (+1) and
// negative (-1), named "MT2+" and "MT2-".
std::vector<double> both_directions(const check::Subject& subject);
std::string direction(double level);
constexpr check::FamilySpec kDirections = {
    .levels = both_directions, .quantity = "MT2", .label = direction};

}  // namespace devices
