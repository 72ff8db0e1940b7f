// The device menu, the program's main loop.
#pragma once

namespace app {

// Runs the menu until the exit is confirmed; returns confirm_exit's 1.
int device_menu();

// Redraws the whole menu screen (exposed for the screen tests).
void draw_menu();

}  // namespace app
