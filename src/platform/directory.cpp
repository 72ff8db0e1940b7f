/*
 * Resolves a PC-form path to the case it has on disk, then reads that folder's entries and filters
 * them by name.
 */
#include "platform/directory.h"

#include <dirent.h>

#include "platform/files.h"

namespace platform {

std::optional<std::vector<std::string>> list_directory(const std::string& pc_path) {
  DIR* d = ::opendir(to_linux_path(pc_path).c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // For a file A this drops .A.zentravi-12-abc123 and .A.zentravi-lock; other dot files stay
    // listed.
    if (name != "." && name != ".." && !is_temporary_name(name) && !is_lock_name(name))
      names.push_back(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace platform
