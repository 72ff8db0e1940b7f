// The device kind the menu highlights and opens: every screen below the menu
// reads it (titles, texts, the device's own rules).
#pragma once

namespace ui {

// Position of the highlighted kind in the device table; kept between visits.
extern int device_index;

}  // namespace ui
