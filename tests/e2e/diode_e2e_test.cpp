// The real program in an 80 x 25 tmux pane, started in a folder ZENTRAVI
// beside a folder PR (the default library path "..\PR"): a DIODE worksheet
// with VL and VH typed, the generated model in the lower window, the model
// saved into a new library file, saved again over its first copy, and the
// program left with status 1.
//
// Every key is sent alone and its effect awaited on the screen: the screens
// throw away keys typed ahead of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using e2e::Capture;
using e2e::TmuxSession;

constexpr int kFormTop = 2;      // screen line of worksheet row 0
constexpr int kLowerTitle = 18;  // the diode's lower window title line
constexpr int kLowerFirst = 19;  // first text line of the lower window
constexpr int kStatusLine = 25;  // status line
constexpr int kCellFirst = 45;   // value cell, columns 45 to 53
constexpr int kCellLast = 53;
constexpr const char* kWorksheetStatus =
    " F1=Help F2=Model F3=Compute F4=New F5=Lib ^e=Edit ^s=Save Tab=Window Esc=Menu";
constexpr const char* kListingStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End          F1 = Help         Tab = Window";
constexpr const char* kSaveQuestion = "Save DIODE D1N4005 in library file ZV24.LIB?";

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

using platform::contains;

// Lines of a text that ends its lines with CR LF (a form feed also ends one).
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\f') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The first line of the lower window shows the help of row `row`: line 0 of
// the help file for row 0, line row + 5 otherwise.
bool help_for_row(const Capture& cap, const std::vector<std::string>& help, int row) {
  const size_t index = row == 0 ? 0 : static_cast<size_t>(row) + 5;
  if (index >= help.size()) return false;
  return trim_right(cap.row_text(kLowerFirst)) == trim_right((" " + help[index]).substr(0, 80));
}

std::string value_cell(const Capture& cap, int row) {
  return cap.cells_text(kFormTop + row, kCellFirst, kCellLast);
}

bool worksheet_waiting(const Capture& cap) {
  return trim_right(cap.row_text(kStatusLine)) == kWorksheetStatus &&
         contains(cap.row_text(1), "[ DIODE ]");
}

std::string month_year_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[8] = {};
  std::strftime(text, sizeof text, "%m/%y", &local);
  return text;
}

std::string library_text(const std::string& month_year, const std::vector<std::string>& model) {
  std::string text = "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  " + month_year +
                     " >------\r\n**********\r\n";
  for (const std::string& line : model) text += line + "\r\n";
  return text + "**********\r\n";
}

TEST(DiodeEndToEnd, TypeVoltagesShowModelSaveAndReplaceInLibrary) {
  // The test command installs tmux: a missing one is a failure, not a skip.
  ASSERT_TRUE(e2e::tmux_installed()) << "tmux is not installed (make test installs it)";

  // The model the batch command makes from the same two entries.
  int gen_status = -1;
  const std::vector<std::string> model =
      split_lines(e2e::run(e2e::quoted(ZV_GEN_BINARY) + " diode VL=0.65 VH=1.2 2>&1", &gen_status));
  ASSERT_EQ(gen_status, 0);
  ASSERT_EQ(model.size(), 3u);
  ASSERT_TRUE(contains(model[1], "IS=437N RS=10.3M N=2.5")) << model[1];

  const std::vector<std::string> help =
      split_lines(e2e::read_file(fs::path(ZV_HELP_DIR) / "ZV24DIOD.TXT"));
  ASSERT_GT(help.size(), 16u);

  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  const fs::path program_folder = tmux.folder() / "ZENTRAVI";
  const fs::path library_folder = tmux.folder() / "PR";
  const fs::path library = library_folder / "ZV24.LIB";
  fs::create_directory(program_folder);
  fs::create_directory(library_folder);
  for (const char* name : {"ZV24MENU.TXT", "ZV24DIOD.TXT"}) {
    fs::copy_file(fs::path(ZV_HELP_DIR) / name, program_folder / name);
  }
  const std::string month_year_before = month_year_now();
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY, program_folder));

  Capture cap;
  auto press = [&](const std::string& key, const std::function<bool(const Capture&)>& shown) {
    tmux.send(key);
    return tmux.wait_for(shown, &cap);
  };
  // Types a number into the cursor row one character at a time, each awaited
  // in the value cell, then Enter: the row shows `stored` and the cursor is
  // on the next row.
  auto enter_value = [&](int row, const std::string& typed, const std::string& stored) {
    for (size_t n = 1; n <= typed.size(); ++n) {
      tmux.type(typed[n - 1]);
      std::string echo = typed.substr(0, n);
      echo.resize(9, ' ');
      if (!tmux.wait_for([&](const Capture& c) { return value_cell(c, row) == echo; }, &cap)) {
        ADD_FAILURE() << "typing " << typed.substr(0, n) << " into row " << row << "\n" << cap.text;
        return false;
      }
    }
    if (!press("Enter", [&](const Capture& c) {
          return help_for_row(c, help, row + 1) && value_cell(c, row) == stored;
        })) {
      ADD_FAILURE() << "Enter after " << typed << " in row " << row << "\n" << cap.text;
      return false;
    }
    return true;
  };

  // 1. Enter in the menu opens the first kind, DIODE.
  ASSERT_TRUE(tmux.wait_for(e2e::menu_shown, &cap)) << cap.text;
  ASSERT_TRUE(press("Enter", [&](const Capture& c) {
    return worksheet_waiting(c) && contains(c.row_text(kLowerTitle), "[ DIODE MODEL HELP ]") &&
           help_for_row(c, help, 0);
  })) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(1), " ZENTRAVI 2.4.3 ═")) << cap.row_text(1);
  EXPECT_TRUE(contains(cap.row_text(1), " Library: ZV24.LIB")) << cap.row_text(1);
  EXPECT_TRUE(contains(cap.row_text(kFormTop), ".MODEL Name (D1N4005) │ D1N4005      │ Affects:"))
      << cap.row_text(kFormTop);
  EXPECT_TRUE(contains(cap.row_text(kFormTop + 8), "Voltage at IL, VL │     0.695 V  │ N"))
      << cap.row_text(kFormTop + 8);
  EXPECT_TRUE(contains(cap.row_text(kFormTop + 10), "Voltage at IH, VH │     1.419 V  │ RS"))
      << cap.row_text(kFormTop + 10);
  EXPECT_TRUE(contains(cap.row_text(kFormTop + 15),
                       "Reverse Recovery Time, trr │     3.000 us │ TT   (End of Input)"))
      << cap.row_text(kFormTop + 15);
  const std::string highlight_style = cap.at(2, 1).style;
  EXPECT_EQ(cap.at(kCellFirst, kFormTop).style, highlight_style);

  // 2. Down to row 8, one row at a time: the help follows the cursor.
  for (int row = 1; row <= 8; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    ASSERT_TRUE(press("Down", [&](const Capture& c) { return help_for_row(c, help, row); }))
        << cap.text;
  }
  EXPECT_EQ(cap.at(kCellFirst, kFormTop + 8).style, highlight_style);
  EXPECT_NE(cap.at(kCellFirst, kFormTop + 7).style, highlight_style);
  ASSERT_TRUE(enter_value(8, "0.65", "    0.650"));
  ASSERT_TRUE(press("Down", [&](const Capture& c) { return help_for_row(c, help, 10); }))
      << cap.text;
  ASSERT_TRUE(enter_value(10, "1.2", "    1.200"));
  // The two typed rows are drawn as entered, IH between them as computed.
  EXPECT_EQ(cap.at(kCellFirst, kFormTop + 8).style, cap.at(kCellFirst, kFormTop + 10).style);
  EXPECT_NE(cap.at(kCellFirst, kFormTop + 8).style, cap.at(kCellFirst, kFormTop + 9).style);
  EXPECT_EQ(cap.at(kCellFirst, kFormTop + 11).style, highlight_style);

  // 3. F2: the generated model, the same as the batch command's; Escape
  // gives the keys back to the form, the listing staying in the window.
  ASSERT_TRUE(press("F2", [](const Capture& c) {
    return contains(c.row_text(kLowerTitle), "[ GENERATED SPICE MODEL ]") &&
           trim_right(c.row_text(kStatusLine)) == kListingStatus;
  })) << cap.text;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(trim_right(cap.row_text(kLowerFirst + i)), trim_right(" " + model[i]));
  }
  EXPECT_TRUE(contains(cap.row_text(kLowerFirst + 1), "IS=437N RS=10.3M N=2.5"))
      << cap.row_text(kLowerFirst + 1);
  ASSERT_TRUE(press("Escape", worksheet_waiting)) << cap.text;
  EXPECT_TRUE(contains(cap.row_text(kLowerTitle), "[ GENERATED SPICE MODEL ]"));
  EXPECT_TRUE(contains(cap.row_text(kFormTop + 8), "Voltage at IL, VL │     0.650 V"));
  EXPECT_TRUE(contains(cap.row_text(kFormTop + 10), "Voltage at IH, VH │     1.200 V"));

  // 4. Ctrl+S on the changed worksheet offers yes; the library file does
  // not exist yet and is created with its header.
  ASSERT_FALSE(fs::exists(library));
  ASSERT_TRUE(press("C-s", [](const Capture& c) {
    return contains(c.text, kSaveQuestion) && e2e::offered_answer(c) == "yes";
  })) << cap.text;
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return contains(c.text, "Old file ZV24.LIB not found. Creating new file.") &&
           contains(c.text, "[ Press any key ]");
  })) << cap.text;
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return worksheet_waiting(c) && !contains(c.text, "Creating new file") &&
           !contains(c.text, "Press any key");
  })) << cap.text;
  const std::string month_year_after = month_year_now();
  const std::string first_save = e2e::read_file(library);
  // The library holds the model with its worksheet: the rows typed, in a
  // line after the "*SRC=" line.
  std::vector<std::string> saved = model;
  saved.insert(saved.begin() + 1, "* rows: diode 8=0.65 10=1.2");
  const std::string expected = first_save == library_text(month_year_after, saved)
                                   ? library_text(month_year_after, saved)
                                   : library_text(month_year_before, saved);
  EXPECT_EQ(first_save, expected);

  // 5. Ctrl+S on the saved worksheet offers no; Left turns it to yes. The
  // earlier copy is found, shown and replaced: still one copy in the file.
  ASSERT_TRUE(press("C-s", [](const Capture& c) {
    return contains(c.text, kSaveQuestion) && e2e::offered_answer(c) == "no";
  })) << cap.text;
  ASSERT_TRUE(press("Left", [](const Capture& c) {
    return contains(c.text, kSaveQuestion) && e2e::offered_answer(c) == "yes";
  })) << cap.text;
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return contains(c.row_text(1), "SAVE MODEL/SUBCIRCUIT") &&
           contains(c.text, " Replace this previous DIODE 'D1N4005' (y/n)? y");
  })) << cap.text;
  EXPECT_EQ(trim_right(cap.row_text(2)), " 1 previous DIODE 'D1N4005' found in file 'ZV24.LIB':");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(trim_right(cap.row_text(3 + i)), trim_right(saved[i]));
  }
  EXPECT_EQ(trim_right(cap.row_text(7)), " Replace this previous DIODE 'D1N4005' (y/n)? y");
  ASSERT_TRUE(press("y", [](const Capture& c) {
    return contains(c.text, "Replacing previous DIODE 'D1N4005'.") &&
           contains(c.row_text(kStatusLine), "PRESS 'Enter' TO CONTINUE");
  })) << cap.text;
  ASSERT_TRUE(press("Enter", [](const Capture& c) {
    return worksheet_waiting(c) && !contains(c.text, "SAVE MODEL/SUBCIRCUIT");
  })) << cap.text;
  const std::string second_save = e2e::read_file(library);
  EXPECT_EQ(second_save, first_save);
  EXPECT_EQ(split_lines(second_save).size(), 7u);
  // Only the library file and its hidden lock file: no copy beside the
  // program, no temporary left.
  std::vector<std::string> in_library_folder;
  for (const auto& entry : fs::directory_iterator(library_folder)) {
    in_library_folder.push_back(entry.path().filename().string());
  }
  std::sort(in_library_folder.begin(), in_library_folder.end());
  EXPECT_EQ(in_library_folder, (std::vector<std::string>{".ZV24.LIB.zentravi-lock", "ZV24.LIB"}));
  EXPECT_FALSE(fs::exists(program_folder / "ZV24.LIB"));

  // 6. Escape leaves the saved worksheet without a question; Escape and
  // Enter end the program.
  ASSERT_TRUE(press("Escape", e2e::menu_shown)) << cap.text;
  ASSERT_TRUE(press("Escape", [](const Capture& c) { return contains(c.text, "Exit ZENTRAVI?"); }))
      << cap.text;
  tmux.send("Enter");
  std::string status;
  ASSERT_TRUE(tmux.wait_for_file("ZENTRAVI/status", &status)) << tmux.capture().text;
  EXPECT_EQ(status, "EXIT=1\n");
}

}  // namespace
