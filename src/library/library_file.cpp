#include "library/library_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "devices/device_table.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/field_editor.h"
#include "worksheet/worksheet.h"

namespace library {

namespace {

using platform::console;
using platform::format_text;
using worksheet::sheet;

constexpr int kNoticeRow = 20;
constexpr int kLastCopy = 100;        // target: the last copy, however many there are
constexpr int kShownCopyLines = 18;   // at most this many lines of a copy are shown
constexpr int kHeldLines = viewer::kViewSlots;  // a library of this many lines is not searched
constexpr int kHeldWidth = viewer::kSlotWidth;  // the search sees long lines in pieces this wide
constexpr int kBlankedNameLength = 8;  // shorter names are searched with a blank after them
constexpr const char* kSeparatorMark = "*****";
constexpr const char* kSaveTitle = "SAVE MODEL/SUBCIRCUIT";
constexpr const char* kLineEnd = "\r\n";

// One line of the file as it is on disk: its bytes, line end included, so
// that a rewrite gives back every kept line exactly as it was (long lines
// whole, LF or CR LF as the user left them).
struct RawLine {
  std::string bytes;
  bool complete = false;  // ended by a line feed
};

// A held line as the search sees it: at most 80 characters, carriage
// returns dropped; a longer line is held in several pieces.
struct HeldLine {
  std::string text;
  int raw = 0;  // the raw line it is a piece of
};

struct LibraryText {
  std::string bytes;  // the file as read (or as last rewritten)
  std::vector<RawLine> raw;
  std::vector<HeldLine> held;
  int line_count = 0;  // held lines of complete lines (a cut piece is complete)
  bool too_large = false;
};

// Where the copy to be shown lies among the held lines.
struct Found {
  int copies = 0;     // copies counted in this pass, up to the target
  int start = -1;     // first held line of the copy; -1 none found
  int length = 0;     // its lines, without the closing separator
  bool closed = false;  // a separator line follows it
};

enum class Outcome { saved, ended };

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A raw line without its line feed and carriage returns.
std::string line_content(const RawLine& line) {
  std::string content;
  for (char ch : line.bytes) {
    if (ch != '\r' && ch != '\n') content += ch;
  }
  return content;
}

LibraryText split_library(const std::string& bytes) {
  LibraryText text;
  text.bytes = bytes;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t feed = bytes.find('\n', pos);
    const bool complete = feed != std::string::npos;
    const size_t end = complete ? feed + 1 : bytes.size();
    text.raw.push_back(RawLine{bytes.substr(pos, end - pos), complete});
    pos = end;
  }
  for (int r = 0; r < static_cast<int>(text.raw.size()); ++r) {
    const std::string content = line_content(text.raw[r]);
    size_t at = 0;
    for (;;) {
      text.held.push_back(HeldLine{content.substr(at, kHeldWidth), r});
      const bool last_piece = at + kHeldWidth >= content.size();
      if (!last_piece || text.raw[r].complete) ++text.line_count;
      if (last_piece) break;
      at += kHeldWidth;
    }
  }
  text.too_large = text.line_count >= kHeldLines;
  return text;
}

// The library's lines go into the viewer's buffer, as they always have; the
// viewer reads its own file again whenever it shows it.
void hold_in_view_buffer(const LibraryText& text) {
  const int count = std::min(static_cast<int>(text.held.size()), kHeldLines);
  for (int i = 0; i < count; ++i) viewer::view_buffer.slots[i] = text.held[i].text;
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
bool at_name_position(const std::string& line, size_t pos) {
  const std::string before = line.substr(0, pos);
  if (line.rfind("*SRC=", 0) == 0)
    return before == "*SRC=" ||
           (before.back() == ';' && std::count(before.begin(), before.end(), ';') == 1);
  const size_t word = before.find_first_not_of(' ');
  if (word == std::string::npos) return false;
  const size_t blank = before.find(' ', word);
  if (blank == std::string::npos || before.find_first_not_of(' ', blank) != std::string::npos)
    return false;
  const std::string keyword = platform::to_upper(before.substr(word, blank - word));
  return keyword == ".MODEL" || keyword == ".SUBCKT";
}

bool names_the_model(const std::string& line, const std::string& name) {
  for (size_t pos = line.find(name); pos != std::string::npos; pos = line.find(name, pos + 1))
    if (at_name_position(line, pos)) return true;
  return false;
}

// Counts copies up to the target and finds the last one counted. A line
// counts when it names the model (at_name_position) and one of the three
// lines above it is a separator, which tells where the copy begins. A line
// that names the model inside some other text (a comment deep in another
// subcircuit, the header) is passed over, so no other model's lines are ever
// shown or removed as a copy.
Found find_copy(const LibraryText& text, const std::string& name, int target) {
  Found found;
  bool inside = false;
  const int count = static_cast<int>(text.held.size());
  for (int k = 0; k < count; ++k) {
    const std::string& line = text.held[k].text;
    if (!inside && found.copies < target && names_the_model(line, name)) {
      for (int j = k - 1; j >= 0 && j >= k - 3; --j) {
        if (contains(text.held[j].text, kSeparatorMark)) {
          ++found.copies;
          inside = true;
          found.start = j + 1;
          found.closed = false;
          break;
        }
      }
    }
    if (inside && contains(line, kSeparatorMark)) {
      found.length = k - found.start;
      found.closed = true;
      inside = false;
    }
  }
  // A copy that no separator follows runs to the end of the file.
  if (inside) found.length = count - found.start;
  return found;
}

// The file without the copy and its closing separator. Whole raw lines go:
// from the line after the separator before the copy up to the line holding
// the closing separator (or the end of the file when none follows).
std::string without_copy(const LibraryText& text, const Found& found) {
  const int first = text.held[found.start - 1].raw + 1;
  const int last = found.closed ? text.held[found.start + found.length].raw
                                : static_cast<int>(text.raw.size()) - 1;
  std::string bytes;
  for (int r = 0; r < static_cast<int>(text.raw.size()); ++r) {
    if (r < first || r > last) bytes += text.raw[r].bytes;
  }
  return bytes;
}

// Whether the file's last line is a separator. A last line without a line
// end counts when it holds anything, since the appended model would
// otherwise take it in as part of its copy.
// A last line longer than a held line counts by its last piece, as the
// search sees it.
bool ends_with_separator(const LibraryText& text) {
  for (int r = static_cast<int>(text.raw.size()) - 1; r >= 0; --r) {
    const std::string content = line_content(text.raw[r]);
    if (!text.raw[r].complete && content.empty()) continue;
    const size_t last_piece = content.empty() ? 0 : (content.size() - 1) / kHeldWidth * kHeldWidth;
    return contains(content.substr(last_piece), kSeparatorMark);
  }
  return false;
}

void show_notice(const std::string& text) {
  shell::screen_texts.message_text = text;
  shell::message_box(kNoticeRow, shell::kNotice, 0);
}

void show_defective_path() {
  show_notice(format_text("Can't save. - Defective library file path ( %s )",
                          shell::app_config.library_path.c_str()));
}

const char* kind() { return devices::kind_name(shell::device_index); }
const char* part_name() { return sheet.row_texts[0].c_str(); }

// Reads a key with echo; the second code of a function or cursor key is
// taken too, so that it is not read as the answer to a later prompt.
int read_answer() {
  auto& c = console();
  const int key = c.read_key_echo();
  if (key == 0) c.read_key();
  return key;
}

// Appends the model: the old bytes and the new text go to disk together, so
// the file never holds half a model.
Outcome append_model(const LibraryText& text, bool check_separator) {
  std::string added;
  if (!text.bytes.empty() && text.bytes.back() != '\n') {
    // The last line has no line end: the model starts on a line of its own.
    added += text.bytes.back() == '\r' ? "\n" : kLineEnd;
  }
  const auto& config = shell::app_config;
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
  if (!platform::write_file_atomic(library_full_path(), text.bytes + added)) {
    show_defective_path();
    return Outcome::ended;
  }
  return Outcome::saved;
}

// The screen that shows the copy found (at most 18 of its lines).
void show_copy(const LibraryText& text, const Found& found) {
  auto& c = console();
  shell::screen_texts.screen_title = kSaveTitle;
  shell::draw_title_bar();
  c.set_cursor_visible(true);
  c.write(format_text("\r\n %d previous %s '%s' found in file '%s':\r\n", found.copies, kind(),
                      part_name(), shell::app_config.library_file.c_str()));
  c.set_attr(shell::palette.attr_highlight);
  const int shown = std::clamp(found.length, 1, kShownCopyLines);
  for (int i = 0; i < shown; ++i) {
    const int k = found.start + i;
    if (k >= static_cast<int>(text.held.size())) break;
    c.clear_eol();
    c.write(text.held[k].text);
    c.write(kLineEnd);
  }
}

// Asks for a new name and regenerates the model under it. Returns false when
// the user gives none.
bool rename_model() {
  auto& c = console();
  c.write(format_text("\r\n Enter new name for %s:", part_name()));
  shell::screen_texts.message_text.clear();
  const int key = worksheet::edit_field(worksheet::kCellWidth);
  if (key == 0) c.read_key();  // the second code of the key that ended the field
  if (key == platform::kEsc || key == 15 || shell::screen_texts.message_text.empty()) return false;
  sheet.row_texts[0] = platform::to_upper(shell::screen_texts.message_text);
  sheet.entered[0] = 1;
  sheet.current_field = 0;
  sheet.worksheet_mode = worksheet::kModeRegenerate;
  devices::run_device(shell::device_index);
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

// The search, the questions and the append, after the user agreed to save.
Outcome run_save() {
  auto& c = console();
  const std::string path = library_full_path();
  int target = kLastCopy;
  for (;;) {
    const platform::ReadResult file = platform::read_file(path);
    if (file.status == platform::FileStatus::failed) {
      // A device failed while the old file was read: it is not replaced by a
      // new one.
      show_defective_path();
      return Outcome::ended;
    }
    if (file.status == platform::FileStatus::missing) {
      show_notice(format_text("Old file %s not found. Creating new file.",
                              shell::app_config.library_file.c_str()));
      std::error_code error;
      if (std::filesystem::exists(platform::to_linux_path(path), error)) {
        // Something that cannot be read stands under the name (a folder, an
        // unreadable file): it is never overwritten with a new library.
        show_defective_path();
        return Outcome::ended;
      }
      return append_model(LibraryText{}, false);
    }

    const LibraryText text = split_library(file.bytes);
    hold_in_view_buffer(text);
    if (text.too_large) {
      show_notice(format_text("Library too large to search for duplicates. %s added at end.",
                              part_name()));
      return append_model(text, false);
    }
    const Found found = find_copy(text, search_text(), target);
    if (found.start < 0) return append_model(text, true);

    show_copy(text, found);
    if (target == kLastCopy) target = found.copies;
    c.set_attr(shell::palette.attr_window);
    c.clear_eol();
    c.write(format_text(" Replace this previous %s '%s' (y/n)? y\b", kind(), part_name()));
    const int key = read_answer();
    if (key == platform::kEsc) return Outcome::ended;
    if (key == 'n' || key == 'N') {
      if (found.copies >= 2 && target >= 2) {
        --target;  // the copy before this one is shown next
        continue;
      }
      switch (ask_next_step()) {
        case NextStep::append:
          return append_model(text, true);
        case NextStep::end:
          return Outcome::ended;
        case NextStep::rename:
          if (!rename_model()) return Outcome::ended;
          target = kLastCopy;
          continue;
      }
    }

    c.write(format_text("\r\n Replacing previous %s '%s'.", kind(), part_name()));
    const std::string rewritten = without_copy(text, found);
    if (!platform::write_file_atomic(path, rewritten)) {
      c.write(format_text("\r\n Cannot open file %s for writing",
                          shell::app_config.library_file.c_str()));
      shell::wait_for_enter();
      return Outcome::ended;
    }
    if (found.copies >= 2) continue;  // the next remaining copy is offered
    shell::wait_for_enter();
    return append_model(split_library(rewritten), true);
  }
}

}  // namespace

std::string library_full_path() {
  const auto& config = shell::app_config;
  if (config.library_path == "\\") return "\\" + config.library_file;
  return format_text("%s\\%s", config.library_path.c_str(), config.library_file.c_str());
}

void save_to_library() {
  console().set_cursor_visible(true);
  if (sheet.worksheet_mode != worksheet::kModeRegenerate) {
    shell::screen_texts.message_text =
        format_text("Save %s %s in library file %s? ", kind(), part_name(),
                    shell::app_config.library_file.c_str());
    const int offer_yes = sheet.worksheet_mode == worksheet::kModeChanged ? 1 : 0;
    if (shell::message_box(kNoticeRow, shell::kQuestion, offer_yes) != 'y') return;
  }
  if (run_save() == Outcome::saved) {
    sheet.worksheet_mode = worksheet::kModeSaved;
  } else if (sheet.worksheet_mode == worksheet::kModeRegenerate) {
    // A renamed model that was not saved counts as changed.
    sheet.worksheet_mode = worksheet::kModeChanged;
  }
}

}  // namespace library
