// Runs the benchmarks of one benchmark program, five times each unless the
// command line says otherwise, and prints after Google Benchmark's report
// each measure beside its yardstick as a ratio of medians, with the target
// it is held to.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string label;      // what is measured, as the table says it
  std::string measure;    // benchmark names (the name before "/iterations:")
  std::string yardstick;  // "" when the measure ran its yardstick itself, paired
  std::string counter;    // "" for the time, else a counter both report (with no
                          // yardstick: the ratio the measure reports)
  double target = 0;      // the most the ratio may be; 0 when none is set
};

// Google Benchmark's console report, keeping each benchmark's median (or
// its one run) and counters by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double seconds = 0;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (!median && figures_.count(name) != 0) continue;
      Figures f;
      f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [counter, value] : run.counters) f.counters[counter] = value.value;
      figures_[name] = f;
    }
  }

  const Figures* find(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Figures> figures_;
};

inline void print_ratios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
  if (ratios.empty()) return;
  std::printf("\n%-66s %7s  %s\n", "Measure against its yardstick", "ratio", "target");
  for (const Ratio& r : ratios) {
    const RatioReporter::Figures* a = reporter.find(r.measure);
    const RatioReporter::Figures* b = reporter.find(r.yardstick);
    double x = 0;
    double y = 0;
    if (a != nullptr && r.yardstick.empty() && a->counters.count(r.counter) != 0) {
      x = a->counters.at(r.counter);
      y = 1;
    } else if (a != nullptr && b != nullptr) {
      if (r.counter.empty()) {
        x = a->seconds;
        y = b->seconds;
      } else if (a->counters.count(r.counter) != 0 && b->counters.count(r.counter) != 0) {
        x = a->counters.at(r.counter);
        y = b->counters.at(r.counter);
      }
    }
    if (y <= 0) {
      std::printf("%-66s %7s\n", r.label.c_str(), "-");
      continue;
    }
    const double ratio = x / y;
    if (r.target > 0)
      std::printf("%-66s %7.2f  at most %.2f: %s\n", r.label.c_str(), ratio, r.target,
                  ratio <= r.target ? "met" : "NOT MET");
    else
      std::printf("%-66s %7.2f\n", r.label.c_str(), ratio);
  }
}

// A measure held to a time of its own rather than to a yardstick.
struct Limit {
  std::string label;
  std::string measure;  // the benchmark's name
  double seconds = 0;   // the most its median may take
};

inline void print_limits(const RatioReporter& reporter, const std::vector<Limit>& limits) {
  if (limits.empty()) return;
  std::printf("\n%-66s %9s  %s\n", "Measure against its limit", "time", "limit");
  for (const Limit& l : limits) {
    const RatioReporter::Figures* a = reporter.find(l.measure);
    if (a == nullptr) {
      std::printf("%-66s %9s\n", l.label.c_str(), "-");
      continue;
    }
    std::printf("%-66s %6.1f ms  at most %.0f ms: %s\n", l.label.c_str(), a->seconds * 1e3,
                l.seconds * 1e3, a->seconds <= l.seconds ? "met" : "NOT MET");
  }
}

// The whole main of a benchmark program after its benchmarks are registered.
inline void run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios,
                            const std::vector<Limit>& limits = {}) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions_given = false;
  for (int i = 1; i < argc; ++i)
    repetitions_given =
        repetitions_given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  static char repeat[] = "--benchmark_repetitions=5";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (!repetitions_given) {
    args.push_back(repeat);
    args.push_back(aggregates);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter, ratios);
  print_limits(reporter, limits);
  benchmark::Shutdown();
}

}  // namespace bench
