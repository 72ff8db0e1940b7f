// Runs netlists through the ngspice simulator in batch mode, so that tests can
// check that a generated model loads without complaint and behaves as the
// data-sheet figures it came from say.
//
// A netlist either measures with .meas cards (ngspice -b runs the analyses it
// names and prints "name = value") or uses a .control block; a .control block
// should end with "quit 0", since ngspice -b otherwise reports "no
// simulations run" and exits with status 1.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace spice_check {

struct SpiceRun {
  int exit_status = -1;    // ngspice's exit status; -1 when it did not end normally
  bool timed_out = false;  // ended by the time limit
  std::string output;      // stdout + stderr of ngspice
  // Lines of output that report an error or a warning, judged as the model
  // check judges ngspice's lines (check::reports_problem).
  std::vector<std::string> problems;
};

// Runs `ngspice -b` on a netlist (written to a temporary file in a temporary
// folder, which is also ngspice's current folder) with a time limit. When
// ngspice cannot be started, exit_status is 127 and problems names the cause.
SpiceRun run_ngspice(const std::string& netlist, int timeout_seconds = 60);

// The value printed for a .meas result or a `print` of a scalar named `name`
// ("name = 1.234e-03"), if any; the name is compared without regard to case
// (ngspice prints names in lower case). The first such line wins.
std::optional<double> measured(const SpiceRun& run, const std::string& name);

// Whether an ngspice executable is on the PATH.
bool ngspice_available();

// The whole run as one text for a test's failure message.
std::string describe(const SpiceRun& run);

}  // namespace spice_check
