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

constexpr const char* kUsage =
    "usage: zentravi [--help] [--version]\n"
    "\n"
    "The full-screen worksheet that turns data-sheet figures of twelve kinds of\n"
    "semiconductor into SPICE models and keeps them in SPICE library files. It\n"
    "needs a terminal of at least 80 x 24 characters; a taller one shows more\n"
    "lines of help, listing and check. Settings are in ZV24.CF in the folder it\n"
    "is started in, the help texts beside it or installed with the program.\n"
    "Keys: arrows and Enter in the menu, F1 help; in the worksheet type a figure\n"
    "and Enter, F6 checks the model in ngspice, F7 refines it, Ctrl+S saves it.\n"
    "The same models without a screen: zentravi-gen --help.\n"
    "\n"
    "  -h, --help     this text\n"
    "  -V, --version  the program's name and version\n";

bool is_option(const std::string& argument, const char* long_name, const char* short_name) {
  return argument == long_name || argument == short_name;
}

// Prints the text; 0, or 1 when standard output cannot take it.
int print(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// What the arguments ask for: -1 to run the program, else the exit status
// once their answer is printed. Nothing here needs a terminal.
int answer_arguments(int argc, char** argv) {
  if (argc <= 1) return -1;
  const std::string first = argv[1];
  if (argc == 2 && is_option(first, "--version", "-V"))
    return print((std::string(ui::kProgramTitle) + "\n").c_str());
  if (argc == 2 && is_option(first, "--help", "-h")) return print(kUsage);
  // The argument that does not belong: the first, or the one after an
  // option that stands alone.
  const bool first_known = is_option(first, "--version", "-V") || is_option(first, "--help", "-h");
  std::fprintf(stderr, "zentravi: unknown argument '%s' (see zentravi --help)\n",
               argv[first_known ? 2 : 1]);
  return 2;
}

}  // namespace

int run_program(int argc, char** argv) {
  if (const int status = answer_arguments(argc, argv); status >= 0) return status;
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
