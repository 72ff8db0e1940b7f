// The persisted settings, the start-up date texts, the configuration file
// "ZV24.CF" and the exit question.
#pragma once

#include <string>

namespace ui {

// The version is the build's (the project version in CMakeLists.txt).
#ifndef ZV_VERSION
#error "ZV_VERSION must be defined by the build"
#endif
constexpr const char* kProgramTitle = "ZENTRAVI " ZV_VERSION;
constexpr const char* kConfigFileName = "ZV24.CF";

struct AppConfig {
  // Persisted, in the order of the configuration line.
  std::string library_path = "..\\PR";    // at most 29 characters, PC form
  std::string library_file = "ZV24.LIB";  // at most 29 characters
  std::string editor_command = "EDIT";    // at most 49 characters
  int color_flag = 1;                     // 0 monochrome, other values the colour palette
  int include_specs = 1;                  // the "*SRC=" line carries the data summary
  int include_date = 0;                   // the "*SRC=" line carries date_text

  // Start-up state.
  std::string program_title = kProgramTitle;
  std::string config_line_at_start;  // as read, line end included; empty if none
  std::string full_date;             // "%m-%d-%y", e.g. "03-07-97"
  std::string month_year;            // "%m/%y", e.g. "03/97"
  std::string date_text;             // " " + month_year when include_date, else ""
  bool no_color = false;             // NO_COLOR was set: monochrome, color_flag untouched
};

constexpr int kLibraryPathCapacity = 29;
constexpr int kLibraryFileCapacity = 29;
constexpr int kEditorCommandCapacity = 49;

extern AppConfig app_config;

// Reads the date and "ZV24.CF" from the current folder into app_config and
// computes the palette. A missing or empty file leaves the defaults.
void load_config();

// The configuration line of the current settings, "%s,%s,%s,%i,%i,%i".
// config_line() with the defaults -> "..\PR,ZV24.LIB,EDIT,1,1,0"
std::string config_line();

// Rebuilds date_text from include_date and month_year.
void update_date_text();

// Writes "ZV24.CF" when the settings differ from the line read at start.
// Returns false when the file could not be written.
bool write_config_if_changed();

// Resets app_config to the start-up defaults (no file read).
void reset_app_config();

}  // namespace ui
