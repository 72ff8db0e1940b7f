/*
 * Passes the arguments after argv[0] to run_batch, whose result becomes the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return batch::run_batch(args, std::cout, std::cerr);
}
