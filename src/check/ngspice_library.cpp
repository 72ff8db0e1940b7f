#include "check/ngspice_library.h"

#include <dlfcn.h>
#include <ngspice/sharedspice.h>

#include <cctype>
#include <condition_variable>
#include <mutex>

#include "platform/text.h"

namespace check {

namespace {

// How long a halted run may take to stop before ngspice counts as stuck.
constexpr auto kHaltGrace = std::chrono::seconds(5);

// The loaded library: its entry points and what its callbacks report. One
// instance; the callbacks come from ngspice's own threads as well as from
// this one, so everything they touch is guarded by `mutex`.
struct NgspiceLibrary {
  std::string name;  // the name it was loaded by
  void* handle = nullptr;
  decltype(&ngSpice_Init) init = nullptr;
  decltype(&ngSpice_Command) command = nullptr;
  decltype(&ngSpice_Circ) circuit = nullptr;
  decltype(&ngGet_Vec_Info) vector = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  bool thread_ended = true;  // the background thread reported its end
  bool exited = false;       // ngspice ended itself
  int exit_status = 0;
  bool stuck = false;  // a halted run did not stop
  std::vector<PrintedLine> printed;
};

NgspiceLibrary library;

std::string lower(std::string_view text) {
  std::string l(text);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// ngspice prefixes each line with the stream it was written to.
int on_print(char* text, int, void*) {
  if (text == nullptr) return 0;
  std::string_view line(text);
  bool error_stream = false;
  if (line.rfind("stderr ", 0) == 0) {
    error_stream = true;
    line.remove_prefix(7);
  } else if (line.rfind("stdout ", 0) == 0) {
    line.remove_prefix(7);
  }
  std::lock_guard<std::mutex> lock(library.mutex);
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('\n', start);
    std::string piece(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    library.printed.push_back(PrintedLine{error_stream, std::move(piece)});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}

// Progress ("tran 34.5%"): not kept.
int on_status(char*, int, void*) { return 0; }

int on_exit(int status, NG_BOOL, NG_BOOL, int, void*) {
  std::lock_guard<std::mutex> lock(library.mutex);
  library.exited = true;
  library.exit_status = status;
  library.thread_ended = true;
  library.changed.notify_all();
  return 0;
}

// ngspice calls this with false when its background thread starts and with
// true when it has ended.
int on_thread(NG_BOOL ended, int, void*) {
  std::lock_guard<std::mutex> lock(library.mutex);
  if (ended) library.thread_ended = true;
  library.changed.notify_all();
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

bool waits_for_thread(Deadline deadline) {
  std::unique_lock<std::mutex> lock(library.mutex);
  return library.changed.wait_until(lock, deadline, [] { return library.thread_ended; });
}

}  // namespace

bool reports_problem(std::string_view line) {
  const std::string l = lower(line);
  const size_t first = l.find_first_not_of(" \t");
  if (first != std::string::npos && l.compare(first, 5, "note:") == 0) return false;
  return l.find("error") != std::string::npos || l.find("warning") != std::string::npos ||
         l.find("failed!") != std::string::npos || l.find("aborted") != std::string::npos;
}

std::string load_ngspice(const std::string& library_name) {
  if (library.handle != nullptr && library.name == library_name) return "";
  void* handle = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return install_hint(why != nullptr ? why : library_name + " not found");
  }
  if (handle == library.handle) {
    // The same library under another name: one reference is enough.
    dlclose(handle);
    library.name = library_name;
    return "";
  }
  NgspiceLibrary& l = library;
  auto init = symbol<decltype(&ngSpice_Init)>(handle, "ngSpice_Init");
  auto command = symbol<decltype(&ngSpice_Command)>(handle, "ngSpice_Command");
  auto circuit = symbol<decltype(&ngSpice_Circ)>(handle, "ngSpice_Circ");
  auto vector = symbol<decltype(&ngGet_Vec_Info)>(handle, "ngGet_Vec_Info");
  if (init == nullptr || command == nullptr || circuit == nullptr || vector == nullptr) {
    dlclose(handle);
    return install_hint(library_name + " is not the ngspice shared library");
  }
  l.name = library_name;
  l.handle = handle;
  l.init = init;
  l.command = command;
  l.circuit = circuit;
  l.vector = vector;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    l.thread_ended = true;
    l.exited = false;
    l.stuck = false;
  }
  if (l.init(on_print, on_status, on_exit, nullptr, nullptr, on_thread, nullptr) != 0) {
    std::lock_guard<std::mutex> lock(l.mutex);
    l.exited = true;
  }
  // The greeting is not part of any check.
  take_printed_lines();
  return ngspice_broken();
}

bool ngspice_circuit(const std::vector<std::string>& lines) {
  if (library.handle == nullptr || !ngspice_broken().empty()) return false;
  std::vector<std::string> copies = lines;
  std::vector<char*> pointers;
  for (std::string& line : copies) pointers.push_back(line.data());
  pointers.push_back(nullptr);
  return library.circuit(pointers.data()) == 0;
}

RunResult ngspice_background(const std::string& command, Deadline deadline) {
  if (library.handle == nullptr || !ngspice_broken().empty()) return RunResult::failed;
  {
    std::lock_guard<std::mutex> lock(library.mutex);
    library.thread_ended = false;
  }
  std::string text = "bg_" + command;
  if (library.command(text.data()) != 0) {
    std::lock_guard<std::mutex> lock(library.mutex);
    library.thread_ended = true;
    return RunResult::failed;
  }
  if (waits_for_thread(deadline)) {
    std::lock_guard<std::mutex> lock(library.mutex);
    return library.exited ? RunResult::failed : RunResult::done;
  }
  char halt[] = "bg_halt";
  library.command(halt);
  if (!waits_for_thread(std::chrono::steady_clock::now() + kHaltGrace)) {
    std::lock_guard<std::mutex> lock(library.mutex);
    library.stuck = true;
  }
  return RunResult::timed_out;
}

bool ngspice_command(const std::string& command) {
  if (library.handle == nullptr || !ngspice_broken().empty()) return false;
  std::string text = command;
  return library.command(text.data()) == 0;
}

std::optional<std::vector<double>> ngspice_vector(const std::string& name) {
  if (library.handle == nullptr || !ngspice_broken().empty()) return std::nullopt;
  std::string text = name;
  const pvector_info info = library.vector(text.data());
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
  std::lock_guard<std::mutex> lock(library.mutex);
  std::vector<PrintedLine> lines;
  lines.swap(library.printed);
  return lines;
}

std::string ngspice_broken() {
  std::lock_guard<std::mutex> lock(library.mutex);
  if (library.exited)
    return platform::format_text(
        "ngspice ended itself (status %d); start the program again to check models",
        library.exit_status);
  if (library.stuck)
    return "ngspice did not stop a halted run; start the program again to check models";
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
// allocated inside the library, and only those.
// The list of suppressions used is not printed at every exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libngspice.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
