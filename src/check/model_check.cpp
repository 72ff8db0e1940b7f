/*
 * Simulates the figures of a subject one after another in ngspice, compares each value read with
 * the worksheet's, and formats the outcome as text. run_check walks the figures in table order;
 * run_figure builds one circuit, runs it and has read_figure or a custom reader take the value,
 * and add_point hands its `where` value to the figures that follow. The functions given to custom
 * readers carry no context argument, so they find their run through the global active_run, which
 * run_figure sets before the circuit is loaded and clears after reading. The text functions at the
 * end work from the finished report and do not simulate again.
 */
#include "check/model_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "check/refine.h"
#include "platform/text.h"
#include "worksheet/worksheet.h"

namespace check {

// Read afresh by run_check and run_figure, so a changed limit or library name counts from the next
// run on.
CheckSettings check_settings;
// Written by check_current_model; run_check returns its report without touching it, so other
// parameter sets can be checked while this one stays.
CheckReport last_check;

namespace {

using Clock = std::chrono::steady_clock;
using platform::contains;

// A problem line is followed by at most this many lines that explain it
// (the model line and the parameter ngspice did not take, for example).
constexpr int kContinuationLines = 2;

// The report lists at most this many new lines of one figure (a failing
// analysis can print dozens of gmin steps); the figure keeps them all.
constexpr size_t kMessagesPerFigure = 12;

// The figure being simulated, for the custom reader's simulator functions.
struct FigureRun {
  // One deadline for the whole figure: a custom reader that runs three analyses has this time for
  // the three together.
  Deadline deadline;
  // Points into the FigureResult being filled, which has to outlive the run; batch_netlist later
  // replays the list.
  std::vector<std::string>* commands = nullptr;
  // Stays set once a command ran out of time, even if the reader carries on; run_figure looks at
  // it before `failed`.
  bool timed_out = false;
  bool failed = false;
  int next_vector = 0;  // results of expressions get fresh names
};
// Points to a local of run_figure. simulator_run and simulator_values use it unchecked, so they
// may be called only while a figure is being run.
FigureRun* active_run = nullptr;

// The cast to unsigned char is needed because std::tolower is undefined for negative char values,
// which bytes beyond ASCII can be.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The command is recorded before it runs, so that the one that fails or is stopped is in the list
// too. The flags keep the reason, because the caller gets just true or false.
bool simulator_run(const std::string& command) {
  FigureRun& run = *active_run;
  run.commands->push_back(command);
  switch (ngspice_background(command, run.deadline)) {
    case RunResult::done:
      return true;
    case RunResult::timed_out:
      run.timed_out = true;
      return false;
    case RunResult::failed:
      run.failed = true;
      return false;
  }
  return false;
}

// Each expression goes into a vector of its own name, so that one that
// cannot be formed never leaves the value of an earlier one behind.
std::vector<double> simulator_values(const std::string& expression) {
  FigureRun& run = *active_run;
  // The first expression of a figure goes into zv_read1, the second into zv_read2. The count
  // starts again with the next FigureRun, whose predecessor's plots have been destroyed by then.
  const std::string name = platform::format_text("zv_read%d", ++run.next_vector);
  const std::string let = "let " + name + " = " + expression;
  run.commands->push_back(let);
  // A refused `let` does not set run.failed: the reader sees an empty vector, and the figure
  // usually ends as no_value rather than failed.
  if (!ngspice_command(let)) return {};
  return ngspice_vector(name).value_or(std::vector<double>{});
}

const Simulator kSimulator = {simulator_run, simulator_values};

// The values of a reader expression with its placeholders replaced.
std::vector<double> values_of(const char* expression, const Subject& subject,
                              std::string* problem) {
  // An absent expression gives no values and no problem text; read_figure then words the problem
  // itself.
  if (expression == nullptr) return {};
  const Expansion e = expand(expression, subject);
  if (!e.problem.empty()) {
    *problem = e.problem;
    return {};
  }
  return simulator_values(e.text);
}

// The reading of a figure described by data.
Reading read_figure(const Reader& r, const Subject& subject) {
  // The expression is evaluated first, then the scale and `where` if the kind uses them, and the
  // reading is taken from these vectors. Working on whole vectors lets value_at and crossing
  // interpolate between the simulated points.
  Reading reading;
  std::string problem;
  const std::vector<double> values = values_of(r.expression, subject, &problem);
  if (values.empty()) {
    // A placeholder that could not be resolved is the more exact reason, so it goes before the
    // general text, which quotes the expression as the figure wrote it.
    reading.problem = problem.empty()
                          ? std::string("no value of ") + (r.expression ? r.expression : "?")
                          : problem;
    return reading;
  }
  std::vector<double> scale;
  if (r.kind == ReadKind::value_at || r.kind == ReadKind::crossing || r.kind == ReadKind::delay) {
    scale = values_of(r.scale, subject, &problem);
    // Scale and values are paired by index, so their lengths must agree. A missing scale is caught
    // here as well: it comes back empty, while values is known not to be.
    if (scale.size() != values.size()) {
      reading.problem =
          problem.empty() ? std::string("no scale ") + (r.scale ? r.scale : "?") : problem;
      return reading;
    }
  }
  std::vector<double> where;
  if (r.where != nullptr) where = values_of(r.where, subject, &problem);
  // A `where` vector of another length is dropped without costing the figure its value; the
  // condition then goes without its $(@) clause.
  const bool where_fits = where.size() == values.size();
  // Minus infinity lets the search begin at the first point. A delay needs `after`: without it the
  // difference taken below is infinite, and run_figure rejects the value.
  const double after = r.after != nullptr ? expand_number(r.after, subject, &problem).value_or(0)
                                          : -std::numeric_limits<double>::infinity();

  switch (r.kind) {
    case ReadKind::value:
      reading.value = values[0];
      break;
    case ReadKind::value_at: {
      const std::optional<double> x = expand_number(r.level, subject, &problem);
      if (x) reading.value = value_at(scale, values, *x);
      // The same scale point is used for both vectors, so `where` belongs to the value read even
      // between two simulated points.
      if (x && where_fits) reading.where = value_at(scale, where, *x);
      if (!reading.value) reading.problem = "the point lies outside the simulated range";
      break;
    }
    case ReadKind::crossing:
    case ReadKind::delay: {
      const std::optional<double> level = expand_number(r.level, subject, &problem);
      std::optional<double> x;
      if (level) x = crossing(scale, values, *level, r.edge, after);
      if (!x) {
        reading.problem = problem.empty() ? "the level is never crossed" : problem;
        break;
      }
      // A crossing is given on the scale itself, a delay relative to its start: with `after` at
      // 1e-6 s and the level crossed at 1.4e-6 s, the delay is 4e-7 s.
      reading.value = r.kind == ReadKind::delay ? *x - after : *x;
      if (where_fits) reading.where = value_at(scale, where, *x);
      break;
    }
    case ReadKind::maximum: {
      const std::optional<size_t> i = index_of_maximum(values);
      if (i) reading.value = values[*i];
      if (i && where_fits) reading.where = where[*i];
      break;
    }
    // run_figure calls a custom reader directly and does not come here with one; the kind is
    // listed so that the switch names them all.
    case ReadKind::custom:
      break;
  }
  // Whatever the kind, a reading without a value leaves with a reason, which the table prints
  // below the figures.
  if (!reading.value && reading.problem.empty())
    reading.problem = problem.empty() ? "no value" : problem;
  return reading;
}

}  // namespace

// Picks the lines that report a problem, and the error-stream lines right after them as their
// explanation, indented by two blanks. Of three plain error lines after a problem the first two
// are kept, as the third finds the count at zero.
std::vector<std::string> problem_lines(const std::vector<PrintedLine>& printed) {
  std::vector<std::string> lines;
  int continuation = 0;
  // Whether the latest problem line was new. The explanation of a repeated problem is dropped
  // together with it, so it does not end up below some other problem.
  bool last_added = false;
  for (const PrintedLine& p : printed) {
    std::string text = p.text;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const size_t first = text.find_first_not_of(" \t");
    // A blank line ends an explanation, even if its count is not used up.
    if (first == std::string::npos) {
      continuation = 0;
      continue;
    }
    text.erase(0, first);
    if (reports_problem(text)) {
      last_added = std::find(lines.begin(), lines.end(), text) == lines.end();
      if (last_added) lines.push_back(text);
      // A problem line right after another starts the count again, so each has its own explanation
      // lines.
      continuation = kContinuationLines;
      continue;
    }
    if (continuation > 0 && p.error_stream && !contains(lower(text), "note:")) {
      if (last_added) lines.push_back("  " + text);
      // Counted down even when the line is dropped, so that a repeated problem takes up as many
      // lines as it did the first time.
      --continuation;
      continue;
    }
    // An ordinary line, or a note, breaks the connection: error lines further on no longer belong
    // to the problem.
    continuation = 0;
  }
  return lines;
}

namespace {

// Tells an analysis that found no solution from other failures, by phrases in the messages. They
// are compared in lower case, so a new phrase must be written in lower case here.
bool mentions_convergence(const std::vector<std::string>& messages) {
  for (const std::string& m : messages) {
    const std::string l = lower(m);
    if (contains(l, "timestep too small") || contains(l, "iteration limit") ||
        contains(l, "convergence") || contains(l, "singular matrix") ||
        contains(l, "stepping failed"))
      return true;
  }
  return false;
}

// `part` must be in lower case, since only the messages are converted.
bool mentions(const std::vector<std::string>& messages, const char* part) {
  for (const std::string& m : messages)
    if (contains(lower(m), part)) return true;
  return false;
}

// Catches a run that ended early although the command itself was not reported as failed;
// run_figure then discards even a value that could be read.
bool mentions_abort(const std::vector<std::string>& messages) {
  return mentions(messages, "aborted") || mentions(messages, "not parsed") ||
         mentions(messages, "solution failed");
}

}  // namespace

// Returns one of its arguments by reference, so both must outlive the result; a temporary may not
// be stored through it. With equal ends the first is taken.
const TimeLimit& sooner(const TimeLimit& a, const TimeLimit& b) { return b.end < a.end ? b : a; }

// Takes off the same allowance as run_figure does for its deadline, so a figure started after this
// said yes still has some time ahead of it.
bool time_left(const TimeLimit& limit) { return Clock::now() < limit.end - kHaltAllowance; }

namespace {

// The figure's name, row and condition, before anything is simulated.
FigureResult figure_outline(const Figure& figure, const Subject& subject) {
  // The row is used as an index unchecked, here and in run_figure, so figure_applies must have
  // accepted the figure first.
  const worksheet::RowSpec& row = subject.kind->rows[figure.row];
  FigureResult result;
  result.figure = figure.name != nullptr ? figure.name : row.short_name;
  result.unit = row.unit;
  result.datasheet = subject.values[figure.row];
  result.typed = subject.entered[figure.row] == 1;
  result.typed_value = subject.adjusted_from[figure.row];
  // No `where` value exists yet, so a clause with $(@) is left out; run_figure writes the
  // condition again once it has read one.
  result.condition = expand_condition(figure.condition != nullptr ? figure.condition : "", subject,
                                      std::nullopt, figure.reader.where_unit);
  return result;
}

}  // namespace

// Gives a figure that was not started a full row in the table, with its data-sheet value and
// condition, so the reader sees what is missing. cut_short puts it in the list of unfinished
// figures.
FigureResult figure_not_run(const Figure& figure, const Subject& subject, const TimeLimit& limit) {
  FigureResult result = figure_outline(figure, subject);
  result.status = FigureStatus::timed_out;
  result.problem = "not simulated: " + limit.name + " ran out";
  result.cut_short = true;
  return result;
}

// Simulates one figure from circuit to result. Problems are returned in the result's status and
// text, and a figure that fails before ngspice is reached returns early with its circuit as far as
// it was built.
FigureResult run_figure(const Figure& figure, const Subject& subject, const TimeLimit& limit) {
  const worksheet::RowSpec& row = subject.kind->rows[figure.row];
  FigureResult result = figure_outline(figure, subject);

  // The circuit: a title, the listing, the test circuit, the analysis.
  result.circuit.push_back("* model check: " + result.figure);
  // The title above has to stay first: ngspice takes the first line of a circuit as its title, and
  // the first line of the listing would be lost. The listing goes in as it stands, without
  // placeholder replacement.
  for (const std::string& line : subject.listing) result.circuit.push_back(line);
  std::vector<const char*> parts(figure.circuit.begin(), figure.circuit.end());
  if (figure.analysis != nullptr) parts.push_back(figure.analysis);
  for (const char* part : parts) {
    const Expansion e = expand(part, subject);
    // Checked before ngspice is loaded or given anything, so nothing has to be cleaned up on this
    // return.
    if (!e.problem.empty()) {
      result.status = FigureStatus::failed;
      result.problem = "the test circuit has " + e.problem;
      return result;
    }
    result.circuit.push_back(e.text);
  }
  result.circuit.push_back(".end");

  // A figure after one that stopped or lost ngspice's process runs in a
  // fresh one.
  const std::string unavailable =
      load_ngspice(check_settings.library_name, check_settings.read_spinit);
  if (!unavailable.empty()) {
    result.status = FigureStatus::failed;
    result.problem = unavailable;
    return result;
  }

  // Stopped at its own limit, or where the shared limit leaves just the time
  // stopping a run may take.
  FigureRun run;
  // Counted from here, after loading, so starting ngspice does not use up the figure's own time.
  run.deadline = Clock::now() + std::chrono::milliseconds(check_settings.time_limit_ms);
  // Remembers which limit was the nearer one. With 10 s for the figure but 4 s left to the shared
  // limit, the deadline follows the shared one, and a stop is reported under its name with
  // cut_short set.
  const bool capped = limit.end - kHaltAllowance < run.deadline;
  if (capped) run.deadline = limit.end - kHaltAllowance;
  run.commands = &result.commands;
  active_run = &run;
  // Throws away what was printed earlier, so that the messages collected below belong to this
  // figure.
  take_printed_lines();

  Reading reading;
  if (!ngspice_circuit(result.circuit)) {
    run.failed = true;
    reading.problem = "ngspice refused the circuit";
  } else if (figure.analysis == nullptr || simulator_run("run")) {
    // Reached without a "run" when the figure has no analysis card; its custom reader then gives
    // the commands through kSimulator.
    reading = figure.reader.kind == ReadKind::custom
                  ? (figure.reader.custom != nullptr ? figure.reader.custom(subject, kSimulator)
                                                     : Reading{{}, {}, "no custom reader"})
                  : read_figure(figure.reader, subject);
  }
  // Taken before the cleanup commands, whose own output is thrown away further down.
  result.messages = problem_lines(take_printed_lines());
  // `run` is a local, so the pointer must not outlast this function.
  active_run = nullptr;

  // Leave nothing behind for the next figure: the circuit and every plot.
  ngspice_command("remcirc");
  ngspice_command("destroy all");
  take_printed_lines();

  // Readings are in SI units, the table in the row's unit: 0.0023 A in a row in mA is divided by
  // 1e-3 and shown as 2.3.
  const double factor = si_factor(row.unit);
  // The order matters: a stopped run may leave abort messages as well, and must still count as
  // timed out. A failure in turn goes before a missing value, which would merely be its
  // consequence.
  if (run.timed_out) {
    result.status = FigureStatus::timed_out;
    result.cut_short = capped;
    result.problem =
        capped ? "no result within " + limit.name + " (stopped)"
               : platform::format_text("no result within the time limit of %g s (stopped)",
                                       check_settings.time_limit_ms / 1000.0);
  } else if (run.failed || mentions_abort(result.messages)) {
    const bool convergence = mentions_convergence(result.messages);
    result.status = convergence ? FigureStatus::not_converged : FigureStatus::failed;
    // From the most basic cause to the most general: a broken ngspice explains everything after
    // it, and a refused circuit explains why no analysis ran.
    const std::string broken = ngspice_broken();
    result.problem = !broken.empty()                           ? broken
                     : mentions(result.messages, "not parsed") ? "ngspice did not take the circuit"
                     : convergence                             ? "the analysis did not converge"
                     : !reading.problem.empty()                ? reading.problem
                                                               : "the simulation was aborted";
  } else if (!reading.value) {
    result.status = FigureStatus::no_value;
    result.problem = reading.problem;
  } else {
    result.status = FigureStatus::simulated;
    // Dividing by the magnitude makes the sign mean above or below: 46 against 50 gives -8 %, and
    // -4 against -5 gives +20 %. A data-sheet value of 0 has no relative error, so none is set.
    result.simulated = *reading.value / factor;
    if (result.datasheet != 0)
      result.error_percent =
          (*result.simulated - result.datasheet) / std::fabs(result.datasheet) * 100;
  }
  if (result.status != FigureStatus::simulated) {
    result.simulated.reset();
    result.error_percent.reset();
  }
  // An infinite or undefined value would pass as simulated and spoil the error comparison, so it
  // is turned into no_value.
  if (result.simulated && !std::isfinite(*result.simulated)) {
    result.status = FigureStatus::no_value;
    result.problem = "the simulated value is not a number";
    result.simulated.reset();
    result.error_percent.reset();
  }
  result.condition = expand_condition(figure.condition != nullptr ? figure.condition : "", subject,
                                      reading.where, figure.reader.where_unit);
  // A `where` value is passed on only with a usable result, so later figures do not take their
  // bias from a failed one.
  if (result.simulated && reading.where && std::isfinite(*reading.where)) {
    result.where = reading.where;
    result.where_unit = figure.reader.where_unit != nullptr ? figure.reader.where_unit : "";
  }
  return result;
}

namespace {

std::string number_text(double v) { return platform::format_text("%.4g", v); }

// The text as lines of at most 78 columns, broken at blanks; the lines
// after the first start with `indent`.
void add_wrapped(std::vector<std::string>& lines, const std::string& text,
                 const std::string& indent) {
  // Text without characters adds no line. `indent` must be shorter than 78 columns, because the
  // room left is an unsigned difference.
  std::string rest = text;
  bool first = true;
  while (!rest.empty()) {
    const size_t room = first ? 78 : 78 - indent.size();
    size_t cut = rest.size();
    if (cut > room) {
      // The search includes position `room` itself: a blank there leaves a line that fills the
      // room exactly.
      cut = rest.rfind(' ', room);
      // A word longer than the line is cut through. A cut at 0, from a single leading blank, would
      // remove no text and is replaced in the same way.
      if (cut == std::string::npos || cut == 0) cut = room;
    }
    lines.push_back((first ? "" : indent) + rest.substr(0, cut));
    rest.erase(0, cut);
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    first = false;
  }
}

std::string plural(size_t n, const char* one, const char* many) {
  return platform::format_text("%zu %s", n, n == 1 ? one : many);
}

}  // namespace

// The tests build on one another: the row must be in range before its flag is read, and the
// figure's own test runs last, on a subject with a device kind.
bool figure_applies(const Figure& figure, const Subject& subject) {
  if (subject.kind == nullptr) return false;
  if (figure.row < 0 || figure.row > subject.kind->last_field()) return false;
  if (subject.entered[figure.row] >= worksheet::kNotApplicable) return false;
  return figure.applies == nullptr || figure.applies(subject);
}

// Keeps one point per figure name. A second result of that name replaces the value, but one
// without a `where` leaves the earlier point as it is.
void add_point(const FigureResult& result, Subject& subject) {
  for (FigurePoint& point : subject.points) {
    if (point.figure != result.figure) continue;
    if (result.where) {
      point.value = *result.where;
      point.unit = result.where_unit;
    }
    return;
  }
  if (result.where) subject.points.push_back({result.figure, *result.where, result.where_unit});
}

// Strict on purpose of the verdict: one message from ngspice is enough, even if every figure has a
// value. The size of the errors plays no part here; figures_beyond judges that.
bool check_failed(const CheckReport& report) {
  if (!report.unavailable.empty() || !report.messages.empty()) return true;
  for (const FigureResult& f : report.figures)
    if (f.status != FigureStatus::simulated || !f.messages.empty()) return true;
  return false;
}

// Copies the sheet into a subject of its own, so a caller can change the listing or values without
// touching the worksheet.
Subject subject_of_sheet(const worksheet::DeviceKind& kind) {
  const worksheet::Worksheet& sheet = worksheet::sheet;
  Subject s;
  s.kind = &kind;
  // last_line is the index of the last line, not a count, hence the <=; the second bound keeps the
  // index inside the listing's array.
  for (int i = 0; i <= sheet.listing.last_line && i < worksheet::kListingLines; ++i)
    s.listing.push_back(sheet.listing.lines[i]);
  s.model_name = sheet.row_texts[0];
  s.values = sheet.values;
  s.entered = sheet.entered;
  s.adjusted_from = sheet.adjusted_from;
  // Needs the flags copied above, since the polarity is read from the code of a choice row.
  if (kind.figures != nullptr) s.p_device = is_p_device(kind.figures->polarity, s.entered);
  return s;
}

CheckReport run_check(const Subject& subject, const TimeLimit& limit) {
  CheckReport report;
  report.model_name = subject.model_name;
  report.listing = subject.listing;
  if (subject.kind != nullptr) {
    report.device = subject.kind->device_index;
    report.kind_name = subject.kind->kind_name;
  }
  if (subject.kind == nullptr || subject.kind->figures == nullptr ||
      subject.kind->figures->figures.empty()) {
    report.unavailable =
        platform::format_text("The model check has no figures for %s yet.",
                              subject.kind != nullptr ? subject.kind->kind_name : "this device");
    return report;
  }
  // Tried once before the loop, so that a missing library gives a single explanation instead of
  // one failure per figure.
  const std::string problem = load_ngspice(check_settings.library_name, check_settings.read_spinit);
  if (!problem.empty()) {
    report.unavailable = problem;
    return report;
  }
  const TimeLimit own = {
      Clock::now() + std::chrono::milliseconds(check_settings.check_time_limit_ms),
      platform::format_text("the check's time limit of %g s",
                            check_settings.check_time_limit_ms / 1000.0)};
  // Refers to `own` or to the caller's limit, both of which last until the return. The name goes
  // along with the time, so messages tell which limit ran out.
  const TimeLimit& whole = sooner(own, limit);
  // Each figure's point is there for the figures after it.
  Subject running = subject;
  // Points left by an earlier check would come from another parameter set, so the copy starts with
  // none.
  running.points.clear();
  for (const Figure& figure : subject.kind->figures->figures) {
    if (!figure_applies(figure, running)) continue;
    // When the time is up the loop goes on, and the remaining figures that apply are listed as not
    // simulated.
    FigureResult result = time_left(whole) ? run_figure(figure, running, whole)
                                           : figure_not_run(figure, running, whole);
    if (result.cut_short) report.out_of_time = whole.name;
    add_point(result, running);
    size_t listed = 0, left_out = 0;
    for (const std::string& m : result.messages) {
      const std::string line = result.figure + ": " + m;
      bool known = false;
      // The same complaint about the model comes with every figure: it is
      // listed once, with the first figure that showed it.
      for (const std::string& seen : report.messages) {
        // The stored line is "figure: message", so the text after the first ": " is compared: "fT:
        // Error: x" matches a later "Error: x" from any figure. This relies on figure names
        // without ": ".
        const size_t colon = seen.find(": ");
        if (colon != std::string::npos && seen.compare(colon + 2, std::string::npos, m) == 0) {
          known = true;
          break;
        }
      }
      if (known) continue;
      // Counts lines new to the report; those already known were skipped above and use up nothing.
      if (listed == kMessagesPerFigure) {
        ++left_out;
        continue;
      }
      report.messages.push_back(line);
      ++listed;
    }
    if (left_out > 0)
      report.messages.push_back(
          platform::format_text("%s: (%zu more lines)", result.figure.c_str(), left_out));
    // Moved last, because the name and messages of the result are used up to this point.
    report.figures.push_back(std::move(result));
  }
  return report;
}

void check_current_model() {
  const worksheet::DeviceKind* kind = worksheet::current_kind;
  if (kind == nullptr) {
    last_check = CheckReport{};
    last_check.unavailable = "This device kind has no model to check.";
    return;
  }
  last_check = run_check(subject_of_sheet(*kind));
}

// The limit itself still passes: at 10 %, an error of exactly 10 is not listed. Figures without an
// error, because they failed or have a data-sheet value of 0, are passed over.
std::vector<std::string> figures_beyond(const CheckReport& report, double percent) {
  std::vector<std::string> names;
  for (const FigureResult& f : report.figures)
    if (f.error_percent && std::fabs(*f.error_percent) > percent) names.push_back(f.figure);
  return names;
}

namespace {

// The data-sheet value as the table shows it: in parentheses when it is the
// worksheet's own (a default, or a typed value it adjusted).
std::string datasheet_text(const FigureResult& f) {
  const std::string value = number_text(f.datasheet);
  return f.typed ? value : "(" + value + ")";
}

// "Meets its data sheet: 7 of 7 figures simulated; none beyond 10 %", or
// that it does not, or that the check failed, and why.
std::string check_summary(const CheckReport& report, double mark_percent) {
  size_t simulated = 0;
  for (const FigureResult& f : report.figures)
    if (f.simulated) ++simulated;
  const std::vector<std::string> beyond = figures_beyond(report, mark_percent);
  std::string verdict = "Meets its data sheet";
  // A failed check outranks deviating figures, as its numbers cannot support a verdict; the
  // deviating ones are still named at the end of the line.
  if (check_failed(report)) {
    verdict = "CHECK FAILED";
  } else if (!beyond.empty()) {
    verdict = "Does not meet its data sheet";
  }
  std::string text =
      platform::format_text("%s: %zu of %s simulated", verdict.c_str(), simulated,
                            plural(report.figures.size(), "figure", "figures").c_str());
  if (!report.messages.empty())
    text += "; " + plural(report.messages.size(), "message", "messages") + " from ngspice";
  if (beyond.empty()) return text + platform::format_text("; none beyond %g %%", mark_percent);
  text += platform::format_text("; %zu beyond %g %%:", beyond.size(), mark_percent);
  for (const std::string& name : beyond) text += " " + name;
  return text;
}

}  // namespace

// Builds the report from top to bottom: table, legend, adjusted values, unfinished figures,
// problems, messages and summary. Sections with nothing to say are left out, and an unavailable
// check ends after its reason.
std::vector<std::string> check_table(const CheckReport& report, double mark_percent) {
  std::vector<std::string> lines;
  lines.push_back(platform::format_text("%s %s simulated in ngspice, figure by figure:",
                                        report.kind_name.c_str(), report.model_name.c_str()));
  if (!report.unavailable.empty()) {
    lines.push_back("");
    // The hint may be long: it is broken into lines the window shows whole.
    add_wrapped(lines, report.unavailable, "");
    return lines;
  }
  // The widths must match those of the rows below. They are minimum widths: a longer condition is
  // printed whole and pushes its row to the right.
  lines.push_back(platform::format_text("%-8s %-30s %10s %10s %-5s %8s", "Figure", "Condition",
                                        "Data sheet", "Simulated", "Unit", "Error %"));
  bool marked = false, defaults = false;
  for (const FigureResult& f : report.figures) {
    std::string simulated = f.simulated ? number_text(*f.simulated) : "---";
    std::string error = f.error_percent ? platform::format_text("%+.2f", *f.error_percent) : "";
    // The same test as in figures_beyond, so the stars agree with the names in the summary.
    const bool mark = f.error_percent && std::fabs(*f.error_percent) > mark_percent;
    marked = marked || mark;
    defaults = defaults || !f.typed;
    std::string line =
        platform::format_text("%-8s %-30s %10s %10s %-5s %8s%s", f.figure.c_str(),
                              f.condition.c_str(), datasheet_text(f).c_str(), simulated.c_str(),
                              f.unit.c_str(), error.c_str(), mark ? " *" : "");
    lines.push_back(line);
  }
  if (marked)
    lines.push_back(platform::format_text("* more than %g %% from the data sheet", mark_percent));
  if (defaults) lines.push_back("( ) the worksheet's own value, not typed into its row");
  for (const FigureResult& f : report.figures) {
    if (!f.typed_value) continue;
    const std::string unit = f.unit.empty() ? "" : " " + f.unit;
    add_wrapped(lines,
                platform::format_text("%s: typed %s%s; the worksheet adjusted it and used %s%s",
                                      f.figure.c_str(), number_text(*f.typed_value).c_str(),
                                      unit.c_str(), number_text(f.datasheet).c_str(), unit.c_str()),
                "  ");
  }
  if (!report.out_of_time.empty()) {
    std::string unfinished;
    for (const FigureResult& f : report.figures)
      if (f.cut_short) unfinished += " " + f.figure;
    lines.push_back("");
    add_wrapped(lines, "Not finished within " + report.out_of_time + ":" + unfinished, "  ");
  }
  bool problems_shown = false;
  for (const FigureResult& f : report.figures) {
    if (f.problem.empty()) continue;
    // The blank line comes before the first problem only, and not at all if there is none.
    if (!problems_shown) lines.push_back("");
    problems_shown = true;
    add_wrapped(lines, f.figure + ": " + f.problem, "  ");
  }
  if (!report.messages.empty()) {
    lines.push_back("");
    lines.push_back("ngspice reported:");
    for (const std::string& m : report.messages) lines.push_back("  " + m);
  }
  lines.push_back("");
  // A long summary goes on at its last "; ", so that no figure is parted
  // from its number.
  const std::string summary = check_summary(report, mark_percent);
  // The cut keeps the semicolon on the first line and drops the blank after it. The second part
  // starts with two blanks of its own, since add_wrapped indents only from its second line on.
  const size_t part = summary.rfind("; ");
  if (summary.size() <= 78 || part == std::string::npos) {
    add_wrapped(lines, summary, "  ");
  } else {
    lines.push_back(summary.substr(0, part + 1));
    add_wrapped(lines, "  " + summary.substr(part + 2), "  ");
  }
  return lines;
}

// Writes the figure as a netlist ngspice can run by itself: the recorded commands go into a
// control block in the order they were given. The circuit's own ".end" is left out, because the
// block must stand before it.
std::string batch_netlist(const FigureResult& figure) {
  std::string text;
  for (const std::string& line : figure.circuit)
    if (line != ".end") text += line + "\n";
  text += ".control\n";
  for (const std::string& command : figure.commands) text += command + "\n";
  text += "quit 0\n.endc\n.end\n";
  return text;
}

const char* status_text(FigureStatus status) {
  switch (status) {
    case FigureStatus::simulated:
      return "simulated";
    case FigureStatus::failed:
      return "failed";
    case FigureStatus::not_converged:
      return "not converged";
    case FigureStatus::timed_out:
      return "timed out";
    case FigureStatus::no_value:
      return "no value";
  }
  return "failed";
}

// Puts back the default settings and clears the last report, along with the state kept by
// refinement and by the ngspice output.
void reset_check_state() {
  check_settings = CheckSettings{};
  last_check = CheckReport{};
  reset_refine_state();
  reset_ngspice_output();
}

}  // namespace check
