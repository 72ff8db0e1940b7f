#include "platform/command_runner.h"

namespace platform {

std::string shell_quote(const std::string& text) { return text; }
int run_command(const std::string&) { return -1; }

}  // namespace platform
