#include "ui/current_device.h"

namespace ui {

int device_index = 0;

}  // namespace ui
