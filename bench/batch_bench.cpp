// zentravi-gen as a whole process, for each device with one typed entry and
// for the diode with twenty, against a bare C++ process that prints three
// lines, built and linked as zentravi-gen (the C++ runtime linked in, libc
// and libm shared): what a script pays per model. Each zentravi-gen run is
// paired with a run of the bare process. Further lines, without targets,
// show where the start goes: zentravi-gen --version (its start without a
// model) and the bare process without libm (what loading libm costs).
//
// Both programs are timed as copies made here, as an installation copies
// them: the linker writes its output in small pieces, and a file written so
// is mapped at each start in more, smaller pieces of the page cache, which
// costs the larger program more (about 0.1 ms a start on the development
// machine).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ratios.h"

extern char** environ;

namespace {

// Runs the program with its output thrown away; returns its exit status
// and adds the CPU time it used (user and system, exec included) to `cpu`.
int run(const std::vector<std::string>& args, double& cpu) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> storage = args;
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The time reported is the process's own CPU time, which the load of the
// machine disturbs far less than the wall time. With `paired`, each run is
// followed by one of `paired`, and "per_yardstick" is the ratio of the two
// CPU times in all: both see the same load, however it drifts.
void process(benchmark::State& state, std::vector<std::string> args,
             std::vector<std::string> paired = {}) {
  double own = 0;
  double other = 0;
  for (auto _ : state) {
    double cpu = 0;
    if (run(args, cpu) != 0 || (!paired.empty() && run(paired, other) != 0)) {
      state.SkipWithError("the process failed");
      break;
    }
    own += cpu;
    state.SetIterationTime(cpu);
  }
  if (!paired.empty() && other > 0) state.counters["per_yardstick"] = own / other;
}

struct Run {
  const char* name;
  std::vector<std::string> entries;
};

// One typed entry per device, one that recomputes a good part of the sheet.
const Run kRuns[] = {
    {"diode", {"diode", "IF=2"}},
    {"zener-diode", {"zener-diode", "VZ=12"}},
    {"bjt", {"bjt", "ICmax=2"}},
    {"power-bjt", {"power-bjt", "ICmax=5"}},
    {"darlington-bjt", {"darlington-bjt", "ICmax=5"}},
    {"jfet", {"jfet", "IDSS=20"}},
    {"mosfet", {"mosfet", "ID=0.2"}},
    {"power-mosfet", {"power-mosfet", "IDmax=20"}},
    {"igbt", {"igbt", "ICmax=20"}},
    {"scr", {"scr", "IT=10"}},
    {"triac", {"triac", "IT=10"}},
    {"sidac", {"sidac", "VBO=200"}},
};

namespace fs = std::filesystem;

// The programs as timed: copies in a folder of their own.
struct Programs {
  fs::path folder;
  std::string gen;
  std::string bare;
  std::string bare_without_libm;
};

Programs copy_programs() {
  Programs p;
  std::string folder = (fs::temp_directory_path() / "zvbatch-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::exit(1);
  p.folder = folder;
  auto copy = [&p](const char* binary) {
    const fs::path to = p.folder / fs::path(binary).filename();
    fs::copy_file(binary, to, fs::copy_options::overwrite_existing);
    return to.string();
  };
  p.gen = copy(ZV_GEN_BINARY);
  p.bare = copy(ZV_BARE_PRINT);
  p.bare_without_libm = copy(ZV_BARE_PRINT_WITHOUT_LIBM);
  return p;
}

void add(const std::string& name, std::vector<std::string> args,
         std::vector<std::string> paired = {}) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [args, paired](benchmark::State& s) { process(s, args, paired); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

void register_all(const Programs& p) {
  add("process/bare_three_lines", {p.bare}, {p.bare_without_libm});
  add("process/zentravi-gen/version", {p.gen, "--version"}, {p.bare});
  for (const Run& r : kRuns) {
    std::vector<std::string> args = {p.gen};
    args.insert(args.end(), r.entries.begin(), r.entries.end());
    add(std::string("process/zentravi-gen/") + r.name, args, {p.bare});
  }
  std::vector<std::string> twenty = {p.gen, "diode"};
  const char* const kRows[] = {"IF=2",    "IM=0.2",  "VM=0.85", "IL=0.02", "VL=0.7",
                               "IH=20",   "VH=1.3",  "VR=400",  "IR=5",    "CJ=40",
                               "VJ=2",    "trr=2",   "IF=3",    "IM=0.3",  "VM=0.9",
                               "IL=0.03", "VL=0.72", "IH=30",   "VH=1.35", "trr=1.5"};
  twenty.insert(twenty.end(), std::begin(kRows), std::end(kRows));
  add("process/zentravi-gen/diode_20_entries", twenty, {p.bare});
}

}  // namespace

int main(int argc, char** argv) {
  const Programs programs = copy_programs();
  register_all(programs);
  std::vector<bench::Ratio> ratios;
  // Each zentravi-gen run is paired with a run of the bare process.
  for (const Run& r : kRuns)
    ratios.push_back({std::string("zentravi-gen ") + r.name + " " + r.entries[1],
                      std::string("process/zentravi-gen/") + r.name, "", "per_yardstick", 1.15});
  ratios.push_back({"zentravi-gen diode, 20 entries", "process/zentravi-gen/diode_20_entries", "",
                    "per_yardstick", 1.5});
  ratios.push_back({"zentravi-gen --version (its start alone)", "process/zentravi-gen/version", "",
                    "per_yardstick", 0});
  ratios.push_back({"bare process : bare process without libm", "process/bare_three_lines", "",
                    "per_yardstick", 0});
  bench::run_with_ratios(argc, argv, ratios);
  std::error_code ec;
  fs::remove_all(programs.folder, ec);
  return 0;
}
