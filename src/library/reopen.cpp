/*
 * Splits a model's saved lines into its listing, rows line and points, and reads the worksheet
 * record back from them. reopen_model goes on to put the record on the shared sheet, recompute it
 * and compare the new listing with the saved one: the same, refined from it, or different. That
 * replaces what the sheet held, so check_saved_model does it inside a WorksheetScope, which puts
 * the earlier state back.
 */
#include "library/reopen.h"

#include <algorithm>
#include <utility>

#include "devices/device_table.h"

namespace library {

namespace {

using worksheet::sheet;

constexpr const char* kRefinedComment = "* refined:";

// One recomputation as an entry causes it on the worksheet screen: a pass
// and the kind's silent passes (a refusal runs its pass once more), then
// the listing.
std::vector<worksheet::Notice> recompute(const worksheet::DeviceKind& kind) {
  worksheet::load_row_labels(kind);
  worksheet::begin_recomputation();
  std::vector<worksheet::Notice> notices;
  bool retried = false;
  // done counts the passes that were not refused: with silent_passes 2 there are three.
  for (int done = 0; done <= kind.silent_passes;) {
    worksheet::begin_pass();
    worksheet::PassRecord pass = worksheet::run_pass(kind);
    for (worksheet::Notice& n : pass.notices) notices.push_back(n);
    // The one retry is for the whole recomputation, not for each pass. A second refusal ends the
    // passes, but the listing is still built.
    if (pass.refused && !retried) {
      retried = true;
      continue;
    }
    if (pass.refused) break;
    ++done;
  }
  for (const worksheet::Notice& n : worksheet::build_listing(kind)) notices.push_back(n);
  return notices;
}

// Lines beyond kListingLines are dropped, and the unused ones are emptied so that nothing of a
// longer listing stays behind.
void set_listing(const std::vector<std::string>& lines) {
  const int count = std::min<int>(static_cast<int>(lines.size()), worksheet::kListingLines);
  for (int i = 0; i < worksheet::kListingLines; ++i)
    sheet.listing.lines[i] = i < count ? lines[i] : std::string();
  // This is an index, not a count: it is 0 both for one line and for none.
  sheet.listing.last_line = std::max(count - 1, 0);
}

// The saved listing is the worksheet's refined: its first line, then the
// comment refinement writes, then as many lines as the default listing.
bool refined_from(const std::vector<std::string>& saved, const std::vector<std::string>& listing) {
  // A default listing of 3 lines needs a saved one of 4. The lines after the comment are not
  // compared.
  return !listing.empty() && saved.size() == listing.size() + 1 && saved[0] == listing[0] &&
         saved[1].rfind(kRefinedComment, 0) == 0;
}

}  // namespace

// The rows line is looked for directly behind the "*SRC=" line and the points directly behind the
// rows line. All other lines, before and after, form the listing in their order.
SavedModel saved_model(const std::vector<std::string>& lines) {
  SavedModel saved;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    saved.listing.push_back(lines[i]);
    if (lines[i].rfind("*SRC=", 0) == 0) break;
  }
  // Without a "*SRC=" line i now lies beyond the end, so the tests below must use "<"; every line
  // is then in the listing and rows stays empty.
  ++i;
  if (i < lines.size() && is_rows_line(lines[i])) {
    saved.rows = lines[i++];
    while (i < lines.size() && is_point_line(lines[i])) saved.points.push_back(lines[i++]);
  }
  for (; i < lines.size(); ++i) saved.listing.push_back(lines[i]);
  return saved;
}

std::vector<std::string> sheet_listing() {
  std::vector<std::string> lines;
  for (int i = 0; i <= sheet.listing.last_line && i < worksheet::kListingLines; ++i)
    lines.push_back(sheet.listing.lines[i]);
  return lines;
}

Reopened read_saved(const std::vector<std::string>& model_lines, WorksheetRecord* record) {
  Reopened result;
  result.saved = saved_model(model_lines);
  if (result.saved.rows.empty()) {
    result.status = ReopenStatus::unknown;
    return result;
  }
  RecordRead read = read_record(result.saved.rows, result.saved.points);
  if (!read.record) {
    result.status = ReopenStatus::refused;
    result.problem = read.problem;
    return result;
  }
  result.kind = read.record->kind;
  result.status = ReopenStatus::reopened;
  // The caller's record is written on success alone; a refused or unknown model leaves it as it
  // was.
  if (record != nullptr) *record = std::move(*read.record);
  return result;
}

// A model that is unknown or refused returns before the sheet is touched.
Reopened reopen_model(const std::vector<std::string>& model_lines) {
  WorksheetRecord record;
  Reopened result = read_saved(model_lines, &record);
  if (result.status != ReopenStatus::reopened) return result;
  const worksheet::DeviceKind& kind = *result.kind;
  apply_record(record);
  check::refined_view.shown = false;
  result.notices = recompute(kind);
  const std::vector<std::string> listing = sheet_listing();
  const std::vector<std::string>& saved = result.saved.listing;
  // Holds for an equal and for a refined listing; the last case below changes it.
  sheet.worksheet_mode = worksheet::kModeSaved;
  if (listing == saved) return result;
  if (refined_from(saved, listing)) {
    // The refined listing stays while the rows and the default listing are
    // those it was made from (check::keep_refined_listing).
    check::RefinedView& view = check::refined_view;
    view = check::RefinedView{};
    view.shown = true;
    // The values as the recomputation left them, to go with the default listing stored below.
    view.values = sheet.values;
    view.refinement.device = kind.device_index;
    view.refinement.kind_name = kind.kind_name;
    view.refinement.model_name = sheet.row_texts[0];
    view.refinement.default_listing = listing;
    view.refinement.listing = saved;
    set_listing(saved);
    result.status = ReopenStatus::refined;
    return result;
  }
  // The sheet keeps the recomputed listing here; the saved one is in result.saved.
  sheet.worksheet_mode = worksheet::kModeChanged;
  result.status = ReopenStatus::differs;
  return result;
}

SavedCheck check_saved_model(const std::vector<std::string>& model_lines) {
  SavedCheck result;
  // Must stand before reopen_model, so that it copies the state first and restores it on each
  // return.
  WorksheetScope scope;
  const Reopened reopened = reopen_model(model_lines);
  result.status = reopened.status;
  if (reopened.kind == nullptr || reopened.status == ReopenStatus::refused ||
      reopened.status == ReopenStatus::unknown)
    return result;
  check::Subject subject = check::subject_of_sheet(*reopened.kind);
  // The check is to judge the lines in the file, which may differ from what the sheet now lists.
  subject.listing = reopened.saved.listing;
  result.report = check::run_check(subject);
  return result;
}

WorksheetScope::WorksheetScope()
    : sheet_(worksheet::sheet),
      kind_(worksheet::current_kind),
      diode_fit_(devices::diode_fit),
      refined_(check::refined_view) {}

// Moves the saved copies back, so a scope restores once, at its end.
WorksheetScope::~WorksheetScope() {
  worksheet::sheet = std::move(sheet_);
  worksheet::current_kind = kind_;
  devices::diode_fit = diode_fit_;
  check::refined_view = std::move(refined_);
}

}  // namespace library
