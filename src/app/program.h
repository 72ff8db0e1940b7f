// The interactive program: start-up on the terminal, the device menu and the
// confirmed exit.
#pragma once

namespace app {

// Start-up, the device menu and the confirmed exit; returns the exit status
// (1). --version and --help print their text and return 0 without a
// terminal; any other argument is refused with status 2.
int run_program(int argc, char** argv);

}  // namespace app
