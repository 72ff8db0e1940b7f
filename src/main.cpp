/*
 * Hands the arguments to run_program and returns its exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) { return app::run_program(argc, argv); }
