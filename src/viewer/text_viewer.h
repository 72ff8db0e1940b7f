// The 700-line text buffer and the scrolling viewer of the lower window: the
// menu help, a device's help and the generated listing.
#pragma once

#include <array>
#include <string>

namespace viewer {

constexpr int kViewSlots = 700;
constexpr int kSlotWidth = 80;

// What the lower window shows (the values are the specified lower_window_mode).
enum class WindowMode {
  help = 1,     // a help text
  listing = 2,  // the generated listing
  check = 3,    // the model check's table
  plot = 4,     // the curves (viewer/curve_window.h)
};

struct ViewBuffer {
  std::array<std::string, kViewSlots> slots;  // at most 80 characters each
  int view_line_count = 0;                    // slots in use
};

struct ViewerState {
  WindowMode lower_window_mode = WindowMode::help;
  std::string help_file_name = "ZV24MENU.TXT";
  std::string loaded_file_name;  // the file last read into the buffer
  int separator_line =
      1;  // the window's title line; text below it to line 24 (23 on a 24-line terminal)
  int view_top_line = 0;        // slot on the window's first line
  int help_start_line = 0;      // where the help opens from the listing
  int subcircuit_mode = 0;      // 1: the device's output is a subcircuit ("SUBCIRCUIT HELP")
  int help_line_at_entry = 0;   // help_start_line when the worksheet was entered
  int listing_top_line = 0;     // where the listing opens
  bool view_draw_only = false;  // repaint the text lines only, take no keys
};

extern ViewBuffer view_buffer;
extern ViewerState view_state;

// Reads a help file into the buffer (slots of at most 80 characters; a line
// feed or form feed ends a slot; carriage returns dropped; 700 slots at
// most). A file read before is read again only when its size or time
// changed. A missing file gives one line saying the help is not installed
// (and, the first time for that file, a notice). Returns 1.
int load_text_file(const std::string& name);

// Copies the listing lines 0..last into the first slots.
void listing_to_view(int last);

// Puts the table of the last model check into the buffer: the table of the
// model on screen, with a note first when the model changed since; for
// another device (or none checked yet) a line saying F6 checks it.
void check_to_view();

// The text lines of the lower window: from the line below separator_line
// to the last window line of the console, so more on a taller terminal.
int lower_window_lines();

// Why the viewer returned: Tab or Esc (or only repainted), or, in a
// worksheet's lower window, a key of the worksheet for the worksheet screen
// to do as from the form: F6 (check), F7 (refine) or Ctrl+S (save).
enum class ViewerEnd { back, check, refine, save };

// Shows the buffer in the lower window and scrolls it until Tab or Esc, or
// a worksheet key (or only repaints when view_draw_only is set). In plot
// mode the plot window (curve_viewer) takes its place.
ViewerEnd text_viewer();

// The frame of a window that has the keys: the inactive title bar on line
// 1, the title centred in double lines on `title_line`, the status text on
// line 25.
void draw_window_frame(int title_line, const std::string& title, const char* status);

// Back to the start state (tests).
void reset_viewer_state();

}  // namespace viewer
