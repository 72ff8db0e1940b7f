#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileStatus;
using platform::WriteStep;

// What the device-error hook was asked, and what it answers.
struct HookCall {
  bool is_disk;
  int drive;
  int code;
};
std::vector<HookCall> hook_calls;
int retries_left = 0;

bool recording_hook(bool is_disk, int drive, int code) {
  hook_calls.push_back({is_disk, drive, code});
  if (retries_left <= 0) return false;
  --retries_left;
  return true;
}

// A temporary current folder, the recording hook installed, and no
// injected failure left behind for the next test.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_calls.clear();
    retries_left = 0;
    platform::set_device_error_hook(recording_hook);
  }
  void TearDown() override {
    platform::inject_write_error_for_tests(0, 0);
    platform::inject_read_error_for_tests(0, 0);
    platform::set_device_error_hook(nullptr);
  }

  // Names in the temporary folder, sorted (to see leftover temporary files).
  std::vector<std::string> folder_names(const std::string& sub = ".") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path() / sub))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempFolder folder;
};

TEST_F(FilesTest, ToLinuxPathFindsEachPartWithoutRegardToCase) {
  folder.write("pr/zv24.lib", "x");
  folder.write("Mixed.Lib", "x");
  folder.write("Dup.txt", "x");
  folder.write("dUP.txt", "x");
  struct Case {
    const char* name;
    const char* pc_path;
    const char* expected;
  } kCases[] = {
      {"exact case", "Mixed.Lib", "Mixed.Lib"},
      {"other case", "MIXED.LIB", "Mixed.Lib"},
      {"backslashes, case per part", "PR\\ZV24.LIB", "pr/zv24.lib"},
      {"forward slashes", "pr/ZV24.lib", "pr/zv24.lib"},
      {"doubled separator", "PR\\\\ZV24.LIB", "pr/zv24.lib"},
      {"parent folder", "PR\\..\\MIXED.LIB", "pr/../Mixed.Lib"},
      {"drive letter dropped", "C:PR\\ZV24.LIB", "pr/zv24.lib"},
      {"drive letter alone", "a:", "."},
      {"new file keeps its typed case", "PR\\NEW.LIB", "pr/NEW.LIB"},
      {"missing folder: the rest as typed", "NOPE\\ZV24.LIB", "NOPE/ZV24.LIB"},
      {"trailing backslash", "PR\\", "pr/"},
      {"root", "\\", "/"},
      {"root with drive", "A:\\", "/"},
      {"two matches: first in sorted order", "DUP.TXT", "Dup.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::to_linux_path(c.pc_path), c.expected);
  }
}

TEST_F(FilesTest, ReadFileGivesTheBytesUnchangedOrMissing) {
  const std::string bytes("line 1\r\nline 2\r\n\0\xCD\x1A", 19);
  folder.write("lib/zv24.lib", bytes);
  platform::ReadResult found = platform::read_file("LIB\\ZV24.LIB");
  EXPECT_EQ(found.status, FileStatus::ok);
  EXPECT_EQ(found.bytes, bytes);

  folder.write("empty.txt", "");
  EXPECT_EQ(platform::read_file("EMPTY.TXT").status, FileStatus::ok);

  struct Case {
    const char* name;
    const char* pc_path;
  } kMissing[] = {
      {"no such file", "NOFILE.TXT"},
      {"no such folder", "NODIR\\ZV24.LIB"},
      {"a file used as a folder", "LIB\\ZV24.LIB\\X"},
      {"a folder", "LIB"},
  };
  for (const Case& c : kMissing) {
    SCOPED_TRACE(c.name);
    platform::ReadResult r = platform::read_file(c.pc_path);
    EXPECT_EQ(r.status, FileStatus::missing);
    EXPECT_EQ(r.bytes, "");
  }
  EXPECT_TRUE(hook_calls.empty()) << "a missing file is not a device error";
}

// Which errno means which device error, reading and writing.
struct DeviceCase {
  const char* name;
  int err;
  int read_code;   // -1: not a device error
  int write_code;
} kDeviceCases[] = {
    {"read-only file system", EROFS, 0, 0},
    {"medium gone", ENOMEDIUM, 2, 2},
    {"no such device", ENODEV, 2, 2},
    {"device address gone", ENXIO, 2, 2},
    {"disk full", ENOSPC, 10, 10},
    {"quota", EDQUOT, 10, 10},
    {"I/O error", EIO, 11, 10},
    {"stale network file", ESTALE, 12, 12},
    {"no permission", EACCES, -1, -1},
    {"missing", ENOENT, -1, -1},
};

TEST_F(FilesTest, ReadErrorsAskTheHookWithTheirCodeAndRetry) {
  folder.write("data.txt", "content");
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.name);
    hook_calls.clear();
    retries_left = 1;
    platform::inject_read_error_for_tests(c.err, 1);
    platform::ReadResult r = platform::read_file("DATA.TXT");
    if (c.read_code < 0) {
      EXPECT_TRUE(hook_calls.empty());
      EXPECT_EQ(r.status, FileStatus::missing);
      continue;
    }
    ASSERT_EQ(hook_calls.size(), 1u);
    EXPECT_TRUE(hook_calls[0].is_disk);
    EXPECT_EQ(hook_calls[0].drive, 2);
    EXPECT_EQ(hook_calls[0].code, c.read_code);
    EXPECT_EQ(r.status, FileStatus::ok) << "retried after the hook said so";
    EXPECT_EQ(r.bytes, "content");
  }
}

TEST_F(FilesTest, AbandonedReadErrorFailsAndNamesTheDrive) {
  folder.write("data.txt", "content");
  platform::inject_read_error_for_tests(EIO, 5);
  platform::ReadResult r = platform::read_file("A:DATA.TXT");
  EXPECT_EQ(r.status, FileStatus::failed);
  EXPECT_EQ(r.bytes, "");
  ASSERT_EQ(hook_calls.size(), 1u);
  EXPECT_EQ(hook_calls[0].drive, 0);

  platform::set_device_error_hook(nullptr);
  EXPECT_EQ(platform::read_file("DATA.TXT").status, FileStatus::failed)
      << "without a hook a device error fails at once";
}

TEST_F(FilesTest, WriteCreatesAndReplacesWholeFiles) {
  mode_t old_mask = ::umask(022);
  EXPECT_TRUE(platform::write_file_atomic("NEW.LIB", "first\r\n"));
  EXPECT_EQ(folder.read("NEW.LIB"), "first\r\n");
  EXPECT_EQ(fs::status(folder.path() / "NEW.LIB").permissions() & fs::perms::all,
            fs::perms(0644)) << "a new file gets the usual permissions, not the temporary 0600";

  folder.write("sub/old.lib", "old content that is longer");
  fs::permissions(folder.path() / "sub/old.lib", fs::perms(0640));
  EXPECT_TRUE(platform::write_file_atomic("SUB\\OLD.LIB", "new"));
  EXPECT_EQ(folder.read("sub/old.lib"), "new");
  EXPECT_EQ(fs::status(folder.path() / "sub/old.lib").permissions() & fs::perms::all,
            fs::perms(0640));
  EXPECT_EQ(folder_names("sub"), std::vector<std::string>{"old.lib"});
  ::umask(old_mask);
}

TEST_F(FilesTest, WriteThroughALinkKeepsTheLink) {
  folder.write("real.lib", "old");
  fs::create_symlink("real.lib", folder.path() / "link.lib");
  EXPECT_TRUE(platform::write_file_atomic("LINK.LIB", "new"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.lib"));
  EXPECT_EQ(folder.read("real.lib"), "new");
}

TEST_F(FilesTest, WriteThatCannotStartFailsWithoutTheHook) {
  fs::create_directory(folder.path() / "adir");
  folder.write("adir/keep.txt", "kept");
  EXPECT_FALSE(platform::write_file_atomic("NODIR\\ZV24.LIB", "x"));
  EXPECT_FALSE(platform::write_file_atomic("ADIR", "x")) << "the target is a folder";
  EXPECT_TRUE(fs::is_directory(folder.path() / "adir"));
  EXPECT_EQ(folder.read("adir/keep.txt"), "kept");
  EXPECT_EQ(folder_names(), std::vector<std::string>{"adir"}) << "no temporary file left";
  EXPECT_TRUE(hook_calls.empty());
}

TEST_F(FilesTest, FailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    WriteStep step;
    int err;
    int code;
  } kCases[] = {
      {"disk full while writing", WriteStep::write, ENOSPC, 10},
      {"I/O error on flushing", WriteStep::sync, EIO, 10},
      {"I/O error on renaming", WriteStep::rename, EIO, 10},
      {"read-only on renaming", WriteStep::rename, EROFS, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    folder.write("zv24.lib", "old content");
    hook_calls.clear();
    platform::inject_write_error_for_tests(c.err, 1, c.step);
    EXPECT_FALSE(platform::write_file_atomic("ZV24.LIB", "new content"));
    EXPECT_EQ(folder.read("zv24.lib"), "old content");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"zv24.lib"});
    ASSERT_EQ(hook_calls.size(), 1u);
    EXPECT_EQ(hook_calls[0].code, c.code);
  }
}

TEST_F(FilesTest, WriteErrorsAskTheHookWithTheirCodeAndRetry) {
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.name);
    folder.write("zv24.lib", "old");
    hook_calls.clear();
    retries_left = 2;
    platform::inject_write_error_for_tests(c.err, 2);
    bool written = platform::write_file_atomic("ZV24.LIB", "new");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"zv24.lib"});
    if (c.write_code < 0) {
      EXPECT_FALSE(written);
      EXPECT_TRUE(hook_calls.empty());
      EXPECT_EQ(folder.read("zv24.lib"), "old");
      continue;
    }
    EXPECT_TRUE(written) << "retried twice, then written";
    EXPECT_EQ(folder.read("zv24.lib"), "new");
    ASSERT_EQ(hook_calls.size(), 2u);
    EXPECT_EQ(hook_calls[1].code, c.write_code);
    EXPECT_EQ(hook_calls[1].drive, 2);
  }
}

TEST_F(FilesTest, IsDirectoryAndFindDataFile) {
  folder.write("Help/zv24menu.txt", "menu");
  EXPECT_TRUE(platform::is_directory("HELP"));
  EXPECT_TRUE(platform::is_directory("."));
  EXPECT_TRUE(platform::is_directory("\\"));
  EXPECT_FALSE(platform::is_directory("HELP\\ZV24MENU.TXT"));
  EXPECT_FALSE(platform::is_directory("NODIR"));

  folder.write("zv24diod.txt", "diode");
  EXPECT_EQ(platform::find_data_file("ZV24DIOD.TXT"), "zv24diod.txt");
  EXPECT_EQ(platform::find_data_file("HELP\\ZV24MENU.TXT"), "Help/zv24menu.txt");
  fs::create_directory(folder.path() / "ZV24NOT_A_FILE.TXT");
  EXPECT_EQ(platform::find_data_file("ZV24NOT_A_FILE.TXT"), std::nullopt);
}

}  // namespace
