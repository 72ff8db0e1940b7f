/*
 * Shows a page of lines between a title bar and a status line, and scrolls it until a key ends it.
 * Each pass of the loop first brings the top line back into range, then draws everything and reads
 * one key, so the key handling can move the top freely.
 */
#include "viewer/page_viewer.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/keys.h"
#include "ui/screen_kit.h"

namespace viewer {

namespace {

constexpr int kFirstLine = 2;
constexpr int kShownWidth = 79;

// A line as a window line shows it: 79 columns, control bytes as blanks.
std::string shown(const std::string& line) {
  std::string text = line.substr(0, kShownWidth);
  // The cast keeps bytes from 128 up, which are negative where char is signed, from being blanked
  // as control bytes.
  for (char& ch : text)
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  return text;
}

}  // namespace

int show_page(const Page& page) {
  auto& c = platform::console();
  ui::screen_texts.screen_title = page.title;
  ui::draw_title_bar();
  c.set_cursor_visible(false);
  const int n = c.last_window_line() - kFirstLine + 1;
  const int count = static_cast<int>(page.lines.size());
  int top = 0;
  for (;;) {
    // With 50 lines and 23 on screen, End sets the top to 50 and this makes it 27, a full last
    // page. A page shorter than the screen stays at 0.
    top = std::clamp(top, 0, std::max(count - n, 0));
    c.set_attr(ui::palette.attr_panel);
    for (int i = 0; i < n; ++i) {
      c.go_to(1, kFirstLine + i);
      if (top + i < count) {
        c.write(" ");
        c.write(shown(page.lines[top + i]));
      }
      c.clear_eol();
    }
    c.set_attr(ui::palette.attr_highlight);
    c.go_to(1, c.status_line());
    c.write(page.status.substr(0, platform::kColumns));
    c.clear_eol();
    const int key = c.read_key();
    // Tab is reported as Esc, so the caller has one value to test for a plain exit.
    if (key == platform::kEsc || key == platform::kTab) return platform::kEsc;
    if (key == platform::kEnter) ++top;
    if (key != 0) continue;
    const int code = c.read_key();
    // The page's own keys are looked up before the scrolling keys, so a page that lists a
    // scrolling key's code ends on it instead of scrolling.
    if (std::find(page.keys.begin(), page.keys.end(), code) != page.keys.end()) return code;
    switch (code) {
      case platform::kUp:
        --top;
        break;
      case platform::kDown:
        ++top;
        break;
      case platform::kPageUp:
        top -= n;
        break;
      case platform::kPageDown:
        top += n;
        break;
      case platform::kHome:
        top = 0;
        break;
      case platform::kEnd:
        top = count;
        break;
      default:
        break;
    }
  }
}

}  // namespace viewer
