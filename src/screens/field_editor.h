// The one-line input field.
#pragma once

#include <string>

namespace worksheet {

// What edit_field returns after Esc while typing (the specified code 15).
constexpr int kFieldEscape = 15;

// Edits `text` in a field of width w at the cursor: the caller puts the
// starting text there and reads the result there. The text is the caller's
// own, so a notice shown meanwhile (the message text) never becomes what
// was typed. Returns a control key code pressed before typing, 0 for a
// function or cursor key (its second code left to read), 13 after Enter
// (the typed text) or kFieldEscape after Esc while typing (the starting text
// back). For width 9 the first typed character also sets worksheet_mode 0 and
// marks the row under the worksheet cursor entered. The text holds at most
// w characters, or `capacity` when that is more: such a field scrolls,
// showing the last w characters of a longer text.
int edit_field(std::string& text, int w, int capacity = 0);

}  // namespace worksheet
