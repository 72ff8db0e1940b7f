// The program's arguments: --version and --help answer without a terminal
// (standard input and output are no terminal here), anything else is
// refused before the terminal is looked at.
#include "app/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "ui/app_config.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;  // standard output and standard error
};

Outcome run(const std::string& arguments) {
  const std::string command =
      std::string("'") + ZV_PROGRAM_BINARY + "' " + arguments + " </dev/null 2>&1";
  Outcome r;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ProgramArguments, VersionAndHelpWithoutATerminal) {
  struct Case {
    const char* arguments;
    int status;
    std::string start;  // what the output starts with
  } const kCases[] = {
      {"--version", 0, std::string(ui::kProgramTitle) + "\n"},
      {"-V", 0, std::string(ui::kProgramTitle) + "\n"},
      {"--help", 0, "usage: zentravi [--help] [--version]\n"},
      {"-h", 0, "usage: zentravi [--help] [--version]\n"},
      {"--colour", 2, "zentravi: unknown argument '--colour' (see zentravi --help)\n"},
      {"--version extra", 2, "zentravi: unknown argument 'extra' (see zentravi --help)\n"},
      {"", 2, "zentravi: needs a terminal"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out;
  }
  EXPECT_EQ(run("--version").out, std::string(ui::kProgramTitle) + "\n");
  EXPECT_NE(run("--help").out.find("zentravi-gen --help"), std::string::npos);
}

}  // namespace
