/*
 * Checks that a folder listing, asked for by a backslash path in any case, gives bare names, and
 * tells an empty folder from one that cannot be listed.
 */
#include "platform/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "test_support.h"

namespace {

TEST(ListDirectoryTest, ListsEntriesOfAPcPathWithoutDotEntries) {
  testing_support::TempFolder folder;
  folder.write("Pr/A.LIB", "");
  folder.write("Pr/b.lib", "");
  folder.write("Pr/notes.txt", "");
  std::filesystem::create_directory(folder.path() / "Pr/SUB");

  // Leaves the current folder and comes back by its name, so "..", backslashes and PR for Pr are
  // resolved in one path.
  std::optional<std::vector<std::string>> names =
      platform::list_directory("..\\" + folder.path().filename().string() + "\\PR");
  ASSERT_TRUE(names.has_value());
  // Sorted by byte value, so capitals come first: SUB before b.lib.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"A.LIB", "SUB", "b.lib", "notes.txt"}));

  EXPECT_EQ(platform::list_directory("PR\\SUB"), std::vector<std::string>{});
  EXPECT_EQ(platform::list_directory("NODIR"), std::nullopt);
  EXPECT_EQ(platform::list_directory("PR\\A.LIB"), std::nullopt) << "a file is not a folder";
}

}  // namespace
