// The help loader: any bytes as a help file, read into the 700-line buffer
// and drawn in the lower window.
#include <cstdint>

#include "fuzz_support.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::start_input();
  fuzzing::Reader input(data, size);
  const int top = input.byte();
  fuzzing::write_file("ZV24MENU.TXT", input.rest());
  if (viewer::load_text_file("ZV24MENU.TXT") != 1) fuzzing::fail("the help file was not read");
  const viewer::ViewBuffer& buffer = viewer::view_buffer;
  if (buffer.view_line_count < 0 || buffer.view_line_count > viewer::kViewSlots)
    fuzzing::fail("line count outside the buffer");
  for (const std::string& slot : buffer.slots) {
    if (slot.size() > viewer::kSlotWidth) fuzzing::fail("a slot wider than 80");
  }
  // Drawn once from some line, as the lower window shows it.
  viewer::view_state.view_top_line = top * 3;
  viewer::view_state.view_draw_only = true;
  viewer::text_viewer();
  return 0;
}
