#include "check/ngspice_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <ngspice/sharedspice.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/text.h"

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

// Instances of ngspice one process starts at most, and instances whose
// halted run is still going: beyond them the check waits for a new start of
// the program rather than pile up threads that compute for nothing.
constexpr int kMaxInstances = 16;
constexpr int kMaxRunaways = 2;

// The file name a private copy of the library gets: the sanitizer build's
// leak suppression names it.
constexpr const char* kCopyName = "libngspice.so.0";
// The code model behind POLY sources, which the spinit would load.
constexpr const char* kPolyModel = "spice2poly.cm";

// A library file as its name loaded it: its handle, the file the loader
// found and the POLY code model beside it ("" when there is none). Fresh
// instances are copies of these files.
struct Origin {
  void* handle = nullptr;
  std::string file;
  std::string poly_model;
};

// One started ngspice: its library's entry points and what its callbacks
// report. Callbacks come from ngspice's own threads as well as from this
// one, so everything they touch is guarded by `mutex`. An instance is never
// freed: the library it runs in cannot be unloaded, and a thread that would
// not stop may still call back until the process ends.
struct Instance {
  std::string name;        // the name it was loaded by
  Origin origin;           // the files it was started from
  void* handle = nullptr;  // origin.handle, or the handle of a private copy
  decltype(&ngSpice_Init) init = nullptr;
  decltype(&ngSpice_Command) command = nullptr;
  decltype(&ngSpice_Circ) circuit = nullptr;
  decltype(&ngGet_Vec_Info) vector = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  bool thread_ended = true;  // the background thread reported its end
  pid_t thread_id = 0;       // the background thread while it runs
  bool exited = false;       // ngspice ended itself
  int exit_status = 0;
  bool stuck = false;    // a halted run did not stop
  bool retired = false;  // set aside; what it prints is dropped
  std::vector<PrintedLine> printed;
};

Instance* instances[kMaxInstances] = {};
int instance_count = 0;
Instance* current = nullptr;

Instance& of(void* user) { return *static_cast<Instance*>(user); }

std::string lower(std::string_view text) {
  std::string l(text);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// ngspice prefixes each line with the stream it was written to.
int on_print(char* text, int, void* user) {
  if (text == nullptr) return 0;
  Instance& in = of(user);
  std::string_view line(text);
  bool error_stream = false;
  if (line.rfind("stderr ", 0) == 0) {
    error_stream = true;
    line.remove_prefix(7);
  } else if (line.rfind("stdout ", 0) == 0) {
    line.remove_prefix(7);
  }
  std::lock_guard<std::mutex> lock(in.mutex);
  if (in.retired) return 0;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('\n', start);
    std::string piece(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    in.printed.push_back(PrintedLine{error_stream, std::move(piece)});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}

// Progress ("tran 34.5%"): not kept.
int on_status(char*, int, void*) { return 0; }

int on_exit(int status, NG_BOOL, NG_BOOL, int, void* user) {
  Instance& in = of(user);
  std::lock_guard<std::mutex> lock(in.mutex);
  in.exited = true;
  in.exit_status = status;
  in.thread_ended = true;
  in.changed.notify_all();
  return 0;
}

// ngspice calls this from its background thread, with false when the
// thread starts and with true when it ends.
int on_thread(NG_BOOL ended, int, void* user) {
  Instance& in = of(user);
  std::lock_guard<std::mutex> lock(in.mutex);
  if (ended) {
    in.thread_ended = true;
    in.thread_id = 0;
  } else {
    in.thread_id = gettid();
  }
  in.changed.notify_all();
  return 0;
}

template <typename T>
T symbol(void* handle, const char* name) {
  return reinterpret_cast<T>(dlsym(handle, name));
}

std::string install_hint(const std::string& why) {
  return platform::format_text("ngspice cannot be loaded (%s): install the Debian package %s",
                               why.c_str(), kNgspicePackage);
}

bool usable(Instance& in) {
  std::lock_guard<std::mutex> lock(in.mutex);
  return !in.exited && !in.stuck && !in.retired;
}

bool waits_for_thread(Instance& in, Deadline deadline) {
  std::unique_lock<std::mutex> lock(in.mutex);
  return in.changed.wait_until(lock, deadline, [&] { return in.thread_ended; });
}

int runaways() {
  int n = 0;
  for (int i = 0; i < instance_count; ++i) {
    std::lock_guard<std::mutex> lock(instances[i]->mutex);
    if (instances[i]->stuck && !instances[i]->thread_ended) ++n;
  }
  return n;
}

// The file a handle was loaded from, as the loader found it.
std::string file_of(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
    return "";
  return map->l_name;
}

// The POLY code model of an ngspice built with XSPICE, in the folder of
// code models beside the library ("" when there is none).
std::string poly_model_beside(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  for (const char* sub : {"ngspice", "spice"}) {
    const std::filesystem::path model = folder / sub / kPolyModel;
    std::error_code ec;
    if (std::filesystem::is_regular_file(model, ec)) return model.string();
  }
  return "";
}

// A folder of the program's own, made for one start of ngspice and removed
// with everything put into it when it goes out of scope.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::vector<std::string> bases;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/')
      bases.push_back(tmp);
    for (const char* base : {"/tmp", "/var/tmp", "/dev/shm"}) bases.push_back(base);
    for (const std::string& base : bases) {
      std::string name = base + "/zentravi-ngspice-XXXXXX";
      if (mkdtemp(name.data()) != nullptr) {
        path_ = name;
        return;
      }
      problem_ =
          platform::format_text("no private folder in %s: %s", base.c_str(), std::strerror(errno));
    }
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }
  std::string file(const char* name) const { return path_ + "/" + name; }

  // Puts a copy of the file into the folder; "" or why not.
  std::string copy(const std::string& from, const char* name) const {
    std::error_code ec;
    std::filesystem::copy_file(from, file(name), ec);
    return ec ? from + ": " + ec.message() : "";
  }
  // Puts an empty file into the folder; "" or why not.
  std::string empty_file(const char* name) const {
    const int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return file(name) + ": " + std::strerror(errno);
    close(fd);
    return "";
  }

 private:
  std::string path_;
  std::string problem_;
};

// While it lives, the current folder is the private folder and the
// variables through which ngspice finds start-up files point into it:
// SPICE_SCRIPTS (where the spinit is looked for) unless the spinit is
// wanted, SPICE_USERINIT_DIR and HOME (where newer versions look for a
// .spiceinit). The folder holds an empty .spiceinit, which is found before
// any other: older versions look in the home folder of the password entry
// only when the current folder has none. The destructor puts the folder
// and the variables back as they were.
class StartingPlace {
 public:
  StartingPlace(const PrivateFolder& folder, bool keep_spinit) {
    std::error_code ec;
    previous_path_ = std::filesystem::current_path(ec);
    previous_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (previous_ < 0) {
      problem_ = std::string("the current folder cannot be returned to: ") + std::strerror(errno);
      return;
    }
    problem_ = folder.empty_file(".spiceinit");
    if (!problem_.empty()) return;
    const char* names[] = {"SPICE_SCRIPTS", "SPICE_USERINIT_DIR", "HOME"};
    for (const char* name : names) {
      if (keep_spinit && std::strcmp(name, "SPICE_SCRIPTS") == 0) continue;
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      setenv(name, folder.path().c_str(), 1);
    }
    if (chdir(folder.path().c_str()) != 0) {
      problem_ = folder.path() + ": " + std::strerror(errno);
      return;
    }
    entered_ = true;
  }
  ~StartingPlace() {
    if (previous_ >= 0) {
      if (entered_ && fchdir(previous_) != 0 &&
          (previous_path_.empty() || chdir(previous_path_.c_str()) != 0))
        std::abort();  // no folder to go on in: relative names would reach the wrong files
      close(previous_);
    }
    for (const Saved& s : saved_) {
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  StartingPlace(const StartingPlace&) = delete;
  StartingPlace& operator=(const StartingPlace&) = delete;

  const std::string& problem() const { return problem_; }

 private:
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::filesystem::path previous_path_;
  int previous_ = -1;
  bool entered_ = false;
  std::vector<Saved> saved_;
  std::string problem_;
};

// Initialises a loaded library in the private folder, with the POLY code
// model of that path ("" none). Returns the instance, or null with the
// reason in `problem`.
Instance* start(void* handle, const Origin& origin, const std::string& name,
                const std::string& poly_model, const PrivateFolder& folder, bool read_spinit,
                std::string& problem) {
  auto init = symbol<decltype(&ngSpice_Init)>(handle, "ngSpice_Init");
  auto command = symbol<decltype(&ngSpice_Command)>(handle, "ngSpice_Command");
  auto circuit = symbol<decltype(&ngSpice_Circ)>(handle, "ngSpice_Circ");
  auto vector = symbol<decltype(&ngGet_Vec_Info)>(handle, "ngGet_Vec_Info");
  if (init == nullptr || command == nullptr || circuit == nullptr || vector == nullptr) {
    problem = install_hint(name + " is not the ngspice shared library");
    return nullptr;
  }
  auto* in = new Instance;
  in->name = name;
  in->origin = origin;
  in->handle = handle;
  in->init = init;
  in->command = command;
  in->circuit = circuit;
  in->vector = vector;
  instances[instance_count++] = in;
  {
    const StartingPlace place(folder, read_spinit);
    if (!place.problem().empty()) {
      problem = "ngspice cannot be started safely (" + place.problem() + ")";
      in->retired = true;
      return nullptr;
    }
    // Versions that can be told to skip the start-up files are told so.
    if (auto skip = symbol<int (*)()>(handle, "ngSpice_nospiceinit")) skip();
    if (!read_spinit)
      if (auto skip = symbol<int (*)()>(handle, "ngSpice_nospinit")) skip();
    if (in->init(on_print, on_status, on_exit, nullptr, nullptr, on_thread, in) != 0) {
      std::lock_guard<std::mutex> lock(in->mutex);
      in->exited = true;
    }
  }
  // The spinit is not read, so the code model it would load for POLY
  // sources is loaded here.
  if (!read_spinit && !poly_model.empty()) {
    std::string load = "codemodel " + poly_model;
    in->command(load.data());
  }
  // The greeting is not part of any check; a code model that did not load
  // makes the start fail.
  std::string complaint;
  {
    std::lock_guard<std::mutex> lock(in->mutex);
    for (const PrintedLine& line : in->printed)
      if (complaint.empty() && reports_problem(line.text)) complaint = line.text;
    in->printed.clear();
  }
  if (!complaint.empty()) {
    problem = "ngspice did not start: " + complaint;
    std::lock_guard<std::mutex> lock(in->mutex);
    in->retired = true;
    return nullptr;
  }
  return in;
}

// A fresh instance of a library that broke: a private copy of its file,
// loaded as a library of its own and initialised.
Instance* start_fresh(const Instance& broken, const std::string& name, bool read_spinit,
                      std::string& problem) {
  if (instance_count >= kMaxInstances) {
    problem = platform::format_text(
        "ngspice was started %d times; start the program again to check models", kMaxInstances);
    return nullptr;
  }
  if (runaways() >= kMaxRunaways) {
    problem =
        "ngspice is still busy with halted runs that did not stop; check again later or "
        "start the program again";
    return nullptr;
  }
  const PrivateFolder folder;
  if (folder.path().empty()) {
    problem = "ngspice cannot be started afresh (" + folder.problem() + ")";
    return nullptr;
  }
  const Origin& origin = broken.origin;
  problem = folder.copy(origin.file, kCopyName);
  std::string poly_model;
  if (problem.empty() && !origin.poly_model.empty()) {
    // The code model keeps a pointer into the instance that loaded it: each
    // instance loads a copy of its own.
    problem = folder.copy(origin.poly_model, kPolyModel);
    poly_model = folder.file(kPolyModel);
  }
  if (!problem.empty()) {
    problem = "ngspice cannot be started afresh (" + problem + ")";
    return nullptr;
  }
  void* handle = dlopen(folder.file(kCopyName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    problem = std::string("ngspice cannot be started afresh (") + (why != nullptr ? why : "") + ")";
    return nullptr;
  }
  return start(handle, origin, name, poly_model, folder, read_spinit, problem);
}

void retire(Instance& in) {
  std::lock_guard<std::mutex> lock(in.mutex);
  in.retired = true;
  in.printed.clear();
}

// The instance the commands go to from now on; one that broke is retired.
void make_current(Instance* in) {
  if (current != nullptr && current != in && !usable(*current)) retire(*current);
  current = in;
}

}  // namespace

bool spinit_requested() {
  const char* value = std::getenv("ZENTRAVI_SPINIT");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool reports_problem(std::string_view line) {
  const std::string l = lower(line);
  const size_t first = l.find_first_not_of(" \t");
  if (first != std::string::npos && l.compare(first, 5, "note:") == 0) return false;
  return l.find("error") != std::string::npos || l.find("warning") != std::string::npos ||
         l.find("failed!") != std::string::npos || l.find("aborted") != std::string::npos;
}

std::string load_ngspice(const std::string& library_name, bool read_spinit) {
  if (current != nullptr && current->name == library_name && usable(*current)) return "";
  void* handle = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return install_hint(why != nullptr ? why : library_name + " not found");
  }
  // The library may have been started before, under this name or another.
  Instance* known = nullptr;
  Instance* working = nullptr;
  for (int i = 0; i < instance_count; ++i) {
    if (instances[i]->origin.handle != handle) continue;
    known = instances[i];
    if (usable(*known)) working = known;
  }
  std::string problem;
  if (known != nullptr) {
    dlclose(handle);  // it holds a reference already
    if (working == nullptr) working = start_fresh(*known, library_name, read_spinit, problem);
    if (working == nullptr) return problem;
    make_current(working);
    working->name = library_name;
    return "";
  }
  if (instance_count >= kMaxInstances) {
    dlclose(handle);
    return platform::format_text(
        "ngspice was started %d times; start the program again to check models", kMaxInstances);
  }
  Origin origin;
  origin.handle = handle;
  origin.file = file_of(handle);
  origin.poly_model = poly_model_beside(origin.file);
  const PrivateFolder folder;
  if (folder.path().empty()) {
    dlclose(handle);
    return "ngspice cannot be started safely (" + folder.problem() + ")";
  }
  Instance* in =
      start(handle, origin, library_name, origin.poly_model, folder, read_spinit, problem);
  if (in == nullptr) {
    if (instance_count == 0 || instances[instance_count - 1]->handle != handle) dlclose(handle);
    return problem;
  }
  make_current(in);
  return "";
}

void retire_ngspice() {
  if (current != nullptr) retire(*current);
  current = nullptr;
}

bool ngspice_circuit(const std::vector<std::string>& lines) {
  if (current == nullptr || !usable(*current)) return false;
  std::vector<std::string> copies = lines;
  std::vector<char*> pointers;
  for (std::string& line : copies) pointers.push_back(line.data());
  pointers.push_back(nullptr);
  return current->circuit(pointers.data()) == 0;
}

RunResult ngspice_background(const std::string& command, Deadline deadline) {
  if (current == nullptr || !usable(*current)) return RunResult::failed;
  Instance& in = *current;
  if (Clock::now() >= deadline) return RunResult::timed_out;
  {
    std::lock_guard<std::mutex> lock(in.mutex);
    in.thread_ended = false;
  }
  std::string text = "bg_" + command;
  if (in.command(text.data()) != 0) {
    std::lock_guard<std::mutex> lock(in.mutex);
    in.thread_ended = true;
    return RunResult::failed;
  }
  if (waits_for_thread(in, deadline)) {
    std::lock_guard<std::mutex> lock(in.mutex);
    return in.exited ? RunResult::failed : RunResult::done;
  }
  const Deadline halted = Clock::now() + kHaltAllowance;
  char halt[] = "bg_halt";
  in.command(halt);
  if (!waits_for_thread(in, halted)) {
    std::lock_guard<std::mutex> lock(in.mutex);
    in.stuck = true;
    // It computes on until it reaches a point where ngspice looks at the
    // halt; meanwhile it takes only what the rest of the machine leaves.
    if (in.thread_id != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(in.thread_id), 19);
  }
  return RunResult::timed_out;
}

bool ngspice_command(const std::string& command) {
  if (current == nullptr || !usable(*current)) return false;
  std::string text = command;
  return current->command(text.data()) == 0;
}

std::optional<std::vector<double>> ngspice_vector(const std::string& name) {
  if (current == nullptr || !usable(*current)) return std::nullopt;
  std::string text = name;
  const pvector_info info = current->vector(text.data());
  if (info == nullptr || info->v_length < 0) return std::nullopt;
  std::vector<double> values(static_cast<size_t>(info->v_length));
  for (int i = 0; i < info->v_length; ++i) {
    if (info->v_realdata != nullptr) {
      values[i] = info->v_realdata[i];
    } else if (info->v_compdata != nullptr) {
      values[i] = info->v_compdata[i].cx_real;
    } else {
      return std::nullopt;
    }
  }
  return values;
}

std::vector<PrintedLine> take_printed_lines() {
  std::vector<PrintedLine> lines;
  if (current == nullptr) return lines;
  std::lock_guard<std::mutex> lock(current->mutex);
  lines.swap(current->printed);
  return lines;
}

std::string ngspice_broken() {
  if (current == nullptr) return "";
  std::lock_guard<std::mutex> lock(current->mutex);
  if (current->exited)
    return platform::format_text("ngspice ended itself (status %d)", current->exit_status);
  if (current->stuck) return "ngspice did not stop a halted run";
  return "";
}

void reset_ngspice_output() { take_printed_lines(); }

}  // namespace check

#if defined(__SANITIZE_ADDRESS__)
#define ZV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_LEAK_CHECKED 1
#endif
#endif

#ifdef ZV_LEAK_CHECKED
// ngspice is not built with the sanitizers and keeps memory of its own to
// the end of the process; the leak checker is told to ignore leaks
// allocated inside the library, and only those (a private copy of it bears
// the same file name).
// The list of suppressions used is not printed at every exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libngspice.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
