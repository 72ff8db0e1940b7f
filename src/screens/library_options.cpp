#include "screens/library_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/glyphs.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/field_editor.h"
#include "screens/library_browser.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/screen_kit.h"
#include "worksheet/worksheet.h"

namespace library {

namespace {

using platform::console;
using platform::format_text;
using platform::trimmed;
using ui::app_config;
using ui::palette;
using ui::screen_texts;

constexpr int kWindowLines = 19;  // list window: screen lines 5 to 23
constexpr int kWindowTop = 5;
constexpr int kPageStep = 18;
constexpr int kNameWidth = 12;  // a listed name as the window shows it
constexpr int kPathFieldWidth = 50;
constexpr int kEditorFieldWidth = 50;
constexpr int kNoticeRow = 20;

// The editor the bare command EDIT stands for when no variable names one.
constexpr const char* kFallbackEditors[] = {"sensible-editor", "nano", "vi"};

void print_at(int column, int line, int attr, const std::string& text) {
  console().go_to(column, line);
  console().set_attr(attr);
  console().write(text);
}

void show_notice(const std::string& text) {
  screen_texts.message_text = text;
  ui::notice(kNoticeRow);
}

// Whether a folder entry is listed as a library: a name holding ".LIB" in
// any case, as every file name of the program is matched. Hidden names
// (the temporary files of a write among them) are never listed: no library
// name starts with ".".
bool listed_as_library(const std::string& entry) {
  if (entry.empty() || entry[0] == '.') return false;
  return platform::to_upper(entry).find(".LIB") != std::string::npos;
}

// Names in the order a person looks them up: without regard to case, and
// in their own case where only that differs.
bool sorted_before(const std::string& a, const std::string& b) {
  const std::string upper_a = platform::to_upper(a), upper_b = platform::to_upper(b);
  return upper_a != upper_b ? upper_a < upper_b : a < b;
}

// The ".LIB" names of the library folder (any case) sorted by name, whole,
// at most kMaxLibraryNames; nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> library_names() {
  auto entries = platform::list_directory(app_config.library_path);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& entry : *entries)
    if (listed_as_library(entry)) names.push_back(entry);
  std::sort(names.begin(), names.end(), sorted_before);
  if (static_cast<int>(names.size()) > kMaxLibraryNames) names.resize(kMaxLibraryNames);
  if (names.empty()) names.push_back(app_config.library_file);
  return names;
}

// A library folder that does not exist is offered to be made; true when it
// was made.
bool made_missing_folder() {
  if (platform::folder_status(app_config.library_path) != ENOENT) return false;
  screen_texts.message_text =
      format_text("Library folder %s does not exist. Create it?", app_config.library_path.c_str());
  if (ui::question(kNoticeRow, true) != ui::Answer::yes) return false;
  if (const int err = platform::make_folder(app_config.library_path)) {
    show_notice("Cannot create the folder: " + platform::error_text(err));
    return false;
  }
  return true;
}

void draw_options_screen() {
  auto& c = console();
  screen_texts.screen_title = "LIBRARY OPTIONS";
  ui::draw_title_bar();
  print_at(20, 3, palette.attr_window, "Library listing for Path: ");
  c.set_attr(palette.attr_highlight);
  c.write(app_config.library_path);
  print_at(20, 5, palette.attr_window, "Use the arrow keys to highlight the desired Library");
  print_at(20, 6, palette.attr_window, "or type in a new name, then press 'Enter'.");
  print_at(20, 7, palette.attr_window, "'Esc' returns to the current library.");

  using namespace platform;
  const int attr = palette.attr_entered;
  print_at(1, 2, attr, std::string(" ") + kTopLeft2 + repeat(kHLine2, 14) + kTopRight2 + " ");
  for (int line = 3; line <= 23; ++line) {
    print_at(1, line, attr, std::string(" ") + kVLine2 + std::string(14, ' ') + kVLine2 + " ");
  }
  print_at(1, 4, attr, std::string(" ") + kTeeRight21 + repeat(kHLine1, 14) + kTeeLeft21 + " ");
  print_at(1, 24, attr,
           std::string(" ") + kBottomLeft2 + repeat(kHLine2, 14) + kBottomRight2 + " ");
}

// Keeps the selection inside the list and the window over the selection.
void place_window(int& selection, int last) {
  int& scroll = worksheet::screen.form_scroll;
  if (selection < 0) selection = 0;
  if (selection > last) selection = last;
  if (scroll + kPageStep < selection) scroll = selection - kPageStep;
  if (scroll > last - kPageStep) scroll = last - kPageStep;
  if (selection < scroll) scroll = selection;
  if (scroll < 0 || last < kWindowLines) scroll = 0;
}

void draw_window(const std::vector<std::string>& names, int selection) {
  const int last = static_cast<int>(names.size()) - 1;
  for (int j = 0; j < kWindowLines; ++j) {
    const int index = worksheet::screen.form_scroll + j;
    const int attr = index == selection ? palette.attr_highlight : palette.attr_entered;
    const std::string text =
        index > last ? std::string(kNameWidth, ' ')
                     : format_text("%12s", platform::shortened(names[index], kNameWidth).c_str());
    print_at(4, kWindowTop + j, attr, text);
  }
}

// The library file a typed name chooses, in the case and length typed: a
// name ending in ".lib" in any case as it stands, another the part before
// its first "." with ".lib" (".LIB" when that part has no lower-case
// letter). "transistors" -> "transistors.lib", "MYLIB" -> "MYLIB.LIB",
// "Power.LIB" -> "Power.LIB", "test.txt" -> "test.lib"; nothing for a text
// without a name before its first ".".
std::optional<std::string> chosen_library_file(const std::string& typed) {
  constexpr std::string_view kExtension = ".LIB";
  if (typed.size() > kExtension.size() &&
      platform::equals_nocase(std::string_view(typed).substr(typed.size() - kExtension.size()),
                              kExtension))
    return typed;
  const std::string base = typed.substr(0, typed.find('.'));
  if (base.empty()) return std::nullopt;
  const bool lower =
      std::any_of(base.begin(), base.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  return base + (lower ? ".lib" : ".LIB");
}

// Reads one answer key with echo; a function or cursor key counts as one
// key (its second code is read and not shown).
int read_answer() {
  auto& c = console();
  const int key = c.read_key_echo();
  if (key == 0) c.read_key();
  return key;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? trimmed(value) : std::string();
}

// Whether a program of this name can be run from one of the PATH folders.
bool on_path(const std::string& program) {
  const std::string path = environment("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (folder.empty()) folder.assign(1, '.');  // assign(1, c): g++ 12 warns wrongly on = "."
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The editor command to run: the setting as the user typed it, except that
// the bare word EDIT (the default) stands for the user's own editor.
// Nothing when EDIT finds no editor.
std::optional<std::string> resolved_editor() {
  const std::string& command = app_config.editor_command;
  if (!platform::equals_nocase(trimmed(command), "EDIT")) return command;
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const std::string value = environment(variable);
    if (!value.empty()) return value;
  }
  for (const char* program : kFallbackEditors) {
    if (on_path(program)) return std::string(program);
  }
  return std::nullopt;
}

// The library file in PC form: "\" + file for the root, else path\file.
std::string library_file_path(const std::string& file) {
  if (app_config.library_path == "\\") return "\\" + file;
  return app_config.library_path + "\\" + file;
}

// The editor command is the user's own and runs as typed; the file is
// handed over as one quoted word, so no character of the library path or
// name can change what the command does.
std::string command_line(const std::string& editor, const std::string& file) {
  const std::string path = platform::to_linux_path(library_file_path(file));
  return editor + " " + platform::shell_quote(path);
}

void report_editor_failure(const std::string& command) {
  constexpr std::string_view kBefore = "Cannot start the editor ( ";
  constexpr std::string_view kAfter = " ).";
  const size_t room = ui::kMessageCapacity - kBefore.size() - kAfter.size();
  show_notice(std::string(kBefore) + command.substr(0, room) + std::string(kAfter));
}

// A setting with a comma would split the line of ZV24.CF, whose fields the
// commas separate: refused with a notice, the old value stays.
bool refused_setting(const std::string& text) {
  if (text.find(',') == std::string::npos) return false;
  show_notice("No comma here: commas separate the settings in ZV24.CF.");
  return true;
}

}  // namespace

void library_options() {
  auto& c = console();
  c.set_cursor_visible(true);
  worksheet::screen.form_scroll = 0;
  worksheet::screen.drawn_scroll = worksheet::kRelabelAll;
  screen_texts.screen_title = "LIBRARY OPTIONS";
  ui::draw_title_bar();

  for (;;) {  // the list of the current library path
    std::optional<std::vector<std::string>> listed = library_names();
    if (!listed && made_missing_folder()) listed = library_names();
    while (!listed) {
      show_notice(format_text("ERROR: Library PATH '%s' is not valid - change Library PATH. ",
                              app_config.library_path.c_str()));
      change_library_path();
      listed = library_names();
      if (!listed && made_missing_folder()) listed = library_names();
    }
    const std::vector<std::string> names = std::move(*listed);
    const int last = static_cast<int>(names.size()) - 1;
    int selection = last;

    bool rebuild = false;
    while (!rebuild) {  // the screen
      draw_options_screen();
      bool redraw = false;
      while (!redraw && !rebuild) {  // the keys
        c.go_to(1, c.status_line());
        c.set_attr(palette.attr_panel);
        c.write("  F4=Models  F6=Change_Path  F7=Change_Editor  F8=Spec/Date_Options  Esc=Return");
        c.clear_eol();
        place_window(selection, last);
        draw_window(names, selection);

        c.go_to(4, 3);
        std::string typed = names[selection];
        const int result = worksheet::edit_field(typed, kNameWidth, ui::kLibraryFileCapacity);
        c.set_attr(palette.attr_window);
        if (result == platform::kEsc) return;
        if (result == platform::kEnter) {
          if (typed.empty()) return;
          const std::optional<std::string> file = chosen_library_file(typed);
          if (typed[0] == '.' || !file || !plain_library_name(typed.substr(0, typed.find('.'))) ||
              !plain_library_name(*file)) {
            show_notice(kLibraryNameNotice);
            redraw = true;
            continue;
          }
          if (static_cast<int>(file->size()) > ui::kLibraryFileCapacity) {
            show_notice(format_text("The name is longer than %d characters; the old one is kept.",
                                    ui::kLibraryFileCapacity));
            redraw = true;
            continue;
          }
          app_config.library_file = *file;
          return;
        }
        if (result != 0) continue;
        switch (c.read_key()) {
          case platform::kF4:
            // The models of the current library; a model to reopen leaves
            // the options for its worksheet.
            browse_library();
            if (reopen_request.pending) return;
            redraw = true;
            break;
          case platform::kF6:
            change_library_path();
            rebuild = true;
            break;
          case platform::kF7:
            change_editor();
            redraw = true;
            break;
          case platform::kF8:
            spec_date_options();
            redraw = true;
            break;
          case platform::kUp:
            --selection;
            break;
          case platform::kDown:
            ++selection;
            break;
          case platform::kHome:
            selection = 0;
            break;
          case platform::kEnd:
            selection = last;
            break;
          case platform::kPageUp:
            selection -= kPageStep;
            break;
          case platform::kPageDown:
            selection += kPageStep;
            break;
          default:
            break;
        }
      }
    }
  }
}

void change_library_path() {
  auto& c = console();
  c.go_to(1, c.status_line());
  c.set_attr(palette.attr_panel);
  c.write("   Paths: Default(..\\PR)  Disc(A:)  Parent(..)  Root(\\)  ZENTRAVI(Esc or .)");
  c.clear_eol();

  c.set_attr(palette.attr_window);
  c.go_to(20, 5);
  c.clear_eol();
  const char* const kLines[] = {
      "The normal path for the Library Files is (..\\PR).",
      "Press 'Esc' to use the ZENTRAVI directory for the path,",
      "Press 'Enter' to accept the current library path as shown,",
      "or type in the new path and press 'Enter'.",
  };
  for (int i = 0; i < 4; ++i) {
    c.go_to(20, 6 + i);
    c.write(kLines[i]);
    c.clear_eol();
  }
  c.go_to(20, 3);
  c.write("Change Library Path:");
  c.clear_eol();

  c.go_to(20, 4);
  std::string text = app_config.library_path;
  if (worksheet::edit_field(text, kPathFieldWidth) == platform::kEsc) {
    app_config.library_path.assign(1, '.');
    return;
  }
  c.set_attr(palette.attr_window);
  if (text.empty()) return;
  if (refused_setting(text)) return;
  if (static_cast<int>(text.size()) > ui::kLibraryPathCapacity) {
    show_notice(format_text("The path is longer than %d characters; the old path is kept.",
                            ui::kLibraryPathCapacity));
    return;
  }
  // The path is used as typed: folder names are told apart by case here.
  app_config.library_path = text;
}

void change_editor() {
  auto& c = console();
  screen_texts.screen_title = "CHANGE EDITOR";
  ui::draw_title_bar();
  c.write("\r\n\n CAUTION - DON'T CHANGE THE EDITOR UNLESS YOU HAVE PROBLEMS, SEE MENU HELP.");
  c.write("\r\n\n The normal editor for the Library Files is (EDIT).");
  c.write("\r\n Press 'Enter' alone to accept the current editor as shown,");
  c.write("\r\n or type in the new editor (with path) and press 'Enter':\r\n ");

  std::string text = app_config.editor_command;
  worksheet::edit_field(text, kEditorFieldWidth);
  c.set_attr(palette.attr_window);
  // Blanks alone name no command: the library file itself would be run.
  if (text.find_first_not_of(' ') == std::string::npos) return;
  if (refused_setting(text)) return;
  // Commands are told apart by case here, so the command keeps the case it
  // was typed in (EDIT is recognised in any case).
  app_config.editor_command = text.substr(0, ui::kEditorCommandCapacity);
}

void spec_date_options() {
  auto& c = console();
  const char* month_year = app_config.month_year.c_str();
  for (;;) {
    screen_texts.screen_title = "SPEC/DATE OPTIONS";
    ui::draw_title_bar();
    c.write("\r\n\n The general format for the comment line is:");
    c.write(format_text(
        "\r\n\n      *SRC=(Part#);(Model#);(Device);(Type);(MFG) 400V 10A %s (NOTE)", month_year));
    c.write(format_text("\r\n\n Only two options are available: Specs (400V 10A) and Date (%s).",
                        month_year));

    c.write("\r\n\n Do you want to include Specs (400V 10A) (y/n)? y\b");
    int key = read_answer();
    if (key == platform::kEsc) return;
    // The worksheet takes the settings answered here, also a reopened
    // model's, which kept its own until now.
    worksheet::sheet.settings.from_model = false;
    if (key == 'n' || key == 'N') {
      app_config.include_specs = 0;
      worksheet::sheet.spec_text.clear();
    } else {
      app_config.include_specs = 1;
      worksheet::sheet.spec_text = " 400V 10A ";
    }

    c.write(format_text("\r\n Do you want to include Date (%s) (y/n)? n\b", month_year));
    key = read_answer();
    if (key == platform::kEsc) return;
    app_config.include_date = (key == 'y' || key == 'Y') ? 1 : 0;
    ui::update_date_text();

    c.write("\r\n\n The new format is:\r\n\n");
    c.write(format_text("      *SRC=(Part#);(Model#);(Device);(Type);(MFG)%s%s(NOTE)",
                        worksheet::sheet.spec_text.c_str(), app_config.date_text.c_str()));

    c.write("\r\n\n Is this correct (y/n)? y\b");
    key = read_answer();
    if (key != 'n' && key != 'N') return;
  }
}

bool plain_library_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char ch : name) {
    if (ch < 32 || ch == 127 || ch == '/' || ch == '\\' || ch == ',') return false;
  }
  return true;
}

std::string editor_command_line(const std::string& file) {
  const std::optional<std::string> editor = resolved_editor();
  return editor ? command_line(*editor, file) : std::string();
}

void launch_editor(const std::string& file) {
  show_notice("Note: New models are at the end of the file.");
  // The key that closed the notice must not reach the editor or the caller.
  console().discard_waiting_keys();
  const std::optional<std::string> editor = resolved_editor();
  if (!editor) {
    report_editor_failure(app_config.editor_command);
    return;
  }
  const int status = platform::run_command(command_line(*editor, file));
  // -1: no shell; 126 and 127: the shell found the command unusable or
  // not at all.
  if (status == -1 || status == 126 || status == 127) report_editor_failure(*editor);
}

}  // namespace library
