// The interactive program: start-up on the terminal, the device menu and the
// confirmed exit.
#pragma once

namespace shell {

// Start-up, the device menu and the confirmed exit; returns the exit status (1).
int run_program();

}  // namespace shell
