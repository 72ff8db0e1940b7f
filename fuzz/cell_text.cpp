// Typed cell text: entries of any text into any row of any device of the
// table, as the worksheet takes them (each typed into its row and confirmed
// with Enter). No value may become an infinity or a NaN, and no printed
// number either.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_table.h"
#include "fuzz_support.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"
#include "worksheet/worksheet_screen.h"

namespace {

using worksheet::sheet;

struct Stop {};

std::vector<worksheet::ScriptStep> steps;
size_t next_step = 0;
int asked = 0;

worksheet::ScriptStep scripted() {
  if (++asked > 400) throw Stop{};  // never comes to rest: the limit ends it
  if (next_step < steps.size()) return steps[next_step++];
  return {worksheet::ScriptStep::Action::leave, 0, ""};
}

void ignore_notice(const std::string&) {}

// The devices the table builds, in its order.
std::vector<int> built_devices() {
  std::vector<int> built;
  for (int i = 0; i < devices::kDeviceCount; ++i)
    if (devices::kDeviceTable[i].kind != nullptr) built.push_back(i);
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<int> devices_built = built_devices();
  fuzzing::start_input();
  fuzzing::Reader input(data, size);
  const int device = devices_built[input.byte() % devices_built.size()];
  const worksheet::DeviceKind& kind = *devices::kDeviceTable[device].kind;

  steps.clear();
  next_step = 0;
  asked = 0;
  while (!input.empty()) {
    const int row = input.byte() % (kind.last_field + 1);
    const int length = input.byte() % 10;
    std::string text = input.text(static_cast<size_t>(length));
    // Text a cell cannot take is refused before it reaches the worksheet.
    if (!worksheet::entry_problem(row, text).empty()) continue;
    steps.push_back({worksheet::ScriptStep::Action::entry, row, text});
  }

  ui::notice_sink = ignore_notice;
  worksheet::screen.script = scripted;
  ui::device_index = device;
  ui::screen_texts.screen_title = devices::kind_name(device);
  viewer::view_state.lower_window_mode = 2;
  try {
    devices::run_device(device);
  } catch (const Stop&) {
  }
  worksheet::screen.script = nullptr;
  ui::notice_sink = nullptr;

  for (int k = 0; k <= kind.last_field; ++k)
    if (!std::isfinite(sheet.values[k]))
      fuzzing::fail("row " + std::to_string(k) + " is not finite");
  for (int i = 0; i <= sheet.listing.last_line; ++i)
    if (fuzzing::prints_non_finite(sheet.listing.lines[i]))
      fuzzing::fail("printed: " + sheet.listing.lines[i]);
  return 0;
}
