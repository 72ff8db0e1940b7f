/*
 * Turns the bytes of a SPICE library into a table of its models and cuts single models out of such
 * bytes. index_library splits the text into lines, gives each line one kind, pairs every .SUBCKT
 * with a last line, and then walks the sections to build the entries. The pairing has to come
 * first, since the walk jumps over subcircuit bodies by it. Entries locate a model by line numbers
 * and byte offsets, so model_lines and without_model need the very bytes the index was made from.
 * source_fields works apart from the index, on the text of one "*SRC=" line.
 */
#include "library/library_index.h"

#include <algorithm>
#include <cstring>

#include "library/worksheet_record.h"
#include "platform/text.h"

namespace library {

namespace {

constexpr const char* kSeparatorMark = "*****";

enum class LineKind {
  blank,
  comment,       // "*...", a rows or point line among them
  separator,     // holds "*****"
  source,        // "*SRC=..."
  model,         // ".MODEL ..."
  subcircuit,    // ".SUBCKT ..."
  ends,          // ".ENDS ..."
  continuation,  // "+ ..."
  other,         // any other statement
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// Gives an empty view for a blank line; `after`, when asked for, is the offset just past the word,
// where the rest of the line begins.
std::string_view first_word(std::string_view line, size_t* after = nullptr) {
  size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  size_t end = at;
  while (end < line.size() && !blank(line[end])) ++end;
  if (after != nullptr) *after = end;
  return line.substr(at, end - at);
}

// The words are views into `text`, which must outlive them. No word is ever empty, so callers may
// read its first character unchecked.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

LineKind kind_of_line(std::string_view line) {
  // Tested before all else: a line holding the mark anywhere is a separator, even if it begins
  // like a comment or a statement.
  if (line.find(kSeparatorMark) != std::string_view::npos) return LineKind::separator;
  size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  if (at == line.size()) return LineKind::blank;
  const char c = line[at];
  if (c == '*') return line.substr(at, 5) == "*SRC=" ? LineKind::source : LineKind::comment;
  if (c == '+') return LineKind::continuation;
  if (c != '.') return LineKind::other;
  const std::string keyword = platform::to_upper(first_word(line));
  if (keyword == ".MODEL") return LineKind::model;
  if (keyword == ".SUBCKT") return LineKind::subcircuit;
  if (keyword == ".ENDS") return LineKind::ends;
  return LineKind::other;
}

// CR, LF and CR LF each end a line. Only a last line without a line end gets end_length 0, so the
// lines cover the bytes without a gap.
std::vector<IndexLine> split_lines(std::string_view b) {
  std::vector<IndexLine> lines;
  lines.reserve(b.size() / 48 + 1);
  const char* data = b.data();
  size_t pos = 0;
  while (pos < b.size()) {
    const void* lf = std::memchr(data + pos, '\n', b.size() - pos);
    const size_t lf_at = lf != nullptr ? static_cast<const char*>(lf) - data : b.size();
    // Looked for only before the next LF: a CR found there ends the line first, and it forms a
    // pair only when that LF follows it directly.
    const void* cr = std::memchr(data + pos, '\r', lf_at - pos);
    const size_t end = cr != nullptr ? static_cast<const char*>(cr) - data : lf_at;
    IndexLine line{pos, end - pos, 0};
    if (end < b.size())
      line.end_length = data[end] == '\r' && lf != nullptr && end + 1 == lf_at ? 2 : 1;
    lines.push_back(line);
    pos = end + line.end_length;
  }
  return lines;
}

size_t after_line(const IndexLine& line) { return line.begin + line.size + line.end_length; }

std::string upper(std::string_view text) { return platform::to_upper(text); }

}  // namespace

std::optional<ModelHead> read_head(std::string_view line) {
  size_t after = 0;
  const std::string keyword = upper(first_word(line, &after));
  if (keyword != ".MODEL" && keyword != ".SUBCKT") return std::nullopt;
  ModelHead head;
  head.subcircuit = keyword == ".SUBCKT";
  std::string_view rest = line.substr(after);
  // ".MODEL D1 D(IS=1N)": the name and the type end at a parenthesis too.
  std::string flat(rest);
  // Only a copy is changed, and the words point into it, so whatever is kept from them is copied
  // into a string. ".MODEL D1 D(IS=1N)" becomes "D1", "D", "IS=1N": name D1, type D.
  if (!head.subcircuit)
    for (char& c : flat)
      if (c == '(' || c == ')') c = ' ';
  const std::vector<std::string_view> w = words(flat);
  if (w.empty()) return std::nullopt;
  head.name = std::string(w[0]);
  if (!head.subcircuit) {
    if (w.size() > 1) head.type = upper(w[1]);
    return head;
  }
  for (size_t i = 1; i < w.size(); ++i) {
    // The nodes end where the parameters begin: ".SUBCKT X 1 2 PARAMS: A=1" has the nodes 1 and 2.
    if (w[i].find('=') != std::string_view::npos || upper(w[i]) == "PARAMS:") break;
    head.nodes.emplace_back(w[i]);
  }
  return head;
}

LibraryIndex index_library(std::string_view bytes) {
  LibraryIndex index;
  index.lines = split_lines(bytes);
  const int n = static_cast<int>(index.lines.size());
  std::vector<LineKind> kinds(n);
  for (int i = 0; i < n; ++i) kinds[i] = kind_of_line(line_text(bytes, index.lines[i]));

  // Subcircuits paired with their .ENDS as SPICE pairs them.
  std::vector<int> closing(n, -1);  // per .SUBCKT line: its .ENDS line
  std::vector<bool> unclosed(n, false);
  // A stack of the .SUBCKT lines still open, so that an .ENDS closes the innermost one, whatever
  // name it carries.
  std::vector<int> open;
  for (int i = 0; i < n; ++i) {
    if (kinds[i] == LineKind::subcircuit) {
      open.push_back(i);
    } else if (kinds[i] == LineKind::ends) {
      if (open.empty()) {
        index.problems.push_back({i + 1, ".ENDS without a .SUBCKT"});
        continue;
      }
      const int head = open.back();
      open.pop_back();
      closing[head] = i;
      const std::vector<std::string_view> w = words(line_text(bytes, index.lines[i]));
      const std::optional<ModelHead> h = read_head(line_text(bytes, index.lines[head]));
      // A name after .ENDS is optional; one that differs by more than case is reported, but the
      // pairing stands.
      if (w.size() > 1 && h && upper(w[1]) != upper(h->name))
        index.problems.push_back({i + 1, ".ENDS " + std::string(w[1]) + " closes .SUBCKT " +
                                             h->name + " (line " + std::to_string(head + 1) + ")"});
    }
  }
  for (const int head : open) {
    const std::optional<ModelHead> h = read_head(line_text(bytes, index.lines[head]));
    index.problems.push_back(
        {head + 1, ".SUBCKT " + (h ? h->name : std::string()) + " has no .ENDS"});
    // An unclosed subcircuit is taken to run up to the line before the next separator, or to the
    // end of the text, so that it cannot swallow the sections after it.
    int end = head;
    while (end + 1 < n && kinds[end + 1] != LineKind::separator) ++end;
    closing[head] = end;
    unclosed[head] = true;
  }
  // The unclosed heads were added after the .ENDS problems, so the list is not yet in line order.
  std::sort(index.problems.begin(), index.problems.end(),
            [](const StructureProblem& a, const StructureProblem& b) { return a.line < b.line; });

  // The models outside subcircuits, section by section (a section: the lines
  // between two separator lines).
  int section_start = 0;
  // Indices and not pointers, because index.models may move its entries as it grows.
  std::vector<size_t> section_models;  // indices into models
  bool section_plain = true;           // nothing in it but its models and blank lines
  int pending_source = -1;             // a "*SRC=" line among the comment lines above
  auto close_section = [&](int separator) {
    if (section_models.size() == 1 && section_plain && separator >= 0) {
      ModelEntry& m = index.models[section_models[0]];
      m.cut_begin = index.lines[section_start].begin;
      m.cut_end = after_line(index.lines[separator]);
    }
    section_models.clear();
    section_plain = true;
    section_start = separator + 1;
    pending_source = -1;
  };
  for (int i = 0; i < n; ++i) {
    switch (kinds[i]) {
      case LineKind::separator:
        close_section(i);
        continue;
      case LineKind::source:
        // Only the later "*SRC=" line can belong to the next model; the earlier one is a stray
        // that a cut of the whole section would take along.
        if (pending_source >= 0) section_plain = false;
        pending_source = i;
        continue;
      case LineKind::comment:
        // Comments between a "*SRC=" line and its head go with the model. One without a pending
        // source belongs to nobody and must survive the removal of the model.
        if (pending_source < 0) section_plain = false;
        continue;
      case LineKind::blank:
        continue;
      case LineKind::model:
      case LineKind::subcircuit:
        break;
      default:
        section_plain = false;
        pending_source = -1;
        continue;
    }
    const std::optional<ModelHead> head = read_head(line_text(bytes, index.lines[i]));
    if (!head) {
      section_plain = false;
      pending_source = -1;
      continue;
    }
    ModelEntry m;
    m.name = head->name;
    m.subcircuit = head->subcircuit;
    m.type = head->type;
    const int first = pending_source >= 0 ? pending_source : i;
    int last = i;
    if (m.subcircuit) {
      last = closing[i];
      m.closed = !unclosed[i];
    } else {
      while (last + 1 < n && kinds[last + 1] == LineKind::continuation) ++last;
    }
    // Comment lines after it that end its section (a listing's closing
    // remark) are its own.
    int after = last + 1;
    // Looks past comments and blank lines to see whether the section ends there. If another
    // statement or "*SRC=" line follows, the comments are left out of this model.
    while (after < n && (kinds[after] == LineKind::comment || kinds[after] == LineKind::blank))
      ++after;
    if (after == n || kinds[after] == LineKind::separator)
      while (last + 1 < after && kinds[last + 1] == LineKind::comment) ++last;
    // Line numbers in an entry count from 1, while i, first and last count from 0.
    m.first_line = first + 1;
    m.head_line = i + 1;
    m.last_line = last + 1;
    if (pending_source >= 0) {
      m.src_line = pending_source + 1;
      for (int j = pending_source + 1; j < i; ++j)
        if (is_rows_line(line_text(bytes, index.lines[j]))) {
          m.rows_line = j + 1;
          break;
        }
    }
    m.begin = index.lines[first].begin;
    m.end = after_line(index.lines[last]);
    // The narrow cut, just the model's own lines; close_section may widen it later.
    m.cut_begin = m.begin;
    m.cut_end = m.end;
    section_models.push_back(index.models.size());
    index.models.push_back(std::move(m));
    // The source is used up; kept, it would be given to the next model too.
    pending_source = -1;
    // Lines of the section before the model that are not its own (a
    // comment above its "*SRC=" line) are no blank lines.
    i = last;
  }
  // No separator closes the last section, so its models keep the narrow cut.
  close_section(-1);
  return index;
}

std::vector<std::string> model_lines(std::string_view bytes, const LibraryIndex& index,
                                     const ModelEntry& model) {
  std::vector<std::string> lines;
  // Both ends are included, and the numbers are one above the places in index.lines.
  for (int l = model.first_line; l <= model.last_line; ++l)
    lines.emplace_back(line_text(bytes, index.lines[l - 1]));
  return lines;
}

// Removes the cut range, which may be wider than begin to end.
std::string without_model(std::string_view bytes, const ModelEntry& model) {
  std::string out;
  out.reserve(bytes.size() - (model.cut_end - model.cut_begin) + 1);
  out.append(bytes.substr(0, model.cut_begin));
  const std::string_view rest = bytes.substr(model.cut_end);
  // A CR left in front of an LF would read as one line end and lose an empty line: cutting "B\n"
  // from "A\rB\n\nC" gives "A\r\n\nC", not "A\r\nC".
  if (!out.empty() && out.back() == '\r' && !rest.empty() && rest.front() == '\n') out += '\n';
  out.append(rest);
  return out;
}

// Splits off four fields at semicolons, the second of them unused, and leaves the remainder in
// `rest`. Missing fields come out empty.
SourceFields source_fields(std::string_view src_line) {
  SourceFields f;
  // Skips "*SRC="; the minimum keeps substr from throwing on a shorter line.
  std::string_view text = src_line.substr(std::min<size_t>(5, src_line.size()));
  std::string_view fields[4];
  for (std::string_view& field : fields) {
    const size_t semicolon = text.find(';');
    field = text.substr(0, semicolon);
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
  }
  f.name = std::string(fields[0]);
  f.device = std::string(fields[2]);
  f.type = std::string(fields[3]);
  f.rest = std::string(text);
  const std::vector<std::string_view> w = words(text);
  // The summary runs from the first to the last word that begins with a digit, words between them
  // included. "MAKER 4.7V 0.5W low noise" gives maker "MAKER", summary "4.7V 0.5W" and note "low
  // noise".
  int first_figure = -1, last_figure = -1;
  for (int i = 0; i < static_cast<int>(w.size()); ++i) {
    if (w[i][0] >= '0' && w[i][0] <= '9') {
      if (first_figure < 0) first_figure = i;
      last_figure = i;
    }
  }
  // Puts single blanks between the words, so runs of blanks survive only in `rest`; an empty range
  // gives an empty string.
  auto joined = [&](int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) {
      if (!out.empty()) out += ' ';
      out += w[i];
    }
    return out;
  };
  const int count = static_cast<int>(w.size());
  if (first_figure < 0) {
    // No summary: the maker stands right after the last ';', the note after
    // a blank (the line is "...;MAKER NOTE").
    const bool leading_blank = !text.empty() && blank(text.front());
    f.maker = leading_blank || count == 0 ? "" : std::string(w[0]);
    f.note = joined(leading_blank ? 0 : 1, count);
    return f;
  }
  const bool leading_blank = !text.empty() && blank(text.front());
  f.maker = leading_blank ? "" : joined(0, first_figure);
  f.summary = joined(first_figure, last_figure + 1);
  f.note = joined(last_figure + 1, count);
  return f;
}

}  // namespace library
