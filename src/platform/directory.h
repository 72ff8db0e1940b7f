// Directory listing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The entry names of a folder in the order the system delivers them (no ".",
// "..", nor the temporary files of a write in progress or left by a killed
// one, nor the lock files of updates), or nothing when the folder cannot be
// listed.
std::optional<std::vector<std::string>> list_directory(const std::string& pc_path);

}  // namespace platform
