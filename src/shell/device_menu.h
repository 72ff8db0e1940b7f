// The device menu, the program's main loop.
#pragma once

namespace shell {

// Position of the highlighted kind in the device table; kept between visits.
extern int device_index;

// Runs the menu until the exit is confirmed; returns confirm_exit's 1.
int device_menu();

// Redraws the whole menu screen (exposed for the screen tests).
void draw_menu();

}  // namespace shell
