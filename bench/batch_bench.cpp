// zentravi-gen as a whole process, for each device with one typed entry and
// for the diode with twenty, against a bare C++ process that prints three
// lines: what a script pays per model.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
// machine disturbs far less than the wall time.
void process(benchmark::State& state, std::vector<std::string> args) {
  for (auto _ : state) {
    double cpu = 0;
    if (run(args, cpu) != 0) {
      state.SkipWithError("the process failed");
      break;
    }
    state.SetIterationTime(cpu);
  }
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

void register_all() {
  benchmark::RegisterBenchmark("process/bare_three_lines",
                               [](benchmark::State& s) { process(s, {ZV_BARE_PRINT}); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  for (const Run& r : kRuns) {
    std::vector<std::string> args = {ZV_GEN_BINARY};
    args.insert(args.end(), r.entries.begin(), r.entries.end());
    benchmark::RegisterBenchmark((std::string("process/zentravi-gen/") + r.name).c_str(),
                                 [args](benchmark::State& s) { process(s, args); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  std::vector<std::string> twenty = {ZV_GEN_BINARY, "diode"};
  const char* const kRows[] = {"IF=2",    "IM=0.2",  "VM=0.85", "IL=0.02", "VL=0.7",
                               "IH=20",   "VH=1.3",  "VR=400",  "IR=5",    "CJ=40",
                               "VJ=2",    "trr=2",   "IF=3",    "IM=0.3",  "VM=0.9",
                               "IL=0.03", "VL=0.72", "IH=30",   "VH=1.35", "trr=1.5"};
  twenty.insert(twenty.end(), std::begin(kRows), std::end(kRows));
  benchmark::RegisterBenchmark("process/zentravi-gen/diode_20_entries",
                               [twenty](benchmark::State& s) { process(s, twenty); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  std::vector<bench::Ratio> ratios;
  for (const Run& r : kRuns)
    ratios.push_back({std::string("zentravi-gen ") + r.name + " " + r.entries[1],
                      std::string("process/zentravi-gen/") + r.name, "process/bare_three_lines", "",
                      1.15});
  ratios.push_back({"zentravi-gen diode, 20 entries", "process/zentravi-gen/diode_20_entries",
                    "process/bare_three_lines", "", 1.5});
  bench::run_with_ratios(argc, argv, ratios);
  return 0;
}
