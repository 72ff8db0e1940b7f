#include "platform/directory.h"

namespace platform {

std::optional<std::vector<std::string>> list_directory(const std::string&) { return std::nullopt; }

}  // namespace platform
