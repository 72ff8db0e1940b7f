#include "screens/field_editor.h"

#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "ui/screen_kit.h"
#include "worksheet/worksheet.h"

namespace worksheet {

namespace {

constexpr const char* kTypingPrompt =
    "      TYPE NEW DATA, PRESS 'Enter'         'Esc' RETURNS TO PREVIOUS DATA    ";
constexpr int kFirstTypedCode = 32;  // space
constexpr int kLastTypedCode = 122;  // "z"

// The text left-aligned in w columns; a longer text is shown whole, or in
// a field that scrolls (its text may be longer than its width) by its last
// w characters. Returns the column after the last character shown.
int show_text(int x, int y, int w, bool scrolls, const std::string& text) {
  auto& c = platform::console();
  c.set_attr(ui::palette.attr_highlight);
  c.go_to(x, y);
  const bool cut = scrolls && static_cast<int>(text.size()) > w;
  const std::string shown = cut ? text.substr(text.size() - w) : text;
  c.write(platform::format_text("%-*s", w, shown.c_str()));
  return x + static_cast<int>(shown.size());
}

}  // namespace

int edit_field(std::string& text, int w, int capacity) {
  auto& c = platform::console();
  const bool scrolls = capacity > w;
  const int room = scrolls ? capacity : w;

  c.set_cursor_visible(true);
  const std::string starting_text = text;
  const int x = c.where_x();
  const int y = c.where_y();
  show_text(x, y, w, scrolls, text);
  c.go_to(x, y);

  // Keys typed ahead are kept and taken in order.
  int key = c.read_key();
  if (key < kFirstTypedCode) return key;

  // The first printable key starts a new text; the old one is not edited.
  if (w == kCellWidth) {
    sheet.worksheet_mode = kModeChanged;
    if (sheet.current_field >= 0 && sheet.current_field < kMaxRows)
      sheet.entered[sheet.current_field] = 1;
  }
  text.assign(1, static_cast<char>(key));
  c.go_to(1, c.status_line());
  c.write(kTypingPrompt);
  c.clear_eol();

  for (;;) {
    c.go_to(show_text(x, y, w, scrolls, text), y);
    key = c.read_key();
    if (key == 0) return 0;  // the second code is left for the caller
    if (key == platform::kEsc) {
      text = starting_text;
      return kFieldEscape;
    }
    if (key == platform::kEnter) return platform::kEnter;
    if (key >= kFirstTypedCode && key <= kLastTypedCode) {
      if (static_cast<int>(text.size()) < room) text += static_cast<char>(key);
    } else if (key == platform::kBackspace) {
      if (!text.empty()) text.pop_back();
    }
  }
}

}  // namespace worksheet
