// A page of text on the whole screen: the title bar, the lines, scrolled
// with the arrow keys, PgUp, PgDn, Home and End, and a status line. The
// library's model browser shows a model, a check and a lint in it.
#pragma once

#include <string>
#include <vector>

namespace viewer {

struct Page {
  std::string title;               // the title bar's screen title
  std::vector<std::string> lines;  // each shown to 79 columns after a blank
  std::string status;              // line 25
  std::vector<int> keys;           // second codes of the function keys that end it too
};

// Shows the page until Esc (or Tab), or one of its keys; returns 27 for
// those, or the key's second code. Enter moves one line on, as in the
// viewer of the lower window.
int show_page(const Page& page);

}  // namespace viewer
