/*
 * Holds the shared app_config; resetting assigns a default-constructed value, and confirm_exit
 * always returns 1.
 */
#include "shell/app_config.h"

namespace shell {

AppConfig app_config;

void load_config() {}
std::string config_line() { return ""; }
void update_date_text() {}
int confirm_exit() { return 1; }
void reset_app_config() { app_config = AppConfig{}; }

}  // namespace shell
