// Screen characters beyond ASCII. Text handed to the console is one byte per
// cell; bytes from 0x80 up are the classic PC line-drawing set, which the
// console backends turn into what the terminal can show.
#pragma once

#include <string>

namespace platform {

constexpr char kHLine2 = '\xCD';        // ═
constexpr char kVLine2 = '\xBA';        // ║
constexpr char kTopLeft2 = '\xC9';      // ╔
constexpr char kTopRight2 = '\xBB';     // ╗
constexpr char kBottomLeft2 = '\xC8';   // ╚
constexpr char kBottomRight2 = '\xBC';  // ╝
constexpr char kHLine1 = '\xC4';        // ─
constexpr char kVLine1 = '\xB3';        // │
constexpr char kTeeRight1 = '\xC3';     // ├  single tee opening to the right
constexpr char kTeeLeft1 = '\xB4';      // ┤
constexpr char kTeeRight21 = '\xC7';    // ╟  double vertical, single line to the right
constexpr char kTeeLeft21 = '\xB6';     // ╢  double vertical, single line to the left
constexpr char kFullBlock = '\xDB';     // █
constexpr char kBottomLeft1 = '\xC0';   // └
constexpr char kTeeDown1 = '\xC2';      // ┬  single tee opening downwards

// repeat(kHLine2, 3) -> "═══" in screen bytes.
inline std::string repeat(char c, int n) { return n > 0 ? std::string(n, c) : std::string(); }

// The Unicode character shown for one screen byte (ASCII passes through).
char32_t glyph_to_unicode(unsigned char c);

// Screen bytes -> UTF-8, for tests and for terminals that speak UTF-8.
std::string glyphs_to_utf8(const std::string& screen_text);

// Appends one character as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Braille cells: a pattern of eight dots in a cell two dots wide and four
// high. Bit (row, column) of the pattern, rows 0 to 3 from the top,
// columns 0 and 1 from the left, as Unicode numbers them: dots 1 2 3 7
// down the left column, 4 5 6 8 down the right.
// braille_bit(0, 0) -> 0x01, braille_bit(3, 1) -> 0x80
unsigned char braille_bit(int row, int column);
// The character of a pattern: U+2800 + dots.
char32_t braille_to_unicode(unsigned char dots);

}  // namespace platform
