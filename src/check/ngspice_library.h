// ngspice as a shared library, run in a process of its own: circuits are
// handed over as lines, analyses run within a time limit, vectors are read
// back, and every line ngspice prints is caught through its output callback.
// Nothing links against ngspice, so the program runs (without the model
// check) where the library is missing.
//
// The first load forks the simulator's process, which loads the library
// with dlopen, starts ngspice and then answers one request at a time over a
// socket (check/ngspice_server.h). A run that passes its deadline is
// stopped by killing that process: ngspice looks at a halt only between the
// steps of an analysis, never within the search for one operating point, so
// only a process of its own can always be stopped. So is a process whose
// ngspice ended itself or crashed; the next load starts a fresh one. The
// process dies with the program and is kept between checks.
//
// ngspice runs no start-up file of the user's: it is started in a private
// folder that holds an empty .spiceinit, so that neither the one of the
// current folder nor the one of the home folder is read, and without its
// spinit unless ZENTRAVI_SPINIT asks for it (spinit_requested).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

constexpr const char* kNgspiceLibrary = "libngspice.so.0";
constexpr const char* kNgspicePackage = "libngspice0";

using Deadline = std::chrono::steady_clock::time_point;

// How long stopping a run takes at most: at its deadline the simulator's
// process is killed and reaped. A run given the deadline D is over by
// D + kHaltAllowance.
constexpr std::chrono::milliseconds kHaltAllowance{250};

// How long the simulator's process may take to start ngspice, and a short
// command ("let", "alter", a circuit's lines) to answer, before it is
// stopped.
constexpr std::chrono::seconds kStartLimit{5};
constexpr std::chrono::seconds kCommandLimit{5};

// Whether the user asked for ngspice's own start-up script (spinit, from
// SPICE_SCRIPTS or ngspice's data folder): the environment variable
// ZENTRAVI_SPINIT set to anything but "" or "0". A .spiceinit is never read.
bool spinit_requested();

// One line ngspice printed.
struct PrintedLine {
  bool error_stream = false;  // printed to ngspice's standard error
  std::string text;           // without the stream's prefix
};

// Whether a printed line reports a fault. ngspice writes its complaints as
// "Error: ...", "... error: ...", "Warning: ..." or "... warning: ..."; a
// failed .meas adds ".meas ... failed!" and a broken analysis "...
// simulation(s) aborted". Not faults: the "Note:" lines (for example "Note:
// No compatibility mode selected!", printed for every circuit) and the
// statistics and progress lines.
// reports_problem("Warning: singular matrix:  check node a") -> true
// reports_problem("Note: Starting dynamic gmin stepping") -> false
bool reports_problem(std::string_view line);

// Makes ngspice of the library of that name ready: the simulator's process
// of the last load when it still runs with the same name and `read_spinit`
// (ngspice runs its spinit as it starts), else a fresh one. Returns "" when
// ngspice is ready, otherwise why it is not, naming the Debian package to
// install when the library cannot be loaded.
std::string load_ngspice(const std::string& library_name, bool read_spinit = false);

// Ends the simulator's process: the next load_ngspice starts a fresh one.
void retire_ngspice();

// The simulator's process (0 when none runs), and how many were started.
// Circuits handed to one process are gone when the count changes.
int ngspice_process();
int ngspice_generation();

// The rest needs a loaded library (load_ngspice returned ""); without one,
// or after the process was stopped, each fails at once.

// Hands ngspice a circuit, one line per entry (title first, ".end" last);
// false when ngspice refused it.
bool ngspice_circuit(const std::vector<std::string>& lines);

enum class RunResult {
  done,       // the command ran to its end (it may still have reported errors)
  failed,     // ngspice refused the command, ended itself or lost its process
  timed_out,  // stopped at the deadline
};

// Runs an analysis command ("run", "ac dec 20 1k 1t", "dc VA 0 1 0.1") and
// waits for it until the deadline, where the simulator's process is killed
// (a deadline already past starts nothing); what the run printed until then
// is among the printed lines. The next load_ngspice starts a fresh process.
RunResult ngspice_background(const std::string& command, Deadline deadline);

// Runs a short command ("let ...", "alter VB dc = 1", "remcirc"); false when
// ngspice refused it (or did not answer within kCommandLimit).
bool ngspice_command(const std::string& command);

// The real parts of a vector of the current plot (or, with magnitudes, the
// magnitudes of its values), or none when there is no such vector.
std::optional<std::vector<double>> ngspice_vector(const std::string& name, bool magnitudes = false);

// The lines printed since the last call; they are forgotten.
std::vector<PrintedLine> take_printed_lines();

// Why the simulator's process of the last load ended by itself ("" while it
// runs, and after a stop at a deadline): ngspice ended itself, or the
// process crashed. The next load_ngspice starts a fresh one.
std::string ngspice_broken();

// Forgets the lines not yet taken (the program's start state; the
// simulator's process is kept, as it is between checks).
void reset_ngspice_output();

}  // namespace check
