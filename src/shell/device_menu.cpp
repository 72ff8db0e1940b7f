/*
 * Keeps the menu position; device_menu returns confirm_exit's result at once.
 */
#include "shell/device_menu.h"

#include "shell/app_config.h"

namespace shell {

int device_index = 0;

void draw_menu() {}
int device_menu() { return confirm_exit(); }

}  // namespace shell
