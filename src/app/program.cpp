#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/device_menu.h"
#include "app/program_state.h"
#include "platform/console.h"
#include "platform/terminal_console.h"
#include "ui/app_config.h"

namespace app {

namespace {

// Esc or F10 while the terminal is too small to show the exit question:
// the program ends as after a confirmed exit.
void quit_from_size_notice() {
  const bool written = ui::write_config_if_changed();
  platform::restore_terminal();
  if (!written)
    std::fprintf(stderr, "zentravi: cannot open %s for writing; configuration not saved\n",
                 ui::kConfigFileName);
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
  ui::load_config();
  platform::set_quit_hook(quit_from_size_notice);
  int status = device_menu();
  terminal.present();
  platform::set_quit_hook(nullptr);
  return status;
}

}  // namespace app
