/*
 * Ends every edit at once by returning 27, whatever the argument.
 */
#include "worksheet/field_editor.h"

namespace worksheet {

int edit_field(int) { return 27; }

}  // namespace worksheet
