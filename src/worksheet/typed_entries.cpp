#include "worksheet/typed_entries.h"

#include <algorithm>
#include <optional>

namespace worksheet {

namespace {

// The worksheet gives up after waiting this often: no real run comes near
// it (one wait per entry, a few more after a refusal or a computational
// error).
constexpr int kMaxWaits = 2000;
// Recomputations asked by a computational error or a refusal that are made
// before the next entry.
constexpr int kMaxReloads = 2;

// What the worksheet screen would answer each time it waits: a recompute
// (0 leave, 1 recompute, 2 reload the labels and recompute).
enum class Answer { leave = 0, recompute = 1, reload = 2 };

class Typist {
 public:
  Typist(const DeviceKind& kind, const std::vector<TypedEntry>& entries)
      : kind_(kind), entries_(entries) {}

  TypedRun run(int device);

 private:
  // The notices a computation recorded, as the screen would show them
  // (first_showing), each distinct one once per entry.
  void collect(const std::vector<Notice>& notices);
  // The worksheet waits for the user; nothing when it stops waiting.
  std::optional<Answer> wait();
  Answer type(const TypedEntry& entry, bool relabel);

  const DeviceKind& kind_;
  const std::vector<TypedEntry>& entries_;
  TypedRun result_;
  size_t next_entry_ = 0;
  size_t entries_at_refusal_ = 0;  // next_entry_ when the last refusal came
  bool refused_again_ = false;     // the same row refused with no entry between
  bool relabel_pending_ = false;   // the next wait reloads and recomputes
  bool refusal_retried_ = false;   // a refusal in this recomputation ran the pass again
  bool leave_ = false;
  int reloads_ = 0;  // recomputations asked since the last entry
  int waits_ = 0;
};

void Typist::collect(const std::vector<Notice>& notices) {
  for (const Notice& notice : notices) {
    if (notice.kind == NoticeKind::math_error) relabel_pending_ = true;
    if (!first_showing(notice)) continue;
    const int entry = static_cast<int>(next_entry_) - 1;
    if (notice.kind == NoticeKind::refused) {
      if (notice.row == result_.refused_row && next_entry_ == entries_at_refusal_)
        refused_again_ = true;
      result_.refused_row = notice.row;
      entries_at_refusal_ = next_entry_;
    }
    const bool known =
        std::any_of(result_.notices.begin(), result_.notices.end(),
                    [&](const EntryNotice& n) { return n.entry == entry && n.notice == notice; });
    if (!known) result_.notices.push_back({notice, entry});
  }
}

std::optional<Answer> Typist::wait() {
  if (refused_again_) {
    result_.end = TypedEnd::refused;
    return std::nullopt;
  }
  if (++waits_ > kMaxWaits) {
    result_.end = TypedEnd::runaway;
    return std::nullopt;
  }
  const bool relabel = relabel_pending_;
  if (relabel && reloads_ < kMaxReloads) {
    ++reloads_;
    relabel_pending_ = false;
    sheet.cursor_moved_only = true;
    return Answer::reload;
  }
  relabel_pending_ = false;
  if (next_entry_ >= entries_.size()) {
    leave_ = true;
    return Answer::leave;
  }
  reloads_ = 0;
  return type(entries_[next_entry_++], relabel);
}

// The entry typed into its row and confirmed with Enter; a reload asked
// before it comes with it.
Answer Typist::type(const TypedEntry& entry, bool relabel) {
  const int row = std::clamp(entry.row, 0, std::min(sheet.last_field, kMaxRows - 1));
  const int flag_before = sheet.entered[row];
  sheet.current_field = row;
  sheet.last_entry_row = row;
  sheet.worksheet_mode = kModeChanged;
  sheet.entered[row] = 1;
  const bool stored = store_entry(row, entry.text, flag_before).empty();
  ++sheet.current_field;
  sheet.cursor_moved_only = !stored;
  if (relabel) return Answer::reload;
  for (int k = 1; k <= sheet.last_field && k < kMaxRows; ++k) {
    if (sheet.entered[k] != 0) {
      sheet.worksheet_mode = kModeChanged;
      break;
    }
  }
  return Answer::recompute;
}

TypedRun Typist::run(int device) {
  apply_kind(kind_);
  if (sheet.worksheet_device != device) reset_worksheet(kind_.last_field(), device);
  load_row_labels(kind_);
  begin_recomputation();
  int silent_passes = 0;
  for (;;) {
    begin_pass();
    const PassRecord pass = run_pass(kind_);
    collect(pass.notices);
    if (pass.refused) {
      if (!refusal_retried_) {
        refusal_retried_ = true;
        continue;
      }
      relabel_pending_ = true;
      if (!wait()) return result_;
      begin_recomputation();
      refusal_retried_ = false;
      if (leave_) return result_;
      continue;
    }
    refusal_retried_ = false;
    if (silent_passes > 0) {
      --silent_passes;
      continue;
    }
    const std::optional<Answer> answer = wait();
    if (!answer) return result_;
    begin_recomputation();
    refusal_retried_ = false;
    if (*answer == Answer::leave) {
      collect(build_listing(kind_));
      return result_;
    }
    if (*answer == Answer::reload) load_row_labels(kind_);
    if (*answer != Answer::reload || !sheet.cursor_moved_only) silent_passes = kind_.silent_passes;
  }
}

}  // namespace

TypedRun type_entries(const DeviceKind& kind, int device, const std::vector<TypedEntry>& entries) {
  return Typist(kind, entries).run(device);
}

}  // namespace worksheet
