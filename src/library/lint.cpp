/*
 * Indexes all the files first, so that the progress total is known, then runs one Linter over them
 * in the order given. The Linter keeps its map of names and its loading flag from file to file, so
 * a duplicate is found across files and an ngspice found unavailable is not tried again. A file's
 * findings gather in found_, are sorted by line and then move to the report. The load and the
 * check of a model depend on the options and on what the steps before them found.
 */
#include "library/lint.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>
#include <unordered_set>

#include "check/model_check.h"
#include "library/reopen.h"
#include "platform/files.h"
#include "platform/text.h"

namespace library {

namespace {

const check::Dialect kOtherDialects[] = {check::Dialect::ps, check::Dialect::lt};

// An empty or blank line counts as a comment too.
bool is_comment(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '*';
}

// The words of a line, split where SPICE splits them.
std::vector<std::string> words_of(std::string_view line) {
  // Words come out in upper case to match the keys of ModelNames. "Q1 1 2 3 QX(2)" gives Q1, 1, 2,
  // 3, QX and 2; a run of separators gives no empty word.
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == '=' || c == ',') {
      if (!word.empty()) words.push_back(platform::to_upper(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(platform::to_upper(word));
  return words;
}

// 12.34 gives "+12.3 %"; the sign is written for positive values too.
std::string percent_text(double percent) { return platform::format_text("%+.1f %%", percent); }

class Linter {
 public:
  Linter(const LintOptions& options, const LintProgress& progress, LintReport& report)
      : options_(options), progress_(progress), report_(report) {}

  // The caller owns done, which runs on from file to file as total covers the models of all of
  // them.
  void file(const LintFile& f, const LibraryIndex& index, int& done, int total);

 private:
  // Takes the file from name_, so file() must set that before anything is added.
  void add(int line, std::string message) { found_.push_back({name_, line, std::move(message)}); }
  void lines(std::string_view bytes, const LibraryIndex& index);
  void load(const check::LoadSubject& subject, const ModelEntry& m);
  void check_model(const std::vector<std::string>& lines, const ModelEntry& m);

  // These are references: what the caller passes must outlive the Linter.
  const LintOptions& options_;
  const LintProgress& progress_;
  LintReport& report_;
  std::string name_;
  std::vector<Finding> found_;
  std::unordered_map<std::string, Finding> first_;  // every name seen, where first
  // Cleared once ngspice proves unavailable; neither loads nor checks run after that, in later
  // files either.
  bool loading_ = true;
};

void Linter::lines(std::string_view bytes, const LibraryIndex& index) {
  for (size_t i = 0; i < index.lines.size(); ++i) {
    const std::string_view text = line_text(bytes, index.lines[i]);
    const int line = static_cast<int>(i) + 1;
    for (size_t c = 0; c < text.size(); ++c) {
      // Where char is signed, a byte such as 0xC2 would be negative and pass as ASCII without this
      // cast.
      const unsigned char byte = static_cast<unsigned char>(text[c]);
      if (byte < 0x80) continue;
      add(line, platform::format_text("character outside ASCII (byte 0x%02X) in column %zu", byte,
                                      c + 1));
      // One finding a line is enough: the first such byte. Columns count bytes, so a character of
      // several bytes moves those after it further right.
      break;
    }
    // A line of exactly 80 characters passes, one of 81 is reported.
    if (static_cast<int>(text.size()) > kLongestLine && !is_comment(text))
      add(line, platform::format_text("line of %zu characters; SPICE2 reads %d", text.size(),
                                      kLongestLine));
  }
}

// Loads the model in the default mode first and reports its messages at the head line. That result
// is then the baseline for the other modes.
void Linter::load(const check::LoadSubject& subject, const ModelEntry& m) {
  const check::LoadResult standard = check::load_model(subject);
  if (!standard.unavailable.empty()) {
    report_.unavailable = standard.unavailable;
    loading_ = false;
    return;
  }
  const char* verb = standard.refused ? "ngspice does not load " : "ngspice warns about ";
  for (const std::string& message : joined_messages(standard.messages))
    add(m.head_line, verb + m.name + ": " + message);
  if (!options_.modes) return;
  for (const check::Dialect dialect : kOtherDialects) {
    const check::LoadResult other = check::load_model(subject, dialect);
    // A model that loads in both modes, or in neither, gives no finding here, even when the
    // messages differ.
    if (other.loaded == standard.loaded) continue;
    // The reason comes from the mode that failed: the default's messages when the other mode loads
    // the model, else the other mode's. The finding quotes the first of them.
    const std::vector<std::string> why =
        joined_messages(other.loaded ? standard.messages : other.messages);
    const char* in = other.loaded ? check::dialect_name(dialect) : "default";
    const char* not_in = other.loaded ? "default" : check::dialect_name(dialect);
    add(m.head_line, platform::format_text("%s loads in ngspice's %s mode, not in its %s mode%s%s",
                                           m.name.c_str(), in, not_in, why.empty() ? "" : ": ",
                                           why.empty() ? "" : why[0].c_str()));
  }
}

// Runs the check on the model's saved worksheet and turns its report into findings, all at the
// head line.
void Linter::check_model(const std::vector<std::string>& lines, const ModelEntry& m) {
  const SavedCheck checked = check_saved_model(lines);
  if (checked.status == ReopenStatus::unknown || checked.status == ReopenStatus::refused) return;
  // Such a model is still checked: the report comes with this status too.
  if (checked.status == ReopenStatus::differs)
    add(m.head_line, m.name + ": its lines are not what its worksheet gives");
  const check::CheckReport& report = checked.report;
  const std::string head = "check of " + m.name + ": ";
  if (!report.unavailable.empty()) {
    add(m.head_line, head + report.unavailable);
    return;
  }
  for (const check::FigureResult& f : report.figures) {
    if (!f.problem.empty()) {
      add(m.head_line, head + f.figure + ": " + f.problem);
    } else if (f.error_percent && std::fabs(*f.error_percent) > check::kMarkPercent) {
      add(m.head_line,
          head + f.figure + " is " + percent_text(*f.error_percent) + " from its data-sheet value");
    }
  }
  for (const std::string& message : joined_messages(report.messages))
    add(m.head_line, head + "ngspice: " + message);
}

void Linter::file(const LintFile& f, const LibraryIndex& index, int& done, int total) {
  name_ = f.name;
  found_.clear();
  for (const StructureProblem& p : index.problems) add(p.line, p.message);
  lines(f.bytes, index);
  const ModelNames names = model_names(index);
  for (const ModelEntry& m : index.models) {
    if (report_.stopped) break;
    // Counted before the load, so the model at which the progress callback stops the lint is
    // included.
    ++report_.models;
    const std::string upper = platform::to_upper(m.name);
    const auto seen = first_.find(upper);
    if (seen != first_.end()) {
      add(m.head_line,
          platform::format_text("duplicate name %s: also defined at %s:%d", m.name.c_str(),
                                seen->second.file.c_str(), seen->second.line));
    } else {
      // Entered for the first of a name alone, so a third definition is reported against the
      // first, not the second.
      first_[upper] = {name_, m.head_line, ""};
    }
    if (m.src_line > 0) {
      const SourceFields fields = source_fields(line_text(f.bytes, index.lines[m.src_line - 1]));
      if (!platform::equals_nocase(fields.name, m.name))
        add(m.src_line, "*SRC= names " + fields.name + ", the model is " + m.name);
    }
    const std::vector<std::string> lines = model_lines(f.bytes, index, m);
    const Reopened saved = read_saved(lines);
    if (saved.status == ReopenStatus::refused)
      add(m.rows_line, "the worksheet's rows line cannot be read: " + saved.problem);
    // A subcircuit without its .ENDS would take in whatever follows it
    // (and leaves ngspice unable to go on): it is reported, not loaded.
    if (options_.load && loading_ && m.closed) {
      // done is the number of models finished before this one: 0 at the first load.
      if (progress_ && !progress_(done, total)) {
        report_.stopped = true;
        break;
      }
      load(load_subject(f.bytes, index, m, names), m);
    }
    // Models that are not loaded count too, which keeps done in step with total.
    ++done;
    // loading_ is tested again because the load just above may have cleared it.
    if (options_.check && loading_ && saved.status == ReopenStatus::reopened) check_model(lines, m);
  }
  // Findings come in the order of the tests, not of the lines. The stable sort keeps that order
  // among findings on the same line, and a stopped file still hands over what it has.
  std::stable_sort(found_.begin(), found_.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  for (Finding& finding : found_) report_.findings.push_back(std::move(finding));
}

}  // namespace

std::string finding_text(const Finding& finding) {
  return platform::format_text("%s:%d: %s", finding.file.c_str(), finding.line,
                               finding.message.c_str());
}

std::vector<std::string> joined_messages(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const std::string& m : messages) {
    // A line indented by two spaces or more continues the one before: "Error", "  bad value",
    // "Note" become "Error bad value" and "Note". An indented first line has nothing to join and
    // stands alone.
    if (m.rfind("  ", 0) == 0 && !out.empty()) {
      out.back().append(" ").append(m, m.find_first_not_of(' '));
    } else {
      out.push_back(m);
    }
  }
  return out;
}

ModelNames model_names(const LibraryIndex& index) {
  ModelNames names;
  // emplace leaves an existing key as it is, so the first model of a name keeps its place.
  for (size_t i = 0; i < index.models.size(); ++i)
    names.emplace(platform::to_upper(index.models[i].name), i);
  return names;
}

// Gathers the models breadth first, starting from the model itself, then copies their lines in
// that order. The pointers point into index.models, which must not change meanwhile.
check::LoadSubject load_subject(std::string_view bytes, const LibraryIndex& index,
                                const ModelEntry& model, const ModelNames& names) {
  check::LoadSubject subject;
  subject.name = model.name;
  subject.subcircuit = model.subcircuit;
  subject.type = model.type;
  if (const std::optional<ModelHead> head =
          read_head(line_text(bytes, index.lines[model.head_line - 1])))
    subject.nodes = static_cast<int>(head->nodes.size());
  // The models it uses, and the models those use.
  std::vector<const ModelEntry*> used = {&model};
  // Keeps a model from being added twice, which also ends the search when two subcircuits use each
  // other.
  std::unordered_set<const ModelEntry*> taken = {&model};
  // The list grows while it is walked, so the loop goes by index: push_back may move the elements
  // and would break iterators.
  for (size_t next = 0; next < used.size(); ++next) {
    const ModelEntry& m = *used[next];
    // A .MODEL is not searched for names. The search starts behind the head, so the subcircuit's
    // own name and nodes there are not looked up.
    for (int l = m.head_line + 1; m.subcircuit && l <= m.last_line; ++l) {
      const std::string_view text = line_text(bytes, index.lines[l - 1]);
      if (is_comment(text)) continue;
      for (const std::string& word : words_of(text)) {
        // Every word is tried, whatever its place in the statement, so a node with the name of a
        // model brings that model in as well.
        const auto found = names.find(word);
        if (found == names.end()) continue;
        const ModelEntry* other = &index.models[found->second];
        if (taken.insert(other).second) used.push_back(other);
      }
    }
  }
  for (const ModelEntry* m : used)
    for (std::string& line : model_lines(bytes, index, *m))
      subject.lines.push_back(std::move(line));
  return subject;
}

// Keeps one index per file in the same order, so files[i] and indexes[i] belong together. A stop
// leaves the later files out.
LintReport lint_files(const std::vector<LintFile>& files, const LintOptions& options,
                      const LintProgress& progress) {
  LintReport report;
  std::vector<LibraryIndex> indexes;
  int total = 0;
  for (const LintFile& f : files) {
    indexes.push_back(index_library(f.bytes));
    total += static_cast<int>(indexes.back().models.size());
  }
  Linter linter(options, progress, report);
  int done = 0;
  for (size_t i = 0; i < files.size() && !report.stopped; ++i)
    linter.file(files[i], indexes[i], done, total);
  return report;
}

LintReport lint_paths(const std::vector<std::string>& paths, const LintOptions& options,
                      const LintProgress& progress) {
  std::vector<LintFile> files;
  std::vector<std::string> unreadable;
  for (const std::string& path : paths) {
    platform::ReadResult read = platform::read_file(path);
    if (read.status != platform::FileStatus::ok) {
      // A failed read without an error number is reported as ENOENT.
      unreadable.push_back(path + ": " +
                           platform::error_text(read.error != 0 ? read.error : ENOENT));
      continue;
    }
    files.push_back({path, std::move(read.bytes)});
  }
  LintReport report = lint_files(files, options, progress);
  // Set last, since lint_files returns a report of its own.
  report.unreadable = std::move(unreadable);
  return report;
}

}  // namespace library
