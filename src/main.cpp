#include "shell/program.h"

int main() { return shell::run_program(); }
