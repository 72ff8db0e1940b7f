#include "platform/files.h"

namespace platform {

std::string to_linux_path(const std::string& pc_path) { return pc_path; }
void set_device_error_hook(DeviceErrorHook) {}
ReadResult read_file(const std::string&) { return {}; }
bool write_file_atomic(const std::string&, const std::string&) { return false; }
bool is_directory(const std::string&) { return false; }
std::optional<std::string> find_data_file(const std::string&) { return std::nullopt; }

}  // namespace platform
