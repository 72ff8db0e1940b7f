// The model check of the default diode and BJT as F6 and zentravi-gen
// --check run it (through the program's own simulator process, which
// stays between checks; "in process" in the names), against the same
// circuits run by the ngspice -b command, one process per circuit, the way
// a check built on the command would have to run them. Each circuit's
// netlist for ngspice -b is its circuit with the commands the check gave it
// (check::batch_netlist), written to files before the timing starts.
//
// Beside it, all curves of each kind's default model (F8, --plot), in this
// process, each held to 150 ms and shown against the check of that model.
//
// And the check of every kind's default model one after another (the time
// per circuit is the time over the "circuits" counter); one call to ngspice
// that does next to nothing (the vector of a name no plot has): what each
// of the several calls of a figure costs on top of the simulation, a round
// trip to the simulator's process, against a bare round trip of a small
// message to a forked process that echoes it; and a fresh start of that
// process (what the figure after a stopped run waits for).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "check/curves.h"
#include "check/model_check.h"
#include "devices/device_table.h"
#include "platform/memory_console.h"
#include "ratios.h"
#include "screens/worksheet_screen.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

extern char** environ;

namespace {

constexpr int kDiode = 0;
constexpr int kBjt = 2;

// The device's default model, as opened from the menu and left at once.
check::Subject default_subject(int device) {
  static platform::MemoryConsole console;
  platform::set_console(&console);
  app::reset_program_state();
  ui::device_index = device;
  viewer::view_state.lower_window_mode = viewer::WindowMode::listing;
  worksheet::take_listing_settings();
  worksheet::type_entries(*devices::kind_of(device), device, {});
  return check::subject_of_sheet(*devices::kind_of(device));
}

void check_in_process(benchmark::State& state, int device) {
  const check::Subject subject = default_subject(device);
  size_t circuits = 0;
  for (auto _ : state) {
    const check::CheckReport report = check::run_check(subject);
    if (check::check_failed(report)) {
      state.SkipWithError("the model check failed");
      break;
    }
    circuits = report.figures.size();
    benchmark::DoNotOptimize(report.figures.data());
  }
  state.counters["circuits"] = static_cast<double>(circuits);
}

void check_every_default(benchmark::State& state) {
  std::vector<check::Subject> subjects;
  for (int device = 0; device < devices::kDeviceCount; ++device)
    subjects.push_back(default_subject(device));
  size_t circuits = 0;
  for (auto _ : state) {
    circuits = 0;
    for (const check::Subject& subject : subjects) {
      const check::CheckReport report = check::run_check(subject);
      if (!report.unavailable.empty()) {
        state.SkipWithError(report.unavailable.c_str());
        return;
      }
      circuits += report.figures.size();
    }
  }
  state.counters["circuits"] = static_cast<double>(circuits);
}

void ngspice_call(benchmark::State& state) {
  if (!check::load_ngspice(check::kNgspiceLibrary).empty()) {
    state.SkipWithError("ngspice cannot be loaded");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(check::ngspice_vector("zv_no_such_vector"));
}

void bare_round_trip(benchmark::State& state) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  const pid_t echo = fork();
  if (echo == 0) {
    close(pair[0]);
    char bytes[64];
    for (;;) {
      const ssize_t n = read(pair[1], bytes, sizeof bytes);
      if (n <= 0 || write(pair[1], bytes, static_cast<size_t>(n)) != n) _exit(0);
    }
  }
  close(pair[1]);
  char message[32] = {};
  for (auto _ : state) {
    if (send(pair[0], message, sizeof message, MSG_NOSIGNAL) != sizeof message ||
        read(pair[0], message, sizeof message) <= 0) {
      state.SkipWithError("the echo ended");
      break;
    }
  }
  close(pair[0]);
  waitpid(echo, nullptr, 0);
}

void ngspice_start(benchmark::State& state) {
  for (auto _ : state) {
    check::retire_ngspice();
    if (!check::load_ngspice(check::kNgspiceLibrary).empty()) {
      state.SkipWithError("ngspice cannot be loaded");
      return;
    }
  }
}

// Runs `ngspice -b file` with its output thrown away; returns its status.
int run_ngspice_batch(const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "ngspice", flag = "-b", path = file;
  char* argv[] = {program.data(), flag.data(), path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ngspice", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ngspice_processes(benchmark::State& state, int device) {
  const check::CheckReport report = check::run_check(default_subject(device));
  if (check::check_failed(report)) {
    state.SkipWithError("the model check failed");
    return;
  }
  std::string folder_template =
      (std::filesystem::temp_directory_path() / "zvbench-XXXXXX").string();
  if (mkdtemp(folder_template.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = folder_template;
  std::vector<std::string> files;
  for (const check::FigureResult& f : report.figures) {
    const std::filesystem::path file = folder / (std::to_string(files.size()) + ".cir");
    std::ofstream(file) << check::batch_netlist(f);
    files.push_back(file.string());
  }
  for (auto _ : state) {
    for (const std::string& file : files) {
      if (run_ngspice_batch(file) != 0) {
        state.SkipWithError("ngspice -b failed (is the ngspice package installed?)");
        break;
      }
    }
  }
  state.counters["circuits"] = static_cast<double>(files.size());
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void curves_in_process(benchmark::State& state, int device) {
  const check::Subject subject = default_subject(device);
  size_t curves = 0;
  for (auto _ : state) {
    const check::CurveReport report = check::simulate_curves(subject);
    if (check::curves_failed(report)) {
      state.SkipWithError("a curve could not be simulated");
      break;
    }
    curves = report.curves.size();
    benchmark::DoNotOptimize(report.curves.data());
  }
  state.counters["curves"] = static_cast<double>(curves);
}

// The check of every kind, as the curves' yardstick.
void check_of_kind(benchmark::State& state, int device) { check_in_process(state, device); }

BENCHMARK_CAPTURE(check_in_process, diode, kDiode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(check_in_process, bjt, kBjt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ngspice_processes, diode, kDiode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ngspice_processes, bjt, kBjt)->Unit(benchmark::kMillisecond);
BENCHMARK(check_every_default)->Unit(benchmark::kMillisecond);
BENCHMARK(ngspice_call)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_round_trip)->Unit(benchmark::kMicrosecond);
BENCHMARK(ngspice_start)->Unit(benchmark::kMillisecond);

void register_curve_benchmarks() {
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const std::string kind = devices::kind_name(device);
    benchmark::RegisterBenchmark(("curves_in_process/" + kind).c_str(), curves_in_process, device)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("check_of_kind/" + kind).c_str(), check_of_kind, device)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_curve_benchmarks();
  std::vector<bench::Ratio> ratios = {
      {"check of the default diode, in-process : ngspice -b per circuit", "check_in_process/diode",
       "ngspice_processes/diode", "", 0},
      {"check of the default BJT, in-process : ngspice -b per circuit", "check_in_process/bjt",
       "ngspice_processes/bjt", "", 0},
      {"one call to ngspice : a bare round trip to a process", "ngspice_call", "bare_round_trip",
       "", 2}};
  std::vector<bench::Limit> limits;
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const std::string kind = devices::kind_name(device);
    ratios.push_back({"all curves of the default " + kind + " : its check",
                      "curves_in_process/" + kind, "check_of_kind/" + kind, "", 0});
    limits.push_back(
        {"all curves of the default " + kind + ", in-process", "curves_in_process/" + kind, 0.150});
  }
  bench::run_with_ratios(argc, argv, ratios, limits);
  return 0;
}
