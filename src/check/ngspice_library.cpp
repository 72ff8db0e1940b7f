#include "check/ngspice_library.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "check/ngspice_server.h"
#include "check/ngspice_wire.h"
#include "platform/text.h"

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

void stop_process();

// The simulator's process of the last load, and what it printed that was
// not taken yet. The program's exit stops and reaps the process, so that
// no zombie is left where nothing reaps orphans.
struct Simulator {
  ~Simulator() { stop_process(); }

  pid_t pid = 0;    // 0: none runs
  pid_t owner = 0;  // the process that started it
  int socket = -1;
  wire::Inbox inbox;
  std::string library;  // the name it loaded
  bool read_spinit = false;
  std::string ended;  // why it ended by itself
  int generation = 0;
  std::vector<PrintedLine> printed;
  std::string request;  // the message being sent, kept for its memory
};

Simulator simulator;

std::string lower(std::string_view text) {
  std::string l(text);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// A folder of the program's own for one start of ngspice, removed with
// everything put into it when it goes out of scope.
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

 private:
  std::string path_;
  std::string problem_;
};

// The threads of this process (0 when /proc does not tell).
int thread_count() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  int n = 0;
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++n;
  closedir(tasks);
  return n;
}

// A descriptor moved to 3 or above: with no standard input, the socket
// could otherwise become descriptor 0, which the simulator's process points
// at /dev/null.
int above_standard(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

std::string ending_text(int status) {
  if (WIFSIGNALED(status))
    return platform::format_text("ngspice's process ended on signal %d (%s)", WTERMSIG(status),
                                 strsignal(WTERMSIG(status)));
  return platform::format_text("ngspice's process ended (status %d)",
                               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Waits for the simulator's process to end; its status, or -1 when it is no
// child of this process any more (the program ignores SIGCHLD).
int reap(pid_t pid) {
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, 0);
    if (got == pid) return status;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

void forget_process() {
  if (simulator.socket >= 0) close(simulator.socket);
  simulator.socket = -1;
  simulator.pid = 0;
  simulator.inbox = {};
}

// Whether a simulator's process runs for this process. A process forked
// from the program (a worker) inherits the record of the program's own:
// it forgets it, never touches it, and starts one of its own.
bool have_process() {
  if (simulator.pid == 0) return false;
  if (simulator.owner == getpid()) return true;
  forget_process();
  simulator.printed.clear();
  simulator.ended.clear();
  return false;
}

// Kills and reaps the simulator's process.
void stop_process() {
  if (!have_process()) return;
  kill(simulator.pid, SIGKILL);
  reap(simulator.pid);
  forget_process();
}

// The simulator's process closed its end or said that ngspice ended itself
// (`why` then says so): it is ending. The kill changes nothing for a
// process that is past its exit, and ends one whose messages broke.
void process_ended(std::string why) {
  kill(simulator.pid, SIGKILL);
  const int status = reap(simulator.pid);
  if (why.empty()) why = status == -1 ? "ngspice's process ended" : ending_text(status);
  simulator.ended = why;
  forget_process();
}

enum class Answer { answered, timed_out, gone };

// Sends the request in simulator.request and waits for its answer until
// the deadline, keeping the lines printed meanwhile. At the deadline the
// process is stopped; when it ended, simulator.ended says why.
Answer exchange(Deadline deadline, wire::Message& answer) {
  if (!have_process()) return Answer::gone;
  if (!wire::send_all(simulator.socket, simulator.request)) {
    process_ended("");
    return Answer::gone;
  }
  for (;;) {
    switch (wire::receive(simulator.socket, simulator.inbox, answer, deadline)) {
      case wire::Got::timed_out:
        stop_process();
        return Answer::timed_out;
      case wire::Got::closed:
        process_ended("");
        return Answer::gone;
      case wire::Got::message:
        break;
    }
    wire::Unpacker in(answer.body);
    switch (answer.kind) {
      case wire::Kind::line: {
        const bool error_stream = in.number() != 0;
        simulator.printed.push_back(PrintedLine{error_stream, in.text()});
        continue;
      }
      case wire::Kind::ended:
        process_ended(platform::format_text("ngspice ended itself (status %d)",
                                            static_cast<int>(in.number())));
        return Answer::gone;
      default:
        return Answer::answered;
    }
  }
}

// The return code of a command's answer (1 when the answer is no such).
int answer_code(Answer a, const wire::Message& m) {
  if (a != Answer::answered || m.kind != wire::Kind::done) return 1;
  wire::Unpacker in(m.body);
  const uint32_t code = in.number();
  return in.ok() ? static_cast<int>(code) : 1;
}

bool running() {
  if (!have_process()) return false;
  int status = 0;
  const pid_t got = waitpid(simulator.pid, &status, WNOHANG);
  if (got == 0) return true;
  // Killed from outside, or it ended: a fresh one is started.
  simulator.ended = got == simulator.pid ? ending_text(status) : "ngspice's process ended";
  forget_process();
  return false;
}

std::string start_process(const std::string& library_name, bool read_spinit) {
  // The process is a copy of this one without exec: that is sound only
  // while this process has one thread, which holds no lock another thread
  // could have left taken.
  if (const int threads = thread_count(); threads > 1)
    return platform::format_text(
        "ngspice cannot be started: the program runs %d threads, and its simulator's process "
        "is forked from it",
        threads);
  const PrivateFolder folder;
  if (folder.path().empty()) return "ngspice cannot be started safely (" + folder.problem() + ")";
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return std::string("ngspice cannot be started (no socket: ") + std::strerror(errno) + ")";
  pair[0] = above_standard(pair[0]);
  pair[1] = above_standard(pair[1]);
  if (pair[0] < 0 || pair[1] < 0) {
    if (pair[0] >= 0) close(pair[0]);
    if (pair[1] >= 0) close(pair[1]);
    return "ngspice cannot be started (no socket)";
  }
  ServerStart start;
  start.socket = pair[1];
  start.parent = getpid();
  start.library = library_name;
  start.read_spinit = read_spinit;
  start.folder = folder.path();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    serve_ngspice(start);
  }
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return std::string("ngspice cannot be started (no process: ") + std::strerror(errno) + ")";
  }
  simulator.pid = pid;
  simulator.owner = getpid();
  simulator.socket = pair[0];
  simulator.library = library_name;
  simulator.read_spinit = read_spinit;
  simulator.ended.clear();
  ++simulator.generation;

  wire::Message m;
  switch (wire::receive(simulator.socket, simulator.inbox, m, Clock::now() + kStartLimit)) {
    case wire::Got::timed_out:
      stop_process();
      return platform::format_text("ngspice did not start within %d s",
                                   static_cast<int>(kStartLimit.count()));
    case wire::Got::closed:
      process_ended("");
      return "ngspice did not start: " + simulator.ended;
    case wire::Got::message:
      break;
  }
  if (m.kind == wire::Kind::ready) return "";
  wire::Unpacker in(m.body);
  std::string why = m.kind == wire::Kind::refused ? in.text() : "ngspice did not start";
  stop_process();
  simulator.ended = why;
  return why;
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
  if (running() && simulator.library == library_name && simulator.read_spinit == read_spinit)
    return "";
  stop_process();
  return start_process(library_name, read_spinit);
}

void retire_ngspice() { stop_process(); }

int ngspice_process() { return have_process() ? static_cast<int>(simulator.pid) : 0; }

int ngspice_generation() { return simulator.generation; }

bool ngspice_circuit(const std::vector<std::string>& lines) {
  if (!have_process()) return false;
  simulator.request.clear();
  wire::Packer p(simulator.request, wire::Kind::circuit);
  p.number(static_cast<uint32_t>(lines.size()));
  for (const std::string& line : lines) p.text(line);
  p.finish();
  wire::Message m;
  const Answer a = exchange(Clock::now() + kCommandLimit, m);
  return answer_code(a, m) == 0;
}

RunResult ngspice_background(const std::string& command, Deadline deadline) {
  if (!have_process()) return RunResult::failed;
  if (Clock::now() >= deadline) return RunResult::timed_out;
  simulator.request.clear();
  wire::Packer(simulator.request, wire::Kind::run).text(command).finish();
  wire::Message m;
  const Answer a = exchange(deadline, m);
  if (a == Answer::timed_out) return RunResult::timed_out;
  return answer_code(a, m) == 0 ? RunResult::done : RunResult::failed;
}

bool ngspice_command(const std::string& command) {
  if (!have_process()) return false;
  simulator.request.clear();
  wire::Packer(simulator.request, wire::Kind::command).text(command).finish();
  wire::Message m;
  const Answer a = exchange(Clock::now() + kCommandLimit, m);
  return answer_code(a, m) == 0;
}

std::optional<std::vector<double>> ngspice_vector(const std::string& name, bool magnitudes) {
  if (!have_process()) return std::nullopt;
  simulator.request.clear();
  wire::Packer(simulator.request, wire::Kind::vector).text(name).number(magnitudes).finish();
  wire::Message m;
  if (exchange(Clock::now() + kCommandLimit, m) != Answer::answered || m.kind != wire::Kind::values)
    return std::nullopt;
  wire::Unpacker in(m.body);
  const bool found = in.number() != 0;
  std::vector<double> values = in.values();
  if (!found || !in.ok()) return std::nullopt;
  return values;
}

std::vector<PrintedLine> take_printed_lines() {
  std::vector<PrintedLine> lines;
  lines.swap(simulator.printed);
  return lines;
}

std::string ngspice_broken() { return have_process() ? "" : simulator.ended; }

void reset_ngspice_output() { simulator.printed.clear(); }

}  // namespace check
