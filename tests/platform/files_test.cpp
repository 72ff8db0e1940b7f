#include "platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/directory.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileStatus;
using platform::WriteStep;

// What the device-error hook was asked, and what it answers.
struct HookCall {
  bool is_disk;
  // Counted from 0 for A:, so "A:DATA.TXT" reports 0; a path without a drive letter reports 2, the
  // number of C:.
  int drive;
  int code;
};
std::vector<HookCall> hook_calls;
// How many more times the hook answers "retry"; at 0 it gives the operation up.
int retries_left = 0;

bool recording_hook(bool is_disk, int drive, int code) {
  // Recorded before the decision, so that a refused call is counted as well.
  hook_calls.push_back({is_disk, drive, code});
  if (retries_left <= 0) return false;
  --retries_left;
  return true;
}

// The system calls of the writes, as the seam shows them: each call's name
// and what it was made on ("temporary" for the write's temporary file, a
// file by its name, "folder"), in order; a run of writes to one file counts
// once. A disk that fills up, or an fsync that fails, can be set.
struct CallLog {
  std::vector<std::string> calls;
  size_t room = SIZE_MAX;  // bytes the disk takes; a write beyond fails with ENOSPC
  int fsync_error = 0;     // the errno the next fsync of a file fails with
};
CallLog call_log;

void note(const std::string& call) {
  if (call_log.calls.empty() || call_log.calls.back() != call) call_log.calls.push_back(call);
}

std::string name_of_path(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return platform::is_temporary_name(name) ? "temporary" : name;
}

std::string name_of_fd(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? name_of_path(std::string(target, static_cast<size_t>(n))) : "?";
}

ssize_t logged_write(int fd, const void* bytes, size_t count) {
  const std::string call = "write " + name_of_fd(fd);
  if (call_log.room == 0) {
    note(call + " fails");
    errno = ENOSPC;
    return -1;
  }
  note(call);
  const ssize_t n = ::write(fd, bytes, std::min(count, call_log.room));
  if (n > 0 && call_log.room != SIZE_MAX) call_log.room -= static_cast<size_t>(n);
  return n;
}

int logged_fsync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    note("fsync folder");
    return ::fsync(fd);
  }
  const std::string call = "fsync " + name_of_fd(fd);
  if (call_log.fsync_error != 0) {
    note(call + " fails");
    errno = std::exchange(call_log.fsync_error, 0);
    return -1;
  }
  note(call);
  return ::fsync(fd);
}

int logged_rename(const char* from, const char* to) {
  note("rename " + name_of_path(from) + " to " + name_of_path(to));
  return ::rename(from, to);
}

int logged_ftruncate(int fd, off_t length) {
  note("cut " + name_of_fd(fd) + " back to " + std::to_string(length));
  return ::ftruncate(fd, length);
}

const platform::WriteCalls kLoggedCalls = {.write = logged_write,
                                           .fsync = logged_fsync,
                                           .rename = logged_rename,
                                           .ftruncate = logged_ftruncate};

// The calls of one write made with the logged calls in place.
std::vector<std::string> calls_of(const std::function<void()>& write, CallLog log = {}) {
  call_log = std::move(log);
  platform::set_write_calls_for_tests(&kLoggedCalls);
  write();
  platform::set_write_calls_for_tests(nullptr);
  return call_log.calls;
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
    platform::set_write_calls_for_tests(nullptr);
    platform::set_device_error_hook(nullptr);
  }

  // Names in the temporary folder, sorted (to see leftover temporary files).
  std::vector<std::string> folder_names(const std::string& sub = ".") const {
    // Reads the folder directly, since platform::list_directory hides the temporary files these
    // checks look for. The iterator promises no order, hence the sort.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path() / sub))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Being a member, it exists before SetUp and is removed only after TearDown.
  testing_support::TempFolder folder;
};

TEST_F(FilesTest, ToLinuxPathFindsEachPartWithoutRegardToCase) {
  folder.write("pr/zv24.lib", "x");
  folder.write("Mixed.Lib", "x");
  // Two names that differ only in case: 'D' sorts before 'd', so DUP.TXT must give Dup.txt
  // whatever order the folder is read in.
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
  // The length 19 is given because the text contains a zero byte, where a plain literal would end:
  // two lines of 8 bytes plus 3. Neither that byte nor the 0x1A may end the reading.
  const std::string bytes("line 1\r\nline 2\r\n\0\xCD\x1A", 19);
  folder.write("lib/zv24.lib", bytes);
  platform::ReadResult found = platform::read_file("LIB\\ZV24.LIB");
  EXPECT_EQ(found.status, FileStatus::ok);
  EXPECT_EQ(found.bytes, bytes);

  folder.write("empty.txt", "");
  // An empty file has no bytes, just like a missing one, so only the status tells them apart.
  EXPECT_EQ(platform::read_file("EMPTY.TXT").status, FileStatus::ok);

  struct Case {
    const char* name;
    const char* pc_path;
    FileStatus status;
    // The errno expected in the result. ENOTDIR counts as missing just as ENOENT does.
    int error;
  } kMissing[] = {
      {"no such file", "NOFILE.TXT", FileStatus::missing, ENOENT},
      {"no such folder", "NODIR\\ZV24.LIB", FileStatus::missing, ENOENT},
      {"a file used as a folder", "LIB\\ZV24.LIB\\X", FileStatus::missing, ENOTDIR},
      // There, but not to be read: never taken for a missing file.
      {"a folder", "LIB", FileStatus::unreadable, EISDIR},
  };
  for (const Case& c : kMissing) {
    SCOPED_TRACE(c.name);
    platform::ReadResult r = platform::read_file(c.pc_path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.bytes, "");
  }
  EXPECT_TRUE(hook_calls.empty()) << "a missing file is not a device error";
}

// Which errno means which device error, reading and writing.
struct DeviceCase {
  const char* name;
  int err;
  int read_code;  // -1: not a device error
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

// One failure is injected and one retry allowed, so the first attempt fails, the hook agrees, and
// the second attempt reads the real file.
TEST_F(FilesTest, ReadErrorsAskTheHookWithTheirCodeAndRetry) {
  folder.write("data.txt", "content");
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.name);
    hook_calls.clear();
    retries_left = 1;
    platform::inject_read_error_for_tests(c.err, 1);
    platform::ReadResult r = platform::read_file("DATA.TXT");
    if (c.read_code < 0) {
      // Errors that are not the device's are returned at once, without asking the hook. The
      // injected errno alone decides the status, although data.txt exists throughout.
      EXPECT_TRUE(hook_calls.empty());
      EXPECT_EQ(r.status, c.err == ENOENT ? FileStatus::missing : FileStatus::unreadable);
      EXPECT_EQ(r.error, c.err);
      continue;
    }
    // An assertion, because the lines below index the vector.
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
  // More failures than attempts: retries_left is 0, so the hook refuses the first one and the read
  // ends as failed, a status kept apart from missing and unreadable.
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
  EXPECT_EQ(fs::status(folder.path() / "NEW.LIB").permissions() & fs::perms::all, fs::perms(0644))
      << "a new file gets the usual permissions, not the temporary 0600";

  folder.write("sub/old.lib", "old content that is longer");
  fs::permissions(folder.path() / "sub/old.lib", fs::perms(0640));
  EXPECT_TRUE(platform::write_file_atomic("SUB\\OLD.LIB", "new"));
  EXPECT_EQ(folder.read("sub/old.lib"), "new");
  EXPECT_EQ(fs::status(folder.path() / "sub/old.lib").permissions() & fs::perms::all,
            fs::perms(0640));
  EXPECT_EQ(folder_names("sub"), std::vector<std::string>{"old.lib"});
  ::umask(old_mask);
}

// Renaming a temporary file over the link itself would turn it into a plain file and leave
// real.lib old; the link has to be followed first.
TEST_F(FilesTest, WriteThroughALinkKeepsTheLink) {
  folder.write("real.lib", "old");
  fs::create_symlink("real.lib", folder.path() / "link.lib");
  EXPECT_TRUE(platform::write_file_atomic("LINK.LIB", "new"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.lib"));
  EXPECT_EQ(folder.read("real.lib"), "new");
}

// A missing folder or a folder as target is no device error, so there is nothing to retry and the
// hook stays out of it.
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

// The new bytes are written to a temporary file, flushed and renamed over the old one. With
// retries_left at 0 the first failure is final, and whichever step it hits, the old file must be
// whole and the temporary one gone.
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

// Every replacement: the temporary file is written and synced before it
// takes the file's name, and the folder is synced after the rename, so that
// after a crash the name holds the old content or the whole new one.
TEST_F(FilesTest, TheTemporaryFileIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
  struct Case {
    const char* name;
    bool exists;  // the file is there before the write
    std::function<bool()> write;
  } const kCases[] = {
      {"write_file_atomic", true,
       [] { return platform::write_file_atomic("SUB\\zv24.lib", "new"); }},
      {"write_file_atomic, a new file", false,
       [] { return platform::write_file_atomic("SUB\\zv24.lib", "new"); }},
      {"replace_file with a tail", true,
       [] { return platform::replace_file("SUB\\zv24.lib", "new", "+").ok(); }},
      {"append_file", true, [] { return platform::append_file("SUB\\zv24.lib", "old", "+").ok(); }},
      {"append_file, a new file", false,
       [] { return platform::append_file("SUB\\zv24.lib", "", "+").ok(); }},
  };
  const std::vector<std::string> kOrder = {"write temporary", "fsync temporary",
                                           "rename temporary to zv24.lib", "fsync folder"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path() / "sub");
    fs::create_directory(folder.path() / "sub");
    if (c.exists) folder.write("sub/zv24.lib", "old");
    bool written = false;
    EXPECT_EQ(calls_of([&] { written = c.write(); }), kOrder);
    EXPECT_TRUE(written);
    EXPECT_EQ(folder_names("sub"), std::vector<std::string>{"zv24.lib"});
  }
}

TEST_F(FilesTest, WriteErrorsAskTheHookWithTheirCodeAndRetry) {
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.name);
    folder.write("zv24.lib", "old");
    hook_calls.clear();
    // Two failures and two retries: the third attempt succeeds, and the hook has been asked
    // exactly twice.
    retries_left = 2;
    platform::inject_write_error_for_tests(c.err, 2);
    bool written = platform::write_file_atomic("ZV24.LIB", "new");
    // Holds for both outcomes: neither an abandoned nor a repeated attempt may leave its temporary
    // file.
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
  // The name matches exactly, but a folder is not a data file.
  fs::create_directory(folder.path() / "ZV24NOT_A_FILE.TXT");
  EXPECT_EQ(platform::find_data_file("ZV24NOT_A_FILE.TXT"), std::nullopt);
}

}  // namespace

namespace {

// Runs `body` in a child process as an ordinary user (uid and gid 65534)
// when the tests run as the superuser, who may write anything; otherwise in
// a child as the user we are. The status is the body's result (77 when the
// user could not be changed); the report, what the body wrote into it.
struct ChildResult {
  int status;
  std::string report;
};

ChildResult run_as_ordinary_user(const std::function<int(std::string& report)>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {128, ""};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(77);
    }
    std::string report;
    const int status = body(report);
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(pipe_fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  ChildResult result{128, ""};
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    result.report.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// A process number that no process has now (a child that has ended).
pid_t ended_process() {
  // The parent must collect the child: until then it remains as a zombie and its number still
  // belongs to a process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

}  // namespace

// The system's own messages begin with a capital, as in "No space left on device".
TEST_F(FilesTest, ErrorTextIsTheSystemsInLowerCase) {
  EXPECT_EQ(platform::error_text(ENOSPC), "no space left on device");
  EXPECT_EQ(platform::error_text(EACCES), "permission denied");
  EXPECT_EQ(platform::error_text(EIO), "input/output error");
}

TEST_F(FilesTest, TemporaryNamesAreRecognised) {
  struct Case {
    const char* name;
    bool temporary;
  } kCases[] = {
      {".ZV24.LIB.zentravi-4711-a8Bc2Q", true},
      {".ZV24.CF.zentravi-1-000000", true},
      {".A.zentravi-B.LIB.zentravi-22-abcdef", true},
      {"ZV24.LIB.zentravi-4711-a8Bc2Q", false},  // not hidden
      {".ZV24.LIB.zentravi--a8Bc2Q", false},     // no process number
      {".ZV24.LIB.zentravi-4711-a8Bc2", false},  // five characters
      {".ZV24.LIB.zentravi-4711-a8Bc2Q~", false},
      {".ZV24.LIB.5hXyZq", false},       // another program's pattern
      {".zentravi-4711-a8Bc2Q", false},  // no file name before
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::is_temporary_name(c.name), c.temporary);
  }
}

// Holds the lock a writer holds on its temporary file, from a descriptor of
// its own (as another program would).
int lock_as_a_writer_does(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(FilesTest, AWriteRemovesTheTemporaryFilesNoProcessHoldsLocked) {
  // The process number in a name tells nothing: the number of a killed run
  // may belong to another process by now (process 1 runs, and so do we).
  const std::string dead = std::to_string(ended_process());
  const std::vector<std::string> gone = {
      ".zv24.lib.zentravi-" + dead + "-abcdef",
      ".zv24.lib.zentravi-" + std::to_string(::getpid()) + "-ghijkl",
      ".zv24.lib.zentravi-1-abcdef",
  };
  const std::vector<std::string> kept = {
      ".zv24.lib.zentravi-" + dead + "-locked",   // held locked by a writer
      ".other.lib.zentravi-" + dead + "-abcdef",  // another file's
      ".zv24.lib.AbCdEf",                         // not the program's
  };
  for (const std::string& name : kept) folder.write(name, "copy");
  for (const std::string& name : gone) folder.write(name, "copy");
  folder.write("zv24.lib", "old");
  const int locked = lock_as_a_writer_does(folder.path() / kept[0]);
  ASSERT_GE(locked, 0);

  // Never listed, whoever holds them.
  const auto listed = platform::list_directory(".");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(std::count(listed->begin(), listed->end(), gone[0]), 0);
  EXPECT_EQ(std::count(listed->begin(), listed->end(), kept[0]), 0);

  EXPECT_TRUE(platform::write_file_atomic("ZV24.LIB", "new"));
  std::vector<std::string> expected = kept;
  expected.push_back("zv24.lib");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_names(), expected);
  EXPECT_EQ(folder.read("zv24.lib"), "new");
  ::close(locked);
  EXPECT_EQ(platform::remove_stale_temporary_files("ZV24.LIB"), 1) << "the lock is gone";
}

// The superuser passes the system's access checks whatever the mode says, so the answer has to
// come from the write bits themselves.
TEST_F(FilesTest, AFileWithoutWriteBitsIsReadOnlyForEveryone) {
  folder.write("ro.lib", "old");
  folder.write("rw.lib", "old");
  fs::permissions(folder.path() / "ro.lib", fs::perms(0444));
  fs::create_directory(folder.path() / "dir");
  EXPECT_EQ(platform::write_permission("RO.LIB"), EACCES);
  EXPECT_EQ(platform::write_permission("RW.LIB"), 0);
  // A file that does not exist yet may be written if its folder takes new files.
  EXPECT_EQ(platform::write_permission("NEW.LIB"), 0);
  EXPECT_EQ(platform::write_permission("DIR"), EISDIR);

  // A rename needs write permission on the folder only, so without its own check replace_file
  // would swap out a read-only file.
  const platform::WriteResult replaced = platform::replace_file("RO.LIB", "new");
  EXPECT_EQ(replaced.problem, platform::WriteProblem::file_read_only);
  EXPECT_EQ(replaced.error, EACCES);
  const platform::WriteResult appended = platform::append_file("RO.LIB", "old", "+");
  EXPECT_EQ(appended.problem, platform::WriteProblem::file_read_only);
  // Gives the same answer in advance, without writing anything.
  EXPECT_EQ(platform::check_replace("RO.LIB").problem, platform::WriteProblem::file_read_only);
  EXPECT_EQ(folder.read("ro.lib"), "old");
  EXPECT_EQ(fs::status(folder.path() / "ro.lib").permissions() & fs::perms::all, fs::perms(0444));
  EXPECT_TRUE(hook_calls.empty());
}

TEST_F(FilesTest, AReplacementKeepsModeAndOwner) {
  folder.write("lib.lib", "old");
  fs::permissions(folder.path() / "lib.lib", fs::perms(0640));
  const bool root = ::geteuid() == 0;
  // Only the superuser can give a file to another owner, so the ids are compared only then.
  if (root) {
    ASSERT_EQ(::chown((folder.path() / "lib.lib").c_str(), 12345, 23456), 0);
  }
  EXPECT_TRUE(platform::replace_file("LIB.LIB", "new").ok());
  // The second argument is the content the file already has, the third what is added to it: "new"
  // and "+" give "new+".
  EXPECT_TRUE(platform::append_file("LIB.LIB", "new", "+").ok());
  EXPECT_EQ(folder.read("lib.lib"), "new+");
  struct stat st;
  ASSERT_EQ(::stat((folder.path() / "lib.lib").c_str(), &st), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one of
  // those fails too.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }
  EXPECT_EQ(folder_names(), std::vector<std::string>{"lib.lib"});
}

// An ordinary user: a writable library in a folder that takes no new file
// is appended to in place and never replaced; a library of another owner is
// appended to in place and keeps its owner.
TEST_F(FilesTest, AppendsInPlaceWhereNoTemporaryFileCanKeepTheFileAsItIs) {
  fs::permissions(folder.path(), fs::perms(0755));
  folder.write("ro/zv24.lib", "old\r\n");
  folder.write("theirs/zv24.lib", "old\r\n");
  fs::permissions(folder.path() / "ro/zv24.lib", fs::perms(0666));
  fs::permissions(folder.path() / "theirs/zv24.lib", fs::perms(0666));
  fs::permissions(folder.path() / "ro", fs::perms(0555));
  fs::permissions(folder.path() / "theirs", fs::perms(0777));
  struct stat before;
  ASSERT_EQ(::stat((folder.path() / "theirs/zv24.lib").c_str(), &before), 0);
  const int status = run_as_ordinary_user([&](std::string&) {
                       if (platform::check_replace("RO\\ZV24.LIB").problem !=
                           platform::WriteProblem::folder_read_only)
                         return 1;
                       const platform::WriteResult replaced =
                           platform::replace_file("RO\\ZV24.LIB", "new\r\n");
                       if (replaced.problem != platform::WriteProblem::folder_read_only ||
                           replaced.error != EACCES)
                         return 2;
                       // A disk that fails once the bytes are in: cut back to the old bytes.
                       platform::inject_write_error_for_tests(ENOSPC, 1, WriteStep::sync);
                       const platform::WriteResult full =
                           platform::append_file("RO\\ZV24.LIB", "old\r\n", "+\r\n");
                       if (full.ok() || full.error != ENOSPC) return 5;
                       if (folder.read("ro/zv24.lib") != "old\r\n") return 6;
                       const platform::WriteResult appended =
                           platform::append_file("RO\\ZV24.LIB", "old\r\n", "+\r\n");
                       if (!appended.ok() || !appended.in_place) return 3;
                       const platform::WriteResult theirs =
                           platform::append_file("THEIRS\\ZV24.LIB", "old\r\n", "+\r\n");
                       if (!theirs.ok() || !theirs.in_place) return 4;
                       return 0;
                     }).status;
  if (status == 77) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(folder.read("ro/zv24.lib"), "old\r\n+\r\n");
  EXPECT_EQ(folder.read("theirs/zv24.lib"), "old\r\n+\r\n");
  EXPECT_EQ(folder_names("ro"), std::vector<std::string>{"zv24.lib"});
  EXPECT_EQ(folder_names("theirs"), std::vector<std::string>{"zv24.lib"});
  struct stat after;
  ASSERT_EQ(::stat((folder.path() / "theirs/zv24.lib").c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_ino, before.st_ino);
  fs::permissions(folder.path() / "ro", fs::perms(0755));
}

// An append in place that fails after some of its bytes are in the file
// (a disk that fills up part-way, a sync that fails) cuts the file back to
// its old length and syncs it, so the library holds no part of a model.
TEST_F(FilesTest, AFailedAppendInPlaceIsCutBackToTheOldLength) {
  fs::permissions(folder.path(), fs::perms(0755));
  folder.write("ro/zv24.lib", "old\r\n");
  fs::permissions(folder.path() / "ro/zv24.lib", fs::perms(0666));
  fs::permissions(folder.path() / "ro", fs::perms(0555));
  struct Case {
    const char* name;
    size_t room;      // bytes the disk takes
    int fsync_error;  // the errno the file's fsync fails with
    const char* outcome;
    std::vector<std::string> calls;
    const char* content;
  } const kCases[] = {
      {"the disk is full after two bytes",
       2,
       0,
       "failed: no space left on device",
       {"write zv24.lib", "write zv24.lib fails", "cut zv24.lib back to 5", "fsync zv24.lib"},
       "old\r\n"},
      {"the sync fails after every byte is in",
       SIZE_MAX,
       EIO,
       "failed: input/output error",
       {"write zv24.lib", "fsync zv24.lib fails", "cut zv24.lib back to 5", "fsync zv24.lib"},
       "old\r\n"},
      {"written and synced",
       SIZE_MAX,
       0,
       "in place",
       {"write zv24.lib", "fsync zv24.lib"},
       "old\r\n+++\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ChildResult child = run_as_ordinary_user([&](std::string& report) {
      platform::WriteResult result;
      const std::vector<std::string> calls =
          calls_of([&] { result = platform::append_file("RO\\ZV24.LIB", "old\r\n", "+++\r\n"); },
                   CallLog{{}, c.room, c.fsync_error});
      report = result.ok() ? (result.in_place ? "in place" : "replaced")
                           : "failed: " + platform::error_text(result.error);
      for (const std::string& call : calls) report += "\n" + call;
      return 0;
    });
    if (child.status == 77) GTEST_SKIP() << "cannot run as an ordinary user here";
    ASSERT_EQ(child.status, 0);
    std::vector<std::string> expected = {c.outcome};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    std::vector<std::string> reported;
    std::istringstream lines(child.report);
    for (std::string line; std::getline(lines, line);) reported.push_back(line);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(folder.read("ro/zv24.lib"), c.content);
    EXPECT_EQ(folder_names("ro"), std::vector<std::string>{"zv24.lib"});
  }
  fs::permissions(folder.path() / "ro", fs::perms(0755));
}

// Another program's update lock, held by a child process until told to let
// go (a byte on `release`); `taken` gets a byte once it holds it.
struct LockHolder {
  pid_t pid = -1;
  int release = -1;
};

LockHolder hold_lock_in_child(const std::string& pc_path, const std::function<void()>& as = {}) {
  int taken[2];
  int release[2];
  if (::pipe(taken) != 0 || ::pipe(release) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    if (as) as();
    const platform::UpdateLock lock = platform::lock_for_update(pc_path);
    const char held = lock.busy() ? 'b' : 'h';
    if (::write(taken[1], &held, 1) != 1) ::_exit(1);
    char go;
    if (::read(release[0], &go, 1) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(taken[1]);
  ::close(release[0]);
  char held = 0;
  if (::read(taken[0], &held, 1) != 1 || held != 'h') {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return {};
  }
  ::close(taken[0]);
  return {child, release[1]};
}

void let_go(LockHolder& holder) {
  if (holder.pid < 0) return;
  const char go = 'g';
  if (::write(holder.release, &go, 1) != 1) ::kill(holder.pid, SIGKILL);
  ::close(holder.release);
  ::waitpid(holder.pid, nullptr, 0);
  holder.pid = -1;
}

TEST_F(FilesTest, AnUpdateLockExcludesEveryOtherHolderUntilItIsReleased) {
  platform::set_lock_wait_for_tests(150);
  folder.write("lib/zv24.lib", "old\r\n");
  fs::permissions(folder.path() / "lib/zv24.lib", fs::perms(0640));
  {
    // Another descriptor of this process (another thread) waits the
    // whole time and gives up.
    platform::UpdateLock first = platform::lock_for_update("LIB\\ZV24.LIB");
    EXPECT_FALSE(first.busy());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::lock_for_update("LIB\\ZV24.LIB").busy());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // Reading the file through another descriptor (and closing it) keeps
    // the lock.
    EXPECT_EQ(platform::read_file("LIB\\ZV24.LIB").bytes, "old\r\n");
    EXPECT_TRUE(platform::lock_for_update("lib\\zv24.lib").busy());
  }
  EXPECT_FALSE(platform::lock_for_update("LIB\\ZV24.LIB").busy()) << "released";

  // Another process.
  LockHolder holder = hold_lock_in_child("LIB\\ZV24.LIB");
  ASSERT_GE(holder.pid, 0);
  EXPECT_TRUE(platform::lock_for_update("LIB\\ZV24.LIB").busy());
  let_go(holder);
  EXPECT_FALSE(platform::lock_for_update("LIB\\ZV24.LIB").busy());

  // A holder that lets go within the wait is waited for.
  platform::set_lock_wait_for_tests(3000);
  holder = hold_lock_in_child("LIB\\ZV24.LIB");
  ASSERT_GE(holder.pid, 0);
  std::thread later([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    let_go(holder);
  });
  EXPECT_FALSE(platform::lock_for_update("LIB\\ZV24.LIB").busy());
  later.join();
  platform::set_lock_wait_for_tests(0);

  // The lock file stays beside the library, hidden, with its permission
  // bits, and is never listed; no other file is made.
  EXPECT_EQ(folder_names("lib"), (std::vector<std::string>{".zv24.lib.zentravi-lock", "zv24.lib"}));
  EXPECT_EQ(
      fs::status(folder.path() / "lib/.zv24.lib.zentravi-lock").permissions() & fs::perms::all,
      fs::perms(0640));
  EXPECT_EQ(platform::list_directory("LIB"), std::vector<std::string>{"zv24.lib"});
  EXPECT_TRUE(platform::is_lock_name(".zv24.lib.zentravi-lock"));
  EXPECT_FALSE(platform::is_temporary_name(".zv24.lib.zentravi-lock"));
  EXPECT_EQ(folder.read("lib/zv24.lib"), "old\r\n");
}

TEST_F(FilesTest, WhereTheFolderTakesNoLockFileTheLibraryItselfIsLocked) {
  // An ordinary user who may append to the library in place but make no
  // file beside it, against another such program and against one that may
  // (and so holds the lock file).
  platform::set_lock_wait_for_tests(150);
  fs::permissions(folder.path(), fs::perms(0755));
  folder.write("ro/zv24.lib", "old\r\n");
  fs::permissions(folder.path() / "ro/zv24.lib", fs::perms(0666));
  fs::permissions(folder.path() / "ro", fs::perms(0755));
  const auto as_nobody = [] {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(77);
    }
  };
  const int status = run_as_ordinary_user([](std::string&) {
                       const platform::UpdateLock first = platform::lock_for_update("RO\\ZV24.LIB");
                       if (first.busy()) return 1;
                       if (!platform::lock_for_update("RO\\ZV24.LIB").busy()) return 2;
                       return 0;
                     }).status;
  if (status == 77 || ::geteuid() != 0) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(folder_names("ro"), std::vector<std::string>{"zv24.lib"}) << "no lock file was made";

  // The owner of the folder holds the lock file and the library.
  fs::permissions(folder.path() / "ro", fs::perms(0755));
  {
    const platform::UpdateLock owner = platform::lock_for_update("RO\\ZV24.LIB");
    ASSERT_FALSE(owner.busy());
    EXPECT_EQ(run_as_ordinary_user([](std::string&) {
                return platform::lock_for_update("RO\\ZV24.LIB").busy() ? 0 : 1;
              }).status,
              0);
  }
  // And the other way round.
  LockHolder holder = hold_lock_in_child("RO\\ZV24.LIB", as_nobody);
  ASSERT_GE(holder.pid, 0);
  EXPECT_TRUE(platform::lock_for_update("RO\\ZV24.LIB").busy());
  let_go(holder);
  EXPECT_FALSE(platform::lock_for_update("RO\\ZV24.LIB").busy());
  platform::set_lock_wait_for_tests(0);
}

// Both functions answer with an errno value, 0 for success, so a missing folder (ENOENT) can be
// told from a file in its place (ENOTDIR).
TEST_F(FilesTest, FolderStatusAndMakingFolders) {
  folder.write("file.txt", "x");
  EXPECT_EQ(platform::folder_status("."), 0);
  EXPECT_EQ(platform::folder_status("\\"), 0);
  EXPECT_EQ(platform::folder_status("NOPE"), ENOENT);
  EXPECT_EQ(platform::folder_status("NOPE\\DEEPER"), ENOENT);
  EXPECT_EQ(platform::folder_status("FILE.TXT"), ENOTDIR);
  // Neither NEW nor PR exists yet: the missing parent is made as well, and both keep their typed
  // case.
  EXPECT_EQ(platform::make_folder("NEW\\PR"), 0);
  EXPECT_TRUE(fs::is_directory(folder.path() / "NEW" / "PR"));
  EXPECT_EQ(platform::folder_status("new\\pr"), 0) << "found without regard to case";
  // A file stands where the parent folder should be; any nonzero error will do.
  EXPECT_NE(platform::make_folder("FILE.TXT\\SUB"), 0);
}
