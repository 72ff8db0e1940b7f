#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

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
void (*write_step_hook)(WriteStep) = nullptr;

// The system calls a write goes through (a test may put its own in place).
const WriteCalls kSystemCalls = {
    .write = ::write, .fsync = ::fsync, .rename = ::rename, .ftruncate = ::ftruncate};
const WriteCalls* write_calls = &kSystemCalls;

void before_step(WriteStep step) {
  if (write_step_hook != nullptr) write_step_hook(step);
}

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
int write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (injected(write_injection, WriteStep::write)) return errno;
    ssize_t n = write_calls->write(fd, bytes.data() + done, bytes.size() - done);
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

// Gives the temporary file the old file's permission bits (and owner and
// group, where allowed), or those of a new file. Returns whether it has the
// old file's owner and group (always so for a new file).
bool copy_file_mode(int fd, const std::string& target) {
  struct stat old_file;
  if (::stat(target.c_str(), &old_file) != 0 || !S_ISREG(old_file.st_mode)) {
    ::fchmod(fd, new_file_mode());
    return true;
  }
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  if (now.st_uid != old_file.st_uid || now.st_gid != old_file.st_gid) {
    if (::fchown(fd, old_file.st_uid, old_file.st_gid) != 0) {
      // Not allowed to give the file away: at least its group, where we are
      // one of its members.
      if (::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid) != 0) {
      }
    }
    if (::fstat(fd, &now) != 0) return false;
  }
  // After the owner, since a change of owner clears the set-id bits.
  if ((now.st_mode & 07777) != (old_file.st_mode & 07777)) ::fchmod(fd, old_file.st_mode & 07777);
  return now.st_uid == old_file.st_uid && now.st_gid == old_file.st_gid;
}

// The folder of a file being written, opened once for the whole write: its
// listing (leftover temporary files) and, after the rename, its fsync.
struct Folder {
  explicit Folder(const std::string& dir)
      : fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd;
};

// Makes a completed rename durable; failure here loses nothing already
// visible, so it is not reported.
void sync_folder(const Folder& folder) {
  if (folder.fd >= 0) write_calls->fsync(folder.fd);
}

// The temporary files of a write: "." + the file's name + this tag + the
// writing process's number + "-" + six characters that mkostemp chooses.
constexpr const char* kTempTag = ".zentravi-";
constexpr size_t kTempRandom = 6;

// A path split into its folder ("dir/" or ".") and its last part.
struct FolderAndName {
  std::string dir;
  std::string base;
};

FolderAndName split_target(const std::string& target) {
  size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {".", target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// The companion file an update locks: "." + the file's name + this tag.
constexpr const char* kLockTag = ".zentravi-lock";

constexpr int kDefaultLockWaitMs = 5000;
int lock_wait = kDefaultLockWaitMs;

using Clock = std::chrono::steady_clock;

// Tries the advisory write lock of an open file (the whole file, owned by
// the open file): 0 taken, EWOULDBLOCK when another holds it, else the
// errno (EBADF: not open for writing).
int try_write_lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  const int err = errno;
  if (err == EAGAIN || err == EACCES) return EWOULDBLOCK;
  if (err != EINVAL) return err;
  // A system without locks of the open file: flock, also of the open file.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
}

// Takes the lock, waiting while another holds it until the deadline: 0,
// EWOULDBLOCK (still held then), or the errno.
int wait_for_lock(int fd, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    const int err = try_write_lock(fd);
    if (err != EWOULDBLOCK || Clock::now() >= deadline) return err;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

bool is_regular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Removes one leftover temporary file when nobody holds it locked: the
// lock is held while the name goes, so a writer that made the file a moment
// ago and locks it now finds it gone and makes another.
bool remove_if_unlocked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool removed = is_regular(fd) && try_write_lock(fd) == 0 && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

int remove_stale_beside(const std::string& target, const Folder& folder) {
  const FolderAndName parts = split_target(target);
  if (parts.base.empty() || folder.fd < 0) return 0;
  const int listing = ::dup(folder.fd);
  if (listing < 0) return 0;
  DIR* d = ::fdopendir(listing);
  if (d == nullptr) {
    ::close(listing);
    return 0;
  }
  const std::string prefix = "." + parts.base + kTempTag;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0 || !is_temporary_name(name) ||
        name.rfind(kTempTag) != prefix.size() - std::strlen(kTempTag)) {
      continue;
    }
    stale.push_back(name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : stale) removed += remove_if_unlocked(join_path(parts.dir, name));
  return removed;
}

// Makes a temporary file "<prefix><process number>-XXXXXX" and locks it;
// the lock tells a later run that the file is in use, whatever its name
// says. Returns its descriptor (its name in `temp`), or -1 with errno.
int make_locked_temporary(const std::string& prefix, std::string& temp) {
  for (;;) {
    temp = prefix + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    const int err = wait_for_lock(fd, Clock::now() + std::chrono::milliseconds(lock_wait));
    struct stat st;
    if (err == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    // Taken for a leftover and removed by another run's clean-up in the
    // moment before the lock: another name.
    ::close(fd);
    if (err != 0 && err != EWOULDBLOCK) {
      ::unlink(temp.c_str());
      errno = err;
      return -1;
    }
  }
}

// The lock file beside `target`, opened for writing; made when missing, with
// the permission bits (and group) of the file it locks, so that whoever may
// write the file may take its lock. -1 when the folder takes no new file.
int open_companion(const std::string& target) {
  const FolderAndName parts = split_target(target);
  const std::string path = join_path(parts.dir, "." + parts.base + kLockTag);
  for (int tries = 0; tries < 3; ++tries) {
    bool made = false;
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      made = fd >= 0;
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;  // made by another program a moment ago
      return -1;
    }
    if (!is_regular(fd)) {
      ::close(fd);
      return -1;
    }
    if (made) {
      struct stat locked;
      if (::stat(target.c_str(), &locked) == 0 && S_ISREG(locked.st_mode)) {
        if (::fchown(fd, static_cast<uid_t>(-1), locked.st_gid) != 0) {
        }  // a group we are no member of: the lock file keeps ours
        ::fchmod(fd, (locked.st_mode & 0666) | 0200);
      } else {
        ::fchmod(fd, new_file_mode() | 0200);
      }
    }
    return fd;
  }
  return -1;
}

// Whether the descriptor is the file that now stands at the path.
bool stands_at(int fd, const std::string& path) {
  struct stat open_file;
  struct stat named;
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// What one attempt at writing a file through a temporary file did.
struct Attempt {
  int err = 0;                 // 0: written
  bool temp_refused = false;   // the folder did not take the temporary file
  bool owner_differs = false;  // not written: it could not keep the owner
};

// One attempt at replacing `target` whole through a temporary file that is
// locked while it exists. With keep_owner, a temporary file that cannot
// take the old file's owner and group is given up before anything is
// written. On failure the temporary file is gone and the target untouched.
Attempt replace_once(const std::string& target, const Folder& folder, std::string_view bytes,
                     std::string_view tail, bool keep_owner) {
  Attempt attempt;
  const FolderAndName parts = split_target(target);
  if (parts.base.empty()) {
    attempt.err = EISDIR;
    return attempt;
  }
  std::string temp;
  const int fd = make_locked_temporary(join_path(parts.dir, "." + parts.base + kTempTag), temp);
  if (fd < 0) {
    attempt.err = errno;
    attempt.temp_refused = true;
    return attempt;
  }
  const bool owner_kept = copy_file_mode(fd, target);
  int err = 0;
  if (keep_owner && !owner_kept) {
    attempt.owner_differs = true;
  } else {
    before_step(WriteStep::write);
    err = write_all(fd, bytes);
    if (err == 0 && !tail.empty()) err = write_all(fd, tail);
    if (err == 0) before_step(WriteStep::sync);
    if (err == 0 && (injected(write_injection, WriteStep::sync) || write_calls->fsync(fd) != 0))
      err = errno;
    if (err == 0) before_step(WriteStep::rename);
    if (err == 0 && (injected(write_injection, WriteStep::rename) ||
                     write_calls->rename(temp.c_str(), target.c_str()) != 0)) {
      err = errno;
    }
  }
  if (err != 0 || attempt.owner_differs) ::unlink(temp.c_str());
  ::close(fd);
  attempt.err = err;
  if (err == 0 && !attempt.owner_differs) sync_folder(folder);
  return attempt;
}

// Appends to the file as it stands; a failed write is cut back to the old
// length, so the old lines and nothing else stay. 0 or the errno.
int append_in_place(const std::string& target, const std::string& added) {
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  const off_t old_size = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  before_step(WriteStep::write);
  int err = write_all(fd, added);
  if (err == 0 && (injected(write_injection, WriteStep::sync) || write_calls->fsync(fd) != 0))
    err = errno;
  if (err != 0 && old_size >= 0 && write_calls->ftruncate(fd, old_size) == 0)
    write_calls->fsync(fd);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// The permission rule of write_permission, on a Linux path.
int permission_error(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;  // a new file; the write tells the rest
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  // Marked read-only by its owner: not rewritten even where the system
  // would allow it (the superuser).
  if ((st.st_mode & 0222) == 0) return EACCES;
  return 0;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool refused_by_folder(const Attempt& attempt) {
  return attempt.temp_refused && (attempt.err == EACCES || attempt.err == EPERM);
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

void set_write_step_hook_for_tests(void (*hook)(WriteStep step)) { write_step_hook = hook; }

void set_write_calls_for_tests(const WriteCalls* calls) {
  write_calls = calls != nullptr ? calls : &kSystemCalls;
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
    result.error = err;
    if (verdict == Verdict::abandoned) {
      result.status = FileStatus::failed;
    } else if (err == ENOENT || err == ENOTDIR) {
      result.status = FileStatus::missing;
    } else {
      result.status = FileStatus::unreadable;
    }
    return result;
  }
}

bool write_file_atomic(const std::string& pc_path, const std::string& bytes) {
  int drive = split_pc_path(pc_path).drive;
  std::string target = replaced_file(to_linux_path(pc_path));
  const Folder folder(split_target(target).dir);
  remove_stale_beside(target, folder);
  for (;;) {
    int err = replace_once(target, folder, bytes, {}, false).err;
    if (err == 0) return true;
    if (ask_hook(err, drive, true) != Verdict::retry) return false;
  }
}

std::string error_text(int err) {
  std::string text = std::strerror(err);
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

int write_permission(const std::string& pc_path) {
  return permission_error(replaced_file(to_linux_path(pc_path)));
}

WriteResult check_replace(const std::string& pc_path) {
  const std::string target = replaced_file(to_linux_path(pc_path));
  if (int err = permission_error(target)) return {WriteProblem::file_read_only, err, false};
  const std::string dir = split_target(target).dir;
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int err = errno;
    if (err == EACCES || err == EPERM) return {WriteProblem::folder_read_only, err, false};
    return {WriteProblem::failed, err, false};
  }
  return {};
}

WriteResult replace_file(const std::string& pc_path, std::string_view bytes,
                         std::string_view tail) {
  const int drive = split_pc_path(pc_path).drive;
  const std::string target = replaced_file(to_linux_path(pc_path));
  const Folder folder(split_target(target).dir);
  remove_stale_beside(target, folder);
  if (int err = permission_error(target)) return {WriteProblem::file_read_only, err, false};
  for (;;) {
    const Attempt attempt = replace_once(target, folder, bytes, tail, false);
    if (attempt.err == 0) return {};
    if (refused_by_folder(attempt)) return {WriteProblem::folder_read_only, attempt.err, false};
    if (ask_hook(attempt.err, drive, true) != Verdict::retry)
      return {WriteProblem::failed, attempt.err, false};
  }
}

WriteResult append_file(const std::string& pc_path, const std::string& old_bytes,
                        const std::string& added) {
  const int drive = split_pc_path(pc_path).drive;
  const std::string target = replaced_file(to_linux_path(pc_path));
  const Folder folder(split_target(target).dir);
  remove_stale_beside(target, folder);
  const bool exists = file_exists(target);
  if (int err = permission_error(target)) return {WriteProblem::file_read_only, err, false};
  for (;;) {
    const Attempt attempt = replace_once(target, folder, old_bytes, added, exists);
    if (attempt.err == 0 && !attempt.owner_differs) return {};
    if (exists && (attempt.owner_differs || refused_by_folder(attempt))) break;
    if (ask_hook(attempt.err, drive, true) != Verdict::retry)
      return {WriteProblem::failed, attempt.err, false};
  }
  for (;;) {
    const int err = append_in_place(target, added);
    if (err == 0) return {WriteProblem::none, 0, true};
    if (ask_hook(err, drive, true) != Verdict::retry) return {WriteProblem::failed, err, false};
  }
}

bool is_lock_name(const std::string& name) {
  const size_t tag_length = std::strlen(kLockTag);
  return name.size() > tag_length + 1 && name[0] == '.' &&
         name.compare(name.size() - tag_length, tag_length, kLockTag) == 0;
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept
    : companion_fd_(other.companion_fd_), file_fd_(other.file_fd_), busy_(other.busy_) {
  other.companion_fd_ = -1;
  other.file_fd_ = -1;
}

UpdateLock& UpdateLock::operator=(UpdateLock&& other) noexcept {
  if (this != &other) {
    release();
    companion_fd_ = other.companion_fd_;
    file_fd_ = other.file_fd_;
    busy_ = other.busy_;
    other.companion_fd_ = -1;
    other.file_fd_ = -1;
  }
  return *this;
}

UpdateLock::~UpdateLock() { release(); }

void UpdateLock::release() {
  if (file_fd_ >= 0) ::close(file_fd_);
  if (companion_fd_ >= 0) ::close(companion_fd_);
  file_fd_ = -1;
  companion_fd_ = -1;
}

UpdateLock lock_for_update(const std::string& pc_path) {
  UpdateLock lock;
  const std::string target = replaced_file(to_linux_path(pc_path));
  if (split_target(target).base.empty()) return lock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(lock_wait);
  const auto give_up = [&lock] {
    lock.release();
    lock.busy_ = true;
    return std::move(lock);
  };
  lock.companion_fd_ = open_companion(target);
  if (lock.companion_fd_ >= 0) {
    const int err = wait_for_lock(lock.companion_fd_, deadline);
    if (err == EWOULDBLOCK) return give_up();
    if (err != 0) lock.release();  // a file system without locks: as if none
  }
  // The file itself, where it exists and may be written: without the
  // companion, taken again on the file that stands there after a
  // replacement made while this program waited.
  for (;;) {
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) break;
    const int err = is_regular(fd) ? wait_for_lock(fd, deadline) : EINVAL;
    if (err == EWOULDBLOCK) {
      ::close(fd);
      return give_up();
    }
    if (err == 0 && (lock.companion_fd_ >= 0 || stands_at(fd, target))) {
      lock.file_fd_ = fd;
      break;
    }
    ::close(fd);
    if (err != 0) break;
  }
  return lock;
}

int lock_wait_ms() { return lock_wait; }

void set_lock_wait_for_tests(int milliseconds) {
  lock_wait = milliseconds > 0 ? milliseconds : kDefaultLockWaitMs;
}

bool is_temporary_name(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t tag = name.rfind(kTempTag);
  if (tag == std::string::npos || tag < 2) return false;
  size_t pos = tag + std::strlen(kTempTag);
  const size_t digits = pos;
  while (pos < name.size() && std::isdigit(static_cast<unsigned char>(name[pos]))) ++pos;
  if (pos == digits || pos >= name.size() || name[pos] != '-') return false;
  ++pos;
  if (name.size() - pos != kTempRandom) return false;
  for (; pos < name.size(); ++pos)
    if (!std::isalnum(static_cast<unsigned char>(name[pos]))) return false;
  return true;
}

int remove_stale_temporary_files(const std::string& pc_path) {
  const std::string target = replaced_file(to_linux_path(pc_path));
  const Folder folder(split_target(target).dir);
  return remove_stale_beside(target, folder);
}

int folder_status(const std::string& pc_path) {
  struct stat st;
  if (::stat(to_linux_path(pc_path).c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int make_folder(const std::string& pc_path) {
  std::error_code error;
  std::filesystem::create_directories(to_linux_path(pc_path), error);
  return error.value();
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
