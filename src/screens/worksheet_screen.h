// The interactive worksheet: the form, the lower window and the keys, and
// the generator protocol around it (the passes, their notices, the silent
// passes, the refusal's prompt).
#pragma once

#include <vector>

#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace worksheet {

// A drawn_scroll that no form_scroll can equal: the labels are printed
// again (after a screen that covered the form).
constexpr int kRelabelAll = 50;

struct ScreenState {
  int form_top_line = 2;           // first line of the form
  int form_scroll = 0;             // row shown on the first form line
  int drawn_scroll = kRelabelAll;  // form_scroll at the last label printing
  bool relabel_pending = false;    // the next key ends the screen with 2
  // The user asked to leave the device (Esc).
  bool leave_requested = false;
  // A refusal in this recomputation already ran the pass again.
  bool refusal_retried = false;
  int drawn_lines = 0;  // the console's lines when the screen was drawn whole
};

extern ScreenState screen;

// Runs the protocol for a device until the user leaves it (or, in
// save-regeneration, until its listing is built): the passes, the notices
// they recorded, the silent passes, the listing and the screen.
void run_worksheet(const DeviceKind& kind);

// Shows the notices a computation recorded, as notices that wait for a key,
// each once per recomputation (first_showing); a computational error makes
// the next key reload the labels and recompute.
void show_notices(const std::vector<Notice>& notices);

// The listing's settings from the program's (include_specs, date_text).
void take_listing_settings();

// What the worksheet screen asks of the generator when it returns (the
// values are the specified results).
enum class ScreenResult {
  leave = 0,      // leave the device
  recompute = 1,  // recompute
  reload = 2,     // reload the row labels, then recompute
};

// Shows the worksheet and handles keys until something needs the generator.
ScreenResult worksheet_screen();

// Back to the start state (tests).
void reset_screen_state();

}  // namespace worksheet
