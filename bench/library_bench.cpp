// The library's model browser on a library of 10 000 models: from F4 to the
// first screen of the list drawn (the file read and indexed, every model's
// line made, sorted by name) and Esc; against what any listing of the file
// does at the least: read it and find its lines. The browser is to list the
// 10 000 models within 100 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/program_state.h"
#include "bench_folder.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "ratios.h"
#include "screens/library_browser.h"
#include "ui/app_config.h"

namespace {

namespace fs = std::filesystem;

constexpr int kModels = 10000;
constexpr double kTargetSeconds = 0.100;

fs::path bench_folder() { return bench::bench_folder("zvlist"); }

// A library of BJTs saved with their worksheets, in an order the names do
// not sort in.
std::string library_text(int models) {
  std::string text =
      "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  12/26 >------\r\n";
  text += "**********\r\n";
  for (int i = 0; i < models; ++i) {
    const std::string name = "Q" + std::to_string((i * 7919) % models);
    text.append("*SRC=").append(name).append(";").append(name).append(
        ";BJTs NPN;Si;Mot 80V 0.5A 219Mhz fast\r\n");
    text.append("* rows: bjt 0=").append(name).append(" 1=Mot 3=fast 7=320\r\n");
    text.append(".MODEL ").append(name).append(
        " NPN (IS=50.8F NF=1 BF=416 VAF=161 IKF=0.3 ISE=12.2P NE=2\r\n");
    text += "+ BR=4 NR=1 VAR=16 IKR=0.45 RE=0.103 RB=0.412 RC=41.2M XTB=1.5\r\n";
    text += "+ CJE=58.7P VJE=1.1 MJE=0.5 CJC=18.9P VJC=0.3 MJC=0.3 TF=725P TR=504N)\r\n";
    text += "**********\r\n";
  }
  return text;
}

void write_library() {
  static bool written = false;
  if (written) return;
  std::ofstream(bench_folder() / "PR" / "ZV24.LIB", std::ios::binary) << library_text(kModels);
  written = true;
}

void browse(benchmark::State& state) {
  write_library();
  static platform::MemoryConsole console;
  platform::set_console(&console);
  fs::current_path(bench_folder() / "ZENTRAVI");
  app::reset_program_state();
  for (auto _ : state) {
    console.clear_keys();
    console.push_key(platform::kEsc);
    library::browse_library();
  }
  if (console.line_text(2).find("10000 models") == std::string::npos)
    state.SkipWithError("the library was not listed");
  platform::set_console(nullptr);
}

// The yardstick: the file read whole and its line ends found.
void read_and_split(benchmark::State& state) {
  write_library();
  const std::string path = (bench_folder() / "PR" / "ZV24.LIB").string();
  for (auto _ : state) {
    const platform::ReadResult read = platform::read_file(path);
    size_t lines = 0;
    for (const char *at = read.bytes.data(), *end = at + read.bytes.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at)
      ++lines;
    benchmark::DoNotOptimize(lines);
  }
}

}  // namespace

BENCHMARK(browse)->Unit(benchmark::kMillisecond);
BENCHMARK(read_and_split)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char repeat[] = "--benchmark_repetitions=5";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.push_back(repeat);
  args.push_back(aggregates);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::print_ratios(reporter, {{"browser, 10 000 models listed : read + line ends found",
                                  "browse", "read_and_split", "", 0}});
  if (const bench::RatioReporter::Figures* f = reporter.find("browse"))
    std::printf("%-66s %5.1f ms  at most %.0f ms: %s\n", "browser, 10 000 models listed",
                f->seconds * 1000, kTargetSeconds * 1000,
                f->seconds <= kTargetSeconds ? "met" : "NOT MET");
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(bench_folder(), ec);
  return 0;
}
