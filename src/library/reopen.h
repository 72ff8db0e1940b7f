// Reopening a saved model in its worksheet: the rows line and the point
// lines after its "*SRC=" line (library/worksheet_record.h) put back into the
// worksheet, which then recomputes the listing as the worksheet screen
// would after an entry. The listing comes back byte for byte as it was saved
// (a refined listing too, while the rows stay as they are); where the model's
// lines differ from it (edited by hand, or made by another version), the
// caller is told. Nothing here draws or asks.
#pragma once

#include <string>
#include <vector>

#include "check/refine.h"
#include "devices/diode.h"
#include "library/worksheet_record.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace library {

// A saved model's lines, the worksheet's lines taken out.
struct SavedModel {
  std::vector<std::string> listing;  // the model as SPICE reads it
  std::string rows;                  // its rows line; "" when it has none
  std::vector<std::string> points;   // the point lines after the rows line
};

// Splits a model's lines (as model_lines gives them): the rows line counts
// only directly after the "*SRC=" line, the point lines only directly after
// the rows line.
SavedModel saved_model(const std::vector<std::string>& lines);

enum class ReopenStatus {
  reopened,  // the worksheet gives the saved listing
  refined,   // the saved listing is the worksheet's listing refined: it is
             // shown as the refined listing
  differs,   // the worksheet gives another listing than the saved lines
  unknown,   // the model has no rows line: its worksheet is not known
  refused,   // the rows line cannot be read (`problem` says why); the
             // worksheet was left as it was
};

struct Reopened {
  ReopenStatus status = ReopenStatus::unknown;
  std::string problem;
  const worksheet::DeviceKind* kind = nullptr;
  SavedModel saved;
  // What the recomputation recorded: nothing for a worksheet that comes
  // back as it was saved, at rest.
  std::vector<worksheet::Notice> notices;
};

// Reads the model's record without touching the worksheet: unknown,
// refused with the reason, or (status reopened) a record that reopens.
Reopened read_saved(const std::vector<std::string>& model_lines, WorksheetRecord* record = nullptr);

// Puts the model's worksheet in place and recomputes it. On reopened and
// refined the worksheet holds the model as saved (mode saved); on differs
// it holds what its rows give now (mode changed, so that leaving it offers
// the save); on unknown and refused it is left alone.
Reopened reopen_model(const std::vector<std::string>& model_lines);

// The model check of a saved model: its worksheet reopened while the
// program's is kept (WorksheetScope), and the figures simulated against the
// model's lines as saved. No check (status unknown or refused) when its
// worksheet is not known or its rows line cannot be read.
struct SavedCheck {
  ReopenStatus status = ReopenStatus::unknown;
  check::CheckReport report;
};
SavedCheck check_saved_model(const std::vector<std::string>& model_lines);

// The listing of the worksheet as it stands.
std::vector<std::string> sheet_listing();

// Keeps the program's worksheet, the device kind it runs and what the
// passes carry from one to the next while a model is reopened for a look
// (its check), and puts them back when it ends.
class WorksheetScope {
 public:
  WorksheetScope();
  ~WorksheetScope();
  WorksheetScope(const WorksheetScope&) = delete;
  WorksheetScope& operator=(const WorksheetScope&) = delete;

 private:
  worksheet::Worksheet sheet_;
  const worksheet::DeviceKind* kind_;
  devices::DiodeFit diode_fit_;
  check::RefinedView refined_;
};

}  // namespace library
