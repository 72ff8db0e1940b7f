#include "ui/critical_error.h"

#include <vector>

#include "platform/console.h"
#include "platform/text.h"

namespace ui {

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
  const int x = c.where_x(), y = c.where_y();
  // The prompt stands alone on the last line, which is kept and put back
  // afterwards; the line ends the text once asked for are not written, so
  // the screen never scrolls under it.
  std::vector<platform::Cell> covered;
  for (int column = 1; column <= platform::kColumns; ++column)
    covered.push_back(c.cell(column, c.status_line()));
  const size_t start = text.find_first_not_of("\r\n");
  std::string shown = start == std::string::npos ? std::string() : text.substr(start);
  if (static_cast<int>(shown.size()) > platform::kColumns - 2) shown.resize(platform::kColumns - 2);
  c.go_to(1, c.status_line());
  c.clear_eol();
  c.write(shown);
  c.discard_waiting_keys();  // only a key pressed now answers
  int answer = 0;
  while (answer == 0) {
    const int key = c.read_key();
    if (key == 0) {
      // A function or cursor key: its second code is no answer.
      c.read_key();
      continue;
    }
    if (key == 'R' || key == 'r') answer = 1;
    if (key == 'A' || key == 'a') answer = 2;
    if (answer != 0) {
      c.put_char(static_cast<char>(key));  // only the answer is echoed
      c.present();
    }
  }
  const int attr = c.attr();
  c.go_to(1, c.status_line());
  for (const platform::Cell& cell : covered) {
    c.set_attr(cell.attr);
    c.put_char(cell.ch);
  }
  c.set_attr(attr);
  c.go_to(x, y);
  return answer;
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

}  // namespace ui
