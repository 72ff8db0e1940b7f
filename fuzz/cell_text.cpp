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
#include "screens/worksheet_screen.h"
#include "ui/current_device.h"
#include "worksheet/generator.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

// The devices the table builds, in its order.
std::vector<int> built_devices() {
  std::vector<int> built;
  for (int i = 0; i < devices::kDeviceCount; ++i)
    if (devices::kDeviceTable[i] != nullptr) built.push_back(i);
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<int> devices_built = built_devices();
  fuzzing::start_input();
  fuzzing::Reader input(data, size);
  const int device = devices_built[input.byte() % devices_built.size()];
  const worksheet::DeviceKind& kind = *devices::kDeviceTable[device];

  std::vector<worksheet::TypedEntry> entries;
  while (!input.empty()) {
    const int row = input.byte() % (kind.last_field() + 1);
    const int length = input.byte() % 10;
    std::string text = input.text(static_cast<size_t>(length));
    // Text a cell cannot take is refused before it reaches the worksheet.
    if (!worksheet::entry_problem(row, text).empty()) continue;
    entries.push_back({row, text});
  }

  ui::device_index = device;
  worksheet::take_listing_settings();
  worksheet::type_entries(kind, device, entries);

  for (int k = 0; k <= kind.last_field(); ++k)
    if (!std::isfinite(sheet.values[k]))
      fuzzing::fail("row " + std::to_string(k) + " is not finite");
  for (int i = 0; i <= sheet.listing.last_line; ++i)
    if (fuzzing::prints_non_finite(sheet.listing.lines[i]))
      fuzzing::fail("printed: " + sheet.listing.lines[i]);
  return 0;
}
