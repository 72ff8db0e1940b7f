/*
 * Puts the state shared by the menu, worksheet, library, viewer and checks back to its starting
 * values, then connects the error hooks. It calls each module's own reset where there is one and
 * assigns fresh values elsewhere.
 */
#include "app/program_state.h"

#include "app/device_menu.h"
#include "check/curves.h"
#include "check/model_check.h"
#include "devices/diode.h"
#include "platform/checked_math.h"
#include "platform/files.h"
#include "screens/library_browser.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/critical_error.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/curve_window.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace app {

// run_program calls this before load_config; the other way round, the reset would discard the
// settings just loaded.
void reset_program_state() {
  ui::reset_app_config();
  ui::apply_palette();
  ui::screen_texts = ui::ScreenTexts{};
  ui::device_index = 0;
  worksheet::reset_worksheet_state();
  worksheet::reset_screen_state();
  library::reset_browser_state();
  worksheet::current_kind = nullptr;
  devices::diode_fit = devices::DiodeFit{};
  viewer::reset_viewer_state();
  check::reset_check_state();
  check::reset_curve_state();
  viewer::reset_curve_window();
  platform::set_device_error_hook(ui::critical_error_handler);
  platform::set_math_error_hook(worksheet::math_error_hook);
}

}  // namespace app
