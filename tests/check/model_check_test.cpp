// The model check's runner: every device's figures resolve, a model ngspice
// rejects gives a failed check with ngspice's message, a circuit that
// cannot converge or runs too long is reported, a missing library names its
// package, and the in-process figures are the circuits ngspice -b runs.
#include "check/model_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "devices/device_table.h"
#include "devices/diode.h"
#include "platform/text.h"
#include "spice/ngspice.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

using check::FigureStatus;

constexpr int kDiode = 0;

using platform::contains;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class ModelCheckTest : public testing_support::ProgramTest {};

// Every figure of every device in the table can be built from the device's
// default worksheet: its row exists, and every placeholder of its circuit,
// analysis, reader and condition names a row. A device that adds figures is
// held to this without a simulator.
TEST_F(ModelCheckTest, EveryFigureOfTheTableResolves) {
  int devices_with_figures = 0;
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind* kind = devices::kDeviceTable[device];
    if (kind == nullptr || kind->figures == nullptr) continue;
    SCOPED_TRACE(devices::kind_name(device));
    ++devices_with_figures;
    SetUp();
    check_support::build_model(device, {});
    check::Subject subject = check::subject_of_sheet(*kind);
    EXPECT_FALSE(kind->figures->figures.empty());
    for (const check::Figure& f : kind->figures->figures) {
      ASSERT_GE(f.row, 0);
      ASSERT_LE(f.row, kind->last_field());
      const char* name = f.name != nullptr ? f.name : kind->rows[f.row].short_name;
      SCOPED_TRACE(name);
      // $(@name) may name only a figure before this one.
      auto add_point = [&] { subject.points.push_back({name, 1.0, "A"}); };
      std::vector<const char*> texts(f.circuit.begin(), f.circuit.end());
      const check::Reader& r = f.reader;
      for (const char* t : {f.analysis, r.expression, r.scale, r.level, r.after, r.where})
        if (t != nullptr) texts.push_back(t);
      for (const char* t : texts) EXPECT_EQ(check::expand(t, subject).problem, "") << t;
      ASSERT_NE(f.condition, nullptr);
      EXPECT_EQ(check::expand_condition(f.condition, subject, 1.0, "A").find("$("),
                std::string::npos)
          << f.condition;
      EXPECT_FALSE(f.circuit.empty());
      switch (r.kind) {
        case check::ReadKind::custom:
          EXPECT_NE(r.custom, nullptr);
          break;
        case check::ReadKind::value_at:
        case check::ReadKind::crossing:
        case check::ReadKind::delay:
          EXPECT_NE(r.scale, nullptr);
          EXPECT_NE(r.level, nullptr);
          [[fallthrough]];
        default:
          EXPECT_NE(r.expression, nullptr);
          EXPECT_NE(f.analysis, nullptr);
      }
      add_point();
    }
  }
  EXPECT_GE(devices_with_figures, 2);
}

// Listings made by hand: one with a parameter the diode does not have, one
// with a model type ngspice does not know.
TEST_F(ModelCheckTest, AModelNgspiceRejectsFailsTheCheckWithItsMessage) {
  check_support::build_model(kDiode, {});
  check::Subject subject = check::subject_of_sheet(devices::kDiode);

  subject.listing = {"*SRC=D1N4005;D1N4005;Diode;Si;",
                     ".MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U NOSUCH=3",
                     "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)"};
  check::CheckReport report = check::run_check(subject);
  const std::string table = joined(check::check_table(report));
  EXPECT_TRUE(check::check_failed(report)) << table;
  EXPECT_TRUE(contains(table, "unrecognized parameter (nosuch)")) << table;
  EXPECT_TRUE(contains(table, "CHECK FAILED")) << table;
  // The complaint comes with every figure; it is listed once.
  size_t count = 0;
  for (const std::string& m : report.messages)
    count += contains(m, "unrecognized parameter (nosuch)") ? 1 : 0;
  EXPECT_EQ(count, 1u) << table;
  // ngspice ignored the parameter, so the figures still have their values.
  ASSERT_FALSE(report.figures.empty());
  EXPECT_TRUE(report.figures[0].simulated.has_value());
  EXPECT_FALSE(report.figures[0].messages.empty());

  subject.listing = {".MODEL D1N4005 QQ (IS=1N)"};
  report = check::run_check(subject);
  const std::string refused = joined(check::check_table(report));
  EXPECT_TRUE(check::check_failed(report)) << refused;
  ASSERT_FALSE(report.figures.empty());
  for (const check::FigureResult& f : report.figures) {
    SCOPED_TRACE(f.figure);
    EXPECT_NE(f.status, FigureStatus::simulated) << refused;
    EXPECT_FALSE(f.simulated.has_value());
    EXPECT_NE(f.problem, "");
  }
  EXPECT_FALSE(report.messages.empty()) << refused;
}

// Figures of a device made for this test, run on the default diode.
const char* const kVoltageLoop[] = {"V1 a 0 DC 1", "V2 a 0 DC 2", "R1 a 0 1k"};
const char* const kLongTransient[] = {"V1 a 0 SIN(0 1 1meg)", "R1 a 0 1k"};
const char* const kForward[] = {"I1 0 a DC $(IM)", "D1 a 0 $(model)"};
const char* const kNoSuchRow[] = {"I1 0 a DC $(IQ)", "D1 a 0 $(model)"};

check::Reading no_reading(const check::Subject&, const check::Simulator& sim) {
  check::Reading r;
  if (sim.values("v(nosuchnode)").empty()) r.problem = "no such node";
  return r;
}

const check::Figure kTroubleFigures[] = {
    {.name = "loop",
     .row = 6,
     .condition = "",
     .circuit = kVoltageLoop,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
    {.name = "slow",
     .row = 6,
     .condition = "",
     .circuit = kLongTransient,
     .analysis = ".tran 1p 1",
     .reader = {.expression = "v(a)"}},
    {.name = "after",
     .row = 6,
     .condition = "IF = $(IM)",
     .circuit = kForward,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
    {.name = "typo",
     .row = 6,
     .condition = "",
     .circuit = kNoSuchRow,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
    {.name = "custom",
     .row = 6,
     .condition = "",
     .circuit = kForward,
     .analysis = ".op",
     .reader = {.kind = check::ReadKind::custom, .custom = no_reading}},
    {.name = "never",
     .row = 6,
     .condition = "",
     .circuit = kForward,
     .analysis = ".op",
     .reader =
         {.kind = check::ReadKind::crossing, .expression = "v(a)", .scale = "v(a)", .level = "5"}},
};
const check::FigureSet kTroubleSet = {.figures = kTroubleFigures, .polarity = {}};

TEST_F(ModelCheckTest, CircuitsThatFailAreReportedWithinTheirTimeLimit) {
  check_support::build_model(kDiode, {});
  worksheet::DeviceKind kind = devices::kDiode;
  kind.figures = &kTroubleSet;
  check::check_settings.time_limit_ms = 300;
  const check::CheckReport report = check::run_check(check::subject_of_sheet(kind));
  const std::string table = joined(check::check_table(report));
  ASSERT_EQ(report.unavailable, "");
  ASSERT_EQ(report.figures.size(), 6u) << table;
  struct Expected {
    FigureStatus status;
    const char* problem;  // part of the figure's problem text
  } const kExpected[] = {
      {FigureStatus::not_converged, "did not converge"},
      {FigureStatus::timed_out, "time limit"},
      {FigureStatus::simulated, ""},
      {FigureStatus::failed, "no row named 'IQ'"},
      {FigureStatus::no_value, "no such node"},
      {FigureStatus::no_value, "never crossed"},
  };
  for (size_t i = 0; i < report.figures.size(); ++i) {
    const check::FigureResult& f = report.figures[i];
    SCOPED_TRACE(f.figure);
    EXPECT_EQ(f.status, kExpected[i].status) << table;
    EXPECT_TRUE(contains(f.problem, kExpected[i].problem)) << f.problem;
  }
  // After the stopped run a fresh ngspice goes on: the forward voltage is
  // there.
  EXPECT_NEAR(*report.figures[2].simulated, 0.8, 0.01);
  EXPECT_EQ(report.figures[2].condition, "IF = 100 mA");
  EXPECT_TRUE(check::check_failed(report));
  EXPECT_TRUE(contains(table, "loop: the analysis did not converge")) << table;
  EXPECT_TRUE(contains(table, "ngspice reported:")) << table;
}

// Five figures that each run far beyond their time limit: the whole check
// stops at its own limit, names the figures it did not finish in the table,
// and the next check works.
constexpr check::Figure slow(const char* name) {
  return {.name = name,
          .row = 6,
          .condition = "",
          .circuit = kLongTransient,
          .analysis = ".tran 1p 1",
          .reader = {.expression = "v(a)"}};
}
const check::Figure kSlowFigures[] = {slow("s1"), slow("s2"), slow("s3"), slow("s4"), slow("s5")};
const check::FigureSet kSlowSet = {.figures = kSlowFigures, .polarity = {}};

TEST_F(ModelCheckTest, AWholeCheckEndsWithinItsLimitAndSaysWhatItDidNotFinish) {
  check_support::build_model(kDiode, {});
  worksheet::DeviceKind kind = devices::kDiode;
  kind.figures = &kSlowSet;
  check::check_settings.time_limit_ms = 400;
  check::check_settings.check_time_limit_ms = 1400;
  const auto started = std::chrono::steady_clock::now();
  const check::CheckReport report = check::run_check(check::subject_of_sheet(kind));
  const auto took = std::chrono::steady_clock::now() - started;
  const std::string table = joined(check::check_table(report));
  EXPECT_LT(took, std::chrono::milliseconds(1400 + 500)) << table;
  ASSERT_EQ(report.figures.size(), 5u) << table;
  for (const check::FigureResult& f : report.figures)
    EXPECT_EQ(f.status, FigureStatus::timed_out) << f.figure << ": " << f.problem;
  // Three figures run: the third until the check's limit less the time a
  // stop takes; the last two are not started.
  EXPECT_FALSE(report.figures[0].cut_short);
  EXPECT_EQ(report.figures[0].problem, "no result within the time limit of 0.4 s (stopped)");
  EXPECT_TRUE(report.figures[4].cut_short);
  EXPECT_EQ(report.figures[4].problem, "not simulated: the check's time limit of 1.4 s ran out");
  EXPECT_EQ(report.out_of_time, "the check's time limit of 1.4 s");
  EXPECT_TRUE(contains(table, "Not finished within the check's time limit of 1.4 s:")) << table;
  EXPECT_TRUE(contains(table, " s5")) << table;
  EXPECT_TRUE(check::check_failed(report));
  for (const std::string& line : check::check_table(report)) EXPECT_LE(line.size(), 79u) << line;

  check::check_settings = check::CheckSettings{};
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check))
      << joined(check::check_table(check::last_check));
}

// A figure read as a fixed share of its own data-sheet value, on the diode's
// VM row: the error is (simulated - data sheet) / |data sheet|, so that a
// simulated value above a negative figure (a threshold of -2.5 V simulated
// at -2 V) is too high, as it is for a positive one.
const char* const kShareOfVM[] = {"V1 a 0 DC $(VM*0.8)", "R1 a 0 1k"};
const char* const kMoreThanVM[] = {"V1 a 0 DC $(VM*1.25)", "R1 a 0 1k"};
const check::Figure kShareFigures[] = {
    {.name = "share",
     .row = 6,
     .condition = "",
     .circuit = kShareOfVM,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
    {.name = "more",
     .row = 6,
     .condition = "",
     .circuit = kMoreThanVM,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
};
const check::FigureSet kShareSet = {.figures = kShareFigures, .polarity = {}};

TEST_F(ModelCheckTest, TheErrorOfANegativeFigureHasTheSignOfSimulatedMinusDataSheet) {
  check_support::build_model(kDiode, {});
  worksheet::DeviceKind kind = devices::kDiode;
  kind.figures = &kShareSet;
  struct Case {
    const char* name;
    double datasheet;
    const char* share_error;  // simulated at 0.8 x the figure
    const char* more_error;   // simulated at 1.25 x the figure
  } const kCases[] = {
      {"negative figure", -2.5, "+20.00", "-25.00"},
      {"positive figure", 2.5, "-20.00", "+25.00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    check::Subject subject = check::subject_of_sheet(kind);
    subject.values[6] = c.datasheet;
    const check::CheckReport report = check::run_check(subject);
    const std::vector<std::string> lines = check::check_table(report);
    const std::string table = joined(lines);
    ASSERT_EQ(report.figures.size(), 2u) << table;
    for (const check::FigureResult& f : report.figures) {
      SCOPED_TRACE(f.figure);
      ASSERT_TRUE(f.error_percent.has_value()) << table;
      const char* expected = f.figure == "share" ? c.share_error : c.more_error;
      EXPECT_NEAR(*f.error_percent, std::stod(expected), 1e-6) << table;
      // The table's row of the figure shows the same sign.
      const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(f.figure + " ", 0) == 0;
      });
      ASSERT_NE(row, lines.end()) << table;
      EXPECT_TRUE(contains(*row, std::string(" ") + expected + " ")) << *row;
    }
  }
}

TEST_F(ModelCheckTest, WithoutTheLibraryTheCheckNamesThePackage) {
  check_support::build_model(kDiode, {});
  check::check_settings.library_name = "libngspice-missing.so.0";
  check::check_current_model();
  const std::string table = joined(check::check_table(check::last_check));
  EXPECT_TRUE(check::check_failed(check::last_check));
  EXPECT_TRUE(check::last_check.figures.empty());
  EXPECT_TRUE(contains(table, "install the Debian package libngspice0")) << table;
  EXPECT_TRUE(contains(table, "libngspice-missing.so.0")) << table;
  for (const std::string& line : check::check_table(check::last_check))
    EXPECT_LE(line.size(), 79u) << line;

  // The real library is found again under its name.
  check::check_settings.library_name = check::kNgspiceLibrary;
  check::check_current_model();
  EXPECT_EQ(check::last_check.unavailable, "");
  EXPECT_FALSE(check::check_failed(check::last_check));
}

TEST_F(ModelCheckTest, ADeviceWithoutFiguresSaysSo) {
  check_support::build_model(kDiode, {});
  worksheet::DeviceKind kind = devices::kDiode;
  kind.figures = nullptr;
  const check::CheckReport report = check::run_check(check::subject_of_sheet(kind));
  EXPECT_TRUE(contains(report.unavailable, "no figures for DIODE")) << report.unavailable;
  EXPECT_TRUE(check::check_failed(report));
}

// The commands of a figure, replayed by ngspice -b from the netlist the
// benchmark runs, give the value the in-process check read.
TEST_F(ModelCheckTest, TheBatchNetlistGivesTheSameValues) {
  ASSERT_TRUE(spice_check::ngspice_available())
      << "ngspice is not on the PATH (make test installs it)";
  check_support::build_model(kDiode, {});
  check::check_current_model();
  ASSERT_FALSE(check::last_check.figures.empty());
  for (const check::FigureResult& f : check::last_check.figures) {
    SCOPED_TRACE(f.figure);
    std::string netlist = check::batch_netlist(f);
    const size_t quit = netlist.find("quit 0\n");
    ASSERT_NE(quit, std::string::npos);
    netlist.insert(quit, "print zv_read1\n");
    const spice_check::SpiceRun run = spice_check::run_ngspice(netlist);
    ASSERT_EQ(run.exit_status, 0) << spice_check::describe(run);
    EXPECT_TRUE(run.problems.empty()) << spice_check::describe(run);
    // The first expression read is the figure's value, except for the
    // storage time, which is read from the anode voltage's waveform.
    ASSERT_GE(f.commands.size(), 2u);
    EXPECT_EQ(f.commands[0], "run");
    EXPECT_EQ(f.commands[1].rfind("let zv_read1 = ", 0), 0u) << f.commands[1];
    if (f.figure == "trr") continue;
    const std::optional<double> printed = spice_check::measured(run, "zv_read1");
    ASSERT_TRUE(printed.has_value()) << spice_check::describe(run);
    const double si = *f.simulated * check::si_factor(f.unit.c_str());
    EXPECT_NEAR(*printed, si, 1e-6 * std::fabs(si)) << netlist;
  }
}

}  // namespace
