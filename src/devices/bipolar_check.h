// The model check's readers and the curves that the bipolar transistors share.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "check/curve.h"
#include "check/figure.h"

namespace devices {

// fT, the frequency where the small-signal current gain falls to 1, at the
// collector current (up to the one of row icmax_row, ICmax) where it is
// highest; `where` is that current. The circuit must hold the gain sweep's
// source VLOG (the base drive 10^v(lg) of ICmax/10, node lg) and the
// collector source VC. No value when the gain does not fall to 1 below 1 THz.
check::Reading transition_frequency(const check::Subject& subject, const check::Simulator& sim,
                                    int icmax_row);

// The fT curve: fT at the collector current of each copy of the circuit,
// where the small-signal current gain |h21| = |ic / ib| falls to 1, as the
// check reads it (a test set's f |h21| at a tenth of the low-frequency gain
// comes out about 1 % higher). Each copy # is biased at the collector current $(@x)
// drawn out of its emitter x# (AC-grounded), its collector held VCE above
// the emitter by the source VC#, 1 A AC into its base b#; x is the DC
// collector current of the copy's operating point.
bool transition_frequency_curve(const check::Subject& subject, const check::Simulator& sim,
                                const std::vector<double>& copies,
                                std::vector<check::SampledSeries>& series, std::string& problem);

// The curves the bipolar transistors share, each for the device's own
// circuit and marks (the BJT's circuits show what each expects).

// The worksheet figures on them that every kind names alike: the peak gain
// with the two 50 % points, fT at its peak, COB at VCB and CIB at VEB.
inline constexpr check::MarkSpec kGainMarks[] = {
    {.figure = "hFE", .x = nullptr, .y = "$(hFE)"},
    {.figure = "IL", .x = "$(IL)", .y = "$(hFE/2)", .checked = false},
    {.figure = "IH", .x = "$(IH)", .y = "$(hFE/2)", .checked = false},
};
inline constexpr check::MarkSpec kTransitionMarks[] = {
    {.figure = "fT", .x = nullptr, .y = "$(fT)"}};
inline constexpr check::MarkSpec kOutputCapacitanceMarks[] = {
    {.figure = "COB", .x = "$(VCB)", .y = "$(COB)"}};
inline constexpr check::MarkSpec kInputCapacitanceMarks[] = {
    {.figure = "CIB", .x = "$(VEB)", .y = "$(CIB)"}};

// hFE(IC) at VCE 5 V: the base current of the check's gain sweep, ICmax /
// 10 times 10^v(sw) over six decades; the collector current from VC.
constexpr check::CurveSpec gain_curve(std::span<const char* const> circuit,
                                      std::span<const check::MarkSpec> marks) {
  return {.name = "hFE(IC)",
          .condition = "VCE = 5 V",
          .x = {"IC", "A", check::AxisScale::logarithmic},
          .y = {"hFE", ""},
          .circuit = circuit,
          .samples = {.from = "1e-6", .to = "1", .count = 121, .logarithmic = true},
          .x_value = "abs(i(VC))",
          .y_value = "abs(i(VC))/($(ICmax/10)*exp(2.302585092994046*v(sw)))",
          .marks = marks,
          .point_figure = "hFE",
          .point_condition = "IC"};
}

// A voltage with the collector current forced (10^v(sw)) and its base
// current with it (IB = IC / 10, or as `condition` says), from ICmax /
// 10000 to twice ICsat: VCE(sat) or VBE, read by `y_value`.
constexpr check::CurveSpec forced_current_curve(const char* name, const char* condition,
                                                check::AxisSpec y, const char* y_value,
                                                std::span<const char* const> circuit,
                                                std::span<const check::MarkSpec> marks,
                                                const char* point_figure) {
  return {
      .name = name,
      .condition = condition,
      .x = {"IC", "A", check::AxisScale::logarithmic},
      .y = y,
      .circuit = circuit,
      .samples = {.from = "$(ICmax/10000)", .to = "$(ICsat*2)", .count = 61, .logarithmic = true},
      .y_value = y_value,
      .marks = marks,
      .point_figure = point_figure,
      .point_condition = "IC"};
}

// fT(IC) at VCE 5 V from ICmax down four decades, through
// transition_frequency_curve.
constexpr check::CurveSpec transition_curve(std::span<const char* const> circuit,
                                            std::span<const check::MarkSpec> marks) {
  return {.name = "fT(IC)",
          .condition = "VCE = 5 V",
          .x = {"IC", "A", check::AxisScale::logarithmic},
          .y = {"fT", "Hz", check::AxisScale::logarithmic},
          .circuit = circuit,
          .samples = {.kind = check::Sampling::custom,
                      .from = "$(ICmax/10000)",
                      .to = "$(ICmax)",
                      .count = 17,
                      .logarithmic = true},
          .marks = marks,
          .custom = transition_frequency_curve,
          .point_figure = "fT",
          .point_condition = "IC"};
}

// COB(VCB) from VCB / 50 to 10 x VCB and CIB(VEB) from VEB / 20 to 5 x VEB,
// the capacitance read by `reading` copy by copy.
constexpr check::CurveSpec output_capacitance_curve(std::span<const char* const> circuit,
                                                    const char* reading,
                                                    std::span<const check::MarkSpec> marks) {
  return check::capacitance_curve(
      "COB(VCB)", "IE = 0, 1 MHz", {"VCB", "V", check::AxisScale::logarithmic}, "COB", circuit,
      {.from = "$(VCB/50)", .to = "$(VCB*10)", .count = 21, .logarithmic = true}, reading, marks);
}
constexpr check::CurveSpec input_capacitance_curve(std::span<const char* const> circuit,
                                                   const char* reading,
                                                   std::span<const check::MarkSpec> marks) {
  return check::capacitance_curve(
      "CIB(VEB)", "IC = 0, 1 MHz", {"VEB", "V", check::AxisScale::logarithmic}, "CIB", circuit,
      {.from = "$(VEB/20)", .to = "$(VEB*5)", .count = 21, .logarithmic = true}, reading, marks);
}

}  // namespace devices
