// The configuration reader: any bytes as ZV24.CF, read at start-up. The
// settings must stay within their capacities and the line built from them
// must hold six fields.
#include <algorithm>
#include <cstdint>

#include "fuzz_support.h"
#include "ui/app_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::start_input();
  fuzzing::Reader input(data, size);
  fuzzing::write_file(ui::kConfigFileName, input.rest());
  ui::load_config();
  const ui::AppConfig& config = ui::app_config;
  // At most 30 characters of each text field are taken.
  if (config.library_path.size() > 30 || config.library_file.size() > 30 ||
      config.editor_command.size() > 50) {
    fuzzing::fail("a setting longer than its field");
  }
  if (config.config_line_at_start.size() > 149) fuzzing::fail("the line kept is too long");
  const std::string line = ui::config_line();
  if (std::count(line.begin(), line.end(), ',') < 5) fuzzing::fail("fewer than six fields");
  return 0;
}
