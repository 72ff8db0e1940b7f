// The command processor: runs one command line through the shell.
#pragma once

#include <string>

namespace platform {

// Quotes a text so that the shell reads it as exactly one word.
// shell_quote("a b") -> "'a b'"; shell_quote("it's") -> "'it'\''s'"
std::string shell_quote(const std::string& text);

// Runs the command line with /bin/sh -c, the terminal handed over to it
// (the console is suspended and resumed around it). Returns the exit status,
// or -1 when no shell could be started at all; 127 means the shell did not
// find the command, 128 + n that the command was ended by signal n.
// While it waits, the program ignores SIGINT and SIGQUIT; the command gets
// them as usual.
int run_command(const std::string& command_line);

}  // namespace platform
