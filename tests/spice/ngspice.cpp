/*
 * Writes a netlist to a temporary folder, runs ngspice on it in a child process under a time
 * limit, and gathers exit status, output and problem lines into a SpiceRun. The helpers that look
 * up a measured value or format a failure message work on that record alone, so they can be used
 * after the folder is gone.
 */
#include "spice/ngspice.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "check/ngspice_library.h"

namespace spice_check {

namespace {

std::string lower(std::string text) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

SpiceRun run_ngspice(const std::string& netlist, int timeout_seconds) {
  SpiceRun run;
  std::string tmpl = (std::filesystem::temp_directory_path() / "zvspice-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so afterwards tmpl holds the real folder name.
  if (mkdtemp(tmpl.data()) == nullptr) {
    run.problems.push_back("cannot make a temporary folder");
    return run;
  }
  const std::filesystem::path folder = tmpl;
  const std::filesystem::path netlist_path = folder / "check.cir";
  const std::filesystem::path output_path = folder / "output.txt";
  {
    std::ofstream out(netlist_path, std::ios::binary);
    out << netlist;
    if (netlist.empty() || netlist.back() != '\n') out << '\n';
  }

  pid_t pid = fork();
  if (pid == 0) {
    // The child: its own process group, so that the time limit ends it and
    // anything it starts, and nothing else.
    setpgid(0, 0);
    // _exit ends the child without running the exit handlers or flushing the stream buffers it
    // inherited from the test process.
    if (chdir(folder.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execlp("ngspice", "ngspice", "-b", netlist_path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    run.problems.push_back("cannot start ngspice");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return run;
  }
  // Both processes set the group because either may run first; the parent's kill by group must not
  // depend on the child having got that far.
  setpgid(pid, pid);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      // Marks a failed wait, so that the status is not decoded below and exit_status stays -1.
      status = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timed_out = true;
      kill(-pid, SIGKILL);
      // Blocks until the killed child is reaped, so no zombie is left and its status is known.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status != -1 && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);

  run.output = read_file(output_path);
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (check::reports_problem(line)) run.problems.push_back(line);
  }
  if (run.timed_out) run.problems.push_back("ngspice did not finish within the time limit");
  // 127 is what the child returns when execlp fails; a failed set-up returns 126 and adds no
  // problem line here.
  if (run.exit_status == 127) run.problems.push_back("ngspice could not be started");

  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return run;
}

std::optional<double> measured(const SpiceRun& run, const std::string& name) {
  const std::string wanted = lower(name);
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    std::string l = lower(line);
    size_t start = l.find_first_not_of(" \t");
    // This is only a prefix match; the test for '=' below rejects longer names. Looking for "vout"
    // in "vout2 = 1" stops at the '2' and goes on to the next line.
    if (start == std::string::npos || l.compare(start, wanted.size(), wanted) != 0) continue;
    size_t pos = start + wanted.size();
    while (pos < l.size() && (l[pos] == ' ' || l[pos] == '\t')) ++pos;
    if (pos >= l.size() || l[pos] != '=') continue;
    // Lowering keeps the length, so a position found in l is valid in line too.
    const char* number = line.c_str() + pos + 1;
    char* end = nullptr;
    double value = std::strtod(number, &end);
    if (end == number) continue;
    return value;
  }
  return std::nullopt;
}

bool ngspice_available() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry stands for the current folder.
    if (dir.empty()) dir.assign(1, '.');
    std::filesystem::path candidate = std::filesystem::path(dir) / "ngspice";
    // Folders can carry execute permission too, hence the second test.
    if (access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate))
      return true;
  }
  return false;
}

std::string describe(const SpiceRun& run) {
  std::ostringstream out;
  out << "ngspice exit status " << run.exit_status << (run.timed_out ? " (timed out)" : "") << "\n";
  for (const std::string& p : run.problems) out << "problem: " << p << "\n";
  out << "--- output ---\n" << run.output;
  return out.str();
}

}  // namespace spice_check
