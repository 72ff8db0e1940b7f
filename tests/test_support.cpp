/*
 * Implements the scaffolding that tests share: a fixture that resets global program state around
 * each test, runners that feed keys to a screen, a temporary working folder, and helpers for help
 * files and shell commands. The runners install an on_empty callback, start the screen, and clear
 * the callback once it returns, because it refers to their local variables. Their progress counter
 * then shows whether the test's whole list was used.
 */
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/program_state.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace testing_support {

void ProgramTest::SetUp() {
  platform::set_console(&con);
  platform::set_fixed_date(platform::Date{1997, 3, 7});
  app::reset_program_state();
  // These texts match the date fixed above, 7 March 1997.
  ui::app_config.full_date = "03-07-97";
  ui::app_config.month_year = "03/97";
}

void ProgramTest::TearDown() {
  platform::clear_fixed_date();
  // con is destroyed with the fixture, so the global console must stop pointing to it first.
  platform::set_console(nullptr);
}

OnEmpty answering_notices(std::vector<std::string>& notices, OnEmpty next) {
  // notices is held by reference and must outlive the returned function; next is copied.
  return [&notices, next](platform::MemoryConsole& c) {
    for (int line = 1; line <= platform::kLines; ++line) {
      if (c.line_text(line).find("[ Press any key ]") != std::string::npos) {
        // The text comes from the program's record, not from the screen row, so it has no box
        // frame around it.
        notices.push_back(ui::screen_texts.message_text);
        c.push_key(platform::kEnter);
        return true;
      }
    }
    return next ? next(c) : false;
  };
}

void open_like_menu(int device_index) {
  ui::device_index = device_index;
  viewer::view_state.view_top_line = 0;
  worksheet::sheet.current_field = 0;
  viewer::view_state.view_draw_only = true;
  worksheet::screen.drawn_scroll = worksheet::kRelabelAll;
}

void run_stages(platform::MemoryConsole& con, const worksheet::DeviceKind& kind,
                const std::vector<Stage>& stages, const StageRun& how) {
  for (int k : how.first) con.push_key(k);
  size_t next = 0;
  OnEmpty step = [&](platform::MemoryConsole& c) {
    if (next < stages.size()) {
      const Stage& stage = stages[next++];
      if (stage.check) stage.check();
      for (int k : stage.keys) c.push_key(k);
    } else if (!how.leave) {
      return false;
    }
    // Also true after a stage that types no keys, even if more stages follow; the worksheet is
    // then left early and the count check below fails the test.
    if (how.leave && c.keys_left() == 0) {
      worksheet::sheet.worksheet_mode = worksheet::kModeSaved;  // no save question
      c.push_key(platform::kEsc);
    }
    return true;
  };
  // The wrapper sees each wait first, so a notice box does not use up a stage.
  con.on_empty = how.notices != nullptr ? answering_notices(*how.notices, step) : step;
  worksheet::run_worksheet(kind);
  EXPECT_EQ(next, stages.size()) << "the worksheet was left before every stage ran";
  con.on_empty = nullptr;
}

void run_script(platform::MemoryConsole& con, const std::function<void()>& screen,
                std::vector<std::function<void()>> steps) {
  size_t next = 0;
  con.on_empty = [&](platform::MemoryConsole&) {
    if (next == steps.size()) return false;
    // The counter moves on before the step runs, so the final count includes the step that made
    // the screen return.
    steps[next++]();
    return true;
  };
  screen();
  con.on_empty = nullptr;
  EXPECT_EQ(next, steps.size()) << "the screen returned before the script ended";
}

TempFolder::TempFolder() {
  // Must be read before the current folder changes, as the destructor goes back to it.
  previous_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
  // Without a folder of its own the fixture fails: its clean-up removes the
  // folder whole, which must never be a shared one.
  if (mkdtemp(tmpl.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder for the test");
  path_ = tmpl;
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Goes back before deleting, so the process is not left in a removed folder. The error_code
  // overloads keep the destructor from throwing.
  std::filesystem::current_path(previous_, ec);
  // Gives the owner full rights again in case a test took them from the folder, which would block
  // the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
  // A name such as "a/b.txt" gets its folder "a" made first.
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::string TempFolder::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ShippedHelp shipped_help(const std::string& name) {
  ShippedHelp help;
  std::ifstream in(std::string(ZV_HELP_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  help.bytes = ss.str();
  size_t start = 0;
  // Text after the last CR LF is not added as a line. For "a\r\nb" the only line is "a", start
  // ends at 3 and the size is 4, so ends_with_crlf is false.
  for (size_t end; (end = help.bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    help.lines.push_back(help.bytes.substr(start, end - start));
  help.ends_with_crlf = !help.bytes.empty() && start == help.bytes.size();
  return help;
}

void expect_plain_help_lines(const ShippedHelp& help) {
  EXPECT_TRUE(help.ends_with_crlf) << "text after the last CR LF";
  for (size_t i = 0; i < help.lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(help.lines[i].size(), 79u) << help.lines[i];
    // A bare CR or LF left inside a line is below 32 and fails here.
    for (unsigned char c : help.lines[i]) EXPECT_TRUE(c >= 32 && c < 127) << int(c);
  }
}

bool TempFolder::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

CommandRun run_command(const std::string& command) {
  CommandRun run;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return run;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) run.out.append(buf, n);
  const int status = pclose(p);
  // A command ended by signal 9, for example, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace testing_support
