// What the model check simulates, as data: per device kind a list of
// figures, each with its test circuit, the condition it is measured at, the
// worksheet row that holds the data-sheet value and how the value is read
// from the simulation. A device source describes its figures with these
// types and reaches them from its DeviceKind (`figures`); the runner
// (check/model_check.h) puts them through the simulator. Nothing here
// depends on the simulator.
//
// Placeholders. Circuit lines, the analysis card, the reader's expressions
// and its levels are texts in which $(...) is replaced before use:
//   $(model)       the model or subcircuit name (worksheet row 0)
//   $(P)           the polarity sign: 1, or -1 for a P device, so that
//                  "VC c 0 DC $(P*5)" biases an NPN at +5 V and a PNP at -5 V
//   $(IM)          a row by its short name with any parentheses left out
//                  ($(VCESAT) for "VCE(SAT)"), in SI units: A, V, F, s, Hz,
//                  ohm, W, S, H (a row in mA, uA, pF, ns, us, MHz, Kohms,
//                  mmhos, umhos or nH is converted; a full stop after the
//                  unit, as in "pF.", is left out)
//   $(-ICsat/10)   a product: names and numbers joined by * and /, with an
//                  optional leading minus
//   $(@fT)         the `where` value of a figure simulated before this one in
//                  the same check, by its table name (the collector current
//                  at which fT is highest, in its where_unit); a product may
//                  use it like a row ($(P*@fT/10))
// Numbers are written with 12 significant digits. In the condition text the
// same placeholders show the value with its unit ("$(IM)" -> "100 mA"), and
// $(@) shows the reader's `where` value (for example the collector current at
// which the gain peaks).
//
// Node names: ngspice reads some words in its vector expressions as
// operators or constants (e, pi, ne, eq, gt, lt, ge, le, and, or, not), so
// nodes are named otherwise (a, k, b, c, x).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace check {

// What is checked: a listing with the worksheet figures it came from. The
// runner takes any listing, not only the one on screen, so a changed
// parameter set can be simulated against the same figures.
// A figure's `where` value, for the figures after it ($(@fT)).
struct FigurePoint {
  std::string figure;  // the table name ("fT")
  double value = 0;    // SI
  const char* unit = "";
};

struct Subject {
  const worksheet::DeviceKind* kind = nullptr;       // row names and units, the figures
  std::vector<std::string> listing;                  // the model or subcircuit lines
  std::string model_name;                            // what $(model) stands for
  bool p_device = false;                             // biases negated: $(P) is -1
  std::array<double, worksheet::kMaxRows> values{};  // each row in the unit printed on it
  std::array<int, worksheet::kMaxRows> entered{};    // the rows' flags (>= 9: not applicable)
  // The value typed into a row the worksheet adjusted (worksheet.h).
  std::array<std::optional<double>, worksheet::kMaxRows> adjusted_from{};
  // The `where` values of figures already simulated; the runner adds each
  // figure's as it goes.
  std::vector<FigurePoint> points;
};

// How the value of a figure is read.
enum class ReadKind {
  value,     // the expression at the first point (an operating point)
  value_at,  // the expression where the scale reaches `level` (interpolated)
  crossing,  // the scale where the expression first crosses `level`
  maximum,   // the largest value of the expression
  delay,     // a storage time: from the scale value `after` to the first
             // crossing of `level` after it (a transient)
  custom,    // the reader's own function
};

// Which crossings count.
enum class Edge { either, rising, falling };

// The value read, in SI units.
struct Reading {
  std::optional<double> value;  // none: the simulation gave no value
  std::optional<double> where;  // the point it was read at, shown as $(@)
  std::string problem;          // why there is no value
};

// What a custom reader can ask of the simulator for the circuit loaded.
struct Simulator {
  // Runs one ngspice command ("dc vlog -6 0 0.01", "alter vlog dc = -3",
  // "ac dec 20 1k 1t") within the figure's time limit; false when it failed
  // or ran out of time (the runner reports which). ngspice knows the
  // circuit's devices by their names in lower case, and commands are not
  // turned to lower case: "dc VLOG ..." finds no VLOG.
  bool (*run)(const std::string& command);
  // The real parts of a vector expression in the current plot
  // ("abs(i(VC))"); empty when it cannot be formed.
  std::vector<double> (*values)(const std::string& expression);
};

using CustomReader = Reading (*)(const Subject& subject, const Simulator& simulator);

struct Reader {
  ReadKind kind = ReadKind::value;
  // A vector expression in ngspice's language ("v(a)", "$(P)*v(c)",
  // "abs(imag(i(VC)))/(2*pi*real(frequency))"); placeholders allowed.
  // Complex results are read by their real part.
  const char* expression = nullptr;
  // The x axis of value_at, crossing and delay ("time", "real(frequency)").
  const char* scale = nullptr;
  // value_at: the scale point; crossing and delay: the level crossed.
  const char* level = nullptr;
  Edge edge = Edge::either;
  // crossing and delay: the scale value the search starts from.
  const char* after = nullptr;
  // An expression read at the same point as the value and shown as $(@) in
  // the condition (maximum, value_at, crossing); its SI unit.
  const char* where = nullptr;
  const char* where_unit = "";
  CustomReader custom = nullptr;  // ReadKind::custom
};

// What refinement moves to bring a figure to its data-sheet value (the
// parameter the worksheet's Affects column names for the figure's row).
// `parameters` names one listing parameter, or several that move together
// by one factor, separated by blanks:
//   "TR"          the first TR= of the listing
//   "RC RE"       RC= and RE=, each multiplied by the same factor
//   "DSUB.BV"     the BV= of the .MODEL DSUB statement (of a subcircuit)
//   "value(RGK)"  the value of the element line RGK (a resistor, capacitor
//                 or inductor, or a source given by a plain number: the
//                 field after its two nodes)
// Each parameter stays within [low, high] (SI units; a negative parameter,
// such as a P-channel threshold, moves by its magnitude and keeps its sign). `slope` is about how
// much the logarithm of the figure moves with the logarithm of the
// parameter; it only sizes the first step (its sign says which way), the
// steps after it follow what the simulator gives. nullptr: refinement moves
// nothing for the figure.
struct Lever {
  const char* parameters = nullptr;
  double low = 0;
  double high = 0;
  double slope = 1;
};

struct Figure {
  const char* name;       // the table's figure column; nullptr: the row's short name
  int row;                // the worksheet row that holds the data-sheet value
  const char* condition;  // "IF = $(IM)", shown beside the figure
  // The test circuit's element lines; the listing goes before them, the
  // analysis card and ".end" after them.
  std::span<const char* const> circuit;
  // The analysis card (".op", ".ac lin 1 1meg 1meg", ".tran $(trr/200)
  // $(trr*3)"); nullptr for a custom reader that runs its own analyses.
  const char* analysis;
  Reader reader;
  // Whether the figure applies to the subject; nullptr: always. A figure
  // whose row does not apply (flag 9) is left out as well.
  bool (*applies)(const Subject& subject) = nullptr;
  // What refinement moves for it (check/refine.h); by default nothing.
  Lever moves = {};
};

// Which worksheet setting makes a P device.
struct Polarity {
  int row = -1;                  // the choice row; -1: never a P device
  std::array<int, 4> p_codes{};  // its codes that mean P (0 ends the list)
};

// Every figure of one device kind.
struct FigureSet {
  std::span<const Figure> figures;
  Polarity polarity;
};

// Helpers for the runner and for custom readers; plain arithmetic on texts
// and vectors.

// A row unit's factor to SI: "mA" -> 1e-3, "pF" -> 1e-12, "pF." -> 1e-12,
// "MHz" -> 1e6, "Kohms" -> 1e3, "mmhos" -> 1e-3, "umhos" -> 1e-6, "V", "A",
// "mhos", "" -> 1.
double si_factor(const char* unit);
// The SI unit of a row unit: "mA" -> "A", "pF" -> "F", "us" -> "s",
// "MHz" -> "Hz", "Kohms" -> "ohm", "mmhos" -> "S", "nH." -> "H", "" -> "".
const char* si_unit(const char* unit);

// A value with an engineering prefix: (0.1, "A") -> "100 mA",
// (2.19e8, "Hz") -> "219 MHz", (5, "V") -> "5 V", (286, "") -> "286".
std::string engineering(double value, const char* unit);

// The text with its placeholders replaced for the simulator; `problem` names
// a placeholder that cannot be resolved.
struct Expansion {
  std::string text;
  std::string problem;
};
Expansion expand(const std::string& text, const Subject& subject);
// The condition text for the table: placeholders with their units, $(@) the
// `where` value in where_unit. A clause (the text between ", ") whose point
// is not there -- $(@) without a `where` value, $(@fT) when fT gave none --
// is left out, so that a figure that failed, or one after it, still shows
// the condition it is measured at and no "?":
// "gate open, peak at $(@)" without a value -> "gate open".
std::string expand_condition(const std::string& text, const Subject& subject,
                             std::optional<double> where, const char* where_unit);
// A level or point: the expanded text read as a number.
std::optional<double> expand_number(const char* text, const Subject& subject, std::string* problem);

// The value of the row in SI units.
double row_in_si(const Subject& subject, int row);
// The row's short name as placeholders write it: "VCE(SAT)" -> "VCESAT".
std::string placeholder_name(const char* short_name);

// Where the values cross a level after the scale value `after` (linear
// interpolation between points), or none. Scale and values have one length.
std::optional<double> crossing(const std::vector<double>& scale, const std::vector<double>& values,
                               double level, Edge edge, double after);
// The values interpolated at scale point x, or none outside the scale.
std::optional<double> value_at(const std::vector<double>& scale, const std::vector<double>& values,
                               double x);
// The index of the largest value, or none for an empty vector.
std::optional<size_t> index_of_maximum(const std::vector<double>& values);

// Whether the subject's worksheet makes it a P device.
bool is_p_device(const Polarity& polarity, const std::array<int, worksheet::kMaxRows>& entered);

}  // namespace check
