#include "library/library_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device_table.h"
#include "library/library_options.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/field_editor.h"
#include "worksheet/worksheet.h"

namespace library {

namespace {

using platform::console;
using platform::format_text;
using worksheet::sheet;

constexpr int kNoticeRow = 20;
constexpr int kLastCopy = 100;                  // target: the last copy, however many there are
constexpr int kShownCopyLines = 18;             // at most this many lines of a copy are shown
constexpr int kHeldLines = viewer::kViewSlots;  // a library of this many lines is not searched
constexpr int kHeldWidth = viewer::kSlotWidth;  // the search sees long lines in pieces this wide
constexpr int kBlankedNameLength = 8;  // shorter names are searched with a blank after them
constexpr const char* kSeparatorMark = "*****";
constexpr const char* kSaveTitle = "SAVE MODEL/SUBCIRCUIT";
constexpr const char* kLineEnd = "\r\n";

// One line of the file as it is on disk: its bytes, line end included, so
// that a rewrite gives back every kept line exactly as it was (long lines
// whole, CR, LF or CR LF as the user left them).
// Lines are kept as places in the file's bytes, never copied one by one.
struct RawLine {
  size_t begin = 0;       // its first byte
  size_t size = 0;        // its bytes, line end included
  size_t end_length = 0;  // bytes of its line end: 0 (last line), 1 or 2
  bool complete() const { return end_length > 0; }
};

// A held line as the search sees it: at most 80 characters; a longer line
// is held in several pieces.
struct HeldLine {
  size_t begin = 0;         // its first byte in the file
  size_t size = 0;          // at most kHeldWidth
  int raw = 0;              // the raw line it is a piece of
  bool first_piece = true;  // it begins its raw line
};

struct LibraryText {
  std::string bytes;  // the file as read, or as the replacements left it
  // The lines up to the last held line: a library too large to search is
  // not split past it.
  std::vector<RawLine> raw;
  std::vector<HeldLine> held;
  std::vector<int> first_held;  // per raw line: its first held line
  int line_count = 0;           // held lines of complete lines (a cut piece is complete)
  bool too_large = false;

  std::string_view held_text(int k) const {
    return std::string_view(bytes).substr(held[k].begin, held[k].size);
  }
  std::string_view content(int r) const {
    return std::string_view(bytes).substr(raw[r].begin, raw[r].size - raw[r].end_length);
  }
};

// Where the copy to be shown lies.
struct Found {
  int copies = 0;     // copies counted in this pass, up to the target
  int start = -1;     // first held line of the copy; -1 none found
  int length = 0;     // its held lines, without the closing separator
  int first_raw = 0;  // the raw lines a replacement removes: first_raw up to,
  int end_raw = 0;    // not including, end_raw (the closing separator included)
};

enum class Outcome { saved, ended };

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Splits the file into lines in one pass over its bytes: CR, LF and CR LF
// each end a line. The lines are held in pieces of kHeldWidth; once
// kHeldLines are held the library is too large to search, and the rest is
// neither split nor held.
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

// The library's lines go into the viewer's buffer, as they always have; the
// viewer reads its own file again whenever it shows it.
void hold_in_view_buffer(const LibraryText& text) {
  const int count = std::min(static_cast<int>(text.held.size()), kHeldLines);
  for (int i = 0; i < count; ++i) viewer::view_buffer.slots[i] = text.held_text(i);
  viewer::view_buffer.view_line_count = std::min(text.line_count, kHeldLines);
}

// The part name, with a blank after a name shorter than 8 characters, so that
// "D1" does not find "D1N4005".
std::string search_text() {
  std::string text = sheet.row_texts[0];
  if (static_cast<int>(text.size()) < kBlankedNameLength) text += ' ';
  return text;
}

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

// Where a copy whose name stands on held line k (the start of its raw line)
// begins: the line after a separator among the three held lines above it,
// as long as no other model's head stands between. -1 when there is none.
int copy_start(const LibraryText& text, int k) {
  for (int j = k - 1; j >= 0 && j >= k - 3; --j) {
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

// Counts copies up to the target and finds the last one counted. A copy
// starts only where the model's name stands at the start of a line
// (at_name_position, in the line's first 80 columns) with a separator among
// the three lines above; it ends with its closing separator line, or just
// before the "*SRC=" line of another model that no separator parts from it,
// or at the end of the file. A name inside some other text (a comment deep
// in another subcircuit, the header, the tail of a long line) is passed
// over, so no line of another model is ever shown or removed as a copy.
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

// The file without the copy: its raw lines and its closing separator line.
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

void show_notice(const std::string& text) {
  ui::screen_texts.message_text = text;
  ui::message_box(kNoticeRow, ui::kNotice, 0);
}

// The program's notice with the cause as the system gives it after a colon;
// when both do not fit the box, the cause follows in a notice of its own.
void show_notice(const std::string& text, const std::string& cause) {
  const std::string whole = text + ": " + cause;
  if (static_cast<int>(whole.size()) <= ui::kMessageCapacity) {
    show_notice(whole);
    return;
  }
  show_notice(text);
  show_notice("Reason: " + cause);
}

std::string defective_path_text() {
  return format_text("Can't save. - Defective library file path ( %s )",
                     ui::app_config.library_path.c_str());
}

std::string cannot_write_text() {
  return format_text("Cannot open file %s for writing", ui::app_config.library_file.c_str());
}

const char* kind() { return devices::kind_name(ui::device_index); }
const char* part_name() { return sheet.row_texts[0].c_str(); }

// Reads a key with echo; the second code of a function or cursor key is
// taken too, so that it is not read as the answer to a later prompt.
int read_answer() {
  auto& c = console();
  const int key = c.read_key_echo();
  if (key == 0) c.read_key();
  return key;
}

// The answer to the replace question: only y (either case) replaces, n and
// Esc keep the copy; any other key is ignored and not shown.
int read_replace_answer() {
  auto& c = console();
  for (;;) {
    const int key = c.read_key();
    if (key == 0) {
      c.read_key();
      continue;
    }
    if (key == platform::kEsc) return key;
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N') {
      c.write(std::string(1, static_cast<char>(key)));
      return key;
    }
  }
}

// The Enter prompt on line 25; the cursor goes back where it was, so that a
// later line of the save screen follows the lines before the prompt.
void wait_for_enter_here() {
  auto& c = console();
  const int x = c.where_x();
  const int y = c.where_y();
  ui::wait_for_enter();
  c.go_to(x, y);
  c.set_attr(ui::palette.attr_window);
}

// What an append adds after the file's bytes: a line end for a last line
// without one, the header of a new file or a separator when the file does
// not end in one, the listing and its closing separator.
std::string appended_text(const LibraryText& text, bool check_separator) {
  std::string added;
  if (!text.bytes.empty() && text.bytes.back() != '\n' && text.bytes.back() != '\r') {
    // The last line has no line end: the model starts on a line of its own.
    added += kLineEnd;
  }
  const auto& config = ui::app_config;
  if (text.line_count == 0) {
    added += format_text("* ------< SPICE Library %s Created by %s  %s >------\r\n",
                         config.library_file.c_str(), config.program_title.c_str(),
                         config.month_year.c_str());
    added += std::string(kSeparator) + kLineEnd;
  } else if (check_separator && !ends_with_separator(text)) {
    added += std::string(kSeparator) + kLineEnd;
  }
  const auto& listing = sheet.listing;
  for (int i = 0; i <= listing.last_line && i < worksheet::kListingLines; ++i) {
    added += listing.lines[i] + kLineEnd;
  }
  added += std::string(kSeparator) + kLineEnd;
  return added;
}

// On the save screen, after a replacement that could not be written.
void report_rewrite_failure(const platform::WriteResult& result) {
  auto& c = console();
  const std::string cause = platform::error_text(result.error);
  if (result.problem == platform::WriteProblem::folder_read_only) {
    c.write(format_text("\r\n %s: its folder cannot be written (%s).", cannot_write_text().c_str(),
                        cause.c_str()));
    c.write("\r\n A replacement needs room for a new copy beside the old one to be safe;");
    c.write("\r\n in this folder a model can only be appended.");
  } else {
    c.write(format_text("\r\n %s: %s", cannot_write_text().c_str(), cause.c_str()));
  }
  ui::wait_for_enter();
}

void report_append_failure(const platform::WriteResult& result) {
  const std::string cause = platform::error_text(result.error);
  if (result.problem == platform::WriteProblem::file_read_only) {
    show_notice(cannot_write_text(), cause);
  } else {
    show_notice(defective_path_text(), cause);
  }
}

// The end of a save: one write of everything it decided. `pending` tells
// that copies were removed from `text` in memory; with `append` the model
// goes after them. Old and new content are never both half on disk: a
// replacement is one rename, and an append leaves the old lines alone.
Outcome finish(const LibraryText& text, bool pending, bool append, bool check_separator) {
  const std::string path = library_full_path();
  if (!append) {
    if (pending) {
      const platform::WriteResult result = platform::replace_file(path, text.bytes);
      if (!result.ok()) report_rewrite_failure(result);
    }
    return Outcome::ended;
  }
  const std::string added = appended_text(text, check_separator);
  if (pending) {
    const platform::WriteResult result = platform::replace_file(path, text.bytes + added);
    if (!result.ok()) {
      report_rewrite_failure(result);
      return Outcome::ended;
    }
    return Outcome::saved;
  }
  const platform::WriteResult result = platform::append_file(path, text.bytes, added);
  if (!result.ok()) {
    report_append_failure(result);
    return Outcome::ended;
  }
  return Outcome::saved;
}

// The screen that shows the copy found (at most 18 of its lines).
void show_copy(const LibraryText& text, const Found& found) {
  auto& c = console();
  ui::screen_texts.screen_title = kSaveTitle;
  ui::draw_title_bar();
  c.set_cursor_visible(true);
  c.write(format_text("\r\n %d previous %s '%s' found in file '%s':\r\n", found.copies, kind(),
                      part_name(), ui::app_config.library_file.c_str()));
  c.set_attr(ui::palette.attr_highlight);
  const int shown = std::clamp(found.length, 1, kShownCopyLines);
  for (int i = 0; i < shown; ++i) {
    const int k = found.start + i;
    if (k >= static_cast<int>(text.held.size())) break;
    c.clear_eol();
    c.write(text.held_text(k));
    c.write(kLineEnd);
  }
}

// Asks for a new name and regenerates the model under it. Returns false when
// the user gives none.
bool rename_model() {
  auto& c = console();
  c.write(format_text("\r\n Enter new name for %s:", part_name()));
  ui::screen_texts.message_text.clear();
  const int key = worksheet::edit_field(worksheet::kCellWidth);
  if (key == 0) c.read_key();  // the second code of the key that ended the field
  if (key == platform::kEsc || key == 15 || ui::screen_texts.message_text.empty()) return false;
  sheet.row_texts[0] = platform::to_upper(ui::screen_texts.message_text);
  sheet.entered[0] = 1;
  sheet.current_field = 0;
  sheet.worksheet_mode = worksheet::kModeRegenerate;
  devices::run_device(ui::device_index);
  return true;
}

enum class NextStep { append, end, rename };

NextStep ask_next_step() {
  console().write("\n\r New name, Append anyway, Return (n/a/r)? n\b");
  const int key = read_answer();
  if (key == 'a' || key == 'A') return NextStep::append;
  if (key == 'r' || key == 'R' || key == platform::kEsc) return NextStep::end;
  return NextStep::rename;
}

// The library folder exists, or the user had it made. A missing folder is
// offered to be made; "no" gives the notice about the path.
bool folder_ready() {
  const std::string& path = ui::app_config.library_path;
  const int err = platform::folder_status(path);
  if (err == 0) return true;
  if (err != ENOENT) {
    show_notice(defective_path_text(), platform::error_text(err));
    return false;
  }
  ui::screen_texts.message_text =
      format_text("Library folder %s does not exist. Create it?", path.c_str());
  if (ui::message_box(kNoticeRow, ui::kQuestion, 1) != 'y') {
    show_notice(defective_path_text(), "no such folder");
    return false;
  }
  if (const int made = platform::make_folder(path)) {
    show_notice(defective_path_text(), platform::error_text(made));
    return false;
  }
  return true;
}

// The search, the questions and the one write at the end, after the user
// agreed to save. Replacements are made in memory: the file on disk holds
// the old library until the save ends, and then the new one.
Outcome run_save() {
  auto& c = console();
  const std::string path = library_full_path();
  if (!plain_library_name(ui::app_config.library_file)) {
    show_notice(kLibraryNameNotice);
    return Outcome::ended;
  }
  if (!folder_ready()) return Outcome::ended;

  const platform::ReadResult file = platform::read_file(path);
  switch (file.status) {
    case platform::FileStatus::ok:
      break;
    case platform::FileStatus::missing:
      show_notice(format_text("Old file %s not found. Creating new file.",
                              ui::app_config.library_file.c_str()));
      return finish(LibraryText{}, false, true, false);
    case platform::FileStatus::unreadable:
      // A folder or a file we may not read stands under the name: it is
      // never taken for a missing library, nor overwritten by a new one.
      show_notice(
          format_text("Can't save. - Cannot read file %s", ui::app_config.library_file.c_str()),
          platform::error_text(file.error));
      return Outcome::ended;
    case platform::FileStatus::failed:
      // A device failed while the old file was read: it is not replaced.
      show_notice(defective_path_text(), platform::error_text(file.error));
      return Outcome::ended;
  }

  LibraryText text = split_library(std::move(file.bytes));
  bool pending = false;  // copies removed in memory, not yet written
  int target = kLastCopy;
  for (;;) {
    hold_in_view_buffer(text);
    if (text.too_large) {
      show_notice(
          format_text("Library too large to search for duplicates. %s added at end.", part_name()));
      return finish(text, pending, true, false);
    }
    const Found found = find_copy(text, search_text(), target);
    if (found.start < 0) return finish(text, pending, true, true);

    show_copy(text, found);
    if (target == kLastCopy) target = found.copies;
    c.set_attr(ui::palette.attr_window);
    c.clear_eol();
    c.write(format_text(" Replace this previous %s '%s' (y/n)? y\b", kind(), part_name()));
    const int key = read_replace_answer();
    if (key == platform::kEsc) return finish(text, pending, false, false);
    if (key == 'n' || key == 'N') {
      if (found.copies >= 2 && target >= 2) {
        --target;  // the copy before this one is shown next
        continue;
      }
      switch (ask_next_step()) {
        case NextStep::append:
          return finish(text, pending, true, true);
        case NextStep::end:
          return finish(text, pending, false, false);
        case NextStep::rename:
          if (!rename_model()) return finish(text, pending, false, false);
          target = kLastCopy;
          continue;
      }
    }

    c.write(format_text("\r\n Replacing previous %s '%s'.", kind(), part_name()));
    const platform::WriteResult writable = platform::check_replace(path);
    if (!writable.ok()) {
      report_rewrite_failure(writable);
      return finish(text, pending, false, false);
    }
    text = split_library(without_copy(text, found));
    pending = true;
    if (found.copies >= 2) continue;  // the next remaining copy is offered
    wait_for_enter_here();
    return finish(text, pending, true, true);
  }
}

}  // namespace

std::string library_full_path() {
  const auto& config = ui::app_config;
  if (config.library_path == "\\") return "\\" + config.library_file;
  return format_text("%s\\%s", config.library_path.c_str(), config.library_file.c_str());
}

void save_to_library() {
  console().set_cursor_visible(true);
  if (sheet.worksheet_mode != worksheet::kModeRegenerate) {
    ui::screen_texts.message_text = format_text("Save %s %s in library file %s? ", kind(),
                                                part_name(), ui::app_config.library_file.c_str());
    const int offer_yes = sheet.worksheet_mode == worksheet::kModeChanged ? 1 : 0;
    const int answer = ui::message_box(kNoticeRow, ui::kQuestion, offer_yes);
    if (answer == 'n') show_notice("Nothing was saved.");
    if (answer != 'y') return;
  }
  if (run_save() == Outcome::saved) {
    sheet.worksheet_mode = worksheet::kModeSaved;
  } else if (sheet.worksheet_mode == worksheet::kModeRegenerate) {
    // A renamed model that was not saved counts as changed.
    sheet.worksheet_mode = worksheet::kModeChanged;
  }
}

}  // namespace library
