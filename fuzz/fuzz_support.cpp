/*
 * Gives the fuzz targets a repeatable starting point and shared checks on their output. The first
 * start_input call makes the working folder, and every call renews the console and program state,
 * so one input's settings do not leak into the next. The file helpers resolve names against that
 * folder, so start_input must run before them.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/app_config.h"

namespace fuzzing {

platform::MemoryConsole* console = nullptr;

namespace {

std::filesystem::path working_folder;

void make_working_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base =
      tmp != nullptr ? tmp : (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  std::string pattern = base + "/zentravi-fuzz-XXXXXX";
  // mkdtemp overwrites the X's in place, so afterwards pattern holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a working folder in " + base);
  working_folder = pattern;
  std::filesystem::current_path(working_folder);
  // libFuzzer ends a timed run through exit(): the folder goes with it.
  std::atexit([] {
    // The error_code overloads keep a failed removal from throwing inside an exit handler. fail()
    // ends in abort, which skips this handler, so the folder then stays on disk.
    std::error_code error;
    std::filesystem::current_path("/", error);
    clear_folder();
    std::filesystem::remove(working_folder, error);
  });
}

}  // namespace

void start_input() {
  if (working_folder.empty()) make_working_folder();
  std::filesystem::current_path(working_folder);
  static platform::MemoryConsole* current = nullptr;
  // Pointers to the previous input's console are invalid from here on.
  delete current;
  current = new platform::MemoryConsole();
  console = current;
  platform::set_console(current);
  platform::set_device_error_hook(nullptr);
  platform::set_fixed_date(platform::Date{1997, 3, 7});
  app::reset_program_state();
  // Set after the reset so that it cannot overwrite them; both texts match the fixed date above.
  ui::app_config.full_date = "03-07-97";
  ui::app_config.month_year = "03/97";
}

void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(working_folder / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const std::string& name) {
  std::ifstream in(working_folder / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void clear_folder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(working_folder, error)) {
    // Without owner rights, a subfolder the input left read-only could not be emptied.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(entry.path(), error);
  }
}

std::string Reader::text(size_t n) {
  std::string out;
  while (out.size() < n && !empty()) out += static_cast<char>(byte());
  return out;
}

// byte() never moves pos_ past size_, so the subtraction cannot wrap.
std::string Reader::rest() { return text(size_ - pos_); }

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

std::string escaped(const std::string& bytes) {
  std::string out;
  // Unsigned, so that byte 0xE9 compares as 233 and prints as \xE9.
  for (unsigned char ch : bytes) {
    if (ch == '\n') {
      out += "\\n\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch < 32 || ch >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// Checks the letters after each "=", past one optional sign: "IS=-INF" gives the word INF and is
// reported, while "IS=1.42N" stops at the digit with an empty word.
bool prints_non_finite(const std::string& line) {
  if (!line.empty() && line[0] == '*') return false;  // comment lines carry typed texts
  for (size_t eq = line.find('='); eq != std::string::npos; eq = line.find('=', eq + 1)) {
    size_t at = eq + 1;
    if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
    std::string word;
    while (at < line.size() && std::isalpha(static_cast<unsigned char>(line[at])))
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
    if (word == "INF" || word == "INFINITY" || word == "NAN") return true;
  }
  return false;
}

}  // namespace fuzzing
