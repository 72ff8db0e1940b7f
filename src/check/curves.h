// The curves of a model: each curve of its device kind (check/curve.h)
// simulated through the model check's ngspice, for the default listing and,
// when there is one, the refined listing, with the worksheet's figures on
// it as marks. The results are plain data that the plot window, the SVG and
// the CSV writers draw; every number in them is finite.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/curve.h"
#include "check/model_check.h"

namespace check {

struct Axis {
  std::string quantity;  // "IC"
  std::string unit;      // "A"; "" for a ratio
  bool logarithmic = false;
};

// Which listing a series was simulated with.
enum class Model { default_model, refined_model };

struct Series {
  Model model = Model::default_model;
  std::string label;            // a family member's level ("VGS = 4 V"); "" for one
  std::optional<double> level;  // that level, SI
  std::vector<double> x, y;     // SI units, finite; positive on a logarithmic axis
};

// A figure of the worksheet, or a data-sheet point, at its condition.
struct Mark {
  std::string figure;  // "VM", "hFE"
  double x = 0;        // SI units
  double y = 0;
  // The family member it belongs to (its level, SI); none: the only series.
  std::optional<double> level;
  // The model check simulates the figure here (worksheet figures only).
  bool checked = false;
  // The figure is the x at which the curve reaches y (a threshold).
  bool crossing = false;
};

struct Curve {
  std::string name;       // "hFE(IC)"
  std::string condition;  // "VCE = 5 V"
  Axis x, y;
  std::vector<Series> series;  // the default model's first, then the refined model's
  std::vector<Mark> marks;     // the worksheet's figures
  std::vector<Mark> points;    // data-sheet points (place_points)
  // Why a model's series is missing or short, and ngspice's error and
  // warning lines ("refined: ngspice: Warning: ..."); empty when all went well.
  std::vector<std::string> problems;
  std::string point_figure;     // "VF": the data-sheet points that lie on it
  std::string point_condition;  // "IF"
  std::string family_quantity;  // "VGS" on a family of series, else ""
};

struct CurveReport {
  int device = -1;        // device_index; -1 nothing simulated yet
  std::string kind_name;  // "BJT"
  std::string model_name;
  std::vector<std::string> listing;          // the default listing simulated
  std::vector<std::string> refined_listing;  // empty when there was none
  std::string unavailable;                   // why nothing was simulated; "" when ngspice ran
  std::vector<Curve> curves;
};

// Simulates every curve of the subject's kind that applies, the subject's
// listing as the default model and, when `refined` is given, that listing
// as the refined model; each curve within the check's time limit of a
// figure, all together within that of a check (a curve the time left does
// not reach says so in its problems). A kind without curves, or ngspice
// that cannot be loaded, gives a report that says so in `unavailable`.
CurveReport simulate_curves(const Subject& subject,
                            const std::vector<std::string>* refined = nullptr);

// Whether any curve has a problem (a series missing, an ngspice message).
bool curves_failed(const CurveReport& report);

// The curves of the model on screen (the worksheet's kind and listing,
// with the refined listing while it is shown), as last simulated.
extern CurveReport last_curves;

// Simulates the curves of the model on screen into last_curves: the
// default listing and, while the refined listing is shown (F7), the refined
// one beside it.
void simulate_current_curves();

// Whether last_curves are not those of the model on screen: none yet, made
// for another kind, nothing simulated (ngspice could not be used), or its
// default or refined listing has changed since.
bool curves_out_of_date();

// Back to the start state (no curves).
void reset_curve_state();

// A data-sheet point: a figure's value at its conditions, in SI units
// ("VF=0.62@IF=1m" is {"VF", 0.62, {{"IF", 1e-3}}}).
struct DatasheetPoint {
  std::string figure;
  double value = 0;
  std::vector<std::pair<std::string, double>> conditions;
};

// Puts each point on the curves it lies on: the curve's point figure is
// the point's figure and the point names the curve's point condition (any
// case); on a family the point's condition of the family's quantity picks
// the member. Returns the points that lie on no curve.
std::vector<DatasheetPoint> place_points(CurveReport& report,
                                         const std::vector<DatasheetPoint>& points);

// The series of a curve interpolated at x (on the curve's axes: linear or
// logarithmic), or none outside its range.
std::optional<double> series_value_at(const Curve& curve, const Series& series, double x);

// The first x at which the series passes y (interpolated on the curve's
// axes), or none.
std::optional<double> series_crossing(const Curve& curve, const Series& series, double y);

// The name of a model as the legends show it: "default", "refined".
const char* model_name(Model model);

}  // namespace check
