// The ncurses terminal: shows the console's cells in the top-left 80 columns
// of the terminal, on as many lines as the console has (a taller terminal
// gives it more), and turns terminal input into the program's key codes.
#pragma once

#include <string>

#include "platform/console.h"

namespace platform {

class TerminalConsole : public Console {
 public:
  // Takes over the terminal (raw keys, no echo, no flow control).
  TerminalConsole();
  // Gives the terminal back in its normal state.
  ~TerminalConsole() override;

  bool key_waiting() override;
  void discard_waiting_keys() override;
  void present() override;
  void suspend() override;
  void resume() override;

 protected:
  int next_key() override;
};

// Why the program cannot run on this terminal ("needs a terminal on
// standard input and output", "cannot use this terminal (TERM=dumb)"), or
// "" when it can. Looks only; nothing is drawn or read.
std::string terminal_problem();

// Called for Esc or F10 while the terminal is too small to show anything:
// the program ends as after a confirmed exit.
using QuitHook = void (*)();
void set_quit_hook(QuitHook hook);

// Restores the terminal from anywhere (signal handlers, the fatal path);
// safe to call when no terminal was taken over.
void restore_terminal();

}  // namespace platform
