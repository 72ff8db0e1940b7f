// The LIBRARY OPTIONS screen, its three sub-dialogues and the external editor.
#pragma once

#include <string>

namespace library {

constexpr int kMaxLibraryNames = 255;

// A library name is one plain file name in the library folder.
constexpr const char* kLibraryNameNotice =
    "A library name is a plain file name: no / \\ or comma, no leading '.'.";

// Whether a name can be a library file's name: not empty, no "/" or "\",
// no control character, no leading "." (which would hide the file), and no
// comma (it separates the settings in ZV24.CF).
// plain_library_name("ZV24.LIB") -> true; plain_library_name("/.LIB") -> false
bool plain_library_name(const std::string& name);

// Chooses or names the library file of the library folder (F5).
void library_options();
// Changes the library folder (F6 of the list).
void change_library_path();
// Changes the editor command (F7 of the list).
void change_editor();
// Sets whether the "*SRC=" line carries the data summary and the date (F8).
void spec_date_options();

// The command line that opens a library file in the editor: the editor
// command as the user typed it (the bare command EDIT stands for the user's
// own editor) and the file's Linux path quoted as one word.
std::string editor_command_line(const std::string& file);

// Shows the note about new models, runs the editor on the library file and
// takes the terminal back; a command that cannot be started is reported.
void launch_editor(const std::string& file);

}  // namespace library
