// Key codes as the screens receive them. Plain keys give one code; function
// and cursor keys give 0 followed by one of the extended codes below.
#pragma once

namespace platform {

constexpr int kCtrlE = 5;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kCtrlS = 19;
constexpr int kCtrlZ = 26;  // stops the program (the terminal console handles it)
constexpr int kEsc = 27;

// Second codes of function and cursor keys.
constexpr int kF1 = 59;
constexpr int kF2 = 60;
constexpr int kF3 = 61;
constexpr int kF4 = 62;
constexpr int kF5 = 63;
constexpr int kF6 = 64;
constexpr int kF7 = 65;
constexpr int kF8 = 66;
constexpr int kF9 = 67;
constexpr int kF10 = 68;
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPageUp = 73;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPageDown = 81;
constexpr int kDelete = 83;

}  // namespace platform
