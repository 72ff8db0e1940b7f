// The interactive program: start-up on the terminal, the device menu and the
// confirmed exit.
#pragma once

namespace app {

// Start-up, the device menu and the confirmed exit; returns the exit status (1).
int run_program();

}  // namespace app
