// The yardstick of a worksheet key: a bare ncurses program that reads a key
// and redraws one line, as little as a full-screen program can do per key.
// Ends on "q".
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  long keys = 0;
  mvprintw(0, 0, "ready");
  refresh();
  for (;;) {
    const int key = getch();
    if (key == 'q') break;
    ++keys;
    mvprintw(1, 0, "key %d, %ld keys so far", key, keys);
    clrtoeol();
    refresh();
  }
  endwin();
  return 0;
}
