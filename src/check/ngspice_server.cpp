#include "check/ngspice_server.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <ngspice/sharedspice.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "check/ngspice_library.h"
#include "check/ngspice_wire.h"
#include "platform/text.h"

namespace check {

namespace {

// The code model behind POLY sources, which the spinit would load.
constexpr const char* kPolyModel = "spice2poly.cm";

// ngspice's entry points and what its callbacks report. ngspice runs every
// command in this process's one thread; the lock is there in case a version
// prints from a thread of its own.
struct Server {
  int socket = -1;
  decltype(&ngSpice_Command) command = nullptr;
  decltype(&ngSpice_Circ) circuit = nullptr;
  decltype(&ngGet_Vec_Info) vector = nullptr;

  std::mutex mutex;
  std::string out;         // messages not yet sent
  bool streaming = false;  // printed lines are sent as they come (during a run)
  bool keeping = false;    // printed lines are kept in `greeting` instead (the start)
  std::vector<std::string> greeting;
  bool ended = false;  // ngspice ended itself
  int end_status = 0;
};

Server server;

void flush_locked() {
  if (server.out.empty()) return;
  if (!wire::send_all(server.socket, server.out)) _exit(0);  // the program is gone
  server.out.clear();
}

void flush() {
  std::lock_guard<std::mutex> lock(server.mutex);
  flush_locked();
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
  std::lock_guard<std::mutex> lock(server.mutex);
  size_t start = 0;
  for (;;) {
    const size_t end = line.find('\n', start);
    std::string_view piece = line.substr(start, end == std::string_view::npos ? end : end - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (server.keeping)
      server.greeting.emplace_back(piece);
    else
      wire::Packer(server.out, wire::Kind::line).number(error_stream ? 1 : 0).text(piece).finish();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A run may be stopped at its deadline: what it printed so far is the
  // program's already.
  if (server.streaming) flush_locked();
  return 0;
}

// Progress ("tran 34.5%"): not kept.
int on_status(char*, int, void*) { return 0; }

int on_exit_of_ngspice(int status, NG_BOOL, NG_BOOL, int, void*) {
  std::lock_guard<std::mutex> lock(server.mutex);
  server.ended = true;
  server.end_status = status;
  return 0;
}

int on_thread(NG_BOOL, int, void*) { return 0; }

// An exit from anywhere in this process (ngspice's own, or a library's)
// ends it at once: the exit handlers are the program's.
void end_at_once(int status, void*) { _exit(status); }

template <typename T>
T symbol(void* handle, const char* name) {
  return reinterpret_cast<T>(dlsym(handle, name));
}

std::string install_hint(const std::string& why) {
  return platform::format_text("ngspice cannot be loaded (%s): install the Debian package %s",
                               why.c_str(), kNgspicePackage);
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

// While it lives, the current folder is the private folder and the
// variables through which ngspice finds start-up files point into it:
// SPICE_SCRIPTS (where the spinit is looked for) unless the spinit is
// wanted, SPICE_USERINIT_DIR and HOME (where newer versions look for a
// .spiceinit). The folder holds an empty .spiceinit, which is found before
// any other: older versions look in the home folder of the password entry
// only when the current folder has none. The destructor puts the folder
// and the variables back as they were, so that the circuits' relative
// file names mean what they mean to the user.
class StartingPlace {
 public:
  StartingPlace(const std::string& folder, bool keep_spinit) {
    previous_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string init = folder + "/.spiceinit";
    const int fd = open(init.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      problem_ = init + ": " + std::strerror(errno);
      return;
    }
    close(fd);
    for (const char* name : {"SPICE_SCRIPTS", "SPICE_USERINIT_DIR", "HOME"}) {
      if (keep_spinit && std::strcmp(name, "SPICE_SCRIPTS") == 0) continue;
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      setenv(name, folder.c_str(), 1);
    }
    if (chdir(folder.c_str()) != 0) problem_ = folder + ": " + std::strerror(errno);
  }
  ~StartingPlace() {
    // Without a folder to go back to, ngspice stays in the private one,
    // which the program removes: a relative name then reaches no file.
    if (previous_ >= 0) {
      const int back = fchdir(previous_);
      static_cast<void>(back);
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
  int previous_ = -1;
  std::vector<Saved> saved_;
  std::string problem_;
};

// Away from the program's terminal, its signal handlers and its files; dies
// with the program. The socket stays open.
void leave_the_program(const ServerStart& start) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the line above: then this process
  // belongs to another parent already.
  if (getppid() != start.parent) _exit(0);
  on_exit(end_at_once, nullptr);
  setsid();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &plain, nullptr);
  // The program decides what an interrupt from the terminal ends; a write
  // to the program after it went away fails instead of killing.
  plain.sa_handler = SIG_IGN;
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) sigaction(sig, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  const int null = open("/dev/null", O_RDWR);
  if (null < 0) _exit(1);
  for (int fd = 0; fd < 3; ++fd)
    if (null != fd) dup2(null, fd);
  if (null > 2) close(null);
  // Every other file of the program is closed: a lock the program holds on
  // a library must not outlive its own close.
  const unsigned socket = static_cast<unsigned>(start.socket);
  if (close_range(3, socket - 1, 0) != 0 || close_range(socket + 1, ~0u, 0) != 0) {
    rlimit limit{};
    const int last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                         ? static_cast<int>(limit.rlim_cur)
                         : 65536;
    for (int fd = 3; fd < last; ++fd)
      if (fd != start.socket) close(fd);
  }
  fcntl(start.socket, F_SETFD, FD_CLOEXEC);
}

void send_refusal(const std::string& why) {
  wire::Packer(server.out, wire::Kind::refused).text(why).finish();
  flush();
  _exit(0);
}

void send_ended() {
  // The lines printed before the end go first.
  wire::Packer(server.out, wire::Kind::ended)
      .number(static_cast<uint32_t>(server.end_status))
      .finish();
  flush();
  _exit(0);
}

// Loads and starts ngspice in the private folder; refuses on any problem.
void start_ngspice(const ServerStart& start) {
  void* handle = dlopen(start.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    send_refusal(install_hint(why != nullptr ? why : start.library + " not found"));
  }
  auto init = symbol<decltype(&ngSpice_Init)>(handle, "ngSpice_Init");
  server.command = symbol<decltype(&ngSpice_Command)>(handle, "ngSpice_Command");
  server.circuit = symbol<decltype(&ngSpice_Circ)>(handle, "ngSpice_Circ");
  server.vector = symbol<decltype(&ngGet_Vec_Info)>(handle, "ngGet_Vec_Info");
  if (init == nullptr || server.command == nullptr || server.circuit == nullptr ||
      server.vector == nullptr)
    send_refusal(install_hint(start.library + " is not the ngspice shared library"));
  const std::string poly_model = poly_model_beside(file_of(handle));

  server.keeping = true;
  bool started = false;
  {
    const StartingPlace place(start.folder, start.read_spinit);
    if (!place.problem().empty())
      send_refusal("ngspice cannot be started safely (" + place.problem() + ")");
    // Versions that can be told to skip the start-up files are told so.
    if (auto skip = symbol<int (*)()>(handle, "ngSpice_nospiceinit")) skip();
    if (!start.read_spinit)
      if (auto skip = symbol<int (*)()>(handle, "ngSpice_nospinit")) skip();
    started =
        init(on_print, on_status, on_exit_of_ngspice, nullptr, nullptr, on_thread, nullptr) == 0 &&
        !server.ended;
  }
  if (!started)
    send_refusal(platform::format_text("ngspice did not start (status %d)", server.end_status));
  // The spinit is not read, so the code model it would load for POLY
  // sources is loaded here.
  if (!start.read_spinit && !poly_model.empty()) {
    std::string load = "codemodel " + poly_model;
    server.command(load.data());
  }
  // The greeting is not part of any check; a code model that did not load
  // makes the start fail.
  server.keeping = false;
  for (const std::string& line : server.greeting)
    if (reports_problem(line)) send_refusal("ngspice did not start: " + line);
  server.greeting.clear();
  if (server.ended)
    send_refusal(platform::format_text("ngspice did not start (status %d)", server.end_status));
  wire::Packer(server.out, wire::Kind::ready).finish();
  flush();
}

std::vector<double> vector_values(const std::string& name, bool magnitudes, bool& found) {
  std::string text = name;
  const pvector_info info = server.vector(text.data());
  found = false;
  if (info == nullptr || info->v_length < 0) return {};
  if (info->v_realdata == nullptr && info->v_compdata == nullptr) return {};
  std::vector<double> values(static_cast<size_t>(info->v_length));
  for (int i = 0; i < info->v_length; ++i) {
    if (info->v_realdata != nullptr) {
      values[i] = magnitudes ? std::fabs(info->v_realdata[i]) : info->v_realdata[i];
    } else {
      const ngcomplex_t c = info->v_compdata[i];
      values[i] = magnitudes ? std::hypot(c.cx_real, c.cx_imag) : c.cx_real;
    }
  }
  found = true;
  return values;
}

// Answers one message of the program.
void answer(const wire::Message& m) {
  wire::Unpacker in(m.body);
  int code = 1;
  switch (m.kind) {
    case wire::Kind::circuit: {
      std::vector<std::string> lines(in.number());
      for (std::string& line : lines) line = in.text();
      std::vector<char*> pointers;
      for (std::string& line : lines) pointers.push_back(line.data());
      pointers.push_back(nullptr);
      if (in.ok()) code = server.circuit(pointers.data());
      break;
    }
    case wire::Kind::command:
    case wire::Kind::run: {
      std::string text = in.text();
      if (!in.ok()) break;
      if (m.kind == wire::Kind::run) {
        std::lock_guard<std::mutex> lock(server.mutex);
        flush_locked();
        server.streaming = true;
      }
      code = server.command(text.data());
      std::lock_guard<std::mutex> lock(server.mutex);
      server.streaming = false;
      break;
    }
    case wire::Kind::vector: {
      const std::string name = in.text();
      const bool magnitudes = in.number() != 0;
      bool found = false;
      std::vector<double> values;
      if (in.ok()) values = vector_values(name, magnitudes, found);
      if (server.ended) send_ended();
      std::lock_guard<std::mutex> lock(server.mutex);
      wire::Packer(server.out, wire::Kind::values).number(found ? 1 : 0).values(values).finish();
      flush_locked();
      return;
    }
    default:
      break;
  }
  if (server.ended) send_ended();
  std::lock_guard<std::mutex> lock(server.mutex);
  wire::Packer(server.out, wire::Kind::done).number(static_cast<uint32_t>(code)).finish();
  flush_locked();
}

}  // namespace

void serve_ngspice(const ServerStart& start) {
  try {
    server.socket = start.socket;
    leave_the_program(start);
    start_ngspice(start);
    wire::Inbox inbox;
    wire::Message message;
    while (wire::receive(server.socket, inbox, message,
                         std::chrono::steady_clock::time_point::max()) == wire::Got::message)
      answer(message);
  } catch (...) {
  }
  _exit(0);
}

}  // namespace check
