/*
 * Builds a small circuit around a model, has ngspice read it and run an operating point, and sorts
 * the outcome into loaded, refused or unavailable. load_model writes the model to one file that
 * each load overwrites, so load_circuit can include it by path. The order matters: old output is
 * dropped and the dialect set before the circuit goes in, and the new output is taken before the
 * cleanup commands print theirs.
 */
#include "check/model_load.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "check/model_check.h"
#include "check/ngspice_library.h"
#include "platform/text.h"

namespace check {

namespace {

// SPICE reads a plain M as milli, so a megohm needs MEG. The ties give each node a DC path to
// ground, without which the operating point could fail on a floating node.
constexpr const char* kTieResistance = "1MEG";

// The folder the model files go into: made at the first load, removed when
// the program ends.
class LoadFolder {
 public:
  ~LoadFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // The file the model is written to; "" when no folder could be made.
  std::string file() {
    // After a failed mkdtemp path_ stays empty, so the next load tries again.
    if (path_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string name =
          std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zentravi-load-XXXXXX";
      if (mkdtemp(name.data()) == nullptr) return "";
      path_ = name;
    }
    return path_ + "/model.lib";
  }

 private:
  std::string path_;
};
LoadFolder load_folder;

// The element line that uses a .MODEL of this type, its nodes zv1, zv2, ...;
// nullptr for a type the loader does not use.
const char* element_of(const std::string& type, int* nodes) {
  struct Use {
    const char* type;
    const char* element;  // the element letter and its node count
    int nodes;
  };
  static const Use kUses[] = {
      {"D", "D", 2},     {"NPN", "Q", 3}, {"PNP", "Q", 3},  {"LPNP", "Q", 3},
      {"NJF", "J", 3},   {"PJF", "J", 3}, {"NMOS", "M", 4}, {"PMOS", "M", 4},
      {"VDMOS", "M", 3}, {"NMF", "Z", 3}, {"PMF", "Z", 3},  {"SW", "S", 4},
  };
  // The match is exact, so the caller passes the type in upper case; without a match *nodes keeps
  // its value.
  for (const Use& use : kUses) {
    if (type == use.type) {
      *nodes = use.nodes;
      return use.element;
    }
  }
  return nullptr;
}

bool mentions_error(const std::vector<std::string>& messages) {
  for (const std::string& m : messages)
    if (platform::to_upper(m).find("ERROR") != std::string::npos) return true;
  return false;
}

bool selected(const std::vector<PrintedLine>& printed, Dialect dialect) {
  const std::string wanted =
      platform::format_text("Compatibility modes selected: %s", dialect_name(dialect));
  for (const PrintedLine& p : printed)
    if (p.text.find(wanted) != std::string::npos) return true;
  return false;
}

}  // namespace

const char* dialect_name(Dialect dialect) {
  switch (dialect) {
    case Dialect::ps:
      return "ps";
    case Dialect::lt:
      return "lt";
    case Dialect::standard:
      break;
  }
  return "default";
}

std::vector<std::string> load_circuit(const LoadSubject& subject, const std::string& path) {
  // SPICE takes the first line as the title, so the include must not come first. An "npn" model
  // named T1 gives "Q1 zv1 zv2 zv3 T1" and three resistors; an unknown type gives only title,
  // include and .end.
  std::vector<std::string> circuit = {"* library check: " + subject.name,
                                      ".include \"" + path + "\""};
  int nodes = subject.nodes;
  std::string element;
  if (subject.subcircuit) {
    element = "X1";
  } else if (const char* letter = element_of(platform::to_upper(subject.type), &nodes)) {
    element = std::string(letter) + "1";
  }
  if (!element.empty()) {
    for (int k = 1; k <= nodes; ++k) element += platform::format_text(" zv%d", k);
    circuit.push_back(element + " " + subject.name);
    for (int k = 1; k <= nodes; ++k)
      circuit.push_back(platform::format_text("Rzv%d zv%d 0 %s", k, k, kTieResistance));
  }
  circuit.push_back(".end");
  return circuit;
}

LoadResult load_model(const LoadSubject& subject, Dialect dialect) {
  LoadResult result;
  result.unavailable = load_ngspice(check_settings.library_name, check_settings.read_spinit);
  if (!result.unavailable.empty()) return result;
  const std::string path = load_folder.file();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : subject.lines) file << line << "\n";
    // An empty path fails to open as well. The flush brings write errors out here, and the block's
    // end closes the file before ngspice reads it.
    if (path.empty() || !file.flush()) {
      result.unavailable = "no private file for the model";
      return result;
    }
  }
  // Lines left from earlier work would otherwise count as this model's complaints, or as proof
  // that the mode was selected.
  take_printed_lines();
  ngspice_command(dialect == Dialect::standard
                      ? std::string("unset ngbehavior")
                      : std::string("set ngbehavior=") + dialect_name(dialect));
  const bool taken = ngspice_circuit(load_circuit(subject, path));
  RunResult run = RunResult::failed;
  if (taken) {
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(check_settings.time_limit_ms);
    run = ngspice_background("op", deadline);
  }
  const std::vector<PrintedLine> printed = take_printed_lines();
  result.messages = problem_lines(printed);
  if (!taken) result.messages.push_back("ngspice refused the circuit that uses the model");
  if (run == RunResult::timed_out)
    result.messages.push_back("no operating point within the time limit");
  if (dialect != Dialect::standard && taken && !selected(printed, dialect))
    result.messages.push_back(
        platform::format_text("ngspice did not take the %s mode", dialect_name(dialect)));
  // After a timeout the process is already stopped, so these commands return at once and the next
  // load starts a fresh one.
  ngspice_command("remcirc");
  ngspice_command("destroy all");
  if (dialect != Dialect::standard) ngspice_command("unset ngbehavior");
  take_printed_lines();
  // A warning alone, after a finished run, leaves both flags false: the model is neither refused
  // nor loaded.
  result.refused = !taken || run != RunResult::done || mentions_error(result.messages);
  result.loaded = result.messages.empty() && !result.refused;
  return result;
}

}  // namespace check
