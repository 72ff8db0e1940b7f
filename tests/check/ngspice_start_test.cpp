// How ngspice is started and kept usable: no start-up file of the user's
// runs (a .spiceinit in the current folder or a home folder, the spinit of
// SPICE_SCRIPTS) unless ZENTRAVI_SPINIT asks for the spinit, neither in the
// program nor in zentravi-gen; and after a failure that leaves ngspice
// unusable (it ended itself, a halted run never stopped) the next figure
// runs in a fresh instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
// at the halt), then the on-state voltage, which takes a moment.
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

// A halted run that does not stop: the figure says so, and the figure after
// it runs in a fresh instance; so does the next check.
TEST_F(NgspiceStartTest, AHaltedRunThatDoesNotStopLeavesTheNextFigureAFreshInstance) {
  check_support::build_model(kScr, {});
  worksheet::DeviceKind kind = devices::kScr;
  kind.figures = &kStuckSet;
  check::Subject subject = check::subject_of_sheet(kind);
  subject.listing = with_tiny_gate_resistor(subject.listing);
  check::check_settings.time_limit_ms = 300;
  const check::CheckReport report = check::run_check(subject);
  ASSERT_EQ(report.unavailable, "");
  ASSERT_EQ(report.figures.size(), 2u);
  EXPECT_EQ(report.figures[0].status, check::FigureStatus::timed_out);
  EXPECT_NE(report.figures[0].problem.find("did not stop a halted run"), std::string::npos)
      << report.figures[0].problem;
  EXPECT_EQ(report.figures[1].status, check::FigureStatus::simulated) << report.figures[1].problem;
  EXPECT_EQ(check::ngspice_broken(), "");

  check::check_settings = check::CheckSettings{};
  check::check_current_model();
  EXPECT_FALSE(check::check_failed(check::last_check));
}

// ngspice ends itself on a command it cannot recover from, and on a model
// name with a quote (which the worksheet refuses, and a listing made by
// hand may still hold): the next check runs in a fresh instance.
TEST_F(NgspiceStartTest, AfterNgspiceEndedItselfTheNextCheckWorks) {
  check_support::build_model(kDiode, {});
  ASSERT_EQ(check::load_ngspice(check::kNgspiceLibrary), "");
  check::ngspice_command("source /nonexistent/zentravi.cir");
  EXPECT_NE(check::ngspice_broken().find("ended itself"), std::string::npos);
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

  // The fresh instance has the code model of POLY sources as well.
  check_support::build_model(kIgbt, {});
  check::check_current_model();
  std::string table;
  for (const std::string& line : check::check_table(check::last_check)) table += line + "\n";
  EXPECT_FALSE(check::check_failed(check::last_check)) << table;
}

}  // namespace
