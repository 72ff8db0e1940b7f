// How ngspice is started and kept usable: no start-up file of the user's
// runs (a .spiceinit in the current folder or a home folder, the spinit of
// SPICE_SCRIPTS) unless ZENTRAVI_SPINIT asks for the spinit, neither in the
// program nor in zentravi-gen; its process is stopped at a deadline and
// replaced after any end (stopped, killed, crashed, ngspice ended itself),
// holds nothing of the program's and dies with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "check/model_check.h"
#include "check/ngspice_library.h"
#include "devices/diode.h"
#include "devices/scr.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDiode = 0;
constexpr int kIgbt = 8;
constexpr int kScr = 9;

// An environment variable set for the lifetime of the object, then put back.
class Variable {
 public:
  Variable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~Variable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Start-up files in a test folder, each of which leaves a mark of its own
// when ngspice runs it; the .spiceinit files also heat every circuit to
// 150 degrees, which would move every figure.
struct StartupFiles {
  explicit StartupFiles(const testing_support::TempFolder& folder) : root(folder.path()) {
    const auto script = [&](const char* mark, bool heats) {
      return "shell touch " + (root / mark).string() + "\n" + (heats ? "option temp=150\n" : "");
    };
    folder.write(".spiceinit", script("MARK-current", true));
    folder.write("home/.spiceinit", script("MARK-home", true));
    folder.write("userinit/.spiceinit", script("MARK-userinit", true));
    folder.write("scripts/spinit", script("MARK-spinit", false));
    fs::create_directories(root / "tmp");
  }
  std::vector<std::string> marks() const {
    std::vector<std::string> found;
    for (const char* mark : {"MARK-current", "MARK-home", "MARK-userinit", "MARK-spinit"})
      if (fs::exists(root / mark)) found.push_back(mark);
    return found;
  }
  // What is left in the temporary folder the program starts ngspice from.
  size_t left_in_tmp() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(root / "tmp"), {}));
  }
  std::string environment() const {
    return "HOME=" + (root / "home").string() +
           " SPICE_USERINIT_DIR=" + (root / "userinit").string() +
           " SPICE_SCRIPTS=" + (root / "scripts").string() + " TMPDIR=" + (root / "tmp").string();
  }
  fs::path root;
};

std::vector<double> simulated_values(const check::CheckReport& report) {
  std::vector<double> values;
  for (const check::FigureResult& f : report.figures) values.push_back(f.simulated.value_or(-1));
  return values;
}

class NgspiceStartTest : public testing_support::ProgramTest {};

// In the program: a fresh start of ngspice with every start-up file in
// place leaves no mark, gives the figures of a start without them, and
// leaves the current folder, the environment and the temporary folder as
// they were.
TEST_F(NgspiceStartTest, StartUpFilesOfTheUserAreNotRun) {
  check_support::build_model(kDiode, {});
  check::retire_ngspice();
  check::check_current_model();
  ASSERT_FALSE(check::check_failed(check::last_check));
  const std::vector<double> clean = simulated_values(check::last_check);

  testing_support::TempFolder folder;
  const StartupFiles files(folder);
  const Variable home("HOME", (folder.path() / "home").string());
  const Variable userinit("SPICE_USERINIT_DIR", (folder.path() / "userinit").string());
  const Variable scripts("SPICE_SCRIPTS", (folder.path() / "scripts").string());
  const Variable tmp("TMPDIR", (folder.path() / "tmp").string());
  check::retire_ngspice();
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));
  EXPECT_EQ(simulated_values(check::last_check), clean);
  EXPECT_EQ(files.marks(), std::vector<std::string>{});
  EXPECT_EQ(fs::current_path(), folder.path());
  EXPECT_EQ(std::string(std::getenv("HOME")), (folder.path() / "home").string());
  EXPECT_EQ(std::string(std::getenv("SPICE_SCRIPTS")), (folder.path() / "scripts").string());
  EXPECT_EQ(files.left_in_tmp(), 0u);

  // Asked for, the spinit runs; a .spiceinit still does not.
  check::check_settings.read_spinit = true;
  check::retire_ngspice();
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));
  EXPECT_EQ(files.marks(), std::vector<std::string>{"MARK-spinit"});
  EXPECT_EQ(simulated_values(check::last_check), clean);
  check::retire_ngspice();
}

struct Gen {
  int status = -1;
  nlohmann::json json;
};

// zentravi-gen run in `folder` with the environment given before it.
Gen run_gen(const fs::path& folder, const std::string& environment, const std::string& args) {
  const testing_support::CommandRun run =
      testing_support::run_command("cd '" + folder.string() + "' && " + environment + " " +
                                   ZV_GEN_BINARY + " " + args + " 2>/dev/null");
  return Gen{run.status, nlohmann::json::parse(run.out, nullptr, false)};
}

// The batch command, started where the start-up files are: no mark, and the
// table of a clean start. ZENTRAVI_SPINIT=1 runs the spinit only.
TEST(NgspiceStartBatch, StartUpFilesOfTheUserAreNotRun) {
  testing_support::TempFolder clean_folder;
  const Gen clean = run_gen(clean_folder.path(), "", "diode --check --json");
  ASSERT_EQ(clean.status, 0);
  ASSERT_TRUE(clean.json.contains("check"));

  testing_support::TempFolder folder;
  const StartupFiles files(folder);
  const Gen marked = run_gen(folder.path(), files.environment(), "diode --check --json");
  EXPECT_EQ(marked.status, 0);
  EXPECT_EQ(marked.json["check"], clean.json["check"]);
  EXPECT_EQ(files.marks(), std::vector<std::string>{});
  EXPECT_EQ(files.left_in_tmp(), 0u);

  const Gen asked =
      run_gen(folder.path(), files.environment() + " ZENTRAVI_SPINIT=1", "diode --check --json");
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(files.marks(), std::vector<std::string>{"MARK-spinit"});
  EXPECT_EQ(asked.json["check"], clean.json["check"]);
}

// Figures made for this test, on the SCR's subcircuit: one whose DC sweep
// ngspice cannot halt (the search for its first operating point never looks
// at a halt, and takes about 40 s), then the on-state voltage.
const char* const kSweep[] = {"VA a 0 DC 0", "X1 a g 0 $(model)"};
const char* const kOnState[] = {"I1 0 a DC $(ITM)", "X1 a g 0 $(model)"};
const check::Figure kStuckFigures[] = {
    {.name = "stuck",
     .row = 9,
     .condition = "",
     .circuit = kSweep,
     .analysis = ".dc VA 0 300 3",
     .reader = {.kind = check::ReadKind::value_at,
                .expression = "-i(VA)",
                .scale = "v(a)",
                .level = "300"}},
    {.name = "VTM",
     .row = 13,
     .condition = "",
     .circuit = kOnState,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
};
const check::FigureSet kStuckSet = {.figures = kStuckFigures, .polarity = {}};

// A gate-cathode resistor of 1E-27 ohms (the subcircuit of an SCR whose
// trigger current was taken as 1E30 mA).
std::vector<std::string> with_tiny_gate_resistor(std::vector<std::string> listing) {
  for (std::string& line : listing)
    if (line.rfind("RGK ", 0) == 0) line = "RGK 6 5    1.13E-27";
  return listing;
}

// Whether the process is gone and reaped: a zombie still takes signals.
bool process_gone(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The state letter of a process ('Z' for a zombie), 0 when there is none.
char process_state(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? 0 : text[paren + 2];
}

// Waits (up to five seconds) until the process has ended, reaped or not.
bool ended_in_time(int pid) {
  for (int i = 0; i < 500; ++i) {
    const char state = process_state(pid);
    if (state == 0 || state == 'Z') return true;
    usleep(10000);
  }
  return false;
}

size_t threads_of_this_process() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), {}));
}

// A run that never looks at a halt (the search for one operating point) is
// stopped at its deadline with its process: no process, zombie or thread is
// left of it, the next figure runs at once in a fresh process, and the next
// check gives the figures of a fresh start.
TEST_F(NgspiceStartTest, ARunPastItsDeadlineIsStoppedWithItsProcess) {
  check_support::build_model(kScr, {});
  check::retire_ngspice();
  check::check_current_model();
  ASSERT_FALSE(check::check_failed(check::last_check));
  const std::vector<double> fresh = simulated_values(check::last_check);
  const int stuck = check::ngspice_process();
  ASSERT_GT(stuck, 0);

  worksheet::DeviceKind kind = devices::kScr;
  kind.figures = &kStuckSet;
  check::Subject subject = check::subject_of_sheet(kind);
  subject.listing = with_tiny_gate_resistor(subject.listing);
  check::check_settings.time_limit_ms = 300;
  const auto started = std::chrono::steady_clock::now();
  const check::CheckReport report = check::run_check(subject);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(report.unavailable, "");
  ASSERT_EQ(report.figures.size(), 2u);
  EXPECT_EQ(report.figures[0].status, check::FigureStatus::timed_out);
  EXPECT_EQ(report.figures[0].problem, "no result within the time limit of 0.3 s (stopped)");
  EXPECT_EQ(report.figures[1].status, check::FigureStatus::simulated) << report.figures[1].problem;
  EXPECT_LT(took, std::chrono::milliseconds(300) + check::kHaltAllowance + std::chrono::seconds(1));
  EXPECT_TRUE(process_gone(stuck));
  EXPECT_NE(check::ngspice_process(), stuck);
  EXPECT_EQ(check::ngspice_broken(), "");
  EXPECT_EQ(threads_of_this_process(), 1u);

  check::check_settings = check::CheckSettings{};
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));
  EXPECT_EQ(simulated_values(check::last_check), fresh);
}

// Figures for the processes that end: a long transient, then a quick one.
const char* const kLongRun[] = {"V1 a 0 SIN(0 1 1meg)", "R1 a 0 1k"};
const char* const kForward[] = {"I1 0 a DC 0.1", "D1 a 0 $(model)"};
const check::Figure kEndingFigures[] = {
    {.name = "long",
     .row = 6,
     .condition = "",
     .circuit = kLongRun,
     .analysis = ".tran 1p 1",
     .reader = {.expression = "v(a)"}},
    {.name = "after",
     .row = 6,
     .condition = "",
     .circuit = kForward,
     .analysis = ".op",
     .reader = {.expression = "v(a)"}},
};
const check::FigureSet kEndingSet = {.figures = kEndingFigures, .polarity = {}};

// The simulator's process ended from outside: killed between checks (the
// next check starts a fresh one and reaps the old), or crashed in the middle
// of a run (that figure fails and says so, the next one works).
TEST_F(NgspiceStartTest, AProcessThatEndedIsReplaced) {
  check_support::build_model(kDiode, {});
  check::check_current_model();
  ASSERT_FALSE(check::check_failed(check::last_check));
  const std::vector<double> fresh = simulated_values(check::last_check);

  const int killed = check::ngspice_process();
  ASSERT_EQ(kill(killed, SIGKILL), 0);
  ASSERT_TRUE(ended_in_time(killed));
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));
  EXPECT_EQ(simulated_values(check::last_check), fresh);
  EXPECT_TRUE(process_gone(killed));

  const int crashing = check::ngspice_process();
  ASSERT_GT(crashing, 0);
  testing_support::run_command("(sleep 0.3; kill -SEGV " + std::to_string(crashing) +
                               ") >/dev/null 2>&1 &");
  worksheet::DeviceKind kind = devices::kDiode;
  kind.figures = &kEndingSet;
  const check::CheckReport report = check::run_check(check::subject_of_sheet(kind));
  ASSERT_EQ(report.figures.size(), 2u);
  EXPECT_EQ(report.figures[0].status, check::FigureStatus::failed);
  EXPECT_EQ(report.figures[0].problem, "ngspice's process ended on signal 11 (Segmentation fault)");
  EXPECT_EQ(report.figures[1].status, check::FigureStatus::simulated) << report.figures[1].problem;
  EXPECT_TRUE(process_gone(crashing));
}

// ngspice ends itself on a command it cannot recover from, and on a model
// name with a quote (which the worksheet refuses, and a listing made by
// hand may still hold): its process ends, and the next check runs in a
// fresh one.
TEST_F(NgspiceStartTest, AfterNgspiceEndedItselfTheNextCheckWorks) {
  check_support::build_model(kDiode, {});
  ASSERT_EQ(check::load_ngspice(check::kNgspiceLibrary), "");
  const int ending = check::ngspice_process();
  EXPECT_FALSE(check::ngspice_command("source /nonexistent/zentravi.cir"));
  EXPECT_NE(check::ngspice_broken().find("ended itself"), std::string::npos);
  EXPECT_TRUE(process_gone(ending));
  EXPECT_EQ(check::ngspice_process(), 0);
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));

  check::Subject poisoned = check::subject_of_sheet(devices::kDiode);
  poisoned.model_name = "'Q'";
  for (std::string& line : poisoned.listing)
    if (line.rfind(".MODEL D1N4005", 0) == 0) line.replace(7, 7, "'Q'");
  const check::CheckReport refused = check::run_check(poisoned);
  EXPECT_TRUE(check::check_failed(refused));
  for (const check::FigureResult& f : refused.figures) EXPECT_FALSE(f.simulated.has_value());

  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));
  for (const check::FigureResult& f : check::last_check.figures)
    EXPECT_EQ(f.status, check::FigureStatus::simulated) << f.figure << ": " << f.problem;

  // The fresh process has the code model of POLY sources as well.
  check_support::build_model(kIgbt, {});
  check::check_current_model();
  std::string table;
  for (const std::string& line : check::check_table(check::last_check)) table += line + "\n";
  EXPECT_FALSE(check::check_failed(check::last_check)) << table;
}

// The simulator's process keeps nothing of the program's: a lock the
// program held on a file when it started goes with the program's own close,
// its standard streams are /dev/null beside its one socket, it runs in a
// session of its own (no terminal to disturb) and outlives an interrupt.
TEST_F(NgspiceStartTest, TheProcessHoldsNothingOfTheProgram) {
  testing_support::TempFolder folder;
  folder.write("library.lib", "* models\n");
  const std::string file = (folder.path() / "library.lib").string();
  const int held = open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  check::retire_ngspice();
  ASSERT_EQ(check::load_ngspice(check::kNgspiceLibrary), "");
  close(held);
  const int again = open(file.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(flock(again, LOCK_EX | LOCK_NB), 0);
  close(again);

  const int pid = check::ngspice_process();
  std::vector<std::string> files;
  for (const fs::directory_entry& fd :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd")) {
    const std::string target = fs::read_symlink(fd.path()).string();
    files.push_back(target.rfind("socket:", 0) == 0 ? "socket" : target);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null", "socket"}));
  EXPECT_EQ(getsid(pid), pid);

  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_TRUE(check::ngspice_command("echo"));
  EXPECT_EQ(check::ngspice_process(), pid);
}

// The simulator's process dies with the program, even one killed outright
// while the process is busy with a run that prints nothing (an idle one
// would see the end of its socket, a printing one fail to write).
TEST_F(NgspiceStartTest, TheProcessDiesWithTheProgram) {
  check_support::build_model(kScr, {});
  worksheet::DeviceKind kind = devices::kScr;
  kind.figures = &kStuckSet;
  check::Subject subject = check::subject_of_sheet(kind);
  subject.listing = with_tiny_gate_resistor(subject.listing);
  check::check_settings.time_limit_ms = 60000;
  check::check_settings.check_time_limit_ms = 60000;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    close(pipe_ends[0]);
    const int simulator =
        check::load_ngspice(check::kNgspiceLibrary).empty() ? check::ngspice_process() : 0;
    if (write(pipe_ends[1], &simulator, sizeof simulator) != sizeof simulator) _exit(1);
    check::run_check(subject);
    _exit(0);
  }
  close(pipe_ends[1]);
  int simulator = 0;
  ASSERT_EQ(read(pipe_ends[0], &simulator, sizeof simulator),
            static_cast<ssize_t>(sizeof simulator));
  close(pipe_ends[0]);
  ASSERT_GT(simulator, 0);
  usleep(300000);
  ASSERT_EQ(waitpid(program, nullptr, WNOHANG), 0);  // the run is under way
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  const bool ended = ended_in_time(simulator);
  EXPECT_TRUE(ended);
  if (!ended) kill(simulator, SIGKILL);
}

// A process forked from the program (a worker) does not take the
// program's simulator for its own: it sees none, and its exit leaves the
// program's running.
TEST_F(NgspiceStartTest, AForkedWorkerLeavesTheProgramsProcessAlone) {
  ASSERT_EQ(check::load_ngspice(check::kNgspiceLibrary), "");
  const int own = check::ngspice_process();
  const pid_t worker = fork();
  ASSERT_GE(worker, 0);
  if (worker == 0) std::exit(check::ngspice_process() == 0 ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(worker, &status, 0), worker);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(check::ngspice_process(), own);
  EXPECT_TRUE(check::ngspice_command("echo"));
}

// Commands reach ngspice as given: a compatibility mode set by a command
// applies to the circuits after it until it is unset, an AC vector reads as
// real parts or magnitudes, a missing vector as none, and what ngspice
// prints comes back line by line.
TEST_F(NgspiceStartTest, CommandsAndVectorsGoThroughTheProcess) {
  ASSERT_EQ(check::load_ngspice(check::kNgspiceLibrary), "");
  const std::vector<std::string> circuit = {"* divider", "V1 a 0 DC 0 AC 1", "R1 a b 1k",
                                            "C1 b 0 159.155n", ".end"};
  const auto printed_after_circuit = [&] {
    check::take_printed_lines();
    EXPECT_TRUE(check::ngspice_circuit(circuit));
    std::string text;
    for (const check::PrintedLine& line : check::take_printed_lines()) text += line.text + "\n";
    check::ngspice_command("remcirc");
    return text;
  };
  ASSERT_TRUE(check::ngspice_command("set ngbehavior=lt"));
  EXPECT_NE(printed_after_circuit().find("Compatibility modes selected: lt"), std::string::npos);
  ASSERT_TRUE(check::ngspice_command("unset ngbehavior"));
  EXPECT_NE(printed_after_circuit().find("No compatibility mode selected"), std::string::npos);

  ASSERT_TRUE(check::ngspice_circuit(circuit));
  ASSERT_EQ(check::ngspice_background("ac lin 1 1k 1k",
                                      std::chrono::steady_clock::now() + std::chrono::seconds(10)),
            check::RunResult::done);
  const std::optional<std::vector<double>> real = check::ngspice_vector("v(b)");
  const std::optional<std::vector<double>> magnitude = check::ngspice_vector("v(b)", true);
  ASSERT_TRUE(real && magnitude);
  ASSERT_EQ(real->size(), 1u);
  ASSERT_EQ(magnitude->size(), 1u);
  EXPECT_NEAR((*real)[0], 0.5, 1e-3);  // at the corner frequency: 1/(1+j)
  EXPECT_NEAR((*magnitude)[0], std::sqrt(0.5), 1e-3);
  EXPECT_FALSE(check::ngspice_vector("v(nosuchnode)").has_value());

  check::take_printed_lines();
  ASSERT_TRUE(check::ngspice_command("echo first line"));
  ASSERT_TRUE(check::ngspice_command("echo second line"));
  const std::vector<check::PrintedLine> lines = check::take_printed_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "first line");
  EXPECT_FALSE(lines[0].error_stream);
  EXPECT_EQ(lines[1].text, "second line");
  check::ngspice_command("remcirc");
  check::ngspice_command("destroy all");
}

}  // namespace
