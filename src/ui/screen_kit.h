// Colours, message boxes, the title bar of the full-screen dialogues and the
// Enter prompt.
#pragma once

#include <string>

namespace ui {

struct Palette {
  int attr_highlight = 112;  // black on light grey
  int attr_window = 30;      // colour flag * 16 + 14
  int attr_dim = 7;
  int attr_entered = 47;
  int attr_panel = 48;
  int attr_alert = 79;
  int attr_computed = 32;
};

constexpr int kShadowAttr = 8;        // dark grey on black, both schemes
constexpr int kMessageCapacity = 71;  // characters of one line of a message box
constexpr int kMessageLines = 3;      // lines of a message box at most

extern Palette palette;

// The program-wide texts of the screens.
struct ScreenTexts {
  // Filled by callers before a message box (the field editor edits a text
  // of its caller's, never this one).
  std::string message_text;
  // Title of the full-screen dialogues and of the worksheet (kind name).
  std::string screen_title;
};
extern ScreenTexts screen_texts;

// Every attribute from app_config.color_flag (monochrome while
// app_config.no_color is set).
void apply_palette();
// color_flag 0 -> 1, anything else -> 0; then apply_palette. While NO_COLOR
// holds the palette monochrome, the first call switches to colour instead.
void toggle_palette();

// Clears the screen and draws line 1: program title, screen_title, full_date.
void draw_title_bar();

// Appends double lines until the text reaches the given column (1-based,
// inclusive); nothing when it is already there.
void lines_through(std::string& text, int column);

// Line 1 of a device's screens in the attribute given:
// " ZENTRAVI 2.4.3 ═══[ BJT ]═══ Library: ZV24.LIB", the kind name centred
// near column 38, the library file's name ending in column 79 (a long one
// shortened in the middle).
void draw_device_title_bar(const std::string& kind_name, int attr);

// Message boxes show message_text in a box whose top border is on line
// row: one line of text, or up to kMessageLines broken at blanks for a
// longer one.

// Shows the box and goes on at once (a notice that stays up while the
// program works).
void show_message(int row);

// Shows the box as a notice that waits for a key and returns its code (0
// for a two-code key, whose second code is read too: the key only
// dismisses the notice); what the box covered is put back.
int notice(int row);

// The answers of a question (the values are the specified codes: Esc, "y",
// "n").
enum class Answer { esc = 27, yes = 121, no = 110 };

// Shows the box as a yes/no question; offer_yes chooses the answer offered
// first. Answered, it puts back what the box covered.
Answer question(int row, bool offer_yes);

// Shows "PRESS 'Enter' TO CONTINUE" on line 25 and waits for Enter.
void wait_for_enter();

}  // namespace ui
