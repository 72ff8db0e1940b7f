/*
 * Tries the simulator harness against the real ngspice: a clean run, a run with complaints, and
 * one that must be stopped. Each test passes a small netlist to run_ngspice, then checks the
 * returned record and the values that measured finds in its output. A failed check mostly prints
 * the whole run.
 */
#include "spice/ngspice.h"

#include <gtest/gtest.h>

namespace {

using spice_check::measured;
using spice_check::run_ngspice;

// make test installs ngspice: without it the harness is broken, not skipped.
#define REQUIRE_NGSPICE()                \
  if (!spice_check::ngspice_available()) \
  FAIL() << "ngspice is not on the PATH (make test installs it)"

TEST(NgspiceHarness, MeasuresAndPrintsScalarsWithoutProblems) {
  // FAIL returns from the function it stands in, so this has to be used directly in the test body.
  REQUIRE_NGSPICE();
  auto run = run_ngspice(
      "divider\n"
      "V1 a 0 10\n"
      "R1 a b 1k\n"
      "R2 b 0 3k\n"
      ".dc V1 0 10 1\n"
      ".meas dc half find v(b) at=10\n"
      ".end\n");
  EXPECT_EQ(run.exit_status, 0) << spice_check::describe(run);
  EXPECT_TRUE(run.problems.empty()) << spice_check::describe(run);
  ASSERT_TRUE(measured(run, "half").has_value()) << spice_check::describe(run);
  // The divider gives 10 * 3k / (1k + 3k) = 7.5. Asking in capitals checks that case is ignored,
  // and the next line that part of a name finds nothing.
  EXPECT_NEAR(*measured(run, "HALF"), 7.5, 1e-9);
  EXPECT_FALSE(measured(run, "hal").has_value());

  auto printed = run_ngspice(
      "divider\n"
      "V1 a 0 10\n"
      "R1 a b 1k\n"
      "R2 b 0 1k\n"
      ".control\n"
      "op\n"
      "let vb = v(b)\n"
      "print vb\n"
      "quit 0\n"
      ".endc\n"
      ".end\n");
  EXPECT_EQ(printed.exit_status, 0) << spice_check::describe(printed);
  EXPECT_TRUE(printed.problems.empty()) << spice_check::describe(printed);
  ASSERT_TRUE(measured(printed, "vb").has_value()) << spice_check::describe(printed);
  EXPECT_NEAR(*measured(printed, "vb"), 5.0, 1e-9);
}

// Two separate complaints are provoked: the model has a parameter that ngspice does not know, and
// the measurement asks for a point at 5 while the sweep covers only 1m to 2m.
TEST(NgspiceHarness, ReportsModelWarningsAndFailedMeasurements) {
  REQUIRE_NGSPICE();
  auto run = run_ngspice(
      "bad model\n"
      "I1 0 a 1m\n"
      "D1 a 0 DX\n"
      ".MODEL DX D (IS=1N NOSUCH=3)\n"
      ".dc I1 1m 2m 1m\n"
      ".meas dc vx find v(a) at=5\n"
      ".end\n");
  ASSERT_GE(run.problems.size(), 2u) << spice_check::describe(run);
  bool warned = false, failed = false;
  for (const auto& p : run.problems) {
    if (p.find("Warning") != std::string::npos) warned = true;
    if (p.find("failed") != std::string::npos) failed = true;
  }
  EXPECT_TRUE(warned) << spice_check::describe(run);
  EXPECT_TRUE(failed) << spice_check::describe(run);
  EXPECT_FALSE(measured(run, "vx").has_value());
}

TEST(NgspiceHarness, EndsARunThatOutlastsItsTimeLimit) {
  REQUIRE_NGSPICE();
  // A control loop that would run for hours.
  auto run = run_ngspice(
      "slow\n"
      "R1 a 0 1k\n"
      ".control\n"
      "let i = 0\n"
      "while i < 1e12\n"
      "let i = i + 1\n"
      "end\n"
      "quit 0\n"
      ".endc\n"
      ".end\n",
      1);
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.problems.empty());
}

}  // namespace
