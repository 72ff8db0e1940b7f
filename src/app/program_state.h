// The reset of all program-wide state, shared by the program, the batch
// command and the tests (it needs no terminal).
#pragma once

namespace app {

// Puts every program-wide record back in its start state, in a fixed order
// (configuration, palette, screen texts, menu, worksheet, viewer, model
// check), and installs the device-error and math-error hooks. Tests call it first.
void reset_program_state();

}  // namespace app
