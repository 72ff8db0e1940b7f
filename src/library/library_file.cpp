#include "library/library_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "library/worksheet_record.h"
#include "platform/text.h"

namespace library {

namespace {

using platform::contains;

constexpr int kBlankedNameLength = 8;  // shorter names are searched with a blank after them
constexpr const char* kSeparatorMark = "*****";
constexpr const char* kLineEnd = "\r\n";

// Whether the search text found at pos stands where a model's name is
// written: right after "*SRC=" (or after its first field, the model number),
// or as the name after a ".MODEL" or ".SUBCKT" keyword. Found anywhere else
// (a model's type letter "D ", a node list, a note) it belongs to some other
// line of some other model and must not make that model a copy.
bool at_name_position(std::string_view line, size_t pos) {
  const std::string_view before = line.substr(0, pos);
  if (line.rfind("*SRC=", 0) == 0)
    return before == "*SRC=" || (!before.empty() && before.back() == ';' &&
                                 std::count(before.begin(), before.end(), ';') == 1);
  const size_t word = before.find_first_not_of(' ');
  if (word == std::string_view::npos) return false;
  const size_t blank = before.find(' ', word);
  if (blank == std::string_view::npos ||
      before.find_first_not_of(' ', blank) != std::string_view::npos)
    return false;
  const std::string keyword = platform::to_upper(before.substr(word, blank - word));
  return keyword == ".MODEL" || keyword == ".SUBCKT";
}

bool names_the_model(std::string_view line, std::string_view name) {
  for (size_t pos = line.find(name); pos != std::string_view::npos; pos = line.find(name, pos + 1))
    if (at_name_position(line, pos)) return true;
  return false;
}

// A ".MODEL" or ".SUBCKT" line: the head of a model.
bool is_model_head(std::string_view line) {
  const size_t word = line.find_first_not_of(' ');
  if (word == std::string_view::npos) return false;
  const std::string upper = platform::to_upper(line.substr(word, 8));
  return upper.rfind(".MODEL ", 0) == 0 || upper.rfind(".SUBCKT ", 0) == 0;
}

// Whether held line j is a piece of the worksheet's lines a save writes
// after the "*SRC=" line (library/worksheet_record.h).
bool in_record_line(const LibraryText& text, int j) {
  const std::string_view line = text.held_text(text.first_held[text.held[j].raw]);
  return is_rows_line(line) || is_point_line(line);
}

// Where a copy whose name stands on held line k (the start of its raw line)
// begins: the line after a separator among the three held lines above it
// (the worksheet's lines after a "*SRC=" line not counted), as long as no
// other model's head stands between. -1 when there is none.
int copy_start(const LibraryText& text, int k) {
  for (int j = k - 1, seen = 0; j >= 0 && seen < 3; --j) {
    if (in_record_line(text, j)) continue;
    ++seen;
    if (!contains(text.held_text(j), kSeparatorMark)) continue;
    // A separator piece of a long line: the copy starts on the next line.
    const int first_raw = text.held[j].raw + 1;
    for (int r = first_raw; r < text.held[k].raw; ++r) {
      if (is_model_head(text.held_text(text.first_held[r]))) return -1;
    }
    return first_raw;
  }
  return -1;
}

// Whether the file's last line is a separator. A last line without a line
// end counts when it holds anything, since the appended model would
// otherwise take it in as part of its copy.
// A last line longer than a held line counts by its last piece, as the
// search sees it.
bool ends_with_separator(const LibraryText& text) {
  for (int r = static_cast<int>(text.raw.size()) - 1; r >= 0; --r) {
    const std::string_view content = text.content(r);
    if (!text.raw[r].complete() && content.empty()) continue;
    const size_t last_piece = content.empty() ? 0 : (content.size() - 1) / kHeldWidth * kHeldWidth;
    return contains(content.substr(last_piece), kSeparatorMark);
  }
  return false;
}

}  // namespace

std::string library_full_path(const std::string& path, const std::string& file) {
  if (path == "\\") return "\\" + file;
  return platform::format_text("%s\\%s", path.c_str(), file.c_str());
}

std::string library_header(const std::string& file, const std::string& program_title,
                           const std::string& month_year) {
  return platform::format_text("* ------< SPICE Library %s Created by %s  %s >------", file.c_str(),
                               program_title.c_str(), month_year.c_str());
}

LibraryText split_library(std::string bytes) {
  LibraryText text;
  text.bytes = std::move(bytes);
  const std::string& b = text.bytes;
  size_t pos = 0;
  while (pos < b.size() && text.line_count < kHeldLines) {
    // The next CR or LF; strcspn stops at a NUL byte too, which is text.
    size_t end = pos + std::strcspn(b.c_str() + pos, "\r\n");
    while (end < b.size() && b[end] == '\0') end += 1 + std::strcspn(b.c_str() + end + 1, "\r\n");
    RawLine line;
    line.begin = pos;
    if (end < b.size())
      line.end_length = b[end] == '\r' && end + 1 < b.size() && b[end + 1] == '\n' ? 2 : 1;
    line.size = end + line.end_length - pos;
    const int r = static_cast<int>(text.raw.size());
    text.raw.push_back(line);
    text.first_held.push_back(static_cast<int>(text.held.size()));
    const size_t length = end - pos;
    for (size_t at = 0;; at += kHeldWidth) {
      text.held.push_back(
          HeldLine{pos + at, std::min<size_t>(kHeldWidth, length - at), r, at == 0});
      const bool last_piece = at + kHeldWidth >= length;
      if (!last_piece || line.complete()) ++text.line_count;
      if (last_piece) break;
    }
    pos = end + line.end_length;
  }
  text.too_large = text.line_count >= kHeldLines;
  return text;
}

std::string search_text(const std::string& part_name) {
  std::string text = part_name;
  if (static_cast<int>(text.size()) < kBlankedNameLength) text += ' ';
  return text;
}

// The copies are counted in held lines; a name inside some other text (a
// comment deep in another subcircuit, the header, the tail of a long line)
// is passed over, so no line of another model is ever shown or removed as a
// copy.
Found find_copy(const LibraryText& text, const std::string& name, int target) {
  Found found;
  bool inside = false;
  const int count = static_cast<int>(text.held.size());
  for (int k = 0; k < count; ++k) {
    const HeldLine& line = text.held[k];
    const std::string_view line_text = text.held_text(k);
    bool matched = false;
    if (!inside && found.copies < target && line.first_piece && names_the_model(line_text, name)) {
      const int first_raw = copy_start(text, k);
      if (first_raw >= 0) {
        ++found.copies;
        inside = true;
        matched = true;
        found.first_raw = first_raw;
        found.start = text.first_held[first_raw];
      }
    }
    if (!inside) continue;
    if (contains(line_text, kSeparatorMark)) {
      // The whole line holding the separator goes with the copy.
      found.length = text.first_held[line.raw] - found.start;
      found.end_raw = line.raw + 1;
      inside = false;
    } else if (!matched && line.first_piece && line_text.rfind("*SRC=", 0) == 0 &&
               !names_the_model(line_text, name)) {
      found.length = k - found.start;
      found.end_raw = line.raw;
      inside = false;
    }
  }
  if (inside) {  // no separator follows: the copy runs to the end of the file
    found.length = count - found.start;
    found.end_raw = static_cast<int>(text.raw.size());
  }
  return found;
}

// Where a line ended by CR alone comes to stand before an empty line ended
// by LF, the two ends would read as one CR LF and the empty line would be
// lost: that CR gets its LF.
std::string without_copy(const LibraryText& text, const Found& found) {
  const std::string_view all = text.bytes;
  const size_t cut = text.raw[found.first_raw].begin;
  const size_t rest = found.end_raw < static_cast<int>(text.raw.size())
                          ? text.raw[found.end_raw].begin
                          : all.size();
  std::string bytes;
  bytes.reserve(all.size() - (rest - cut) + 1);
  bytes.append(all.substr(0, cut));
  if (!bytes.empty() && bytes.back() == '\r' && rest < all.size() && all[rest] == '\n')
    bytes += '\n';
  bytes.append(all.substr(rest));
  return bytes;
}

std::string_view line_end_of(const LibraryText& text) {
  const std::string& b = text.bytes;
  const size_t end = b.find_last_of("\r\n");
  if (end == std::string::npos || b[end] == '\r') return end == std::string::npos ? kLineEnd : "\r";
  return end > 0 && b[end - 1] == '\r' ? "\r\n" : "\n";
}

std::string appended_text(const LibraryText& text, bool check_separator, const std::string& header,
                          const worksheet::ModelListing& listing,
                          const std::vector<std::string>& after_source) {
  const std::string_view line_end = line_end_of(text);
  std::string added;
  const auto add_line = [&added, line_end](std::string_view line) {
    added += line;
    added += line_end;
  };
  if (!text.bytes.empty() && text.bytes.back() != '\n' && text.bytes.back() != '\r') {
    // The last line has no line end: the model starts on a line of its own.
    added += line_end;
  }
  if (text.line_count == 0) {
    add_line(header);
    add_line(kSeparator);
  } else if (check_separator && !ends_with_separator(text)) {
    add_line(kSeparator);
  }
  for (int i = 0; i <= listing.last_line && i < worksheet::kListingLines; ++i) {
    add_line(listing.lines[i]);
    if (i == 0)
      for (const std::string& line : after_source) add_line(line);
  }
  add_line(kSeparator);
  return added;
}

std::vector<Found> list_copies(const LibraryText& text, const std::string& search) {
  std::vector<Found> copies;
  const int count = find_copy(text, search, kLastCopy).copies;
  for (int target = 1; target <= count; ++target) copies.push_back(find_copy(text, search, target));
  return copies;
}

std::string_view copy_bytes(const LibraryText& text, const Found& found) {
  const size_t begin = text.raw[found.first_raw].begin;
  const size_t end = found.end_raw < static_cast<int>(text.raw.size())
                         ? text.raw[found.end_raw].begin
                         : text.bytes.size();
  return std::string_view(text.bytes).substr(begin, end - begin);
}

RemovedCopy removal_of(const LibraryText& text, const std::string& search, const Found& found) {
  RemovedCopy removed{search, std::string(copy_bytes(text, found)), 0};
  for (const Found& other : list_copies(text, search)) {
    if (other.first_raw >= found.first_raw) break;
    if (copy_bytes(text, other) == removed.bytes) ++removed.occurrence;
  }
  return removed;
}

bool remove_copies(LibraryText& text, const std::vector<RemovedCopy>& removed) {
  for (const RemovedCopy& r : removed) {
    int seen = 0;
    const Found* match = nullptr;
    const std::vector<Found> copies = list_copies(text, r.search);
    for (const Found& copy : copies) {
      if (copy_bytes(text, copy) != r.bytes) continue;
      if (seen++ == r.occurrence) {
        match = &copy;
        break;
      }
    }
    if (match == nullptr) return false;
    text = split_library(without_copy(text, *match));
  }
  return true;
}

namespace {

// Whether every copy of the name in `now` is one the questions were asked
// about: each has one of its own bytes in `asked`.
bool no_new_copy(const LibraryText& asked, const LibraryText& now, const std::string& search) {
  std::vector<std::string_view> known;
  for (const Found& copy : list_copies(asked, search)) known.push_back(copy_bytes(asked, copy));
  for (const Found& copy : list_copies(now, search)) {
    const auto same = std::find(known.begin(), known.end(), copy_bytes(now, copy));
    if (same == known.end()) return false;
    known.erase(same);
  }
  return true;
}

}  // namespace

Commit commit_save(const std::string& path, const SaveDecision& decision, const std::string& header,
                   const worksheet::ModelListing& listing,
                   const std::vector<std::string>& after_source) {
  Commit commit;
  const platform::UpdateLock lock = platform::lock_for_update(path);
  if (lock.busy()) {
    commit.status = CommitStatus::busy;
    return commit;
  }
  commit.now = platform::read_file(path);
  if (commit.now.status == platform::FileStatus::unreadable ||
      commit.now.status == platform::FileStatus::failed) {
    commit.status = CommitStatus::unreadable;
    return commit;
  }
  LibraryText text = split_library(commit.now.bytes);
  if (!remove_copies(text, decision.removed)) {
    commit.status = CommitStatus::changed;
    return commit;
  }
  if (decision.append && !text.too_large && commit.now.bytes != decision.asked) {
    LibraryText asked = split_library(decision.asked);
    remove_copies(asked, decision.removed);
    if (!no_new_copy(asked, text, decision.search)) {
      commit.status = CommitStatus::changed;
      return commit;
    }
  }
  std::string added;
  if (decision.append) added = appended_text(text, !text.too_large, header, listing, after_source);
  commit.written =
      write_library(path, text, !decision.removed.empty(), decision.append ? &added : nullptr);
  return commit;
}

Written write_library(const std::string& path, const LibraryText& text, bool pending,
                      const std::string* added) {
  Written written;
  if (added == nullptr) {
    if (pending) written = {WriteKind::replace, platform::replace_file(path, text.bytes)};
    return written;
  }
  if (pending) return {WriteKind::replace, platform::replace_file(path, text.bytes + *added)};
  return {WriteKind::append, platform::append_file(path, text.bytes, *added)};
}

}  // namespace library
