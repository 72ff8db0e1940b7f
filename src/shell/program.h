// The program's start and the reset of all program-wide state.
#pragma once

namespace shell {

// Start-up, the device menu and the confirmed exit; returns the exit status (1).
int run_program();

// Puts every program-wide record back in its start state, in a fixed order
// (configuration, palette, screen texts, menu, worksheet, viewer, model
// check), and
// installs the device-error and math-error hooks. Tests call it first.
void reset_program_state();

}  // namespace shell
