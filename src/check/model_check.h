// The model check: the figures of a device kind (check/figure.h) run through
// ngspice against a listing, each compared with the data-sheet value of its
// worksheet row. The worksheet (F6) and zentravi-gen --check show the table;
// any listing can be checked, so a changed parameter set can be simulated
// against the same figures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/figure.h"
#include "check/ngspice_library.h"

namespace check {

struct CheckSettings {
  std::string library_name = kNgspiceLibrary;  // what dlopen loads
  int time_limit_ms = 10000;                   // per figure, for all its analyses together
  int check_time_limit_ms = 15000;             // per check, for all its figures together
  bool read_spinit = spinit_requested();       // ngspice runs its spinit as it starts
};
extern CheckSettings check_settings;

// A time limit that several figures share: when it ends, and how a figure's
// problem names it ("the check's time limit of 15 s").
struct TimeLimit {
  Deadline end = Deadline::max();
  std::string name;
};

// The one of the two that ends first.
const TimeLimit& sooner(const TimeLimit& a, const TimeLimit& b);

enum class FigureStatus {
  simulated,      // a value was read (ngspice may still have complained)
  failed,         // the circuit or an analysis was refused or aborted
  not_converged,  // the analysis gave up without a solution
  timed_out,      // stopped at the time limit
  no_value,       // the simulation ran, but the value cannot be read from it
};

struct FigureResult {
  std::string figure;                 // "VM"
  std::string condition;              // "IF = 100 mA"
  std::string unit;                   // the row's unit ("V", "pF", "" for a plain number)
  double datasheet = 0;               // the row's value, in its unit
  bool typed = false;                 // typed into its row; else the worksheet's own value
  std::optional<double> typed_value;  // what was typed into a row the worksheet adjusted
  std::optional<double> simulated;    // in the row's unit
  std::optional<double>
      error_percent;  // (simulated - data sheet) / data sheet; none for a 0 figure
  FigureStatus status = FigureStatus::failed;
  std::optional<double> where;        // the reader's point ($(@)), SI
  const char* where_unit = "";        // its SI unit
  std::string problem;                // why there is no value; "" when simulated
  bool cut_short = false;             // stopped, or never run, by a shared time limit
  std::vector<std::string> messages;  // ngspice's error and warning lines for this figure
  std::vector<std::string> circuit;   // the lines handed to ngspice
  std::vector<std::string> commands;  // the commands given for it, in order
};

struct CheckReport {
  int device = -1;        // device_index of the model; -1 no check yet
  std::string kind_name;  // its kind's name ("DIODE")
  std::string model_name;
  std::vector<std::string> listing;  // the listing that was checked
  std::string unavailable;           // why nothing was simulated; "" when ngspice ran
  std::vector<FigureResult> figures;
  std::vector<std::string> messages;  // every distinct message, "VM: Warning: ..."
  std::string out_of_time;            // the shared time limit that cut figures short; "" none
};

// The last check of the model on screen.
extern CheckReport last_check;

// Marked in the table: an error of more than this many percent.
constexpr double kMarkPercent = 10;

// Whether the check failed: ngspice could not be used, a figure has no
// value, or ngspice printed an error or a warning. An error beyond the mark
// alone does not fail it.
bool check_failed(const CheckReport& report);

// The listing and the rows of the worksheet as they stand, for the kind.
Subject subject_of_sheet(const worksheet::DeviceKind& kind);

// Simulates every figure of the subject's kind that applies, within the
// check's time limit and `limit`, whichever ends first; a figure the time
// left does not reach is not simulated and says so. A kind without figures
// gives a report saying so.
CheckReport run_check(const Subject& subject, const TimeLimit& limit = {});

// Whether the figure is simulated for the subject: its row exists and
// applies, and so does the figure.
bool figure_applies(const Figure& figure, const Subject& subject);

// Simulates one figure of the subject's kind within its time limit and
// `limit` (loading ngspice, in a fresh process when the last figure's was
// stopped or ended). The subject's points stand for the figures before it.
FigureResult run_figure(const Figure& figure, const Subject& subject, const TimeLimit& limit = {});

// The result of a figure that `limit` left no time for.
FigureResult figure_not_run(const Figure& figure, const Subject& subject, const TimeLimit& limit);

// Whether `limit` leaves time to start another figure.
bool time_left(const TimeLimit& limit);

// The figure's point for the figures after it, when it has one.
void add_point(const FigureResult& result, Subject& subject);

// ngspice's problem lines among what it printed (reports_problem), each
// followed by the lines that explain it, indented by two blanks; a line
// repeated is kept once.
std::vector<std::string> problem_lines(const std::vector<PrintedLine>& printed);

// Checks the model the worksheet holds (of worksheet::current_kind) into
// last_check.
void check_current_model();

// The figures whose error is more than `percent`, by name, in the
// report's order.
std::vector<std::string> figures_beyond(const CheckReport& report, double percent);

// The report as text lines of at most 79 columns: a title, one line per
// figure (figure, condition, data sheet, simulated, unit, error in %, "*"
// beyond `mark_percent`; a data-sheet value in parentheses is the
// worksheet's own, not typed), what was typed into a row the worksheet
// adjusted, then the problems, the figures a time limit cut short,
// ngspice's messages and a summary that says whether the model meets its
// data sheet: "Does not meet its data sheet: 7 of 7 figures simulated; 1
// beyond 10 %: ts".
std::vector<std::string> check_table(const CheckReport& report, double mark_percent = kMarkPercent);

// The figure as a netlist for ngspice's batch mode (ngspice -b): its circuit
// with the commands it was given in a .control block, ending with "quit 0".
std::string batch_netlist(const FigureResult& figure);

// A status word for the JSON output: "simulated", "failed", "not converged",
// "timed out", "no value".
const char* status_text(FigureStatus status);

// Back to the start state (settings, last check, ngspice's unread lines).
void reset_check_state();

}  // namespace check
