// Whether ngspice loads a model, and what it says about it: the model's lines
// go into a library file of their own in a private folder, which a small
// circuit includes (.include) and uses, every node of the model tied to
// ground through a resistor, and an operating point is run. That is how a
// library is used, so ngspice's compatibility modes for other simulators'
// dialects, which it applies to included files ("set ngbehavior=ps" before
// the circuit is read, "unset ngbehavior" after), are tried the same way.
#pragma once

#include <string>
#include <vector>

namespace check {

// ngspice's own reading, or one of its compatibility modes.
enum class Dialect {
  standard,  // no compatibility mode
  ps,        // set ngbehavior=ps
  lt,        // set ngbehavior=lt
};

// "default", "ps", "lt".
const char* dialect_name(Dialect dialect);

// A model as the loader uses it.
struct LoadSubject {
  std::string name;
  bool subcircuit = false;
  std::string type;                // a .MODEL's type ("D", "NPN", "NJF", "NMOS", ...)
  int nodes = 0;                   // a .SUBCKT's nodes
  std::vector<std::string> lines;  // the library file: the model and what it uses
};

struct LoadResult {
  bool loaded = false;                // taken, and its operating point run, without a complaint
  bool refused = false;               // ngspice refused the circuit or reported an error
  std::string unavailable;            // why ngspice could not be used; "" when it ran
  std::vector<std::string> messages;  // ngspice's error and warning lines (problem_lines)
};

// Loads the model in ngspice in that dialect, within the check's time limit
// for one figure. A .MODEL of a type the loader does not know how to use is
// only read.
LoadResult load_model(const LoadSubject& subject, Dialect dialect = Dialect::standard);

// The circuit that uses it, with the library file included from `path`.
std::vector<std::string> load_circuit(const LoadSubject& subject, const std::string& path);

}  // namespace check
