// The real program in an 80 x 25 tmux pane: the menu appears, keys move the
// highlight, F9 switches the colours, Esc and Enter end it with status 1 and
// the configuration file at its defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a shell command and returns what it printed on standard output.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  const int rc = pclose(p);
  if (status != nullptr) *status = rc;
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One cell of the captured pane: its character (UTF-8) and its colours as
// the terminal was told them (SGR state), compared only with one another.
struct ScreenCell {
  std::string ch = " ";
  std::string style;
};

struct Capture {
  std::vector<std::vector<ScreenCell>> lines;  // [line - 1][column - 1]
  std::string text;                            // plain, for failure output

  const ScreenCell& at(int column, int line) const {
    static const ScreenCell kNone{"", "<outside>"};
    if (line < 1 || line > static_cast<int>(lines.size())) return kNone;
    const auto& l = lines[line - 1];
    if (column < 1 || column > static_cast<int>(l.size())) return kNone;
    return l[column - 1];
  }
  std::string row_text(int line) const {
    std::string s;
    if (line < 1 || line > static_cast<int>(lines.size())) return s;
    for (const ScreenCell& c : lines[line - 1]) s += c.ch;
    return s;
  }
};

// The graphic rendition in force: colours and the flags that change how a
// cell looks.
struct Rendition {
  std::string fg = "default", bg = "default";
  bool bold = false, dim = false, reverse = false, blink = false, underline = false;

  std::string key() const {
    return fg + "/" + bg + (bold ? " bold" : "") + (dim ? " dim" : "") + (reverse ? " rev" : "") +
           (blink ? " blink" : "") + (underline ? " ul" : "");
  }

  void apply(const std::vector<int>& p) {
    if (p.empty()) {
      *this = Rendition{};
      return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        *this = Rendition{};
      } else if (v == 1) {
        bold = true;
      } else if (v == 2) {
        dim = true;
      } else if (v == 4) {
        underline = true;
      } else if (v == 5) {
        blink = true;
      } else if (v == 7) {
        reverse = true;
      } else if (v == 22) {
        bold = dim = false;
      } else if (v == 24) {
        underline = false;
      } else if (v == 25) {
        blink = false;
      } else if (v == 27) {
        reverse = false;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg = std::to_string(v);
      } else if (v == 39) {
        fg = "default";
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg = std::to_string(v);
      } else if (v == 49) {
        bg = "default";
      } else if (v == 38 || v == 48) {
        std::string colour;
        if (i + 2 < p.size() && p[i + 1] == 5) {
          colour = "c" + std::to_string(p[i + 2]);
          i += 2;
        } else if (i + 4 < p.size() && p[i + 1] == 2) {
          colour = "rgb" + std::to_string(p[i + 2]) + "," + std::to_string(p[i + 3]) + "," +
                   std::to_string(p[i + 4]);
          i += 4;
        }
        (v == 38 ? fg : bg) = colour;
      }
    }
  }
};

// Turns `capture-pane -p -e -N` output into cells.
Capture parse_capture(const std::string& raw) {
  Capture cap;
  Rendition r;
  std::vector<ScreenCell> line;
  auto end_line = [&] {
    cap.lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '\n') {
      end_line();
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < raw.size() && raw[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      int value = -1;
      while (j < raw.size() &&
             ((raw[j] >= '0' && raw[j] <= '9') || raw[j] == ';' || raw[j] == ':')) {
        if (raw[j] == ';' || raw[j] == ':') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (raw[j] - '0');
        }
        ++j;
      }
      if (value >= 0) params.push_back(value);
      if (j < raw.size() && raw[j] == 'm') r.apply(params);
      i = j + 1;
      continue;
    }
    if (c == 0x1B) {  // another escape (character set and the like): skip it
      i += 2;
      continue;
    }
    size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    ScreenCell cell{raw.substr(i, len), r.key()};
    line.push_back(cell);
    cap.text += cell.ch;
    i += len;
    if (i < raw.size() && raw[i] == '\n') cap.text += '\n';
  }
  if (!line.empty()) end_line();
  return cap;
}

class TmuxSession {
 public:
  TmuxSession() {
    static int counter = 0;
    socket_ = "zv-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::string tmpl = (fs::temp_directory_path() / "zv-e2e-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) folder_ = tmpl;
  }
  ~TmuxSession() {
    run(tmux() + " kill-server 2>/dev/null");
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

  const fs::path& folder() const { return folder_; }
  std::string tmux() const { return "tmux -u -L " + quoted(socket_); }

  bool start(const std::string& binary) {
    {
      std::ofstream conf(folder_ / "tmux.conf");
      conf << "set -g status off\nset -g escape-time 10\n";
    }
    const std::string program =
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 " + quoted(binary) + "; echo EXIT=$? > status";
    int status = 0;
    run(tmux() + " -f " + quoted((folder_ / "tmux.conf").string()) +
            " new-session -d -s zv -x 80 -y 25 -c " + quoted(folder_.string()) + " " +
            quoted(program) + " 2>&1",
        &status);
    return status == 0;
  }

  std::string pane_size() const {
    return run(tmux() + " display -p -t zv '#{pane_width}x#{pane_height}'");
  }

  Capture capture() const {
    return parse_capture(run(tmux() + " capture-pane -p -e -N -t zv 2>/dev/null"));
  }

  void send(const std::string& keys) const { run(tmux() + " send-keys -t zv " + keys); }

  // Polls the pane until the condition holds or a few seconds pass.
  bool wait_for(const std::function<bool(const Capture&)>& condition,
                Capture* last = nullptr) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      Capture cap = capture();
      const bool ok = condition(cap);
      if (last != nullptr) *last = cap;
      if (ok) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  bool wait_for_file(const std::string& name, std::string* content) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      *content = read_file(folder_ / name);
      if (content->find('\n') != std::string::npos) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  std::string socket_;
  fs::path folder_;
};

struct Entry {
  int column, line;
};
constexpr Entry kEntries[12] = {{15, 11}, {15, 12}, {15, 13}, {15, 14}, {15, 15}, {15, 16},
                                {44, 11}, {44, 12}, {44, 13}, {44, 14}, {44, 15}, {44, 16}};

// The entry drawn like the menu's background (the highlight colour); -1 when
// not exactly one is.
int highlighted(const Capture& cap) {
  const std::string background = cap.at(1, 8).style;
  int found = -1;
  for (int i = 0; i < 12; ++i) {
    if (cap.at(kEntries[i].column, kEntries[i].line).style == background) {
      if (found != -1) return -1;
      found = i;
    }
  }
  return found;
}

bool menu_shown(const Capture& cap) {
  return cap.text.find("SELECT DEVICE TYPE") != std::string::npos &&
         cap.text.find("[ Current Library File: ZV24.LIB ]") != std::string::npos &&
         cap.text.find("Esc=Exit") != std::string::npos;
}

TEST(MenuEndToEnd, MoveHighlightToggleColoursAndExit) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";

  TmuxSession tmux;
  ASSERT_FALSE(tmux.folder().empty());
  for (const char* help : {"ZV24MENU.TXT", "ZV24BJT.TXT"}) {
    std::error_code ec;
    fs::copy_file(fs::path(ZV_HELP_DIR) / help, tmux.folder() / help, ec);
  }
  ASSERT_TRUE(tmux.start(ZV_PROGRAM_BINARY));

  Capture cap;
  ASSERT_TRUE(tmux.wait_for(menu_shown, &cap)) << cap.text;
  EXPECT_EQ(tmux.pane_size(), "80x25\n");
  EXPECT_EQ(highlighted(cap), 0) << cap.text;
  EXPECT_NE(cap.row_text(9).find("╔══════════════════ SELECT DEVICE TYPE ════"), std::string::npos)
      << cap.row_text(9);
  EXPECT_NE(cap.row_text(11).find("DIODE"), std::string::npos);
  EXPECT_NE(cap.row_text(16).find("SIDAC"), std::string::npos);
  const std::string window_style = cap.at(10, 10).style;
  const std::string entry_style = cap.at(15, 12).style;
  EXPECT_EQ(entry_style, window_style);
  EXPECT_NE(window_style, cap.at(1, 8).style);

  struct Step {
    const char* keys;  // tmux key names
    int highlighted;
  } const kSteps[] = {
      {"Down", 1},   // ZENER DIODE
      {"Right", 7},  // POWER MOSFET
      {"p", 3},      // after POWER MOSFET the next P is POWER BJT
      {"Up", 2},     // BJT
      {"End", 11},   // SIDAC
      {"s", 9},      // SCR, wrapping
      {"Home", 0},   // DIODE
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.keys);
    tmux.send(s.keys);
    EXPECT_TRUE(
        tmux.wait_for([&](const Capture& c) { return highlighted(c) == s.highlighted; }, &cap))
        << "highlighted " << highlighted(cap) << "\n"
        << cap.text;
  }

  // F9: other colours on the box; a second F9 brings the first ones back.
  tmux.send("F9");
  EXPECT_TRUE(tmux.wait_for(
      [&](const Capture& c) { return menu_shown(c) && c.at(10, 10).style != window_style; }, &cap))
      << cap.text;
  EXPECT_EQ(highlighted(cap), 0);
  tmux.send("F9");
  EXPECT_TRUE(tmux.wait_for(
      [&](const Capture& c) { return menu_shown(c) && c.at(10, 10).style == window_style; }, &cap))
      << cap.text;
  EXPECT_EQ(highlighted(cap), 0);

  // Esc asks; Enter takes the offered yes.
  tmux.send("Escape");
  ASSERT_TRUE(tmux.wait_for(
      [](const Capture& c) { return c.text.find("Exit ZENTRAVI?") != std::string::npos; }, &cap))
      << cap.text;
  EXPECT_NE(cap.row_text(23).find("[yes][no]"), std::string::npos) << cap.row_text(23);
  tmux.send("Enter");

  std::string status;
  ASSERT_TRUE(tmux.wait_for_file("status", &status)) << tmux.capture().text;
  EXPECT_EQ(status, "EXIT=1\n");
  EXPECT_EQ(read_file(tmux.folder() / "ZV24.CF"), "..\\PR,ZV24.LIB,EDIT,1,1,0");
}

}  // namespace
