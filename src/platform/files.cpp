#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/text.h"

#ifndef ZV_DATA_DIR
#define ZV_DATA_DIR "/usr/local/share/zentravi"
#endif

namespace platform {

namespace {

constexpr int kDefaultDrive = 2;  // drive C

DeviceErrorHook device_hook = nullptr;

// What the test seams inject: errno `err` for the next `times` attempts.
struct Injection {
  int err = 0;
  int times = 0;
  WriteStep step = WriteStep::write;
};
Injection write_injection;
Injection read_injection;

// Whether an injected failure is due at this step; uses one up and sets errno.
bool injected(Injection& inj, WriteStep step) {
  if (inj.times <= 0 || inj.step != step) return false;
  --inj.times;
  errno = inj.err;
  return true;
}

// A PC-form path split into its drive number and the path with "/".
struct PcName {
  int drive = kDefaultDrive;
  std::string slashed;
};

// "A:\X\Y" -> {0, "/X/Y"}; "..\PR" -> {2, "../PR"}; "B:" -> {1, "."}.
PcName split_pc_path(const std::string& pc_path) {
  PcName name;
  name.slashed = pc_path;
  if (pc_path.size() >= 2 && std::isalpha(static_cast<unsigned char>(pc_path[0])) &&
      pc_path[1] == ':') {
    name.drive = std::toupper(static_cast<unsigned char>(pc_path[0])) - 'A';
    name.slashed.erase(0, 2);
    if (name.slashed.empty()) name.slashed.push_back('.');
  }
  std::replace(name.slashed.begin(), name.slashed.end(), '\\', '/');
  return name;
}

// "dir" + "name" -> "dir/name"; "" + "name" -> "name"; "/" + "name" -> "/name".
std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` without regard to case; of several,
// the first in sorted order, so the choice does not depend on the file
// system's order. Nothing when none matches or the folder cannot be read.
std::optional<std::string> find_nocase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (equals_nocase(entry, name) && (!best || entry < *best)) best = entry;
  }
  ::closedir(d);
  return best;
}

// Gives each part of a Linux path the case it has on disk, as long as the
// parts before it exist; parts that do not exist stay as typed.
std::string resolve_case(const std::string& path) {
  if (path.empty()) return path;
  std::string out = path[0] == '/' ? "/" : "";
  bool parents_exist = true;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;  // "a//b" and a leading "/"
    std::string candidate = join_path(out, part);
    if (parents_exist && part != "." && part != ".." && !path_exists(candidate)) {
      std::optional<std::string> match = find_nocase(out, part);
      if (match) {
        candidate = join_path(out, *match);
      } else {
        parents_exist = false;
      }
    }
    out = candidate;
  }
  if (path.back() == '/' && out.back() != '/') out += '/';
  return out;
}

// The classic disk-error code for an errno that means a failing device,
// or -1 when the errno is an ordinary failure (missing file, no permission).
int device_error_code(int err, bool writing) {
  switch (err) {
    case EROFS:
      return 0;  // write protect
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 2;  // drive open/empty
    case ENOSPC:
    case EDQUOT:
      return 10;  // write fault
    case EIO:
      return writing ? 10 : 11;  // write fault / read fault
    case ESTALE:
    case EREMOTEIO:
    case ENOLINK:
    case ECOMM:
    case ENOTCONN:
    case EMEDIUMTYPE:
    case EUCLEAN:
      return 12;  // general failure
    default:
      return -1;
  }
}

enum class Verdict { retry, abandoned, not_device };

// Asks the device-error hook about a failure with errno `err`.
Verdict ask_hook(int err, int drive, bool writing) {
  int code = device_error_code(err, writing);
  if (code < 0) return Verdict::not_device;
  if (device_hook != nullptr && device_hook(true, drive, code)) return Verdict::retry;
  return Verdict::abandoned;
}

// One attempt at reading a whole file; 0 on success, else the errno.
int read_once(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (injected(read_injection, WriteStep::write)) return errno;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  ::close(fd);
  return err;
}

// Writes all bytes to fd; 0 or the errno.
int write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (injected(write_injection, WriteStep::write)) return errno;
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  if (bytes.empty() && injected(write_injection, WriteStep::write)) return errno;
  return 0;
}

// The permission bits a newly created file gets (0666 less the umask).
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file a write to `target` must replace: a symbolic link is followed so
// that the link stays and the file it names gets the new content.
std::string replaced_file(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char resolved[PATH_MAX];
  if (::realpath(target.c_str(), resolved) == nullptr) return target;
  return resolved;
}

// Gives the temporary file the old file's permission bits (and owner, where
// allowed), or those of a new file.
void copy_file_mode(int fd, const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not the owner: the file becomes ours, which is all we can do.
    }
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    ::fchmod(fd, new_file_mode());
  }
}

// Makes a completed rename durable; failure here loses nothing already
// visible, so it is not reported.
void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the temporary file's content and closes it; 0 or the errno.
int fill_temp_file(int fd, const std::string& target, const std::string& bytes) {
  copy_file_mode(fd, target);
  int err = write_all(fd, bytes);
  if (err == 0 && (injected(write_injection, WriteStep::sync) || ::fsync(fd) != 0)) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// One attempt at replacing `target` whole; 0 on success, else the errno.
// On failure the temporary file is gone and the target is untouched.
int write_once(const std::string& target, const std::string& bytes) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return EISDIR;
  std::string temp = join_path(dir, "." + base + ".XXXXXX");
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fill_temp_file(fd, target, bytes);
  if (err == 0 && (injected(write_injection, WriteStep::rename) ||
                   ::rename(temp.c_str(), target.c_str()) != 0)) {
    err = errno;
  }
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  sync_folder(dir);
  return 0;
}

// A regular file (or a link to one) that can be opened as a data file.
bool is_plain_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The folder the running program lives in, or "" when it cannot be told.
std::string program_folder() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace

std::string to_linux_path(const std::string& pc_path) {
  return resolve_case(split_pc_path(pc_path).slashed);
}

void set_device_error_hook(DeviceErrorHook hook) { device_hook = hook; }

void inject_write_error_for_tests(int err, int times, WriteStep step) {
  write_injection = Injection{err, times, step};
}

void inject_read_error_for_tests(int err, int times) {
  read_injection = Injection{err, times, WriteStep::write};
}

ReadResult read_file(const std::string& pc_path) {
  int drive = split_pc_path(pc_path).drive;
  std::string path = to_linux_path(pc_path);
  ReadResult result;
  for (;;) {
    int err = read_once(path, result.bytes);
    if (err == 0) {
      result.status = FileStatus::ok;
      return result;
    }
    Verdict verdict = ask_hook(err, drive, false);
    if (verdict == Verdict::retry) continue;
    result.bytes.clear();
    result.status = verdict == Verdict::abandoned ? FileStatus::failed : FileStatus::missing;
    return result;
  }
}

bool write_file_atomic(const std::string& pc_path, const std::string& bytes) {
  int drive = split_pc_path(pc_path).drive;
  std::string target = replaced_file(to_linux_path(pc_path));
  for (;;) {
    int err = write_once(target, bytes);
    if (err == 0) return true;
    if (ask_hook(err, drive, true) != Verdict::retry) return false;
  }
}

bool is_directory(const std::string& pc_path) {
  std::string path = to_linux_path(pc_path);
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return false;
  ::closedir(d);
  return true;
}

std::optional<std::string> find_data_file(const std::string& name) {
  std::string slashed = split_pc_path(name).slashed;
  std::string here = resolve_case(slashed);
  if (is_plain_file(here)) return here;
  if (!slashed.empty() && slashed[0] == '/') return std::nullopt;
  std::string folders[2] = {"", ZV_DATA_DIR};
  std::string program = program_folder();
  if (!program.empty()) folders[0] = program + "/../share/zentravi";
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = resolve_case(join_path(folder, slashed));
    if (is_plain_file(path)) return path;
  }
  return std::nullopt;
}

}  // namespace platform
