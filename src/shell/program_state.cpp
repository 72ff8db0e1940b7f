/*
 * Puts the state shared by the shell, worksheet, diode, viewer and check code back to its starting
 * values, then installs the device and math error hooks. run_program calls it before load_config,
 * so that reset_app_config cannot wipe settings already loaded.
 */
#include "shell/program_state.h"

#include "check/model_check.h"
#include "devices/diode.h"
#include "platform/checked_math.h"
#include "platform/files.h"
#include "shell/app_config.h"
#include "shell/critical_error.h"
#include "shell/device_menu.h"
#include "shell/screen_kit.h"
#include "viewer/text_viewer.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"
#include "worksheet/worksheet_screen.h"

namespace shell {

void reset_program_state() {
  reset_app_config();
  apply_palette();
  screen_texts = ScreenTexts{};
  notice_sink = nullptr;
  device_index = 0;
  worksheet::reset_worksheet_state();
  worksheet::reset_screen_state();
  worksheet::current_kind = nullptr;
  devices::diode_fit = devices::DiodeFit{};
  viewer::reset_viewer_state();
  check::reset_check_state();
  // From here on a reported disk error can ask on the console whether to retry.
  platform::set_device_error_hook(critical_error_handler);
  platform::set_math_error_hook(worksheet::math_error_hook);
}

}  // namespace shell
