#include "shell/critical_error.h"

#include "platform/console.h"
#include "platform/text.h"

namespace shell {

namespace {

// Indexed by the low byte of the device error code.
constexpr const char* disk_error_texts[] = {
    "write protect",        "unknown unit",       "Drive open/empty",
    "unknown command",      "data error (CRC)",   "bad request",
    "seek error",           "unknown media type", "sector not found",
    "printer out of paper", "write fault",        "read fault",
    "general failure",      "reserved",           "reserved",
    "invalid disk change",
};
constexpr int kDiskErrorTextCount = sizeof(disk_error_texts) / sizeof(disk_error_texts[0]);

constexpr int kRetry = 1;

}  // namespace

const char* disk_error_text(int code) {
  const int low_byte = code & 0xFF;
  return low_byte < kDiskErrorTextCount ? disk_error_texts[low_byte] : "unknown error";
}

int retry_abort_prompt(const std::string& text) {
  auto& c = platform::console();
  c.write(text);
  c.discard_waiting_keys();  // only a key pressed now answers
  for (;;) {
    const int key = c.read_key_echo();
    if (key == 0) {
      // A function or cursor key: its second code is no answer.
      c.read_key();
      continue;
    }
    if (key == 'R' || key == 'r') return 1;
    if (key == 'A' || key == 'a') return 2;
  }
}

bool critical_error_handler(bool is_disk, int drive, int error_code) {
  if (!is_disk) {
    // Whatever the answer, a device other than a disk is not tried again.
    retry_abort_prompt("\r\n\nDevice error");
    return false;
  }
  const std::string text = platform::format_text(
      "\r\n\nDisk error: %s on drive %c R)etry, A)bort: ", disk_error_text(error_code),
      static_cast<char>('A' + drive));
  return retry_abort_prompt(text) == kRetry;
}

}  // namespace shell
