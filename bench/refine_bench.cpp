// Refinement (F7, zentravi-gen --refine) of the default diode and BJT and of
// a typed BJT whose every figure moves, ngspice in this process: the whole
// refinement, from the default model's check to the refined model's check.
// The counters say how many figure simulations it took and whether every
// figure came within 2 %.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/program_state.h"
#include "check/refine.h"
#include "devices/device_table.h"
#include "platform/memory_console.h"
#include "screens/worksheet_screen.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace {

constexpr int kDiode = 0;
constexpr int kBjt = 2;

struct Typed {
  int row;
  const char* text;
};

// The device's model with the entries typed, as the worksheet holds it.
check::Subject subject_of(int device, std::vector<Typed> typed) {
  static platform::MemoryConsole console;
  platform::set_console(&console);
  app::reset_program_state();
  ui::device_index = device;
  viewer::view_state.lower_window_mode = viewer::WindowMode::listing;
  std::vector<worksheet::TypedEntry> entries;
  for (const Typed& t : typed) entries.push_back({t.row, t.text});
  worksheet::take_listing_settings();
  worksheet::type_entries(*devices::kind_of(device), device, entries);
  return check::subject_of_sheet(*devices::kind_of(device));
}

void refinement(benchmark::State& state, int device, std::vector<Typed> typed) {
  const check::Subject subject = subject_of(device, std::move(typed));
  int simulations = 0;
  bool within = false;
  for (auto _ : state) {
    const check::Refinement r = check::refine(subject);
    if (check::refinement_failed(r)) {
      state.SkipWithError("the check of the refined model failed");
      break;
    }
    simulations = r.simulations;
    within = r.within;
    benchmark::DoNotOptimize(r.listing.data());
  }
  state.counters["simulations"] = simulations;
  state.counters["within"] = within ? 1 : 0;
}

// VCE(SAT), VBE(ON), fT and ts typed away from the defaults: every lever of
// the BJT moves.
const std::vector<Typed> kTypedBjt = {
    {2, "sipnp"}, {10, "0.3"}, {12, "0.75"}, {14, "300"}, {15, "1"},
};

BENCHMARK_CAPTURE(refinement, diode, kDiode, std::vector<Typed>{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refinement, bjt, kBjt, std::vector<Typed>{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refinement, bjt_typed_pnp, kBjt, kTypedBjt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
