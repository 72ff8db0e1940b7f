// The folders a benchmark of the library works in: ZENTRAVI (the program's)
// beside PR (the library's), as make run prepares them, in a private
// temporary folder made once.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// The private folder ("zvsave-XXXXXX" for the prefix "zvsave"); empty when
// none could be made.
inline std::filesystem::path bench_folder(const char* prefix) {
  static std::filesystem::path folder;
  if (!folder.empty()) return folder;
  std::string path = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (mkdtemp(path.data()) == nullptr) return folder;
  folder = path;
  std::filesystem::create_directories(folder / "ZENTRAVI");
  std::filesystem::create_directories(folder / "PR");
  return folder;
}

}  // namespace bench
