/*
 * Hands control to run_program and returns its result as the exit status.
 */
#include "app/program.h"

int main() { return app::run_program(); }
