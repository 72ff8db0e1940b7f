#include "shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/terminal_console.h"
#include "shell/app_config.h"
#include "shell/device_menu.h"
#include "shell/program_state.h"

namespace shell {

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
