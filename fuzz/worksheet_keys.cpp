// Key streams into every device's worksheet: the keys a user could press,
// with the library options, the editor and Ctrl+S left out (the library
// saving has a target of its own, and a typed path must not send files
// anywhere on this machine). After the stream the worksheet is left.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/device_table.h"
#include "fuzz_support.h"
#include "platform/keys.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

// The second codes of the function and cursor keys the worksheet knows.
const int kExtended[] = {platform::kF1,      platform::kF2,    platform::kF3,  platform::kF4,
                         platform::kF6,      platform::kF7,    platform::kF8,  platform::kF9,
                         platform::kF10,     platform::kHome,  platform::kUp,  platform::kPageUp,
                         platform::kLeft,    platform::kRight, platform::kEnd, platform::kDown,
                         platform::kPageDown};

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
  fuzzing::clear_folder();
  fuzzing::Reader input(data, size);
  const int device = devices_built[input.byte() % devices_built.size()];
  const worksheet::DeviceKind& kind = *devices::kDeviceTable[device];
  ui::app_config.library_path = ".";

  platform::MemoryConsole& con = *fuzzing::console;
  while (!input.empty()) {
    const int b = input.byte();
    if (b == 0) {
      con.push_ext(kExtended[input.byte() % std::size(kExtended)]);
    } else if (b == 5 || b == 19) {
      continue;  // Ctrl+E, Ctrl+S
    } else {
      con.push_key(b);
    }
  }
  int ending = 0;
  con.on_empty = [&ending](platform::MemoryConsole& c) {
    // Leave: Esc, no to saving, Enter for a notice or the Enter prompt,
    // A to abandon a failing device; a bounded number of them.
    static const int kLeave[] = {platform::kEsc, 'n', platform::kEnter, 'a'};
    if (ending >= 200) return false;
    c.push_key(kLeave[ending++ % 4]);
    return true;
  };
  ui::device_index = device;
  ui::screen_texts.screen_title = devices::kind_name(device);
  try {
    worksheet::run_worksheet(kind);
  } catch (const platform::KeysExhausted&) {
  }
  con.on_empty = nullptr;

  for (int k = 0; k <= kind.last_field(); ++k)
    if (!std::isfinite(sheet.values[k]))
      fuzzing::fail("row " + std::to_string(k) + " is not finite");
  if (sheet.current_field < 0 || sheet.current_field > kind.last_field())
    fuzzing::fail("the cursor is outside the rows");
  for (int i = 0; i <= sheet.listing.last_line; ++i)
    if (fuzzing::prints_non_finite(sheet.listing.lines[i]))
      fuzzing::fail("printed: " + sheet.listing.lines[i]);
  return 0;
}
