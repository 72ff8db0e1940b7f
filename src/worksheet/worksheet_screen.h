// The interactive worksheet: the form, the lower window and the keys.
#pragma once

namespace worksheet {

struct ScreenState {
  int form_top_line = 2;   // first line of the form
  int form_scroll = 0;     // row shown on the first form line
  int drawn_scroll = 50;   // form_scroll at the last label printing; 50 forces it
  bool relabel_pending = false;  // the next key ends the screen with 2
  int saved_row8_flag = 0;       // entered[8] before a JFET turned enhancement
  int subcircuit_mode = 0;       // 1: the device's output is a subcircuit
};

extern ScreenState screen;

// Shows the worksheet and handles keys until something needs the generator:
// returns 0 to leave the device, 1 to recompute, 2 to reload the labels and
// recompute.
int worksheet_screen();

// Back to the start state (tests).
void reset_screen_state();

}  // namespace worksheet
