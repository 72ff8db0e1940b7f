#include "viewer/text_viewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "check/model_check.h"
#include "check/refine.h"
#include "devices/device_table.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/curve_window.h"
#include "worksheet/worksheet.h"

namespace viewer {

ViewBuffer view_buffer;
ViewerState view_state;

namespace {

using platform::console;

constexpr int kVisibleWidth = 79;  // one blank, then the slot

constexpr const char* kMenuHelpTitle = "[ ZENTRAVI MENU HELP ]";
constexpr const char* kMenuHelpStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End           Tab or Esc = Return to the menu";
constexpr const char* kDeviceHelpStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End      F2 = Model/Subcircuit   Tab = Window";
constexpr const char* kListingStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End          F1 = Help         Tab = Window";
constexpr const char* kCheckStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End    F1 = Help   F2 = Listing   Tab = Window";
constexpr const char* kCheckTitle = "[ MODEL CHECK ]";

void notice(const std::string& text) {
  ui::screen_texts.message_text = text;
  ui::notice(20);
}

// Prints an 80-column line from column 1 and blanks whatever it leaves.
void print_line(int line, int attr, std::string text) {
  auto& c = console();
  if (static_cast<int>(text.size()) > platform::kColumns) text.resize(platform::kColumns);
  c.set_attr(attr);
  c.go_to(1, line);
  c.write(text);
  c.clear_eol();
}

std::string window_title() {
  if (view_state.lower_window_mode == WindowMode::check) return kCheckTitle;
  if (view_state.lower_window_mode == WindowMode::listing)
    return platform::format_text("[ %s ]", worksheet::sheet.listing.listing_title.c_str());
  if (view_state.separator_line == 1) return kMenuHelpTitle;
  const char* kind = devices::kind_name(ui::device_index);
  return platform::format_text(
      view_state.subcircuit_mode == 1 ? "[ %s SUBCIRCUIT HELP ]" : "[ %s MODEL HELP ]", kind);
}

void draw_frame() {
  const char* status = view_state.lower_window_mode == WindowMode::check     ? kCheckStatus
                       : view_state.lower_window_mode == WindowMode::listing ? kListingStatus
                       : view_state.separator_line == 1                      ? kMenuHelpStatus
                                                                             : kDeviceHelpStatus;
  draw_window_frame(view_state.separator_line, window_title(), status);
}

// What one window line shows of a slot: at most 79 characters, control
// bytes as blanks so that they cannot move the cursor.
std::string visible_part(const std::string& slot) {
  std::string shown = slot.substr(0, kVisibleWidth);
  for (char& ch : shown) {
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  }
  return shown;
}

// Keeps the window on the text: the last page is full when the text is
// longer than the window, and the top is 0 when it is shorter.
void clamp_top(int n) {
  int& top = view_state.view_top_line;
  const int count = view_buffer.view_line_count;
  if (top > count - n) top = count - n;
  if (top < 0 || count < n) top = 0;
}

void draw_text_lines(int n) {
  auto& c = console();
  c.set_attr(ui::palette.attr_panel);
  clamp_top(n);
  const int top = view_state.view_top_line;
  for (int i = 0; i < n; ++i) {
    c.go_to(1, view_state.separator_line + 1 + i);
    if (i < view_buffer.view_line_count - top) {
      c.write(" ");
      c.write(visible_part(view_buffer.slots[top + i]));
    }
    c.clear_eol();
  }
}

// The help file last read: where it was found, its size and modification
// time then, and its bytes.
struct HelpFile {
  std::string name;
  std::string path;
  long long size = -1;
  long long mtime_ns = 0;
  std::vector<std::string> slots;  // the file as the buffer holds it
  bool too_large = false;
  bool too_large_reported = false;
};
HelpFile help_file;
std::vector<std::string> missing_reported;  // help files already said to be missing

bool stat_of(const std::string& path, long long& size, long long& mtime_ns) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  size = static_cast<long long>(info.st_size);
  mtime_ns = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return true;
}

// Whether the buffer holds these slots (and no more).
bool buffer_holds(const std::vector<std::string>& slots) {
  if (view_buffer.view_line_count != static_cast<int>(slots.size())) return false;
  for (size_t i = 0; i < slots.size(); ++i)
    if (view_buffer.slots[i] != slots[i]) return false;
  return true;
}

bool same_file(const HelpFile& held) {
  long long size = 0, mtime_ns = 0;
  return !held.path.empty() && stat_of(held.path, size, mtime_ns) && size == held.size &&
         mtime_ns == held.mtime_ns;
}

// A help file that is not installed: the notice once per file, naming
// where the program looked, and one line in the window saying so.
void report_missing(const std::string& name) {
  if (std::find(missing_reported.begin(), missing_reported.end(), name) == missing_reported.end()) {
    missing_reported.push_back(name);
    notice(platform::format_text("File %s not found here or in the installed help folder.",
                                 name.c_str()));
  }
  view_buffer.slots[0] = platform::format_text(
      "The help is not installed (%s is neither here nor in %s).", name.c_str(), ZV_DATA_DIR);
  for (int i = 1; i < kViewSlots; ++i) view_buffer.slots[i].clear();
  view_buffer.view_line_count = 1;
  view_state.loaded_file_name = name;
}

// Fills the buffer (from slot 0) with the text of a file: a line feed or a
// form feed ends a slot, carriage returns are dropped, a slot holds at most
// kSlotWidth characters. Returns whether the text held more than
// kViewSlots lines. Copies runs of text whole rather than byte by byte.
bool fill_buffer(const std::string& bytes) {
  int count = 0;
  std::string slot;
  size_t at = 0;
  const size_t end = bytes.size();
  while (at < end) {
    if (count == kViewSlots) {
      for (int i = count; i < kViewSlots; ++i) view_buffer.slots[i].clear();
      view_buffer.view_line_count = count;
      return true;
    }
    size_t stop = at;
    while (stop < end && bytes[stop] != '\r' && bytes[stop] != '\n' && bytes[stop] != '\f') ++stop;
    // The run of plain text, cut into slots of kSlotWidth.
    while (at < stop) {
      const size_t take = std::min(stop - at, kSlotWidth - slot.size());
      slot.append(bytes, at, take);
      at += take;
      if (slot.size() == static_cast<size_t>(kSlotWidth)) {
        if (count == kViewSlots) break;
        view_buffer.slots[count++] = std::move(slot);
        slot.clear();
      }
    }
    if (at >= end || count == kViewSlots) continue;
    const char ch = bytes[at++];
    if (ch == '\r') continue;
    view_buffer.slots[count++] = std::move(slot);  // a line feed or form feed
    slot.clear();
  }
  // A last line without a line end is shown like any other line.
  if (!slot.empty()) {
    if (count == kViewSlots) return true;
    view_buffer.slots[count++] = std::move(slot);
  }
  for (int i = count; i < kViewSlots; ++i) view_buffer.slots[i].clear();
  view_buffer.view_line_count = count;
  return false;
}

}  // namespace

int load_text_file(const std::string& name) {
  HelpFile& held = help_file;
  // The file found last time, if it still stands where it was and has not
  // changed, is not read again.
  if (held.name != name || !same_file(held)) {
    held = HelpFile{};
    const std::optional<std::string> path = platform::find_data_file(name);
    platform::ReadResult file;
    if (path) file = platform::read_file(*path);
    if (file.status != platform::FileStatus::ok) {
      report_missing(name);
      return 1;
    }
    held.name = name;
    held.path = *path;
    stat_of(held.path, held.size, held.mtime_ns);
    held.too_large = fill_buffer(file.bytes);
    held.slots.assign(view_buffer.slots.begin(),
                      view_buffer.slots.begin() + view_buffer.view_line_count);
    held.too_large_reported = false;
  } else if (!buffer_holds(held.slots)) {
    // The listing or a library file was in the buffer meanwhile.
    std::copy(held.slots.begin(), held.slots.end(), view_buffer.slots.begin());
    for (size_t i = held.slots.size(); i < view_buffer.slots.size(); ++i)
      view_buffer.slots[i].clear();
    view_buffer.view_line_count = static_cast<int>(held.slots.size());
  }
  const bool too_large = held.too_large;
  view_state.loaded_file_name = name;
  if (too_large && !held.too_large_reported) {
    held.too_large_reported = true;
    notice(
        platform::format_text("%s file too large. First 700 lines are available.", name.c_str()));
  }
  return 1;
}

void listing_to_view(int last) {
  const auto& lines = worksheet::sheet.listing.lines;
  last = std::min(last, static_cast<int>(lines.size()) - 1);
  int count = 0;
  for (int i = 0; i <= last; ++i) view_buffer.slots[count++] = lines[i].substr(0, kSlotWidth);
  // A refined listing is followed by what refinement did, figure by figure.
  const check::RefinedView& refined = check::refined_view;
  if (refined.shown && refined.refinement.device == ui::device_index) {
    view_buffer.slots[count++].clear();
    for (const std::string& line : check::refinement_table(refined.refinement)) {
      if (count == kViewSlots) break;
      view_buffer.slots[count++] = line.substr(0, kSlotWidth);
    }
  }
  for (int i = count; i < kViewSlots; ++i) view_buffer.slots[i].clear();
  view_buffer.view_line_count = count;
}

void check_to_view() {
  const check::CheckReport& report = check::last_check;
  std::vector<std::string> lines;
  if (report.device != ui::device_index || report.device < 0) {
    lines.push_back("No model check of this model yet: F6 simulates it in ngspice.");
  } else {
    const auto& listing = worksheet::sheet.listing;
    bool changed = static_cast<int>(report.listing.size()) != listing.last_line + 1;
    for (int i = 0; !changed && i <= listing.last_line; ++i)
      changed = report.listing[i] != listing.lines[i];
    if (changed) {
      lines.push_back("The model has changed since this check; F6 checks it again.");
      lines.push_back("");
    }
    for (std::string& line : check::check_table(report)) lines.push_back(std::move(line));
  }
  int count = 0;
  for (const std::string& line : lines) {
    if (count == kViewSlots) break;
    view_buffer.slots[count++] = line.substr(0, kSlotWidth);
  }
  for (int i = count; i < kViewSlots; ++i) view_buffer.slots[i].clear();
  view_buffer.view_line_count = count;
}

void draw_window_frame(int title_line, const std::string& title, const char* status) {
  // The inactive title bar: program, device kind and library file.
  ui::draw_device_title_bar(devices::kind_name(ui::device_index), ui::palette.attr_dim);
  std::string text;
  ui::lines_through(text, 40 - static_cast<int>(title.size()) / 2);
  text += title;
  ui::lines_through(text, platform::kColumns);
  print_line(title_line, ui::palette.attr_highlight, text);
  print_line(console().status_line(), ui::palette.attr_highlight, status);
}

int lower_window_lines() {
  return std::max(0, console().last_window_line() - view_state.separator_line);
}

ViewerEnd text_viewer() {
  if (view_state.lower_window_mode == WindowMode::plot) return curve_viewer();
  auto& c = console();
  // Below a worksheet's form (not the menu's help, whose window starts on
  // line 1) the worksheet's own keys work as from the form.
  const bool worksheet_keys = view_state.separator_line != 1;
  for (;;) {  // reload point: the text is read and the frame drawn anew
    const int n = lower_window_lines();
    if (view_state.lower_window_mode == WindowMode::check) {
      check_to_view();
    } else if (view_state.lower_window_mode == WindowMode::listing) {
      listing_to_view(worksheet::sheet.listing.last_line);
    } else if (load_text_file(view_state.help_file_name) == 0) {
      return ViewerEnd::back;
    }
    c.set_cursor_visible(false);
    if (!view_state.view_draw_only) draw_frame();
    const int frame_lines = c.lines();

    bool reload = false;
    while (!reload) {  // draw point: the text lines for the current top
      // A terminal that changed its height: the window and its frame anew.
      if (c.lines() != frame_lines) break;
      draw_text_lines(n);
      if (view_state.view_draw_only) return ViewerEnd::back;

      // Keys typed ahead are kept and taken in order.
      const int key = c.read_key();
      int& top = view_state.view_top_line;
      // Where the window stands is kept for the next time it opens.
      const auto keep_place = [&] {
        if (view_state.lower_window_mode == WindowMode::listing) {
          view_state.listing_top_line = top;
        } else if (view_state.lower_window_mode == WindowMode::help) {
          view_state.help_start_line = top;
        }
      };
      if (key == platform::kTab || key == platform::kEsc) {
        keep_place();
        return ViewerEnd::back;
      }
      if (key == platform::kCtrlS && worksheet_keys) {
        keep_place();
        return ViewerEnd::save;
      }
      if (key == platform::kEnter) {
        ++top;
        continue;
      }
      if (key != 0) continue;

      const int code = c.read_key();
      if (worksheet_keys && (code == platform::kF6 || code == platform::kF7)) {
        keep_place();
        return code == platform::kF6 ? ViewerEnd::check : ViewerEnd::refine;
      }
      switch (code) {
        case platform::kDown:
          ++top;
          break;
        case platform::kUp:
          --top;
          break;
        case platform::kPageDown:
          top += n;
          break;
        case platform::kPageUp:
          top -= n;
          break;
        case platform::kEnd:
          top = view_buffer.view_line_count - n;
          break;
        case platform::kHome:
          top = 0;
          break;
        case platform::kF1:
          if (view_state.lower_window_mode != WindowMode::help) {
            if (view_state.lower_window_mode == WindowMode::listing)
              view_state.listing_top_line = top;
            top = view_state.help_start_line;
            view_state.help_file_name = view_state.loaded_file_name;
            view_state.lower_window_mode = WindowMode::help;
            reload = true;
          }
          break;
        case platform::kF2:
          if (view_state.lower_window_mode != WindowMode::listing) {
            if (view_state.lower_window_mode == WindowMode::help &&
                top >= view_state.help_line_at_entry)
              view_state.help_start_line = top;
            top = view_state.listing_top_line;
            view_state.lower_window_mode = WindowMode::listing;
            reload = true;
          }
          break;
        default:
          break;
      }
    }
  }
}

void reset_viewer_state() {
  view_state = ViewerState{};
  help_file = HelpFile{};
  missing_reported.clear();
  for (std::string& slot : view_buffer.slots) slot.clear();
  view_buffer.view_line_count = 0;
}

}  // namespace viewer
