#include "test_support.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/clock.h"
#include "shell/app_config.h"
#include "shell/program.h"

namespace testing_support {

void ProgramTest::SetUp() {
  platform::set_console(&con);
  platform::set_fixed_date(platform::Date{1997, 3, 7});
  shell::reset_program_state();
  shell::app_config.full_date = "03-07-97";
  shell::app_config.month_year = "03/97";
}

void ProgramTest::TearDown() {
  platform::clear_fixed_date();
  platform::set_console(nullptr);
}

TempFolder::TempFolder() {
  previous_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "zvtest-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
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

bool TempFolder::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

}  // namespace testing_support
