/*
 * Drives a worksheet on the recording console. open must come before run: it sets the shared
 * device, viewer and worksheet state and stores the kind that run dereferences. run then feeds the
 * screen keys from the test's callback.
 */
#include "screens/worksheet_session.h"

#include "platform/keys.h"
#include "platform/text.h"
#include "screens/worksheet_screen.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace testing_support {

void WorksheetSession::open(const worksheet::DeviceKind& kind) {
  // Only the address is kept, so the kind must outlive run.
  kind_ = &kind;
  // Takes the place of con, which SetUp installed.
  platform::set_console(&screen);
  folder.write(kind.help_file, shipped_help(kind.help_file).bytes);
  ui::device_index = kind.device_index;
  viewer::view_state.view_top_line = 0;
  worksheet::sheet.current_field = 0;
  viewer::view_state.view_draw_only = true;
  worksheet::screen.drawn_scroll = 50;
}

std::string WorksheetSession::line(int n) const {
  return platform::without_trailing_blanks(screen.line_text(n));
}

void WorksheetSession::run(const std::function<void(int)>& step) {
  int count = 0;
  screen.on_empty = [&](platform::MemoryConsole& c) {
    const size_t before = c.keys_left();
    step(count++);
    if (c.keys_left() == before) {
      worksheet::sheet.worksheet_mode = worksheet::kModeSaved;  // no save question
      c.push_key(platform::kEsc);
    }
    return true;
  };
  worksheet::run_worksheet(*kind_);
  screen.on_empty = nullptr;
}

}  // namespace testing_support
