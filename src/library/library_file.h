// Saving the current model into the library file, with the search for
// earlier copies of the same name.
#pragma once

#include <string>

namespace library {

constexpr const char* kSeparator = "**********";

// The library file's full path in its PC form: "\" + file when the path is
// exactly "\", else path + "\" + file. library_full_path() -> "..\PR\ZV24.LIB"
std::string library_full_path();

// The whole save dialogue: question, search, replace/step back/rename/append.
void save_to_library();

}  // namespace library
