/*
 * Draws the opening menu of device kinds and turns keys into moves of the highlight or calls to
 * the worksheet, library, help and exit code. The shared state is device_index: the keys move it,
 * draw_entries highlights it and open_device opens the kind it selects. draw_menu paints the fixed
 * parts, and device_menu adds the entries on each pass of its loop. A key that only moves the
 * highlight skips draw_menu; a command that returns to the menu is followed by a full redraw.
 */
#include "app/device_menu.h"

#include <string>

#include "app/exit_question.h"
#include "devices/device_table.h"
#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/library_browser.h"
#include "screens/library_options.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/worksheet.h"

namespace app {

using ui::app_config;
using ui::device_index;
using ui::kShadowAttr;
using ui::palette;
using ui::screen_texts;
using ui::toggle_palette;

namespace {

using platform::console;

constexpr int kEntriesPerColumn = 6;  // the kinds stand in two columns of six
using devices::kDeviceCount;

constexpr const char* kMenuHelpFile = "ZV24MENU.TXT";
constexpr int kTitleTextWidth = 44;
constexpr const char* kProgramName = "ZENTRAVI  " ZV_VERSION;  // two blanks, as in the box
// Already 44 columns wide, so it goes between the box sides without centred(); a changed text must
// keep that width.
constexpr const char* kKindLine = "           SPICE Modeling Program           ";
constexpr const char* kNoticeText = "Data-sheet figures to SPICE models";
constexpr const char* kStatusLine =
    "  F1=Help  F4=Models  F5=Library/Options  ^e=Edit_Library  F9=Color  Esc=Exit";

void print_at(int column, int line, int attr, const std::string& text) {
  console().go_to(column, line);
  console().set_attr(attr);
  console().write(text);
}

// A text centred in the 44 columns inside the title box.
std::string centred(const std::string& text) {
  // An 11-character text leaves 33 blanks, 17 on the left and 16 on the right. A longer text than
  // 44 is cut, so the right side of the box stays in its column.
  const int room = kTitleTextWidth - static_cast<int>(text.size());
  if (room <= 0) return text.substr(0, kTitleTextWidth);
  const int left = room - room / 2;  // an odd blank goes to the left
  return std::string(left, ' ') + text + std::string(room - left, ' ');
}

// " ╔═...═╗ " with inner characters between the corners.
std::string border(char left, const std::string& inner, char right) {
  // Sides and blanks add four columns: 44 inside gives 48, so the box begun at column 16 ends at
  // 63.
  return std::string(" ") + left + inner + right + " ";
}

void draw_title_box() {
  const int attr = palette.attr_window;
  const std::string rule = platform::repeat(platform::kHLine2, kTitleTextWidth);
  print_at(16, 2, attr, border(platform::kTopLeft2, rule, platform::kTopRight2));
  print_at(16, 3, attr, border(platform::kVLine2, centred(kProgramName), platform::kVLine2));
  print_at(16, 4, attr, border(platform::kVLine2, kKindLine, platform::kVLine2));
  print_at(16, 5, attr, border(platform::kVLine2, centred(kNoticeText), platform::kVLine2));
  print_at(16, 6, attr, border(platform::kBottomLeft2, rule, platform::kBottomRight2));

  // The shadow lies one line down and two columns to the right of the box: columns 64 and 65
  // beside it, 18 to 65 below it.
  const std::string side = platform::repeat(platform::kFullBlock, 2);
  for (int line = 3; line <= 6; ++line) print_at(64, line, kShadowAttr, side);
  print_at(18, 7, kShadowAttr, platform::repeat(platform::kFullBlock, 48));
}

void draw_menu_box() {
  const int attr = palette.attr_window;
  const int bottom = kEntriesPerColumn + 12;  // line 18
  // The top rule is 18 + 20 + 20 = 58 columns, the inner width of the rows below; a new caption
  // needs its rules adjusted to match.
  print_at(9, 9, attr,
           border(platform::kTopLeft2,
                  platform::repeat(platform::kHLine2, 18) + " SELECT DEVICE TYPE " +
                      platform::repeat(platform::kHLine2, 20),
                  platform::kTopRight2));
  for (int line = 10; line < bottom; ++line)
    print_at(9, line, attr, border(platform::kVLine2, std::string(58, ' '), platform::kVLine2));
  print_at(9, bottom, attr,
           border(platform::kBottomLeft2, platform::repeat(platform::kHLine2, 58),
                  platform::kBottomRight2));

  // Written after the bottom border because it replaces part of it. With an 8-character file name
  // the label has 34 characters and starts at column 39 - 17 = 22.
  const std::string label =
      platform::format_text("[ Current Library File: %s ]", app_config.library_file.c_str());
  print_at(39 - static_cast<int>(label.size()) / 2, bottom, attr, label);

  print_at(11, bottom + 1, kShadowAttr, platform::repeat(platform::kFullBlock, 62));
  const std::string side = platform::repeat(platform::kFullBlock, 2);
  for (int line = 10; line <= bottom + 1; ++line) print_at(71, line, kShadowAttr, side);
}

int menu_lines = 0;  // the console's lines when the menu was drawn

void draw_status_line() {
  auto& c = console();
  c.go_to(1, c.status_line());
  c.set_attr(palette.attr_panel);
  c.clear_eol();
  c.write(kStatusLine);
}

int entry_column(int index) { return index < kEntriesPerColumn ? 15 : 44; }
int entry_line(int index) { return 11 + index % kEntriesPerColumn; }

void draw_entries() {
  // All names are written each time, so the one highlighted before goes back to the window colour.
  for (int i = 0; i < kDeviceCount; ++i) {
    print_at(entry_column(i), entry_line(i),
             i == device_index ? palette.attr_highlight : palette.attr_window,
             devices::kind_name(i));
  }
  console().set_attr(palette.attr_window);
}

// Codes of zero or less match nothing, so letter_jump can pass key 0, or key - 32 for a control
// key. The cast keeps a name byte above 127 from comparing as negative.
bool begins_with(int index, int code) {
  return code > 0 && static_cast<unsigned char>(devices::kind_name(index)[0]) == code;
}

// A letter selects the next kind, after the current one and wrapping, whose
// name begins with it (a lower-case letter finds the upper-case initial).
void letter_jump(int key) {
  // For 'd', 100 - 32 gives 68, which is 'D'. The steps run up to kDeviceCount, so the current
  // kind is tried last and stays selected when no other matches.
  for (int step = 1; step <= kDeviceCount; ++step) {
    const int i = (device_index + step) % kDeviceCount;
    if (begins_with(i, key) || begins_with(i, key - 32)) {
      device_index = i;
      return;
    }
  }
}

// The view position, field and drawing state outlive a worksheet, so they are set afresh before
// the next one runs. When kind_of gives null, nothing is opened.
void open_device() {
  viewer::view_state.view_top_line = 0;
  worksheet::sheet.current_field = 0;
  viewer::view_state.view_draw_only = true;
  worksheet::screen.drawn_scroll = worksheet::kRelabelAll;
  screen_texts.screen_title = devices::kind_name(device_index);
  if (const worksheet::DeviceKind* kind = devices::kind_of(device_index))
    worksheet::run_worksheet(*kind);
}

// A model the library's browser asked for opens in its worksheet (and the
// next one, when that worksheet's browser asks for another).
void open_requested_models() {
  while (library::take_reopen_request() != nullptr) open_device();
}

void open_menu_help() {
  // open_device sets this to true, so it has to be cleared before the viewer is called for the
  // help.
  viewer::view_state.view_draw_only = false;
  viewer::view_state.lower_window_mode = viewer::WindowMode::help;
  viewer::text_viewer();
}

// What a cursor key does to the highlight.
void move_highlight(int code) {
  // May leave device_index at -1 or kDeviceCount; device_menu wraps it before it is used again.
  // Right and Left keep the row: 2 goes to 8 and back.
  const bool left_column = device_index < kEntriesPerColumn;
  switch (code) {
    case platform::kHome:
      device_index = 0;
      break;
    case platform::kUp:
      --device_index;
      break;
    case platform::kPageUp:
      device_index = left_column ? 0 : kEntriesPerColumn;
      break;
    case platform::kLeft:
      if (!left_column) device_index -= kEntriesPerColumn;
      break;
    case platform::kRight:
      if (left_column) device_index += kEntriesPerColumn;
      break;
    case platform::kEnd:
      device_index = kDeviceCount - 1;
      break;
    case platform::kDown:
      ++device_index;
      break;
    case platform::kPageDown:
      device_index = left_column ? kEntriesPerColumn - 1 : kDeviceCount - 1;
      break;
    default:
      break;
  }
}

}  // namespace

void draw_menu() {
  auto& c = console();
  c.set_cursor_visible(false);
  viewer::view_state.help_file_name = kMenuHelpFile;
  worksheet::screen.relabel_pending = false;
  viewer::view_state.separator_line = 1;
  viewer::view_state.lower_window_mode = viewer::WindowMode::help;
  // The help keeps its scroll position while its file is still the one loaded; a position in
  // another file would not apply to it.
  if (viewer::view_state.loaded_file_name != kMenuHelpFile) viewer::view_state.view_top_line = 0;

  c.set_attr(palette.attr_highlight);
  c.clear_screen();
  draw_title_box();
  draw_menu_box();
  draw_status_line();
  menu_lines = c.lines();
}

int device_menu() {
  auto& c = console();
  draw_menu();
  for (;;) {
    // Up from entry 0 gives -1 and wraps to the last kind; Down from the last wraps to 0. This
    // must come before draw_entries and any other use of the index.
    if (device_index > kDeviceCount - 1) device_index = 0;
    if (device_index < 0) device_index = kDeviceCount - 1;
    // A terminal that changed its height moves the status line.
    if (c.lines() != menu_lines) draw_menu();
    draw_entries();
    // Keys typed ahead are kept and taken in order.
    int key = c.read_key();
    letter_jump(key);

    if (key == 0) {
      // A 0 announces a function or cursor key whose code follows. It is read at once, or the next
      // pass would take it for an ordinary key.
      const int code = c.read_key();
      switch (code) {
        case platform::kF1:
          open_menu_help();
          break;
        case platform::kF4:
          library::browse_library();
          open_requested_models();
          break;
        case platform::kF5:
          library::library_options();
          open_requested_models();
          break;
        case platform::kF9:
          toggle_palette();
          break;
        case platform::kF10: {
          const int result = confirm_exit();
          if (result != 0) return result;
          break;
        }
        default:
          move_highlight(code);
          continue;  // only the highlight moved
      }
      draw_menu();
      continue;
    }

    switch (key) {
      case platform::kCtrlE:
        library::launch_editor(app_config.library_file);
        break;
      case platform::kEsc: {
        const int result = confirm_exit();
        if (result != 0) return result;
        break;
      }
      case platform::kTab:
        open_menu_help();
        break;
      case platform::kEnter:
        open_device();
        open_requested_models();
        break;
      default:
        continue;  // a letter has already moved the highlight
    }
    draw_menu();
  }
}

}  // namespace app
