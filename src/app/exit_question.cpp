/*
 * Esc or n keeps the user in the program; any other answer ends it after the configuration is
 * written.
 */
#include "app/exit_question.h"

#include "platform/console.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/screen_kit.h"

namespace app {

using ui::kConfigFileName;
using ui::kNotice;
using ui::kQuestion;
using ui::message_box;
using ui::screen_texts;
using ui::write_config_if_changed;

int confirm_exit() {
  screen_texts.message_text = "Exit ZENTRAVI?";
  const int answer = message_box(21, kQuestion, 1);
  if (answer == 27 || answer == 'n') return 0;

  platform::console().set_cursor_visible(true);
  // A failed write brings a notice but does not stop the exit, so the result is still 1.
  if (!write_config_if_changed()) {
    screen_texts.message_text = platform::format_text(
        "Cannot open %s for writing. Configuration not saved.", kConfigFileName);
    message_box(10, kNotice, 0);
  }
  return 1;
}

}  // namespace app
