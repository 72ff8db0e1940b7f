// The exit question at the end of the program.
#pragma once

namespace app {

// The exit question. Returns 0 when the user stays, 1 when the program is to
// end; on 1 the configuration file has been written if a setting changed.
int confirm_exit();

}  // namespace app
