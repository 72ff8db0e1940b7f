#include "library/library_file.h"

namespace library {

std::string library_full_path() { return ""; }
void save_to_library() {}

}  // namespace library
