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

#include <optional>
#include <string>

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

enum class FileStatus { ok, missing, failed };

struct ReadResult {
  FileStatus status = FileStatus::missing;
  std::string bytes;  // the whole file, unchanged
};

// Reads a whole file. missing: it does not exist or cannot be opened for
// reading; failed: a device error the user abandoned.
ReadResult read_file(const std::string& pc_path);

// Writes a file whole: the content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the old file, so the old
// content survives any failure. Returns false (old file untouched) when the
// folder cannot be written or the device fails.
bool write_file_atomic(const std::string& pc_path, const std::string& bytes);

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

}  // namespace platform
