// zentravi-gen: builds one model from the command line through the same
// worksheet and generator code as the interactive program.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batch {

// Runs "zentravi-gen DEVICE [ROW=TEXT ...] [options]" with args without the
// program name. The listing (or JSON) goes to out, notices and errors to err.
// Returns 0; 1 when the worksheet refuses a row on every pass (or never
// comes to rest), or the output cannot be written; 2 for a wrong device, row
// or argument; 3 when the model check (--check) failed; 4 when after
// --refine a figure stays outside the target.
int run_batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace batch
