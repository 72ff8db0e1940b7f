/*
 * Shows the library file's models as a searchable list and runs the actions chosen on them: view,
 * reopen, check, lint and delete. Loading reads the file, indexes it and sorts the list, and has
 * to succeed before the key loop starts. A search narrows the list to indices, through which the
 * selection leads back to an entry of the index. Reopening only leaves a request with the model's
 * lines and ends the browser; the worksheet is rebuilt when that request is taken afterwards.
 */
#include "screens/library_browser.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "check/model_check.h"
#include "check/model_load.h"
#include "devices/device_table.h"
#include "library/lint.h"
#include "library/model_removal.h"
#include "library/reopen.h"
#include "library/worksheet_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screens/save_dialogue.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "viewer/page_viewer.h"
#include "viewer/text_viewer.h"

namespace library {

// Carries the chosen model's lines from Browser::reopen, whose browser is then gone, to
// take_reopen_request, which empties it.
ReopenRequest reopen_request;

namespace {

using platform::console;
using platform::format_text;

constexpr int kNoticeRow = 20;
// Rows 2 and 3 hold the library line and the headings. Both draw and move reckon the number of
// list rows from this, so a page key moves by just what is on screen.
constexpr int kListTop = 4;
constexpr const char* kTitle = "LIBRARY MODELS";
// The headings stand over the column widths of list_line: name at column 17, maker at 30, note at
// 40, data at 50. Change both together.
constexpr const char* kHeadings = " KIND           NAME         MAKER     NOTE      DATA";
constexpr const char* kStatus =
    " Enter=View F3=Reopen F6=Check F7=Check_All F8=Lint Del=Delete Esc=Return";
constexpr const char* kPageStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End                            Esc = Return";
constexpr const char* kViewStatus =
    "   USE ARROWS, PgUp, PgDn, Home, End              F3 = Reopen   Esc = Return";

void show_notice(const std::string& text) {
  ui::screen_texts.message_text = text;
  ui::notice(kNoticeRow);
}

// A notice and its reason, in one box when both fit, else one after the other.
void show_notice(const std::string& text, const std::string& reason) {
  const std::string whole = text + " " + reason;
  if (static_cast<int>(whole.size()) <= ui::kMessageCapacity) {
    show_notice(whole);
    return;
  }
  show_notice(text);
  // Only the reason is cut to the capacity of the box; the first text is passed on whole.
  show_notice(reason.substr(0, ui::kMessageCapacity));
}

// A notice that stays up while the work it names goes on.
void show_working(const std::string& text) {
  ui::screen_texts.message_text = text;
  ui::show_message(kNoticeRow);
  console().present();
}

// Whether the user pressed Esc while the work went on (other keys are
// dropped).
bool esc_pressed() {
  // Empties the whole queue instead of stopping at the first Esc, so keys pressed during the work
  // do not act on the page shown after it.
  auto& c = console();
  bool esc = false;
  while (c.key_waiting()) {
    const int key = c.read_key();
    // A 0 announces a function or cursor key. Its second code is read along with it, or it would
    // be taken for a key of its own on the next turn.
    if (key == 0) c.read_key();
    esc = esc || key == platform::kEsc;
  }
  return esc;
}

// The prefix is skipped by its length and not compared, so the caller must pass a line that has
// it; substr throws on a line shorter than the prefix.
std::string first_word_after(std::string_view line, std::string_view prefix) {
  std::string_view rest = line.substr(prefix.size());
  const size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  rest = rest.substr(first);
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

// Unlike platform::trimmed this takes tabs off as well, since a model's header may be spaced with
// either.
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// The selected model is reached in three steps: selection_ picks from shown_, that number picks
// from all_, and its model field picks from index_.models. With shown_ = {3, 8} and selection_ 1,
// the entry is index_.models[all_[8].model]. After each change selection_ is clamped to shown_,
// and is 0 when nothing is shown.
class Browser {
 public:
  // False when the library file cannot be read (the user was told).
  bool load();
  void run();

 private:
  void filter();
  void draw();
  void move(int code);
  const ModelEntry* selected() const;
  std::vector<std::string> lines_of(const ModelEntry& m) const {
    return model_lines(bytes_, index_, m);
  }
  // Finds the entry by its address, so m must be an element of index_.models itself; a copy would
  // give "".
  const char* kind_of(const ModelEntry& m) const;

  // The actions on the selected model; true when the browser is to end.
  bool view(const ModelEntry& m);
  bool reopen(const ModelEntry& m);
  void check(const ModelEntry& m);
  void check_all();
  void lint();
  void remove(const ModelEntry& m);

  std::string file_;  // the library file's name
  std::string path_;  // its full path
  // The index finds its lines in these bytes, so load replaces the two together.
  std::string bytes_;
  LibraryIndex index_;
  std::vector<ListedModel> all_;
  std::vector<int> shown_;  // into all_: the names the search finds
  std::string search_;
  int selection_ = 0;  // into shown_
  // The place in shown_ of the top row; draw adjusts it to keep the selection in sight.
  int scroll_ = 0;
};

// The bytes, index and list are replaced only after a successful read; on failure they stay as
// they were. The search also stays, so a reload shows the same filtered view.
bool Browser::load() {
  file_ = ui::app_config.library_file;
  path_ = library_full_path();
  platform::ReadResult read = platform::read_file(path_);
  if (read.status == platform::FileStatus::missing) {
    show_notice(format_text("Library file %s not found: it holds no models yet.", file_.c_str()));
    return false;
  }
  if (read.status != platform::FileStatus::ok) {
    show_notice(format_text("Cannot read file %s:", file_.c_str()),
                platform::error_text(read.error));
    return false;
  }
  bytes_ = std::move(read.bytes);
  index_ = index_library(bytes_);
  all_ = listed_models(bytes_, index_);
  filter();
  return true;
}

void Browser::filter() {
  shown_.clear();
  const std::string wanted = platform::to_upper(search_);
  // An empty search is found in every name, so it shows the whole list, in the sorted order of
  // all_.
  for (int i = 0; i < static_cast<int>(all_.size()); ++i)
    if (platform::to_upper(all_[i].name).find(wanted) != std::string::npos) shown_.push_back(i);
  // The inner max keeps the upper bound at 0 for an empty list, because clamp needs bounds that
  // are not reversed.
  selection_ = std::clamp(selection_, 0, std::max(static_cast<int>(shown_.size()) - 1, 0));
}

// The pointer leads into index_ and holds only until load replaces it; null when the search finds
// nothing.
const ModelEntry* Browser::selected() const {
  if (shown_.empty()) return nullptr;
  return &index_.models[all_[shown_[selection_]].model];
}

const char* Browser::kind_of(const ModelEntry& m) const {
  for (const ListedModel& listed : all_)
    if (&index_.models[listed.model] == &m) return listed.kind.c_str();
  return "";
}

void Browser::draw() {
  auto& c = console();
  ui::screen_texts.screen_title = kTitle;
  ui::draw_title_bar();
  c.set_cursor_visible(false);
  c.set_attr(ui::palette.attr_window);
  c.go_to(1, 2);
  c.write(format_text(" Library: %s   %zu %s   Search: %s", file_.c_str(), all_.size(),
                      all_.size() == 1 ? "model" : "models", search_.c_str())
              .substr(0, platform::kColumns));
  c.clear_eol();
  c.set_attr(ui::palette.attr_dim);
  c.go_to(1, 3);
  c.write(kHeadings);
  c.clear_eol();
  const int n = c.last_window_line() - kListTop + 1;
  const int count = static_cast<int>(shown_.size());
  if (selection_ < scroll_) scroll_ = selection_;
  // Puts a selection below the window on its last row: with 20 rows and selection 25 the top
  // becomes 6, and rows 6 to 25 show.
  if (selection_ >= scroll_ + n) scroll_ = selection_ - n + 1;
  // When a search or a deletion has shortened the list, this pulls the top back so that no rows
  // stay blank while entries are hidden above.
  scroll_ = std::clamp(scroll_, 0, std::max(count - n, 0));
  for (int i = 0; i < n; ++i) {
    const int k = scroll_ + i;
    c.go_to(1, kListTop + i);
    // Without k < count, an empty list, whose selection is 0, would show its first row
    // highlighted.
    c.set_attr(k == selection_ && k < count ? ui::palette.attr_highlight
                                            : ui::palette.attr_entered);
    if (k < count) {
      c.write(list_line(all_[shown_[k]]));
    } else if (k == 0) {
      c.write(all_.empty() ? " No model in this library."
                           : format_text(" No model name holds '%s'.", search_.c_str()));
    }
    c.clear_eol();
  }
  c.set_attr(ui::palette.attr_panel);
  c.go_to(1, c.status_line());
  c.write(kStatus);
  c.clear_eol();
}

// The steps may overshoot, as the clamp at the end brings them back: PgUp from 3 with 20 rows
// gives -17 and then 0, and End on an empty list gives -1 and then 0. Other codes leave the
// selection alone.
void Browser::move(int code) {
  const int n = console().last_window_line() - kListTop + 1;
  switch (code) {
    case platform::kUp:
      --selection_;
      break;
    case platform::kDown:
      ++selection_;
      break;
    case platform::kPageUp:
      selection_ -= n;
      break;
    case platform::kPageDown:
      selection_ += n;
      break;
    case platform::kHome:
      selection_ = 0;
      break;
    case platform::kEnd:
      selection_ = static_cast<int>(shown_.size()) - 1;
      break;
    default:
      break;
  }
  selection_ = std::clamp(selection_, 0, std::max(static_cast<int>(shown_.size()) - 1, 0));
}

bool Browser::view(const ModelEntry& m) {
  const viewer::Page page{m.name, lines_of(m), kViewStatus, {platform::kF3}};
  // F3 in the page goes on to reopen, whose answer decides whether the browser ends; leaving the
  // page otherwise returns to the list.
  if (viewer::show_page(page) == platform::kF3) return reopen(m);
  return false;
}

// Only reads the saved lines to see whether they can be reopened. An unknown worksheet is shown as
// a page and a refused one gets a notice; both return false, so the browser goes on.
bool Browser::reopen(const ModelEntry& m) {
  const std::vector<std::string> lines = lines_of(m);
  const Reopened saved = read_saved(lines);
  if (saved.status == ReopenStatus::unknown) {
    show_notice(
        format_text("The worksheet of %s is not known: it opens read-only.", m.name.c_str()));
    viewer::show_page({m.name, lines, kPageStatus, {}});
    return false;
  }
  if (saved.status == ReopenStatus::refused) {
    show_notice(format_text("The worksheet of %s cannot be reopened:", m.name.c_str()),
                saved.problem);
    return false;
  }
  reopen_request = {true, lines};
  return true;
}

// A model whose worksheet can be read is checked against its figures; for others the page tells
// only whether ngspice loads the model, and why there is no more.
void Browser::check(const ModelEntry& m) {
  const std::vector<std::string> lines = lines_of(m);
  const Reopened saved = read_saved(lines);
  show_working("SIMULATING THE MODEL IN NGSPICE, ONE MOMENT PLEASE");
  std::vector<std::string> page;
  if (saved.status == ReopenStatus::reopened) {
    const SavedCheck checked = check_saved_model(lines);
    // read_saved has answered reopened at this point; that the lines differ from the worksheet is
    // known only from the status of the check itself.
    if (checked.status == ReopenStatus::differs) {
      page.push_back("Its lines are not what its worksheet gives: the check is of its lines.");
      page.push_back("");
    }
    for (std::string& line : check::check_table(checked.report)) page.push_back(std::move(line));
  } else {
    page.push_back(
        saved.status == ReopenStatus::unknown
            ? format_text("The worksheet of %s is not known: ngspice loads it.", m.name.c_str())
            : "Its rows line cannot be read (" + saved.problem + ").");
    page.push_back("");
    const check::LoadResult loaded =
        check::load_model(load_subject(bytes_, index_, m, model_names(index_)));
    // Asked first, because loaded and refused tell nothing about the model when the load could not
    // be tried. A model neither loaded nor refused is listed as one with warnings.
    if (!loaded.unavailable.empty()) {
      page.push_back(loaded.unavailable);
    } else if (loaded.loaded) {
      page.push_back(format_text("ngspice loads %s without a complaint.", m.name.c_str()));
    } else {
      page.push_back(
          format_text(loaded.refused ? "ngspice does not load %s:" : "ngspice warns about %s:",
                      m.name.c_str()));
      for (const std::string& message : loaded.messages) page.push_back("  " + message);
    }
  }
  viewer::show_page({"MODEL CHECK", page, kPageStatus, {}});
}

void Browser::check_all() {
  std::vector<std::string> page = {
      format_text("%-12s %-5s %-11s %s", "NAME", "LOADS", "WITHIN 10 %", "MESSAGES")};
  const ModelNames names = model_names(index_);
  const int total = static_cast<int>(all_.size());
  // done counts the finished rows, loading those that load, checked those with a readable
  // worksheet; figures and within add up the simulated figures of the checked ones.
  int loading = 0, figures = 0, within = 0, checked = 0, done = 0;
  std::string unavailable;
  for (const ListedModel& listed : all_) {
    show_working(format_text("CHECKING MODEL %d OF %d - Esc STOPS", done + 1, total));
    // Esc is looked at between models, so each row in the table is complete, and the page still
    // appears with the rows done so far.
    if (esc_pressed()) break;
    const ModelEntry& m = index_.models[listed.model];
    const check::LoadResult loaded = check::load_model(load_subject(bytes_, index_, m, names));
    if (!loaded.unavailable.empty()) {
      unavailable = loaded.unavailable;
      break;
    }
    std::vector<std::string> messages = joined_messages(loaded.messages);
    // "-" stays for a model without a readable worksheet, which sets it apart from "0 of 0", a
    // worksheet with no simulated figure.
    std::string share = "-";
    const std::vector<std::string> lines = lines_of(m);
    if (read_saved(lines).status == ReopenStatus::reopened) {
      const check::CheckReport report = check_saved_model(lines).report;
      int in = 0, all = 0;
      for (const check::FigureResult& f : report.figures) {
        // A figure that was not simulated counts in neither number.
        if (!f.simulated) continue;
        ++all;
        // The sign does not matter, so with a mark of 10 an error of -8.5 counts and 12 does not.
        // A figure without an error percentage counts as within.
        if (!f.error_percent || std::fabs(*f.error_percent) <= check::kMarkPercent) ++in;
      }
      share = format_text("%d of %d", in, all);
      figures += all;
      within += in;
      ++checked;
      if (!report.unavailable.empty()) messages.push_back(report.unavailable);
      for (const std::string& message : joined_messages(report.messages))
        messages.push_back(message);
    }
    if (loaded.loaded) ++loading;
    std::string said = messages.empty() ? "" : messages[0];
    // The row has room for one message, so three messages show as "3: " and the first of them.
    if (messages.size() > 1) said = format_text("%zu: ", messages.size()) + said;
    page.push_back(format_text("%-12.12s %-5s %-11s %s", m.name.c_str(),
                               loaded.loaded ? "yes" : "no", share.c_str(), said.c_str()));
    ++done;
  }
  page.push_back("");
  if (!unavailable.empty()) page.push_back(unavailable);
  // Ngspice being unavailable also ends the loop early, but has its own line above, so this one is
  // for Esc.
  if (done < total && unavailable.empty())
    page.push_back(format_text("Stopped after %d of %d models.", done, total));
  page.push_back(format_text("%d %s: %d %s in ngspice; %d of %d figures within 10 %% (%d %s)", done,
                             done == 1 ? "model" : "models", loading,
                             loading == 1 ? "loads" : "load", within, figures, checked,
                             checked == 1 ? "worksheet known" : "worksheets known"));
  viewer::show_page({"CHECK ALL MODELS", page, kPageStatus, {}});
}

void Browser::lint() {
  // Lints the bytes read by load, not the file as it may be now. The callback shows the progress,
  // done 4 of 30 as model 5, and returns false after Esc to end the loading.
  const LintReport report = lint_files({{file_, bytes_}}, {}, [](int done, int total) {
    show_working(format_text("LOADING MODEL %d OF %d IN NGSPICE - Esc STOPS", done + 1, total));
    return !esc_pressed();
  });
  std::vector<std::string> page;
  for (const Finding& f : report.findings) page.push_back(finding_text(f));
  if (!report.unavailable.empty())
    page.push_back("The models were not loaded in ngspice: " + report.unavailable);
  if (report.stopped) page.push_back("Stopped: the models after this one were not looked at.");
  // Said only when the page is still empty: a run that was stopped or had no ngspice has its own
  // line and must not read as a library without findings.
  if (page.empty()) page.push_back(format_text("No findings in %s.", file_.c_str()));
  viewer::show_page({"LIBRARY LINT", page, kPageStatus, {}});
}

// m refers into index_, which the load at the end replaces, so nothing may use m after that.
void Browser::remove(const ModelEntry& m) {
  ui::screen_texts.message_text =
      format_text("Delete %s %s from library file %s? ", kind_of(m), m.name.c_str(), file_.c_str());
  if (ui::question(kNoticeRow, false) != ui::Answer::yes) return;
  const std::string name = m.name;
  const Removal removal = remove_model(path_, bytes_, m);
  switch (removal.status) {
    case RemoveStatus::removed:
      break;
    case RemoveStatus::busy:
      show_notice(format_text("Library file %s is in use by another program. Nothing deleted.",
                              file_.c_str()));
      break;
    case RemoveStatus::gone:
      show_notice(
          format_text("The library changed since it was listed: %s is not in it.", name.c_str()));
      break;
    case RemoveStatus::failed:
      // A failure can come from reading or from writing; a read error is told first, and then a
      // read-only folder is told apart from other write errors.
      if (removal.read_error != 0) {
        show_notice(format_text("Cannot read file %s:", file_.c_str()),
                    platform::error_text(removal.read_error));
      } else if (removal.written.problem == platform::WriteProblem::folder_read_only) {
        show_notice(format_text("Cannot delete %s: its folder takes no new file.", name.c_str()));
      } else {
        show_notice(format_text("Cannot write file %s:", file_.c_str()),
                    platform::error_text(removal.written.error));
      }
      break;
  }
  // The file is read again whatever the outcome, so that the list follows what it now holds.
  // Keeping the position selects the model after the deleted one; deleting the last of 10, at 9,
  // leaves 8 selected.
  const int keep = selection_;
  if (load()) selection_ = std::clamp(keep, 0, std::max(static_cast<int>(shown_.size()) - 1, 0));
}

void Browser::run() {
  auto& c = console();
  for (;;) {
    draw();
    const int key = c.read_key();
    if (key == platform::kEsc) {
      // Esc first drops a search and only leaves the browser when there is none.
      if (search_.empty()) return;
      search_.clear();
      filter();
      continue;
    }
    if (key == platform::kBackspace) {
      if (!search_.empty()) search_.pop_back();
      filter();
      continue;
    }
    // Blanks are left out, so a search is a single run of printable characters; letters go to the
    // search and are not commands.
    if (key > ' ' && key < 127) {
      search_ += static_cast<char>(key);
      // Typing starts again at the first match, while Backspace keeps the position as far as the
      // list allows.
      selection_ = 0;
      filter();
      continue;
    }
    // Taken anew for each key, since a search changes what is selected and remove replaces the
    // index.
    const ModelEntry* m = selected();
    if (key == platform::kEnter) {
      if (m != nullptr && view(*m)) return;
      continue;
    }
    if (key != 0) continue;
    // The second code must be read here even when no model is selected, or the next turn would
    // take it for a typed key.
    const int code = c.read_key();
    switch (code) {
      case platform::kF3:
        if (m != nullptr && reopen(*m)) return;
        break;
      case platform::kF6:
        if (m != nullptr) check(*m);
        break;
      case platform::kF7:
        if (!all_.empty()) check_all();
        break;
      case platform::kF8:
        lint();
        break;
      case platform::kDelete:
        if (m != nullptr) remove(*m);
        break;
      default:
        move(code);
        break;
    }
  }
}

}  // namespace

// The kind comes from the first source that gives one: the rows line, then the source line, then
// the header. The model field keeps the place in index.models, so the list can be sorted without
// losing its entries.
std::vector<ListedModel> listed_models(std::string_view bytes, const LibraryIndex& index) {
  std::vector<ListedModel> listed;
  listed.reserve(index.models.size());
  for (size_t i = 0; i < index.models.size(); ++i) {
    const ModelEntry& m = index.models[i];
    ListedModel l;
    l.name = m.name;
    l.model = i;
    // Line numbers count from 1 and 0 means the model has no such line, hence the test and the -
    // 1.
    if (m.rows_line > 0) {
      const std::string word =
          first_word_after(line_text(bytes, index.lines[m.rows_line - 1]), kRowsPrefix);
      if (const worksheet::DeviceKind* kind = devices::kind_of_command_name(word))
        l.kind = kind->kind_name;
    }
    if (m.src_line > 0) {
      const SourceFields fields = source_fields(line_text(bytes, index.lines[m.src_line - 1]));
      if (l.kind.empty()) l.kind = fields.device;
      l.maker = fields.maker;
      l.note = fields.note;
      l.data = fields.summary;
    } else {
      // The header after the keyword and the name: the type and the
      // parameters, or the nodes.
      const std::string_view head = line_text(bytes, index.lines[m.head_line - 1]);
      // For ".MODEL D1N914 D(IS=1.42N)" at goes 0, 6, 7 and then 13, past the name, which leaves
      // "D(IS=1.42N)" once trimmed. A header that ends early gives head.size() and so empty data;
      // the min keeps substr within range.
      size_t at = head.find_first_not_of(" \t");
      at = head.find_first_of(" \t", at);
      at = at == std::string_view::npos ? head.size() : head.find_first_not_of(" \t", at);
      at = at == std::string_view::npos ? head.size() : std::min(head.size(), at + m.name.size());
      if (l.kind.empty()) l.kind = m.subcircuit ? "SUBCKT" : m.type;
      l.data = trimmed(head.substr(at));
      l.header = true;
    }
    listed.push_back(std::move(l));
  }
  std::vector<std::string> keys(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) keys[i] = platform::to_upper(listed[i].name);
  std::vector<size_t> order(listed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts places instead of entries, with the upper case names made once. Names that differ only
  // in case keep their order in the index.
  std::stable_sort(order.begin(), order.end(),
                   [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<ListedModel> sorted;
  sorted.reserve(listed.size());
  // Each place occurs once in order, so no entry is moved from twice.
  for (const size_t i : order) sorted.push_back(std::move(listed[i]));
  return sorted;
}

std::string list_line(const ListedModel& m) {
  // A model without a "*SRC=" line shows its header across the maker's,
  // the note's and the data's columns.
  if (m.header)
    return format_text(" %-14.14s %-12.12s %-.50s", m.kind.c_str(), m.name.c_str(), m.data.c_str());
  // The precisions cut and the widths pad, so a long field cannot push the next column aside. The
  // data is cut but not padded; draw clears the rest of the row.
  return format_text(" %-14.14s %-12.12s %-9.9s %-9.9s %-.29s", m.kind.c_str(), m.name.c_str(),
                     m.maker.c_str(), m.note.c_str(), m.data.c_str());
}

void browse_library() {
  Browser browser;
  if (browser.load()) browser.run();
}

const worksheet::DeviceKind* take_reopen_request() {
  if (!reopen_request.pending) return nullptr;
  const std::vector<std::string> lines = std::move(reopen_request.lines);
  // Emptied before the worksheet is rebuilt, so a request is taken once even when the rebuilding
  // gives no kind. The caller gets null both then and when nothing was waiting.
  reopen_request = ReopenRequest{};
  const Reopened reopened = reopen_model(lines);
  if (reopened.kind == nullptr) return nullptr;
  ui::device_index = reopened.kind->device_index;
  viewer::view_state.listing_top_line = 0;  // the listing view starts at its top
  for (const worksheet::Notice& notice : reopened.notices) show_notice(notice.text());
  if (reopened.status == ReopenStatus::differs)
    show_notice(format_text("The saved lines of %s are not what its worksheet gives now:",
                            worksheet::sheet.row_texts[0].c_str()),
                "it shows what the worksheet gives.");
  return reopened.kind;
}

// Drops a waiting request, so that the next take_reopen_request returns null.
void reset_browser_state() { reopen_request = ReopenRequest{}; }

}  // namespace library
