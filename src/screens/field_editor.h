// The one-line input field.
#pragma once

#include "worksheet/worksheet.h"

namespace worksheet {

// Edits ui::screen_texts.message_text in a field of width w at the cursor.
// Returns a control key code pressed before typing, 0 for a function or
// cursor key (its second code left to read), 13 after Enter (the typed text)
// or 15 after Esc while typing (the starting text back). For width 9 the
// first typed character also sets worksheet_mode 0 and marks the row under
// the worksheet cursor entered.
int edit_field(int w);

}  // namespace worksheet
