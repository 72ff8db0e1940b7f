/*
 * Translates between curses and the console's own codes, keeping no state between calls. Keys come
 * in through program_codes, or through escape_sequence_codes when the raw sequence has to be
 * decoded here; both give one plain code, 0 and a second code, or an empty list for input they do
 * not know. terminal_colour and acs_letter serve the drawing side, reducing a cell's attribute and
 * byte to what a terminal can show.
 */
#include "platform/terminal_map.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/glyphs.h"

namespace platform {

namespace {

// PC colour 0..7 (black, blue, green, cyan, red, magenta, brown, light grey)
// -> curses colour number.
constexpr int kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The second code of a curses function or cursor key, 0 when unknown.
int extended_code(int key) {
  // Relies on curses numbering its function keys in a row: F10 gives 59 + 9 = 68.
  if (key >= KEY_F(1) && key <= KEY_F(10)) return 59 + (key - KEY_F(1));
  switch (key) {
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return 71;
    case KEY_UP:
      return 72;
    case KEY_PPAGE:
    case KEY_A3:
      return 73;
    case KEY_LEFT:
      return 75;
    case KEY_RIGHT:
      return 77;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return 79;
    case KEY_DOWN:
      return 80;
    case KEY_NPAGE:
    case KEY_C3:
      return 81;
    case KEY_IC:
      return 82;
    case KEY_DC:
      return 83;
    default:
      return 0;
  }
}

}  // namespace

std::vector<int> program_codes(bool function_key, int code) {
  if (function_key) {
    if (code == KEY_BACKSPACE) return {8};
    if (code == KEY_ENTER) return {13};
    int second = extended_code(code);
    if (second == 0) return {};
    return {0, second};
  }
  switch (code) {
    case '\n':
    case '\r':
      return {13};
    case 127:
    case 8:
      return {8};
    case 0:
      return {};  // would be taken for the first code of a two-code key
    default:
      // A plain key must fit in one byte; a euro sign (0x20AC) gives no key.
      if (code < 0 || code > 255) return {};
      return {code};
  }
}

// Expects the sequence without its leading Esc, such as "OQ" for F2 or "[5~" for Page Up. The last
// byte picks the key, and parameters before a letter are ignored, so "[1;5A" is Up just like "[A".
std::vector<int> escape_sequence_codes(std::string_view sequence) {
  if (sequence.size() < 2 || (sequence[0] != 'O' && sequence[0] != '[')) return {};
  const char final = sequence.back();
  auto key = [](int second) { return std::vector<int>{0, second}; };
  switch (final) {
    case 'A':
      return key(72);
    case 'B':
      return key(80);
    case 'C':
      return key(77);
    case 'D':
      return key(75);
    case 'H':
      return key(71);
    case 'F':
      return key(79);
    case 'P':
      return key(59);
    case 'Q':
      return key(60);
    case 'R':
      return key(61);
    case 'S':
      return key(62);
    case 'M':
      if (sequence[0] == 'O') return {13};  // the keypad's Enter
      return {};
    case '~':
      break;
    default:
      return {};
  }
  if (sequence[0] != '[') return {};
  int number = 0;
  // Stops at the first byte that is not a digit, so "[3;5~" yields 3 and a modifier is dropped.
  // With no digits the number stays 0 and no key results.
  for (size_t i = 1; i < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9'; ++i)
    number = number * 10 + (sequence[i] - '0');
  switch (number) {
    case 1:
    case 7:
      return key(71);
    case 2:
      return key(82);
    case 3:
      return key(83);
    case 4:
    case 8:
      return key(79);
    case 5:
      return key(73);
    case 6:
      return key(81);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return key(59 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      // The numbering skips 16, so F6 to F10 need their own base: 17 gives 64 and 21 gives 68.
      return key(64 + number - 17);
    default:
      return {};
  }
}

// The low four bits of attr are the foreground and the next three the background; bit 7 is
// ignored. For 0x1F, foreground 15 on background 1, 16 colours give white + 8 on blue, while 8
// colours give white on blue with bold standing in for brightness.
TerminalColour terminal_colour(int attr, int colours) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  TerminalColour look;
  if (colours <= 0) {
    look.bold = fg >= 8;
    // Without colours only green, cyan, brown and light grey backgrounds show as reverse; the
    // others look like black.
    look.reverse = bg == 2 || bg == 3 || bg == 6 || bg == 7;
    return look;
  }
  look.bg = kCursesColour[bg];
  look.fg = kCursesColour[fg & 7];
  if (fg >= 8) {
    if (colours >= 16) {
      look.fg += 8;
    } else {
      look.bold = true;
    }
  }
  return look;
}

char acs_letter(unsigned char screen_byte) {
  switch (glyph_to_unicode(screen_byte)) {
    case U'─':
    case U'═':
      return 'q';
    case U'│':
    case U'║':
      return 'x';
    case U'┌':
    case U'╔':
    case U'╓':
    case U'╒':
      return 'l';
    case U'┐':
    case U'╗':
    case U'╖':
    case U'╕':
      return 'k';
    case U'└':
    case U'╚':
    case U'╙':
    case U'╘':
      return 'm';
    case U'┘':
    case U'╝':
    case U'╜':
    case U'╛':
      return 'j';
    case U'├':
    case U'╠':
    case U'╟':
    case U'╞':
      return 't';
    case U'┤':
    case U'╣':
    case U'╢':
    case U'╡':
      return 'u';
    case U'┬':
    case U'╦':
    case U'╥':
    case U'╤':
      return 'w';
    case U'┴':
    case U'╩':
    case U'╨':
    case U'╧':
      return 'v';
    case U'┼':
    case U'╬':
    case U'╫':
    case U'╪':
      return 'n';
    case U'█':
    case U'▄':
    case U'▌':
    case U'▐':
    case U'▀':
      // Half blocks share the full block's letter, so their shape is lost here.
      return '0';
    case U'░':
    case U'▒':
    case U'▓':
      return 'a';
    default:
      return 0;
  }
}

}  // namespace platform
