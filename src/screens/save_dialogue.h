// The save dialogue (Ctrl+S, and Esc from a changed worksheet): the
// question, the copies found shown one by one with the replace question,
// the new name or the append, and the notices. The search and the write are
// the library file's (library/library_file.h).
#pragma once

#include <string>

namespace library {

// The library file's full path from the settings, in its PC form:
// library_full_path() -> "..\PR\ZV24.LIB"
std::string library_full_path();

// The whole save dialogue: question, search, replace/step back/rename/append.
void save_to_library();

}  // namespace library
