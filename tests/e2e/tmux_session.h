// The real program in an 80 x 25 tmux pane on a private tmux server: keys
// sent by their tmux names, the pane captured with its colours, waits that
// poll the pane with a bounded timeout. The server and the session's folder
// are removed when the session ends, whatever the test did.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The text in single quotes for the shell.
std::string quoted(const std::string& s);

// Runs a shell command and returns what it printed on standard output;
// `status` receives what pclose returned.
std::string run(const std::string& command, int* status = nullptr);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Whether a tmux command can be found.
bool tmux_installed();

// One cell of the captured pane: its character (UTF-8) and its colours as
// the terminal was told them (SGR state), compared only with one another.
struct ScreenCell {
  std::string ch = " ";
  std::string style;
};

struct Capture {
  std::vector<std::vector<ScreenCell>> lines;  // [line - 1][column - 1]
  std::string text;                            // plain, for failure output

  // The cell at 1-based column and line; an empty cell outside the pane.
  const ScreenCell& at(int column, int line) const;
  // The characters of one line (1-based), "" outside the pane.
  std::string row_text(int line) const;
  // The characters of columns first to last of one line.
  std::string cells_text(int line, int first, int last) const;
};

// Turns `capture-pane -p -e -N` output into cells.
Capture parse_capture(const std::string& raw);

class TmuxSession {
 public:
  // Makes a private temporary folder, which also holds the tmux server's
  // socket.
  TmuxSession();
  // Kills the tmux server and removes the folder.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The session's temporary folder; empty when it could not be made.
  const std::filesystem::path& folder() const { return folder_; }
  // The tmux command line for this session's server.
  std::string tmux() const;

  // Starts the binary in an 80 x 25 pane with the session's folder as its
  // current folder; when it ends, "EXIT=<status>" goes to the file "status"
  // there. False when tmux could not start the session.
  bool start(const std::string& binary);
  // The same in another current folder (where "status" is then written).
  bool start(const std::string& binary, const std::filesystem::path& working_folder);
  // With another pane size and environment settings ("NO_COLOR=1").
  struct PaneSetup {
    int columns = 80;
    int lines = 25;
    std::string environment;
  };
  bool start(const std::string& binary, const std::filesystem::path& working_folder,
             const PaneSetup& setup);

  // "80x25\n" for the pane as made.
  std::string pane_size() const;

  Capture capture() const;

  // Sends tmux key names as they are ("Down", "Enter", "C-s").
  void send(const std::string& keys) const;
  // Sends one character as typed text.
  void type(char ch) const;

  // Polls the pane until the condition holds or 15 seconds pass; `last`
  // receives the last capture either way.
  bool wait_for(const std::function<bool(const Capture&)>& condition,
                Capture* last = nullptr) const;

  // Waits until the file `name` (relative to the session's folder) holds a
  // complete line; false after 15 seconds.
  bool wait_for_file(const std::string& name, std::string* content) const;

 private:
  std::string socket_;
  std::filesystem::path folder_;
};

// The device menu with its library line and its status line.
bool menu_shown(const Capture& cap);

// The answer a question box at row 20 offers ("yes" or "no", drawn unlike
// the box), "" when no question is shown.
std::string offered_answer(const Capture& cap);

}  // namespace e2e
