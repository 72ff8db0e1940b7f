/*
 * Holds the shared screen state and restores its defaults.
 */
#include "worksheet/worksheet_screen.h"

namespace worksheet {

ScreenState screen;

int worksheet_screen() { return 0; }
// Whole-struct assignment also drops a set script.
void reset_screen_state() { screen = ScreenState{}; }

}  // namespace worksheet
