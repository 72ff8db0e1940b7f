#include "shell/critical_error.h"

namespace shell {

const char* disk_error_text(int) { return ""; }
int retry_abort_prompt(const std::string&) { return 2; }
bool critical_error_handler(bool, int, int) { return false; }

}  // namespace shell
