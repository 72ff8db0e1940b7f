#include "ui/screen_kit.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "ui/app_config.h"

namespace ui {

Palette palette;
ScreenTexts screen_texts;

namespace {

using platform::console;

// The text in lines of at most `width` characters, broken at blanks; a
// word longer than a line is cut.
std::vector<std::string> wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = std::min(text.size(), pos + width);
    if (end < text.size()) {
      const size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > pos) end = blank;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The message in lines that fit the box, as few as will do and of even
// length; a message longer than the box's lines keeps its start and ends
// in "...".
std::vector<std::string> fitted_message() {
  const std::string& text = screen_texts.message_text;
  std::vector<std::string> lines = wrapped(text, kMessageCapacity);
  if (static_cast<int>(lines.size()) > kMessageLines) {
    lines.resize(kMessageLines);
    std::string& last = lines.back();
    last = last.substr(0, std::min<size_t>(last.size(), kMessageCapacity - 3)) + "...";
    return lines;
  }
  for (size_t width = text.size() / lines.size(); width < kMessageCapacity; ++width) {
    std::vector<std::string> even = wrapped(text, width);
    if (even.size() <= lines.size()) return even;
  }
  return lines;
}

void print_at(int column, int line, int attr, const std::string& text) {
  console().go_to(column, line);
  console().set_attr(attr);
  console().write(text);
}

// The cells of a rectangle of the screen, kept to be put back.
class CoveredCells {
 public:
  CoveredCells(int left, int top, int right, int bottom)
      : left_(std::clamp(left, 1, platform::kColumns)),
        top_(std::clamp(top, 1, console().lines())),
        right_(std::clamp(right, 1, platform::kColumns)),
        bottom_(std::clamp(bottom, 1, console().lines())) {
    for (int line = top_; line <= bottom_; ++line)
      for (int column = left_; column <= right_; ++column)
        cells_.push_back(console().cell(column, line));
  }

  // Writes the kept cells back; the cursor and the attribute stay as they were.
  void restore() const {
    auto& c = console();
    const int x = c.where_x(), y = c.where_y(), attr = c.attr();
    size_t i = 0;
    for (int line = top_; line <= bottom_; ++line) {
      c.go_to(left_, line);
      for (int column = left_; column <= right_; ++column, ++i) {
        c.set_attr(cells_[i].attr);
        // The last cell of the screen is written without wrapping past it.
        c.put_char(cells_[i].ch);
      }
    }
    c.go_to(x, y);
    c.set_attr(attr);
  }

 private:
  int left_, top_, right_, bottom_;
  std::vector<platform::Cell> cells_;
};

}  // namespace

void apply_palette() {
  const int flag = app_config.color_flag;
  if (flag == 0 || app_config.no_color) {
    palette = Palette{112, 15, 7, 127, 15, 15, 7};
  } else {
    palette = Palette{112, (flag * 16 + 14) & 0xFF, 7, 47, 48, 79, 32};
  }
}

void toggle_palette() {
  // Under NO_COLOR the first F9 shows the colours the flag stands for; when
  // the flag stands for monochrome too, it turns to colour at once.
  const bool was_forced = app_config.no_color;
  app_config.no_color = false;
  if (!was_forced || app_config.color_flag == 0)
    app_config.color_flag = app_config.color_flag == 0 ? 1 : 0;
  apply_palette();
}

void draw_title_bar() {
  auto& c = console();
  c.set_attr(palette.attr_window);
  c.clear_screen();
  c.set_attr(palette.attr_highlight);
  c.go_to(1, 1);
  c.write(platform::format_text(" %s ", app_config.program_title.c_str()));
  const int title_length = static_cast<int>(screen_texts.screen_title.size());
  const int lines_to = 38 - title_length / 2;
  while (c.where_x() <= lines_to && c.where_x() < 80) c.put_char(platform::kHLine2);
  c.write(platform::format_text(" %s ", screen_texts.screen_title.c_str()));
  while (c.where_x() <= 70 && c.where_x() < 80) c.put_char(platform::kHLine2);
  c.write(platform::format_text(" %s", app_config.full_date.c_str()));
  c.clear_eol();
  c.set_attr(palette.attr_window);
}

void lines_through(std::string& text, int column) {
  const int last = std::min(column, platform::kColumns);
  while (static_cast<int>(text.size()) < last) text += platform::kHLine2;
}

void draw_device_title_bar(const std::string& kind_name, int attr) {
  std::string bar = platform::format_text(" %s ", app_config.program_title.c_str());
  lines_through(bar, 37 - static_cast<int>(kind_name.size()) / 2);
  bar += platform::format_text("[ %s ]", kind_name.c_str());
  // A long library name is shortened in the middle to end in column 79,
  // one double line after the kind name.
  constexpr int kLibraryText = 10;  // " Library: "
  const int room = platform::kColumns - 2 - static_cast<int>(bar.size()) - kLibraryText;
  const std::string library_file =
      platform::shortened(app_config.library_file, static_cast<size_t>(std::max(room, 1)));
  lines_through(bar, 69 - static_cast<int>(library_file.size()));
  bar += platform::format_text(" Library: %s", library_file.c_str());
  if (static_cast<int>(bar.size()) > platform::kColumns) bar.resize(platform::kColumns);
  auto& c = console();
  c.set_attr(attr);
  c.go_to(1, 1);
  c.write(bar);
  c.clear_eol();
}

namespace {

// A message box on screen: the cells it covers, kept to be put back, and
// its bottom border's line.
struct Box {
  CoveredCells covered;
  int bottom;
};

Box draw_box(int row) {
  const std::vector<std::string> lines = fitted_message();
  auto& c = console();
  int length = 0;
  for (const std::string& line : lines) length = std::max(length, static_cast<int>(line.size()));
  const int x = 36 - length / 2;
  const int bottom = row + static_cast<int>(lines.size()) + 1;
  Box box{CoveredCells(std::min(x, 31), row, std::max(x + length + 7, 47), bottom), bottom};
  c.set_cursor_visible(false);
  const std::string rule = platform::repeat(platform::kHLine2, length + 4);
  print_at(x, row, palette.attr_alert,
           std::string(" ") + platform::kTopLeft2 + rule + platform::kTopRight2 + " ");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string text = lines[i] + std::string(length - lines[i].size(), ' ');
    print_at(x, row + 1 + static_cast<int>(i), palette.attr_alert,
             std::string(" ") + platform::kVLine2 + "  " + text + "  " + platform::kVLine2 + " ");
  }
  print_at(x, bottom, palette.attr_alert,
           std::string(" ") + platform::kBottomLeft2 + rule + platform::kBottomRight2 + " ");
  return box;
}

}  // namespace

void show_message(int row) { draw_box(row); }

int notice(int row) {
  auto& c = console();
  const Box box = draw_box(row);
  print_at(31, box.bottom, palette.attr_highlight, "[ Press any key ]");
  const int key = c.read_key();
  // A function or cursor key only dismisses the notice: its second code
  // is no key of its own for whatever reads next (a cell would take Down
  // for "P").
  if (key == 0) c.read_key();
  // The screen comes back whole: what the box covered is put back.
  box.covered.restore();
  return key;
}

Answer question(int row, bool offer_yes) {
  auto& c = console();
  const Box box = draw_box(row);
  // Answered, the question leaves the screen as it found it, so that a
  // notice or question after it is not drawn over it.
  struct Restore {
    const CoveredCells& cells;
    ~Restore() { cells.restore(); }
  } const restore{box.covered};
  // A key typed ahead must not answer a question it was not meant for.
  c.discard_waiting_keys();
  bool yes = offer_yes;
  for (;;) {
    print_at(35, box.bottom, yes ? palette.attr_highlight : palette.attr_alert, "[yes]");
    c.set_attr(yes ? palette.attr_alert : palette.attr_highlight);
    c.write("[no]");
    int key = c.read_key();
    if (key == platform::kEsc) return Answer::esc;
    if (key == platform::kEnter) return yes ? Answer::yes : Answer::no;
    const bool extended = key == 0;
    if (extended) key = c.read_key();
    yes = !yes;
    if (extended ? key == platform::kLeft : (key == 'y' || key == 'Y')) yes = true;
    if (extended ? key == platform::kRight : (key == 'n' || key == 'N')) yes = false;
  }
}

void wait_for_enter() {
  auto& c = console();
  c.go_to(1, c.status_line());
  c.clear_eol();
  print_at(25, c.status_line(), palette.attr_alert, "   PRESS 'Enter' TO CONTINUE   ");
  while (c.read_key() != platform::kEnter) {
  }
  c.set_attr(palette.attr_highlight);
}

}  // namespace ui
