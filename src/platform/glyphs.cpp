/*
 * Turns one-byte screen cells into UTF-8 by mapping each byte to a Unicode character and encoding
 * that, and translates braille dot positions into pattern bits and characters; no state is kept.
 */
#include "platform/glyphs.h"

namespace platform {

namespace {

// 0xB0..0xDF of the PC character set: shades, line drawing and blocks.
constexpr char32_t kBoxRange[48] = {
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀'};

}  // namespace

// Three bytes are the longest form, so c must not exceed U+FFFF: U+2550 becomes E2 95 90.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t glyph_to_unicode(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return c;
  if (c >= 0xB0 && c <= 0xDF) return kBoxRange[c - 0xB0];
  // A zero byte shows as a blank; other bytes without a glyph give '?', so the text keeps one
  // character per cell.
  if (c == 0) return U' ';
  return U'?';
}

unsigned char braille_bit(int row, int column) {
  static constexpr unsigned char kBits[4][2] = {
      {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  // Outside the cell no bit is set, so OR-ing the result into a pattern changes nothing.
  if (row < 0 || row > 3 || column < 0 || column > 1) return 0;
  return kBits[row][column];
}

char32_t braille_to_unicode(unsigned char dots) { return 0x2800 + dots; }

std::string glyphs_to_utf8(const std::string& screen_text) {
  std::string out;
  out.reserve(screen_text.size());
  for (unsigned char c : screen_text) append_utf8(out, glyph_to_unicode(c));
  return out;
}

}  // namespace platform
