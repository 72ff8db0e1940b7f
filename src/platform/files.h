// Files as the program names them.
//
// Names in the settings keep their PC form ("..\PR", "\", "ZV24.LIB"): they
// are turned into Linux paths only when a file is opened. A backslash
// separates folders, a leading drive letter ("A:") is dropped, and a name
// that does not exist with its exact case is looked up without regard to case
// (so "..\PR\ZV24.LIB" finds ../pr/zv24.lib).
//
// Every operation that fails on a device (read-only file system, disk full,
// I/O error, medium gone) asks the device-error hook whether to try again; a
// missing file is not a device error.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "..\PR\ZV24.LIB" -> "../PR/ZV24.LIB" (with case-insensitive lookup of
// each part that exists on disk in another case).
std::string to_linux_path(const std::string& pc_path);

// The device-error hook: called while an operation fails on a device with
// the error code of the classic disk-error table (0 write protect, 2 drive
// not ready, 10 write fault, 11 read fault, 12 general failure, ...).
// Returns true to retry the operation, false to let it fail.
using DeviceErrorHook = bool (*)(bool is_disk, int drive, int error_code);
void set_device_error_hook(DeviceErrorHook hook);

// missing: the file (or a folder on its path) does not exist; unreadable:
// it exists but cannot be read (a folder, no permission); failed: a device
// error the user abandoned.
enum class FileStatus { ok, missing, unreadable, failed };

struct ReadResult {
  FileStatus status = FileStatus::missing;
  std::string bytes;  // the whole file, unchanged
  int error = 0;      // the errno when status is not ok
};

// Reads a whole file.
ReadResult read_file(const std::string& pc_path);

// The system's text for an errno, starting in lower case:
// error_text(ENOSPC) -> "no space left on device"
std::string error_text(int err);

// Writes a file whole: the content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the old file, so the old
// content survives any failure. Returns false (old file untouched) when the
// folder cannot be written or the device fails.
bool write_file_atomic(const std::string& pc_path, const std::string& bytes);

// Why a library write could not be done.
enum class WriteProblem {
  none,
  file_read_only,    // the user may not write the file
  folder_read_only,  // its folder takes no temporary file: no safe replacement
  failed,            // any other failure (missing folder, full disk, device)
};

struct WriteResult {
  WriteProblem problem = WriteProblem::none;
  int error = 0;          // the errno of the failure
  bool in_place = false;  // an append written into the file as it stands
  bool ok() const { return problem == WriteProblem::none; }
};

// Whether a file may be written by this user: its permission for the
// effective user, and a file with no write bit at all counts as read-only
// even for the superuser. Returns 0, or the errno (EACCES, EROFS, ...).
// A file that does not exist yet counts as writable.
int write_permission(const std::string& pc_path);

// Whether an existing file could be replaced safely now: it may be written
// (write_permission) and its folder takes a new file. Touches nothing.
WriteResult check_replace(const std::string& pc_path);

// Replaces the file's content by `bytes` followed by `tail` in one step, as
// write_file_atomic does, keeping the file's permission bits (and its owner
// and group where the system allows). Refuses a file the user may not write
// (file_read_only) and a folder that takes no temporary file
// (folder_read_only).
WriteResult replace_file(const std::string& pc_path, std::string_view bytes,
                         std::string_view tail = {});

// Adds `added` after `old_bytes`, the content the file holds (empty for a
// file that does not exist yet). Done as replace_file when the new file can
// keep the old one's owner and group; otherwise (a folder that takes no
// temporary file, a file of another owner) the bytes are appended to the
// file as it stands, which never touches its old lines; a failed append is
// cut back to the old length.
WriteResult append_file(const std::string& pc_path, const std::string& old_bytes,
                        const std::string& added);

// Whether a name is one of the temporary files the writes above make
// (".ZV24.LIB.zentravi-4711-a8Bc2Q"); such files are never listed.
bool is_temporary_name(const std::string& name);

// Whether a name is the lock file of an update (".ZV24.LIB.zentravi-lock");
// never listed either.
bool is_lock_name(const std::string& name);

// Removes the temporary files that earlier runs left beside the file when
// it was being written (killed before the rename): those that no process
// holds locked. A writer locks its temporary file from the moment it makes
// it until it is renamed or removed, so the lock tells a file in use,
// whatever process number its name carries (the number of a killed run may
// have gone to another process since). Every write above does this first.
// Returns how many were removed.
int remove_stale_temporary_files(const std::string& pc_path);

// The lock of one read-modify-write of a file (a save into a library): while
// it is held, no other program holding the same lock reads the file to
// change it, so a write made under it works on the file as it is on disk.
//
// The lock is an advisory write lock (fcntl, on the open file: two programs,
// two threads or two descriptors of one program exclude each other, and
// closing another descriptor of the file does not drop it; where the system
// has no such locks, flock). fcntl locks go through the NFS lock manager.
// It is taken on a companion file beside the file (".ZV24.LIB.zentravi-lock",
// made with the file's permission bits and group, and left there), since the
// file itself is replaced by a rename: a lock on it would stay with the old
// file. The file itself is locked as well, which also excludes a program
// that can only append to it in place; where the folder takes no companion
// file, that lock alone is taken, and taken again when the file was
// replaced meanwhile.
//
// Locks that cannot be taken because nothing may be written there (a
// read-only folder, file or file system) are left out: the write that
// follows fails with its own cause. Only another program's lock makes the
// update wait, at most lock_wait_ms(), and then `busy`.
class UpdateLock {
 public:
  UpdateLock() = default;
  UpdateLock(UpdateLock&& other) noexcept;
  UpdateLock& operator=(UpdateLock&& other) noexcept;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  ~UpdateLock();  // releases the lock

  bool busy() const { return busy_; }

 private:
  friend UpdateLock lock_for_update(const std::string& pc_path);
  void release();
  int companion_fd_ = -1;
  int file_fd_ = -1;
  bool busy_ = false;
};

// Takes the update lock of a file, waiting while another program holds it.
UpdateLock lock_for_update(const std::string& pc_path);

// How long an update waits for another program's lock (a few seconds);
// tests shorten it.
int lock_wait_ms();
void set_lock_wait_for_tests(int milliseconds);  // 0 puts the default back

// Whether the folder exists: 0, or the errno (ENOENT when it or a folder on
// its way is missing, ENOTDIR when it is a file, EACCES, ...).
int folder_status(const std::string& pc_path);

// Makes the folder and any missing folder on its way. 0, or the errno.
int make_folder(const std::string& pc_path);

// Whether the path names a folder that can be listed.
bool is_directory(const std::string& pc_path);

// Finds a help or data file: the current folder first, then the installed
// data folder beside the program (<program folder>/../share/zentravi), then
// the data folder the program was built for. The name is matched without
// regard to case in each folder. Returns the path to open, or nothing.
std::optional<std::string> find_data_file(const std::string& name);

// Test seams: make the next `times` attempts fail with errno `err` at one
// step, as a failing device would. 0 times switches the injection off.
enum class WriteStep { write, sync, rename };
void inject_write_error_for_tests(int err, int times, WriteStep step = WriteStep::write);
void inject_read_error_for_tests(int err, int times);
// Called at each step of every write before the step is taken (tests stop
// the process there, as a kill would); nullptr switches it off.
void set_write_step_hook_for_tests(void (*hook)(WriteStep step));
// The system calls every write above makes, in place of the system's own
// (a test records their order or fails one part-way, as a full disk does);
// nullptr puts the system's back. The table must outlive its use.
struct WriteCalls {
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);  // the file's and, after a rename, its folder's
  int (*rename)(const char* from, const char* to);
  int (*ftruncate)(int fd, off_t length);  // the cut-back of a failed append
};
void set_write_calls_for_tests(const WriteCalls* calls);

}  // namespace platform
