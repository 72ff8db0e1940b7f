/*
 * Checks, table by table, the pure mappings between a curses terminal and the program: keys and
 * escape sequences to key codes, attribute bytes to colours, and line-drawing bytes to
 * alternate-set letters. Each test walks its rows, calls one function of the platform namespace
 * and compares the whole result. No screen is opened, so the curses header serves only for its
 * constants. The rows share no state and can be reordered or extended freely.
 */
#include "platform/terminal_map.h"

#include <gtest/gtest.h>

// Has to stand before curses.h, which reads the macro while it is being included; defined later it
// would change nothing.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/glyphs.h"

namespace {

using platform::program_codes;

TEST(TerminalMapTest, KeysBecomeTheProgramsCodes) {
  struct Case {
    const char* name;
    // Tells whether code is a curses KEY_ value or a character, as the number alone does not say
    // which.
    bool function_key;
    int code;
    // Two codes starting with 0 for an extended key, one code for a character, empty for input
    // that is dropped. F1 to F10 give 58 plus their number, so F5 is {0, 63}. A NUL character must
    // give nothing, since a lone 0 would look like the first half of a pair.
    std::vector<int> expected;
  } kCases[] = {
      {"F1", true, KEY_F(1), {0, 59}},
      {"F5", true, KEY_F(5), {0, 63}},
      {"F10", true, KEY_F(10), {0, 68}},
      {"F11 unknown", true, KEY_F(11), {}},
      {"Home", true, KEY_HOME, {0, 71}},
      {"Up", true, KEY_UP, {0, 72}},
      {"Page Up", true, KEY_PPAGE, {0, 73}},
      {"Left", true, KEY_LEFT, {0, 75}},
      {"Right", true, KEY_RIGHT, {0, 77}},
      {"End", true, KEY_END, {0, 79}},
      {"Down", true, KEY_DOWN, {0, 80}},
      {"Page Down", true, KEY_NPAGE, {0, 81}},
      {"Insert", true, KEY_IC, {0, 82}},
      {"Delete", true, KEY_DC, {0, 83}},
      {"keypad Home", true, KEY_A1, {0, 71}},
      {"keypad Page Down", true, KEY_C3, {0, 81}},
      {"Backspace key", true, KEY_BACKSPACE, {8}},
      {"keypad Enter", true, KEY_ENTER, {13}},
      {"mouse", true, KEY_MOUSE, {}},
      {"line feed", false, '\n', {13}},
      {"carriage return", false, '\r', {13}},
      {"DEL", false, 127, {8}},
      {"Ctrl+H", false, 8, {8}},
      {"Tab", false, 9, {9}},
      {"Ctrl+E", false, 5, {5}},
      {"Ctrl+S", false, 19, {19}},
      {"Esc", false, 27, {27}},
      {"letter", false, 'a', {'a'}},
      {"Latin-1 letter", false, 0xE9, {0xE9}},
      {"beyond one byte", false, 0x20AC, {}},
      {"NUL is not a two-code key", false, 0, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(program_codes(c.function_key, c.code), c.expected);
  }
}

TEST(TerminalMapTest, AttributesBecomeCursesColours) {
  struct Case {
    const char* name;
    // The low four bits are the foreground, bits 4 to 6 the background. 0x1E is foreground 14 on
    // background 1; curses numbers blue and red the other way round, hence the named constants. In
    // 0xC1 the top bit is dropped, leaving background 4, red.
    int attr;
    // With 16 colours a bright foreground is the colour plus 8; with 8 it is the base colour and
    // bold; with 0 both colours are -1.
    int colours;
    int fg, bg;
    // Without colours, reverse stands for the light grey background only: 0x70 sets it, 0x4F gets
    // just bold from its bright foreground.
    bool bold, reverse;
  } kCases[] = {
      {"yellow on blue, 16 colours", 0x1E, 16, COLOR_YELLOW + 8, COLOR_BLUE, false, false},
      {"yellow on blue, 8 colours", 0x1E, 8, COLOR_YELLOW, COLOR_BLUE, true, false},
      {"black on light grey", 0x70, 16, COLOR_BLACK, COLOR_WHITE, false, false},
      {"white on red", 0x4F, 16, COLOR_WHITE + 8, COLOR_RED, false, false},
      {"black on cyan", 0x30, 8, COLOR_BLACK, COLOR_CYAN, false, false},
      {"dark grey shadow, 8 colours", 0x08, 8, COLOR_BLACK, COLOR_BLACK, true, false},
      {"brown is curses yellow", 0x06, 16, COLOR_YELLOW, COLOR_BLACK, false, false},
      {"bright background shown dark", 0xC1, 16, COLOR_BLUE, COLOR_RED, false, false},
      {"no colours: light background reversed", 0x70, 0, -1, -1, false, true},
      {"no colours: white on light grey", 0x7F, 0, -1, -1, true, true},
      {"no colours: white on black", 0x0F, 0, -1, -1, true, false},
      {"no colours: grey on black", 0x07, 0, -1, -1, false, false},
      {"no colours: white on red stays plain", 0x4F, 0, -1, -1, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::TerminalColour tc = platform::terminal_colour(c.attr, c.colours);
    EXPECT_EQ(tc.fg, c.fg);
    EXPECT_EQ(tc.bg, c.bg);
    EXPECT_EQ(tc.bold, c.bold);
    EXPECT_EQ(tc.reverse, c.reverse);
  }
}

TEST(TerminalMapTest, LineDrawingFallsBackToTheTerminalsLineSet) {
  struct Case {
    char byte;
    // Single and double lines share a letter, so the double forms lose their second stroke here.
    char letter;
  } kCases[] = {
      {platform::kHLine2, 'q'},
      {platform::kHLine1, 'q'},
      {platform::kVLine2, 'x'},
      {platform::kVLine1, 'x'},
      {platform::kTopLeft2, 'l'},
      {platform::kTopRight2, 'k'},
      {platform::kBottomLeft2, 'm'},
      {platform::kBottomRight2, 'j'},
      {platform::kTeeRight1, 't'},
      {platform::kTeeRight21, 't'},
      {platform::kTeeLeft1, 'u'},
      {platform::kTeeLeft21, 'u'},
      {platform::kFullBlock, '0'},
      {'\xB0', 'a'},
      {'\xC5', 'n'},
      {'\xCA', 'v'},
      {'\xCB', 'w'},
  };
  for (const Case& c : kCases) {
    // Goes through unsigned char so that 0xC4 is traced as 196, not as a negative number where
    // char is signed.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(platform::acs_letter(static_cast<unsigned char>(c.byte)), c.letter);
  }
  // The table above samples this range; here each of its 48 bytes must have some letter, as 0
  // means there is none.
  for (int byte = 0xB0; byte <= 0xDF; ++byte) {
    EXPECT_NE(platform::acs_letter(static_cast<unsigned char>(byte)), 0) << byte;
  }
  EXPECT_EQ(platform::acs_letter('A'), 0);
}

}  // namespace

namespace {

// A sequence that followed another Esc at once reaches the program as the
// key it stands for; one it does not know is nothing.
TEST(EscapeSequenceCodes, XtermKeys) {
  struct Case {
    // The text after the Esc, without the Esc itself.
    const char* sequence;
    // Both the "[" and "O" forms of a key are accepted, and a modifier is ignored: "[1;5C" gives
    // plain Right. The numbers have gaps, so "[15~" is 63 and "[17~" is 64, while "[16~" gives
    // nothing, like the unfinished "O".
    std::vector<int> codes;
  } const kCases[] = {
      {"OQ", {0, 60}},   {"OP", {0, 59}},  {"[A", {0, 72}},   {"OB", {0, 80}},   {"[1;5C", {0, 77}},
      {"[D", {0, 75}},   {"[H", {0, 71}},  {"OF", {0, 79}},   {"[5~", {0, 73}},  {"[6~", {0, 81}},
      {"[2~", {0, 82}},  {"[3~", {0, 83}}, {"[15~", {0, 63}}, {"[17~", {0, 64}}, {"[21~", {0, 68}},
      {"[11~", {0, 59}}, {"OM", {13}},     {"[200~", {}},     {"[16~", {}},      {"[Z", {}},
      {"O", {}},         {"x", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sequence);
    EXPECT_EQ(platform::escape_sequence_codes(c.sequence), c.codes);
  }
}

}  // namespace
