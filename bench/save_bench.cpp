// A save into libraries of 10, 100 and 700 models (the model is new, so it
// is searched for and appended; 700 models are past the held lines, where
// no search is done), against what the save stands for: reading the file
// and appending the model to it with one fsync; and against the least an
// atomic rewrite costs: the same bytes into a new file, its fsync, the
// rename over the old one and the folder's fsync, with nothing else done.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/program_state.h"
#include "bench_folder.h"
#include "devices/device_table.h"
#include "devices/diode.h"
#include "library/library_file.h"
#include "platform/keys.h"
#include "platform/memory_console.h"
#include "ratios.h"
#include "screens/save_dialogue.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_folder() { return bench::bench_folder("zvsave"); }

// A library of `models` diode models D1 ... Dn, as saving writes them.
std::string library_text(int models) {
  std::string text =
      "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  12/26 >------\r\n";
  text += "**********\r\n";
  for (int i = 1; i <= models; ++i) {
    const std::string name = std::string(1, 'D').append(std::to_string(i));
    text.append("*SRC=").append(name).append(";").append(name).append(
        ";Diode;Si; 600V 1A 3us \r\n");
    text.append(".MODEL ").append(name).append(" D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U\r\n");
    text += "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)\r\n";
    text += "**********\r\n";
  }
  return text;
}

// The model the yardsticks append, as the save writes it.
const std::string kModel =
    "*SRC=D0;D0;Diode;Si; 600V 1A 3us \r\n.MODEL D0 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U\r\n"
    "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)\r\n**********\r\n";

void write_library(const std::string& text) {
  std::ofstream(bench_folder() / "PR" / "ZV24.LIB", std::ios::binary) << text;
}

// The program's save of the default diode (named D0, not in the library).
void save(benchmark::State& state, int models) {
  static platform::MemoryConsole console;
  platform::set_console(&console);
  fs::current_path(bench_folder() / "ZENTRAVI");
  app::reset_program_state();
  ui::device_index = 0;
  viewer::view_state.lower_window_mode = viewer::WindowMode::listing;
  worksheet::take_listing_settings();
  worksheet::type_entries(devices::kDiode, 0, {});
  worksheet::sheet.row_texts[0] = "D0";
  const std::string text = library_text(models);
  for (auto _ : state) {
    state.PauseTiming();
    write_library(text);
    worksheet::sheet.worksheet_mode = worksheet::kModeChanged;  // the question offers yes
    console.clear_keys();
    console.push_key(platform::kEnter);
    // Past the held lines the save says it appends without a search.
    if (models >= 700) console.push_key(platform::kEnter);
    state.ResumeTiming();
    library::save_to_library();
  }
  if (worksheet::sheet.worksheet_mode != worksheet::kModeSaved) state.SkipWithError("not saved");
  state.counters["bytes"] = static_cast<double>(text.size());
  platform::set_console(nullptr);
}

// Puts the library back as it was (not timed), then reads it as the save
// does (timed).
std::string library_read_afresh(benchmark::State& state, const std::string& text,
                                const fs::path& file) {
  state.PauseTiming();
  write_library(text);
  state.ResumeTiming();
  std::ifstream in(file, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  return read.str();
}

// The yardstick: read the file, append the model's lines, one fsync.
void read_append_fsync(benchmark::State& state, int models) {
  const std::string text = library_text(models);
  const fs::path file = bench_folder() / "PR" / "ZV24.LIB";
  for (auto _ : state) {
    benchmark::DoNotOptimize(library_read_afresh(state, text, file).size());
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0 ||
        ::write(fd, kModel.data(), kModel.size()) != static_cast<ssize_t>(kModel.size()) ||
        ::fsync(fd) != 0) {
      state.SkipWithError("append failed");
      break;
    }
    ::close(fd);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

// The second yardstick: the bare atomic rewrite of the library with the
// model appended.
void bare_atomic_rewrite(benchmark::State& state, int models) {
  const std::string text = library_text(models);
  const fs::path folder = bench_folder() / "PR";
  const fs::path file = folder / "ZV24.LIB";
  const fs::path temporary = folder / ".ZV24.LIB.new";
  for (auto _ : state) {
    const std::string old = library_read_afresh(state, text, file);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || dir < 0 ||
        ::write(fd, old.data(), old.size()) != static_cast<ssize_t>(old.size()) ||
        ::write(fd, kModel.data(), kModel.size()) != static_cast<ssize_t>(kModel.size()) ||
        ::fsync(fd) != 0 || ::rename(temporary.c_str(), file.c_str()) != 0 || ::fsync(dir) != 0) {
      state.SkipWithError("rewrite failed");
      break;
    }
    ::close(fd);
    ::close(dir);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK_CAPTURE(save, models_10, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read_append_fsync, models_10, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bare_atomic_rewrite, models_10, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(save, models_100, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read_append_fsync, models_100, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bare_atomic_rewrite, models_100, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(save, models_700, 700)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read_append_fsync, models_700, 700)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bare_atomic_rewrite, models_700, 700)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const char* size : {"10", "100", "700"}) {
    const std::string models = std::string("models_") + size;
    ratios.push_back({std::string("save, ") + size + " models : read + append + fsync",
                      "save/" + models, "read_append_fsync/" + models, "", 2.0});
  }
  for (const char* size : {"10", "100", "700"}) {
    const std::string models = std::string("models_") + size;
    ratios.push_back({std::string("save, ") + size + " models : bare atomic rewrite",
                      "save/" + models, "bare_atomic_rewrite/" + models, "", 0});
  }
  bench::run_with_ratios(argc, argv, ratios);
  std::error_code ec;
  fs::remove_all(bench_folder(), ec);
  return 0;
}
