// The curves the field-effect transistors (JFET, MOSFET, power MOSFET,
// IGBT) share, each for the device's own circuit and marks.
#pragma once

#include <span>

#include "check/curve.h"

namespace devices {

// The transfer curve ("ID(VGS)": `current` over `gate`, on a logarithmic
// current axis) and the output curves ("ID(VDS)": `current` over `output`
// for a family of gate voltages), each point read by `x_value` and
// `y_value` from the sweep over `samples`.
constexpr check::CurveSpec transfer_curve(const char* name, const char* gate, const char* current,
                                          const char* condition,
                                          std::span<const char* const> circuit,
                                          check::SampleSpec samples, const char* x_value,
                                          const char* y_value, check::FamilySpec family,
                                          std::span<const check::MarkSpec> marks) {
  return {.name = name,
          .condition = condition,
          .x = {gate, "V"},
          .y = {current, "A", check::AxisScale::logarithmic},
          .circuit = circuit,
          .samples = samples,
          .x_value = x_value,
          .y_value = y_value,
          .family = family,
          .marks = marks,
          .point_figure = current,
          .point_condition = gate};
}
constexpr check::CurveSpec output_curve(const char* name, const char* output, const char* current,
                                        std::span<const char* const> circuit,
                                        check::SampleSpec samples, const char* x_value,
                                        check::FamilySpec family,
                                        std::span<const check::MarkSpec> marks,
                                        bool (*applies)(const check::Subject&) = nullptr) {
  return {.name = name,
          .condition = "",
          .x = {output, "V"},
          .y = {current, "A"},
          .circuit = circuit,
          .samples = samples,
          .x_value = x_value,
          .y_value = "$(P)*i(VM#)",
          .family = family,
          .marks = marks,
          .applies = applies,
          .point_figure = current,
          .point_condition = output};
}

// rDS(on)(ID): VDS / ID with the drain current forced as $(P) 10^v(sw)
// into the drain node d, over `samples` (logarithmic, in amperes).
constexpr check::CurveSpec on_resistance_curve(const char* condition,
                                               std::span<const char* const> circuit,
                                               check::SampleSpec samples,
                                               std::span<const check::MarkSpec> marks,
                                               bool (*applies)(const check::Subject&) = nullptr) {
  return {.name = "rDS(on)(ID)",
          .condition = condition,
          .x = {"ID", "A", check::AxisScale::logarithmic},
          .y = {"rDS(on)", "ohm"},
          .circuit = circuit,
          .samples = samples,
          .y_value = "$(P)*v(d)/exp(2.302585092994046*v(sw))",
          .marks = marks,
          .applies = applies,
          .point_figure = "rDS(on)",
          .point_condition = "ID"};
}

// VSD(IS): the body diode with the source current forced as $(P) 10^v(sw)
// into the source node s and out of the drain, over `samples`.
constexpr check::CurveSpec body_diode_curve(const char* condition,
                                            std::span<const char* const> circuit,
                                            check::SampleSpec samples,
                                            std::span<const check::MarkSpec> marks,
                                            bool (*applies)(const check::Subject&)) {
  return {.name = "VSD(IS)",
          .condition = condition,
          .x = {"IS", "A", check::AxisScale::logarithmic},
          .y = {"VSD", "V"},
          .circuit = circuit,
          .samples = samples,
          .y_value = "$(P)*v(s)",
          .marks = marks,
          .applies = applies,
          .point_figure = "VSD",
          .point_condition = "IS"};
}

}  // namespace devices
