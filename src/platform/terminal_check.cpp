// Whether this terminal can run the program, checked before curses starts.
// Kept apart from terminal_console.cpp: term.h defines macros (among them
// cursor_visible) that clash with the console's names.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string terminal_problem() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    return "needs a terminal on standard input and output";
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  const std::string unusable = "cannot use this terminal (TERM=" + name + ")";
  // A terminal that cannot place the cursor cannot show the screens.
  int error = 0;
  if (name.empty() || name == "dumb" || setupterm(name.c_str(), STDOUT_FILENO, &error) != OK)
    return unusable;
  const char* move = tigetstr(const_cast<char*>("cup"));
  const bool can_move = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return can_move ? std::string() : unusable;
}

}  // namespace platform
