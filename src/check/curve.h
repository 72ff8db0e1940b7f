// The characteristic curves a device's model is drawn along, as data: per
// device kind a list of curves, each with its test circuit, how its samples
// are taken, its axes and the worksheet figures that lie on it (drawn as
// marks). A device source describes its curves with these types and reaches
// them from its DeviceKind (`curves`), beside its figures; the runner
// (check/curves.h) puts them through the simulator. Nothing here depends on
// the simulator.
//
// Circuit lines, levels, ranges and expressions take the placeholders of the
// model check (check/figure.h): $(model), $(P), $(IM), $(P*ICmax/10), ...
// Two more belong to the curves:
//   $(@x)      the x value of one copy (Sampling::copies) in SI units
//   $(@level)  the level of one member of a family (FamilySpec)
// and in every line and expression of a copy or a family member the
// character '#' stands for the member's number (1, 2, ...), so that
// "VS# k# 0 DC $(@x) AC 1" and "abs(imag(i(VS#)))" name its own source.
//
// A swept curve (Sampling::sweep) gets the source "VSW sw 0 DC 0", swept by
// one DC analysis from `from` to `to`: its circuit takes v(sw) as the swept
// value, or as the value's decimal logarithm when the sweep is logarithmic
// ("BI 0 a I = pow(10, v(sw))").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/figure.h"

namespace check {

enum class AxisScale { linear, logarithmic };

struct AxisSpec {
  const char* quantity;  // "IC", "hFE", "C"
  const char* unit;      // SI unit ("A", "V", "F", "Hz", "ohm"); "" for a ratio
  AxisScale scale = AxisScale::linear;
};

enum class Sampling {
  sweep,   // one DC sweep of VSW (node sw); x read from `x_value`
  copies,  // `count` copies of the circuit, copy k at x_k, one analysis for all
  custom,  // the curve's own function (`custom`), with copies like `copies`
};

// Where the samples lie: `count` values from `from` to `to` (texts with
// placeholders, SI units), evenly spaced, or evenly spaced in the logarithm.
// `from` may lie above `to` (a sweep that comes down from the top).
struct SampleSpec {
  Sampling kind = Sampling::sweep;
  const char* from = nullptr;
  const char* to = nullptr;
  int count = 41;
  bool logarithmic = false;
};

// A family: one series per level (gate voltages of an output
// characteristic), each member a copy of the circuit with its own '#'
// and $(@level), all simulated together. The device works the levels out.
struct FamilySpec {
  std::vector<double> (*levels)(const Subject& subject) = nullptr;  // SI; nullptr: no family
  const char* quantity = "";                                        // "VGS"
  const char* unit = "";                                            // "V"
  // A member's name in the legend; nullptr: "VGS = 4 V" from the quantity,
  // the level and the unit.
  std::string (*label)(double level) = nullptr;
};

// A worksheet figure on the curve: its data-sheet value at its condition.
struct MarkSpec {
  const char* figure;  // "VM", the name the check gives it
  // The condition and the value, texts with placeholders in SI units; x
  // nullptr: where the default model's curve is highest (a peak figure).
  const char* x;
  const char* y;
  // The family member the figure belongs to (a text with placeholders);
  // nullptr: the curve's only series, or every member.
  const char* level = nullptr;
  // Whether the model check simulates this figure here, so that the
  // default model's curve passes through it within the check's tolerance
  // (false for a worksheet figure the check does not simulate, such as
  // the BJT's 50 % gain points).
  bool checked = true;
  // The figure is the x at which the curve reaches y (a threshold, such as
  // the gate voltage at which the drain current passes 250 uA), not the y
  // at x.
  bool crossing = false;
};

// One simulated series as a custom sampler hands it back.
struct SampledSeries {
  std::string label;            // a family member's level ("VGS = 4 V"); "" for one
  std::optional<double> level;  // that level, SI
  std::vector<double> x, y;
};

// A custom sampler: runs the analyses on the loaded circuit (Simulator, as
// a custom reader of the check does) and fills the series; false with the
// problem when it cannot. `copies` holds the x values of the circuit's
// copies (its lines with '#'), in order; empty when it has none.
using CurveSampler = bool (*)(const Subject& subject, const Simulator& simulator,
                              const std::vector<double>& copies, std::vector<SampledSeries>& series,
                              std::string& problem);

struct CurveSpec {
  const char* name;       // "VF(IF)", shown as the plot's title
  const char* condition;  // "VCE = 5 V", placeholders shown with units
  AxisSpec x, y;
  std::span<const char* const> circuit;  // element lines; the listing goes before them
  SampleSpec samples;
  // Sampling::copies: the analysis card that serves all copies (".op",
  // ".ac lin 1 1meg 1meg").
  const char* analysis = nullptr;
  // The x and y of a sample, ngspice vector expressions. x nullptr: the
  // swept (or copied) value itself; for copies y is read at the first point
  // of the analysis, copy by copy.
  const char* x_value = nullptr;
  const char* y_value = nullptr;
  FamilySpec family = {};
  std::span<const MarkSpec> marks = {};
  // Whether the curve applies to the subject; nullptr: always.
  bool (*applies)(const Subject& subject) = nullptr;
  CurveSampler custom = nullptr;  // Sampling::custom
  // A series ends before its first sample whose y lies beyond this level
  // (a text with placeholders; nullptr: none): an on-state curve stops where
  // the device drops out into its blocking state.
  const char* y_limit = nullptr;
  // The data-sheet points that lie on the curve: their figure and the
  // condition the x axis stands for ("VF" at "IF").
  const char* point_figure = nullptr;
  const char* point_condition = nullptr;
};

// Every curve of one device kind.
struct CurveSet {
  std::span<const CurveSpec> curves;
};

// A capacitance over a bias voltage, as most kinds draw one: one copy of
// the circuit per bias $(@x) (`samples` gives the range), a 1 V AC signal
// at 1 MHz and `reading`, a capacitance in farads read copy by copy (its
// '#' the copy's number); a logarithmic y axis of `quantity` in F. The
// data-sheet points on it are those of `point_figure` (nullptr: the
// quantity) at the x axis' quantity.
constexpr CurveSpec capacitance_curve(const char* name, const char* condition, AxisSpec x,
                                      const char* quantity, std::span<const char* const> circuit,
                                      SampleSpec samples, const char* reading,
                                      std::span<const MarkSpec> marks,
                                      bool (*applies)(const Subject&) = nullptr,
                                      const char* point_figure = nullptr) {
  samples.kind = Sampling::copies;
  return {.name = name,
          .condition = condition,
          .x = x,
          .y = {quantity, "F", AxisScale::logarithmic},
          .circuit = circuit,
          .samples = samples,
          .analysis = ".ac lin 1 1meg 1meg",
          .y_value = reading,
          .marks = marks,
          .applies = applies,
          .point_figure = point_figure != nullptr ? point_figure : quantity,
          .point_condition = x.quantity};
}

}  // namespace check
