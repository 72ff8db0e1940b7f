// How the PC console maps onto a curses terminal: key codes, colours and
// line-drawing characters. Pure functions, so they can be tested without a
// terminal; terminal_console.cpp applies them.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

// The program's codes for one key read from the terminal: `function_key`
// tells whether `code` is a curses KEY_ value or a character.
// KEY_F(1) -> {0, 59}; KEY_UP -> {0, 72}; '\n' -> {13}; 127 -> {8};
// 'a' -> {97}; a key the program does not know, a character above 255 or
// NUL -> {} (ignored). Esc is 27; what follows an Esc is the caller's affair.
std::vector<int> program_codes(bool function_key, int code);

// The program's codes for an xterm-style escape sequence that arrived after
// another Esc, given without its own Esc ("OQ", "[A", "[15~", "[1;5B"), so
// that curses did not decode it: cursor keys, Home, End, Page Up and Down,
// Insert, Delete and F1 to F10; modifiers are ignored. {} for any other.
// escape_sequence_codes("OQ") -> {0, 60}; escape_sequence_codes("[6~") -> {0, 81}
std::vector<int> escape_sequence_codes(std::string_view sequence);

// How one console attribute (background * 16 + foreground) is shown.
struct TerminalColour {
  int fg = -1;           // curses colour number (COLOR_...), -1 without colour
  int bg = -1;           // curses colour number 0..7, -1 without colour
  bool bold = false;     // bright foreground on an 8-colour or colourless terminal
  bool reverse = false;  // light background on a colourless terminal
};

// `colours` is the number of colours the terminal has (0 when it has none).
// With 16 or more the bright foregrounds 8..15 are used as they are; with 8
// they become the base colour in bold. Backgrounds 8..15 show as 0..7.
// terminal_colour(0x1E, 256) -> {COLOR_YELLOW + 8, COLOR_BLUE}.
TerminalColour terminal_colour(int attr, int colours);

// The VT100 line-drawing letter (as indexed into the curses ACS table) that
// stands for a PC line-drawing byte on a terminal without Unicode; double
// lines become single ones. kTopLeft2 -> 'l' (ACS_ULCORNER), kHLine1 -> 'q'.
// 0 when the byte has no line-drawing form.
char acs_letter(unsigned char screen_byte);

}  // namespace platform
