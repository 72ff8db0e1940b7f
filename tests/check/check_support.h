// Builds a device's model the way the worksheet does, with entries typed
// into their rows, for the model check's tests.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "check/model_check.h"

namespace check_support {

struct Typed {
  int row;
  const char* text;  // what is typed into the cell
};

// Opens the device as the menu does, types each entry into its row (with
// the recomputation each one causes) and leaves; the worksheet then holds
// the rows and the listing. Returns the notices the worksheet showed.
std::vector<std::string> build_model(int device, const std::vector<Typed>& entries);

// How far a figure of the table may be from its data-sheet value.
struct Tolerance {
  const char* figure;  // the table's figure name ("VM")
  double percent;      // the largest error allowed, in %
};

// A figure that the model's fixed formulas do not reproduce within its
// tolerance, for one model: printed, not checked.
struct FormulaLimit {
  const char* model;  // the case's name
  const char* figure;
  const char* reason;
};

// Checks the report of one case: ngspice ran, every figure has a value and
// no message, and each is within its tolerance unless a formula limit names
// it; every figure of the report must have a tolerance. Prints the table.
void expect_figures(const char* model, const check::CheckReport& report,
                    std::span<const Tolerance> tolerances, std::span<const FormulaLimit> limits);

}  // namespace check_support
