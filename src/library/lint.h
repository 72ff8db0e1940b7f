// The lint of library files: what stops a simulator or a reader, or makes a
// library unreliable, reported as compilers report, one finding a line
// ("ZV24.LIB:12: .SUBCKT TIP41 has no .ENDS"), so that editors can jump to it.
//
// It finds: the same model name twice, in one file or across the files given
// (without regard to case, as SPICE compares names; the later one is
// reported, naming the first); a .SUBCKT without its .ENDS, a stray .ENDS, an
// .ENDS whose name is not its subcircuit's; a statement line longer than
// kLongestLine characters; bytes outside ASCII; a "*SRC=" line naming
// another model; a worksheet's rows line that cannot be read; and, loading
// each model in ngspice (check/model_load.h), a model ngspice refuses or warns
// about. It can also load each model in ngspice's ps and lt compatibility
// modes and report one that loads in one mode and not in another, and run each
// model whose worksheet is known through its model check.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/model_load.h"
#include "library/library_index.h"

namespace library {

// The longest statement line a lint passes: SPICE2 reads its input as
// 80-column cards, and a line within 80 columns is read whole by every
// SPICE reader since. Comment lines are not held to it: a reader that cuts
// one changes nothing.
constexpr int kLongestLine = 80;

struct LintOptions {
  bool load = true;    // load each model in ngspice
  bool modes = false;  // and in its ps and lt modes
  bool check = false;  // and run the check of each model whose worksheet is known
};

struct Finding {
  std::string file;  // as given
  int line = 0;      // 1-based
  std::string message;
};

struct LintReport {
  std::vector<Finding> findings;  // by file in the order given, then by line
  // The files that could not be read: "NAME: why".
  std::vector<std::string> unreadable;
  // Why ngspice could not be used ("" when it could, or was not needed).
  std::string unavailable;
  int models = 0;        // models looked at
  bool stopped = false;  // the progress callback asked to stop
};

// "ZV24.LIB:12: .SUBCKT TIP41 has no .ENDS"
std::string finding_text(const Finding& finding);

// A file to lint: its name as reported, and its bytes.
struct LintFile {
  std::string name;
  std::string bytes;
};

// Called before each model is loaded, with how many of how many; false
// stops the lint there.
using LintProgress = std::function<bool(int done, int total)>;

// Lints files already read.
LintReport lint_files(const std::vector<LintFile>& files, const LintOptions& options,
                      const LintProgress& progress = nullptr);

// Reads the files (names as the command line gives them) and lints those
// that could be read.
LintReport lint_paths(const std::vector<std::string>& paths, const LintOptions& options,
                      const LintProgress& progress = nullptr);

// ngspice's message lines (check::problem_lines) with the lines that
// explain each joined to it.
std::vector<std::string> joined_messages(const std::vector<std::string>& messages);

// The file's models by name in upper case (the first of a name).
using ModelNames = std::unordered_map<std::string, size_t>;
ModelNames model_names(const LibraryIndex& index);

// What the loader needs of a model of the file: its lines, and the models of
// the file outside subcircuits that it uses (named in its lines), with the
// models they use in turn.
check::LoadSubject load_subject(std::string_view bytes, const LibraryIndex& index,
                                const ModelEntry& model, const ModelNames& names);

}  // namespace library
