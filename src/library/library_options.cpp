/*
 * Functions with empty bodies, and editor_command_line, which gives back the file name it gets.
 */
#include "library/library_options.h"

namespace library {

void library_options() {}
void change_library_path() {}
void change_editor() {}
void spec_date_options() {}
std::string editor_command_line(const std::string& file) { return file; }
void launch_editor(const std::string&) {}

}  // namespace library
