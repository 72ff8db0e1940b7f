// The interactive worksheet: the form, the lower window and the keys.
#pragma once

#include <string>

namespace worksheet {

// One step of a script that stands in for the user (the batch command).
struct ScriptStep {
  enum class Action {
    leave,      // leave the worksheet (no save question: a script never saves)
    recompute,  // reload the labels and recompute, typing nothing
    entry,      // type text into row and confirm it with Enter
  };
  Action action = Action::leave;
  int row = 0;
  std::string text;
};

// Asked each time the worksheet would wait for the user.
using EntryScript = ScriptStep (*)();

struct ScreenState {
  int form_top_line = 2;         // first line of the form
  int form_scroll = 0;           // row shown on the first form line
  int drawn_scroll = 50;         // form_scroll at the last label printing; 50 forces it
  bool relabel_pending = false;  // the next key ends the screen with 2
  int saved_row8_flag = 0;       // entered[8] before a JFET turned enhancement
  int subcircuit_mode = 0;       // 1: the device's output is a subcircuit
  // What the last return of the screen stood for: only a cursor move (no
  // entry typed, no F3 or F4), so the recomputation leaves the cursor where
  // the user moved it; and whether the user asked to leave the device.
  bool cursor_moved_only = false;
  bool leave_requested = false;
  // A refusal in this recomputation already ran the pass again.
  bool refusal_retried = false;
  // When set, the screen draws nothing and reads no key: it takes its steps
  // from the script, so it can only store entries, recompute and leave;
  // saving, the library options and the editor are out of its reach.
  EntryScript script = nullptr;
};

extern ScreenState screen;

// Shows the worksheet and handles keys until something needs the generator:
// returns 0 to leave the device, 1 to recompute, 2 to reload the labels and
// recompute.
int worksheet_screen();

// Back to the start state (tests).
void reset_screen_state();

}  // namespace worksheet
