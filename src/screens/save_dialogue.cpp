#include "screens/save_dialogue.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "devices/device_table.h"
#include "library/library_file.h"
#include "library/worksheet_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/field_editor.h"
#include "screens/library_options.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace library {

namespace {

using platform::console;
using platform::format_text;
using worksheet::sheet;

constexpr int kNoticeRow = 20;
constexpr int kShownCopyLines = 18;  // at most this many lines of a copy are shown
constexpr const char* kSaveTitle = "SAVE MODEL/SUBCIRCUIT";
constexpr const char* kLineEnd = "\r\n";
static_assert(kHeldLines == viewer::kViewSlots && kHeldWidth == viewer::kSlotWidth,
              "the library's lines are held in the viewer's buffer");

enum class Outcome { saved, ended, ask_again };

// The library's lines go into the viewer's buffer, as they always have; the
// viewer reads its own file again whenever it shows it.
void hold_in_view_buffer(const LibraryText& text) {
  const int count = std::min(static_cast<int>(text.held.size()), kHeldLines);
  for (int i = 0; i < count; ++i) viewer::view_buffer.slots[i] = text.held_text(i);
  viewer::view_buffer.view_line_count = std::min(text.line_count, kHeldLines);
}

void show_notice(const std::string& text) {
  ui::screen_texts.message_text = text;
  ui::notice(kNoticeRow);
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

// Whether the library as read can be saved into; when not, the notice says
// why.
bool readable(const platform::ReadResult& file) {
  switch (file.status) {
    case platform::FileStatus::ok:
    case platform::FileStatus::missing:
      return true;
    case platform::FileStatus::unreadable:
      // A folder or a file we may not read stands under the name: it is
      // never taken for a missing library, nor overwritten by a new one.
      show_notice(
          format_text("Can't save. - Cannot read file %s", ui::app_config.library_file.c_str()),
          platform::error_text(file.error));
      return false;
    case platform::FileStatus::failed:
      // A device failed while the old file was read: it is not replaced.
      show_notice(defective_path_text(), platform::error_text(file.error));
      return false;
  }
  return false;
}

// The end of a save: one write of everything it decided, on the library as
// it is on disk then. `file` receives the library as read again when it
// changed so that the questions must be asked again (Outcome::ask_again).
Outcome finish(const SaveDecision& decision, platform::ReadResult& file) {
  if (!decision.writes()) return Outcome::ended;
  const auto& config = ui::app_config;
  Commit commit =
      commit_save(library_full_path(), decision,
                  library_header(config.library_file, config.program_title, config.month_year),
                  sheet.listing, record_lines());
  switch (commit.status) {
    case CommitStatus::busy:
      show_notice(format_text("Library file %s is in use by another program. Model not saved.",
                              config.library_file.c_str()));
      return Outcome::ended;
    case CommitStatus::changed:
      show_notice(format_text("Library file %s was changed meanwhile. Searching it again.",
                              config.library_file.c_str()));
      file = std::move(commit.now);
      return Outcome::ask_again;
    case CommitStatus::unreadable:
      readable(commit.now);  // the notice of the read
      return Outcome::ended;
    case CommitStatus::written:
      break;
  }
  const Written& written = commit.written;
  if (!written.result.ok()) {
    if (written.kind == WriteKind::append) {
      report_append_failure(written.result);
    } else {
      report_rewrite_failure(written.result);
    }
    return Outcome::ended;
  }
  return decision.append ? Outcome::saved : Outcome::ended;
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
  std::string name;
  const int key = worksheet::edit_field(name, worksheet::kCellWidth);
  if (key == 0) c.read_key();  // the second code of the key that ended the field
  if (key == platform::kEsc || key == worksheet::kFieldEscape || name.empty()) return false;
  // The new name is a name typed into row 0: the same characters are refused.
  const std::string upper = platform::to_upper(name);
  if (const std::string problem = worksheet::entry_problem(0, upper); !problem.empty()) {
    show_notice(problem);
    return false;
  }
  sheet.row_texts[0] = upper;
  sheet.entered[0] = 1;
  sheet.current_field = 0;
  sheet.worksheet_mode = worksheet::kModeRegenerate;
  if (const worksheet::DeviceKind* kind = devices::kind_of(ui::device_index))
    worksheet::run_worksheet(*kind);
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
  if (ui::question(kNoticeRow, true) != ui::Answer::yes) {
    show_notice(defective_path_text(), "no such folder");
    return false;
  }
  if (const int made = platform::make_folder(path)) {
    show_notice(defective_path_text(), platform::error_text(made));
    return false;
  }
  return true;
}

// The search and the questions on the library as read. Replacements are
// made in memory and recorded in the decision; the file on disk holds the
// old library until the save writes.
SaveDecision ask(platform::ReadResult& file) {
  auto& c = console();
  SaveDecision decision;
  decision.asked = std::move(file.bytes);
  const auto ending = [&decision](bool append) {
    decision.append = append;
    decision.search = search_text(sheet.row_texts[0]);
    return std::move(decision);
  };
  if (file.status == platform::FileStatus::missing) {
    show_notice(format_text("Old file %s not found. Creating new file.",
                            ui::app_config.library_file.c_str()));
    return ending(true);
  }
  LibraryText text = split_library(decision.asked);
  int target = kLastCopy;
  for (;;) {
    hold_in_view_buffer(text);
    if (text.too_large) {
      show_notice(
          format_text("Library too large to search for duplicates. %s added at end.", part_name()));
      return ending(true);
    }
    const std::string search = search_text(sheet.row_texts[0]);
    const Found found = find_copy(text, search, target);
    if (found.start < 0) return ending(true);

    show_copy(text, found);
    if (target == kLastCopy) target = found.copies;
    c.set_attr(ui::palette.attr_window);
    c.clear_eol();
    c.write(format_text(" Replace this previous %s '%s' (y/n)? y\b", kind(), part_name()));
    const int key = read_replace_answer();
    if (key == platform::kEsc) return ending(false);
    if (key == 'n' || key == 'N') {
      if (found.copies >= 2 && target >= 2) {
        --target;  // the copy before this one is shown next
        continue;
      }
      switch (ask_next_step()) {
        case NextStep::append:
          return ending(true);
        case NextStep::end:
          return ending(false);
        case NextStep::rename:
          if (!rename_model()) return ending(false);
          target = kLastCopy;
          continue;
      }
    }

    c.write(format_text("\r\n Replacing previous %s '%s'.", kind(), part_name()));
    const platform::WriteResult writable = platform::check_replace(library_full_path());
    if (!writable.ok()) {
      report_rewrite_failure(writable);
      return ending(false);
    }
    decision.removed.push_back(removal_of(text, search, found));
    text = split_library(without_copy(text, found));
    if (found.copies >= 2) continue;  // the next remaining copy is offered
    wait_for_enter_here();
    return ending(true);
  }
}

// The search, the questions and the one write at the end, after the user
// agreed to save; asked again on the library as it is then when another
// program changed it so that the answers no longer apply.
Outcome run_save() {
  if (!plain_library_name(ui::app_config.library_file)) {
    show_notice(kLibraryNameNotice);
    return Outcome::ended;
  }
  if (!folder_ready()) return Outcome::ended;
  platform::ReadResult file = platform::read_file(library_full_path());
  for (;;) {
    if (!readable(file)) return Outcome::ended;
    const SaveDecision decision = ask(file);
    const Outcome outcome = finish(decision, file);
    if (outcome != Outcome::ask_again) return outcome;
  }
}

}  // namespace

std::string library_full_path() {
  return library_full_path(ui::app_config.library_path, ui::app_config.library_file);
}

void save_to_library() {
  console().set_cursor_visible(true);
  if (sheet.worksheet_mode != worksheet::kModeRegenerate) {
    ui::screen_texts.message_text = format_text("Save %s %s in library file %s? ", kind(),
                                                part_name(), ui::app_config.library_file.c_str());
    const bool offer_yes = sheet.worksheet_mode == worksheet::kModeChanged;
    const ui::Answer answer = ui::question(kNoticeRow, offer_yes);
    if (answer == ui::Answer::no) show_notice("Nothing was saved.");
    if (answer != ui::Answer::yes) return;
  }
  if (run_save() == Outcome::saved) {
    sheet.worksheet_mode = worksheet::kModeSaved;
  } else if (sheet.worksheet_mode == worksheet::kModeRegenerate) {
    // A renamed model that was not saved counts as changed.
    sheet.worksheet_mode = worksheet::kModeChanged;
  }
}

}  // namespace library
