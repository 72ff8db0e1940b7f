#include "shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/diode.h"
#include "platform/checked_math.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/terminal_console.h"
#include "shell/app_config.h"
#include "shell/critical_error.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"
#include "worksheet/worksheet_screen.h"

namespace shell {

void reset_program_state() {
  reset_app_config();
  apply_palette();
  screen_texts = ScreenTexts{};
  notice_sink = nullptr;
  device_index = 0;
  worksheet::reset_worksheet_state();
  worksheet::reset_screen_state();
  worksheet::current_kind = nullptr;
  devices::diode_fit = devices::DiodeFit{};
  viewer::reset_viewer_state();
  platform::set_device_error_hook(critical_error_handler);
  platform::set_math_error_hook(worksheet::math_error_hook);
}

namespace {

// Esc or F10 while the terminal is too small to show the exit question:
// the program ends as after a confirmed exit.
void quit_from_size_notice() {
  const bool written = write_config_if_changed();
  platform::restore_terminal();
  if (!written)
    std::fprintf(stderr, "zentravi: cannot open %s for writing; configuration not saved\n",
                 kConfigFileName);
  std::exit(1);
}

}  // namespace

int run_program() {
  // Checked before anything is drawn or read.
  if (const std::string problem = platform::terminal_problem(); !problem.empty()) {
    std::fprintf(stderr, "zentravi: %s\n", problem.c_str());
    return 2;
  }
  platform::TerminalConsole terminal;
  platform::set_console(&terminal);
  reset_program_state();
  load_config();
  platform::set_quit_hook(quit_from_size_notice);
  int status = device_menu();
  terminal.present();
  platform::set_quit_hook(nullptr);
  return status;
}

}  // namespace shell
