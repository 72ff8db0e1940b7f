// The curves of every device kind's default model, simulated in ngspice:
// each curve has samples, every number is finite (and positive on a
// logarithmic axis), ngspice has nothing to complain about, and the curve
// passes through each worksheet figure the check simulates on it, within the
// check's tolerance for that figure.
#include "check/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "devices/device_table.h"
#include "test_support.h"

namespace {

struct Case {
  const char* name;
  int device;
  std::vector<check_support::Typed> entries;
  std::vector<const char*> curves;  // the curves the model has, in order
};

// The curve names each kind shows, in order.
const std::vector<const char*> kDiodeCurves = {"VF(IF)", "IR(VR)", "C(VR)"};
const std::vector<const char*> kBipolarCurves = {"hFE(IC)", "VCE(sat)(IC)", "VBE(IC)",
                                                 "fT(IC)",  "COB(VCB)",     "CIB(VEB)"};
const std::vector<const char*> kMosfetCurves = {
    "ID(VGS)", "ID(VDS)", "rDS(on)(ID)", "Ciss(VDS)", "Crss(VDS)", "Coss(VDS)", "VSD(IS)"};
const std::vector<const char*> kPowerMosfetCurves = {
    "ID(VGS)", "ID(VDS)", "rDS(on)(ID)", "Ciss(VDS)", "Coss(VDS)", "Crss(VDS)", "VSD(IS)"};
const std::vector<const char*> kJfetCurves = {"ID(VGS)", "ID(VDS)", "rDS(on)(ID)", "Ciss(VGS)",
                                              "Crss(VGD)"};
const std::vector<const char*> kIgbtCurves = {"IC(VGE)", "IC(VCE)", "Cies(VCE)", "Coes(VCE)",
                                              "Cres(VCE)"};

const Case kCases[] = {
    {"diode defaults", 0, {}, kDiodeCurves},
    {"zener defaults", 1, {}, {"VZ(IZ)", "VF(IF)", "C(VR)"}},
    {"BJT defaults", 2, {}, kBipolarCurves},
    {"BJT germanium PNP", 2, {{2, "gepnp"}}, kBipolarCurves},
    {"power BJT defaults", 3, {}, kBipolarCurves},
    {"Darlington defaults", 4, {}, {"hFE(IC)", "VCE(sat)(IC)", "COB(VCB)", "CIB(VEB)"}},
    {"JFET defaults", 5, {}, kJfetCurves},
    {"JFET P", 5, {{2, "p"}}, kJfetCurves},
    {"MOSFET defaults", 6, {}, kMosfetCurves},
    {"MOSFET P", 6, {{2, "p"}}, kMosfetCurves},
    {"power MOSFET defaults", 7, {}, kPowerMosfetCurves},
    {"power MOSFET P", 7, {{2, "P"}}, kPowerMosfetCurves},
    {"power MOSFET depletion", 7, {{3, "D"}}, kPowerMosfetCurves},
    {"IGBT defaults", 8, {}, kIgbtCurves},
    {"IGBT P", 8, {{2, "P"}}, kIgbtCurves},
    {"SCR defaults", 9, {}, {"V(I) forward", "VT(IT) on-state"}},
    {"TRIAC defaults", 10, {}, {"V(I)", "VT(IT) on-state"}},
    {"SIDAC defaults", 11, {}, {"V(I)", "VT(IT) on-state", "C(V)"}},
};

// The check's tolerance of a figure (as the device's spice test holds it).
struct Tolerance {
  int device;
  const char* figure;
  double percent;    // kPrinted: the check shows the figure, never holds it
  double scale = 1;  // the check's value in SI units: times this
};

constexpr double kPrinted = std::numeric_limits<double>::infinity();

const Tolerance kTolerances[] = {
    {0, "VL", 2},
    {0, "VM", 2},
    {0, "VH", 2},
    {0, "IR", 5},
    {0, "CJ", 2},
    {2, "hFE", 10},
    {2, "VCE(SAT)", 3},
    {2, "VBE(ON)", 10},
    {2, "fT", 2},
    {2, "COB", 2},
    {2, "CIB", 2},
    {3, "hFE", 10},
    {3, "VCE", 3},
    {3, "VBE(on)", 10},
    {3, "fT", 2},
    {3, "COB", 2},
    {3, "CIB", 2},
    {4, "hFE", kPrinted, 1000},
    {4, "VCE", kPrinted},
    {4, "COB", kPrinted},
    {4, "CIB", 6},
    {5, "VGS(off)", 2},
    {5, "Ciss", 2},
    {5, "Crss", 2},
    {5, "IDSS", kPrinted},
    {5, "rDS(on)", kPrinted},
    {6, "VGS(Th)", 10},
    {6, "Ciss", 2},
    {6, "Crss", 2},
    {6, "Coss", 2},
    {6, "rDS(on)", kPrinted},
    {7, "VGS(th)", 3},
    {7, "Ciss", 2},
    {7, "Coss", 2},
    {7, "Crss", 2},
    {7, "rDS(on)", 10},
    {7, "VSD", 10},
    {8, "VGE(th)", 2},
    {8, "Cies", 2},
    {8, "VCE(on)", 10},
    {8, "Coes", 10},
    {8, "Cres", 10},
    {9, "VDRM", 3},
    {9, "IDRM", 3},
    {9, "VTM", kPrinted},
    {10, "VDRM+", 3},
    {10, "VDRM-", 3},
    {10, "IDRM+", 3},
    {10, "IDRM-", 3},
    {10, "VTM+", 5},
    {10, "VTM-", 5},
    {11, "VBO+", 3},
    {11, "VBO-", 3},
    {11, "VTM", 5},
    {11, "CO", kPrinted},
    {1, "VZ", 2},
    {1, "VF", 2},
    {1, "CJ", 2},
};

// A figure the default model does not give back (the device's spice test
// says why): the curve is held to the check's value instead.
struct FormulaLimit {
  const char* model;  // the case's name
  const char* figure;
};
const FormulaLimit kFormulaLimits[] = {
    {"diode defaults", "IR"},
    {"BJT germanium PNP", "VBE(ON)"},
    {"IGBT P", "VCE(on)"},
    {"power MOSFET depletion", "rDS(on)"},
    {"power MOSFET depletion", "Crss"},
    {"power MOSFET depletion", "Coss"},
};

class CurvesTest : public testing_support::ProgramTest {};

TEST_F(CurvesTest, EveryCurveOfTheDefaultModelsPassesThroughItsFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    check_support::build_model(c.device, c.entries);
    const check::Subject subject = check::subject_of_sheet(*devices::kDeviceTable[c.device]);
    const check::CurveReport report = check::simulate_curves(subject);
    const check::CheckReport check_report = check::run_check(subject);
    ASSERT_EQ(report.unavailable, "");
    std::vector<std::string> names;
    for (const check::Curve& curve : report.curves) names.push_back(curve.name);
    EXPECT_EQ(names, std::vector<std::string>(c.curves.begin(), c.curves.end()));
    for (const check::Curve& curve : report.curves) {
      SCOPED_TRACE(curve.name);
      EXPECT_EQ(curve.problems, std::vector<std::string>{});
      ASSERT_FALSE(curve.series.empty());
      for (const check::Series& s : curve.series) {
        EXPECT_GE(s.x.size(), 10u) << s.label;
        for (size_t i = 0; i < s.x.size(); ++i) {
          EXPECT_TRUE(std::isfinite(s.x[i]) && std::isfinite(s.y[i]));
          if (curve.x.logarithmic) {
            EXPECT_GT(s.x[i], 0);
          }
          if (curve.y.logarithmic) {
            EXPECT_GT(s.y[i], 0);
          }
        }
      }
      for (const check::Mark& m : curve.marks) {
        if (!m.checked) continue;
        SCOPED_TRACE(m.figure);
        const Tolerance* tolerance = nullptr;
        for (const Tolerance& t : kTolerances)
          if (t.device == c.device && m.figure == t.figure) tolerance = &t;
        ASSERT_NE(tolerance, nullptr) << "no tolerance for the figure";
        const check::Series* series = nullptr;
        for (const check::Series& s : curve.series)
          if (s.model == check::Model::default_model && (!m.level || s.level == m.level))
            series = &s;
        ASSERT_NE(series, nullptr) << "no series for the mark";
        // The figure as the curve gives it: y at the figure's x, or the x
        // at which the curve reaches a threshold.
        const std::optional<double> value = m.crossing
                                                ? check::series_crossing(curve, *series, m.y)
                                                : check::series_value_at(curve, *series, m.x);
        ASSERT_TRUE(value.has_value()) << "the figure lies outside the curve";
        const double datasheet = m.crossing ? m.x : m.y;
        const check::FigureResult* checked = nullptr;
        for (const check::FigureResult& f : check_report.figures)
          if (f.figure == m.figure) checked = &f;
        ASSERT_NE(checked, nullptr) << "the check has no such figure";
        ASSERT_TRUE(checked->simulated.has_value());
        const double simulated =
            *checked->simulated * check::si_factor(checked->unit.c_str()) * tolerance->scale;
        std::printf("  %-12s %-9s data sheet %-11.4g check %-11.4g curve %-11.4g %+.2f %%\n",
                    curve.name.c_str(), m.figure.c_str(), datasheet, simulated, *value,
                    (*value - simulated) / std::fabs(simulated) * 100);
        // The curve's circuit is the check's: it gives the check's value.
        EXPECT_LE(std::fabs(*value - simulated), std::fabs(simulated) * 0.02);
        bool limited = false;
        for (const FormulaLimit& l : kFormulaLimits)
          limited = limited || (std::strcmp(l.model, c.name) == 0 && m.figure == l.figure);
        if (!limited) {
          EXPECT_LE(std::fabs(*value - datasheet), std::fabs(datasheet) * tolerance->percent / 100);
        }
      }
    }
  }
}

}  // namespace

namespace {

// All curves share the check's time limit: what it does not reach says so
// and has no series.
TEST_F(CurvesTest, CurvesBeyondTheTimeLimitSaySo) {
  check_support::build_model(0, {});
  check::check_settings.check_time_limit_ms = 0;
  const check::CurveReport report =
      check::simulate_curves(check::subject_of_sheet(*devices::kDeviceTable[0]));
  ASSERT_EQ(report.curves.size(), 3u);
  for (const check::Curve& curve : report.curves) {
    SCOPED_TRACE(curve.name);
    EXPECT_TRUE(curve.series.empty());
    ASSERT_EQ(curve.problems.size(), 1u);
    EXPECT_EQ(curve.problems[0], "default: not simulated: the curves' time limit of 0 s ran out");
  }
  EXPECT_TRUE(check::curves_failed(report));
}

// Data-sheet points go to the curves that show their figure at their
// condition; on a family, to the member nearest the level they name.
TEST(CurvePointsTest, PointsLieOnTheCurvesOfTheirFigureAndCondition) {
  check::CurveReport report;
  check::Curve forward;
  forward.name = "VF(IF)";
  forward.x = {"IF", "A", true};
  forward.y = {"VF", "V", false};
  forward.point_figure = "VF";
  forward.point_condition = "IF";
  check::Curve output;
  output.name = "ID(VDS)";
  output.x = {"VDS", "V", false};
  output.y = {"ID", "A", false};
  output.point_figure = "ID";
  output.point_condition = "VDS";
  output.family_quantity = "VGS";
  for (double level : {4.0, 10.0})
    output.series.push_back({.model = check::Model::default_model,
                             .label = "VGS",
                             .level = level,
                             .x = {0, 10},
                             .y = {0, 1}});
  report.curves = {forward, output};

  const std::vector<check::DatasheetPoint> left =
      check::place_points(report, {{"vf", 0.62, {{"IF", 1e-3}}},
                                   {"ID", 0.2, {{"VGS", 9}, {"VDS", 5}}},
                                   {"ID", 0.3, {{"VDS", 5}}},      // no gate voltage: no member
                                   {"VF", 0.7, {{"IF", -1e-3}}},   // off a logarithmic axis
                                   {"hFE", 70, {{"IC", 1e-4}}}});  // no such curve
  ASSERT_EQ(report.curves[0].points.size(), 1u);
  EXPECT_EQ(report.curves[0].points[0].x, 1e-3);
  EXPECT_EQ(report.curves[0].points[0].y, 0.62);
  ASSERT_EQ(report.curves[1].points.size(), 1u);
  EXPECT_EQ(report.curves[1].points[0].level, 10.0);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].value, 0.3);
  EXPECT_EQ(left[2].figure, "hFE");
}

}  // namespace
