/*
 * Asks whether to leave and, on a yes, saves changed settings before telling the caller to end.
 */
#include "app/exit_question.h"

#include "platform/console.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/screen_kit.h"

namespace app {

using ui::kConfigFileName;
using ui::screen_texts;
using ui::write_config_if_changed;

int confirm_exit() {
  screen_texts.message_text = "Exit ZENTRAVI?";
  const ui::Answer answer = ui::question(21, true);
  if (answer != ui::Answer::yes) return 0;

  platform::console().set_cursor_visible(true);
  if (!write_config_if_changed()) {
    screen_texts.message_text = platform::format_text(
        "Cannot open %s for writing. Configuration not saved.", kConfigFileName);
    // A failed write is reported but does not stop the exit: the result is still 1.
    ui::notice(10);
  }
  return 1;
}

}  // namespace app
