// The prompt shown while a file operation fails on a device.
#pragma once

#include <string>

namespace ui {

// disk_error_texts[code & 0xFF] for codes 0..15; "unknown error" above.
const char* disk_error_text(int code);

// Shows text (without its leading line ends) alone on line 25 in the
// current colours and reads keys until R or A, echoing only that answer;
// then puts line 25 and the cursor back as they were. Returns 1 for
// "R"/"r", 2 for "A"/"a".
int retry_abort_prompt(const std::string& text);

// The device-error hook of the file layer: asks Retry/Abort; true = retry.
bool critical_error_handler(bool is_disk, int drive, int error_code);

}  // namespace ui
