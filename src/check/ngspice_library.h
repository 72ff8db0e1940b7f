// ngspice as a shared library, loaded at run time with dlopen: circuits are
// handed over as lines, analyses run in ngspice's background thread within a
// time limit, vectors are read directly, and every line ngspice prints is
// caught through its output callback. Nothing links against ngspice, so the
// program runs (without the model check) where the library is missing.
//
// ngspice runs no start-up file of the user's: it is started in a private
// folder of its own that holds an empty .spiceinit, so that neither the one
// of the current folder nor the one of the home folder is read, and without
// its spinit unless ZENTRAVI_SPINIT asks for it (spinit_requested). A
// library that broke (it ended itself, or a halted run never stopped) is set
// aside and the next load starts a fresh instance from a private copy of the
// library file: ngspice cannot be unloaded safely, and a copy under another
// path is loaded as a library of its own.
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

// How long halting a run may take at most: ngspice waits up to a second for
// its thread itself, and is then given a little more. A run given the
// deadline D is over by D + kHaltAllowance, halted or not.
constexpr std::chrono::milliseconds kHaltAllowance{1500};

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

// Loads and initialises the library of that name (once; a name loaded
// before is used again, and a library that broke is replaced by a fresh
// instance). `read_spinit`: ngspice runs its spinit as it starts. Returns ""
// when ngspice is ready, otherwise why it is not, naming the Debian package
// to install.
std::string load_ngspice(const std::string& library_name, bool read_spinit = false);

// Sets the loaded instance aside: the next load_ngspice starts a fresh one.
void retire_ngspice();

// The rest needs a loaded library (load_ngspice returned "").

// Hands ngspice a circuit, one line per entry (title first, ".end" last);
// false when ngspice refused it.
bool ngspice_circuit(const std::vector<std::string>& lines);

enum class RunResult {
  done,       // the command ran to its end (it may still have reported errors)
  failed,     // ngspice refused the command or had ended itself
  timed_out,  // halted at the deadline
};

// Runs a command ("run", "ac dec 20 1k 1t", "alter VB dc = 1") in ngspice's
// background thread and waits for it until the deadline, where the run is
// halted (a deadline already past starts nothing). A run that does not stop
// when halted leaves ngspice broken, and its thread is put at the lowest
// priority: ngspice looks at the halt only between the steps of an analysis,
// not within the search for one operating point, and its thread cannot be
// ended from outside without leaving the process in an unknown state.
RunResult ngspice_background(const std::string& command, Deadline deadline);

// Runs a short command at once in this thread ("let ...", "remcirc");
// false when ngspice refused it.
bool ngspice_command(const std::string& command);

// The real parts of a vector of the current plot, or none when there is no
// such vector.
std::optional<std::vector<double>> ngspice_vector(const std::string& name);

// The lines printed since the last call; they are forgotten.
std::vector<PrintedLine> take_printed_lines();

// Why the loaded ngspice cannot be used any more ("" when it can): it ended
// itself, or a halted run never stopped. The next load_ngspice replaces it.
std::string ngspice_broken();

// Forgets the lines not yet taken (the program's start state; a loaded
// library stays loaded, since ngspice cannot be unloaded safely).
void reset_ngspice_output();

}  // namespace check
