// The process that runs ngspice for the program: forked from it, it loads
// the library, starts ngspice so that no start-up file of the user's runs,
// and then answers the program's messages (check/ngspice_wire.h) one at a
// time until the program closes its end or kills it.
#pragma once

#include <sys/types.h>

#include <string>

namespace check {

struct ServerStart {
  int socket = -1;  // this process's end of the socket pair
  pid_t parent = 0;
  std::string library;  // the name dlopen loads
  bool read_spinit = false;
  std::string folder;  // the private folder to start ngspice in, made by the program
};

// Runs in the child right after fork and never returns: it ends the process
// with _exit, so that nothing of the program's runs there (its exit
// handlers, its buffered output, the leak check). The process dies with the
// program, has no terminal (its standard streams are /dev/null, in a
// session of its own), ignores the terminal's interrupt and keeps no file
// of the program's open.
[[noreturn]] void serve_ngspice(const ServerStart& start);

}  // namespace check
