// Library saving against any library file, with any answers to the save's
// questions. After every save the file must be the old one with whole lines
// removed and the new model appended (with its worksheet's rows line), and no line of a model that
// does not bear the saved name may be lost; no temporary file may stay behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/device_table.h"
#include "devices/diode.h"
#include "fuzz_support.h"
#include "library/library_file.h"
#include "library/worksheet_record.h"
#include "platform/keys.h"
#include "screens/save_dialogue.h"
#include "screens/worksheet_screen.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

const char* const kNames[] = {"D1N4148", "D1", "D1N4148AB", "BAV99", "D1N914", "X", "D1N4148A"};
const int kAnswers[] = {'y',
                        'Y',
                        'n',
                        'N',
                        'a',
                        'A',
                        'r',
                        'R',
                        platform::kEsc,
                        platform::kEnter,
                        ' ',
                        'x',
                        'd',
                        '1',
                        'b',
                        '4',
                        platform::kBackspace,
                        0};

std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      end = bytes.size();
    } else {
      end += bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

std::string content_of(const std::string& line) {
  return line.substr(0, line.find_first_of("\r\n"));
}

// As the search sees it: a line holding "*****" in one of its 80-column pieces.
bool is_separator(const std::string& line) {
  const std::string content = content_of(line);
  for (size_t at = 0; at == 0 || at < content.size(); at += 80)
    if (content.substr(at, 80).find("*****") != std::string::npos) return true;
  return false;
}

// Whether `kept` is `old` with whole lines taken out (the last line of
// `old`, had it no line end, may have gained CR LF), and every line of a
// block that does not bear the name is still there.
bool whole_lines_removed(const std::string& old_bytes, const std::string& kept,
                         const std::vector<std::string>& searches) {
  const std::vector<std::string> old_lines = lines_of(old_bytes);
  const std::vector<std::string> kept_lines = lines_of(kept);
  size_t j = 0;
  for (size_t i = 0; i < old_lines.size() && j < kept_lines.size(); ++i) {
    // The last line may have gained its line end; a CR alone may have gained
    // its LF (before an empty line ended by LF, which it would swallow).
    const std::string& line = old_lines[i];
    const bool open_last = i + 1 == old_lines.size() && content_of(line) == line;
    const bool lone_cr = !line.empty() && line.back() == '\r';
    if (kept_lines[j] == line || (open_last && kept_lines[j] == line + "\r\n") ||
        (lone_cr && kept_lines[j] == line + "\n"))
      ++j;
  }
  if (j != kept_lines.size()) {
    if (std::getenv("ZV_FUZZ_VERBOSE") != nullptr)
      std::fprintf(stderr, "not a subsequence from: %s\n", fuzzing::escaped(kept_lines[j]).c_str());
    return false;
  }

  // A block: the lines between two separator lines. It may lose lines when
  // one of them, or the separator that closes it (a name line can hold
  // "*****" too), bears the name in its first 80 columns.
  std::map<std::string, int> protected_count;
  std::vector<std::string> block;
  auto bears = [&searches](const std::string& line) {
    for (const std::string& search : searches)
      if (content_of(line).substr(0, 80).find(search) != std::string::npos) return true;
    return false;
  };
  auto close_block = [&](const std::string* closing) {
    bool bears_name = closing != nullptr && bears(*closing);
    for (const std::string& line : block) bears_name = bears_name || bears(line);
    if (!bears_name)
      for (const std::string& line : block) ++protected_count[content_of(line)];
    block.clear();
  };
  for (const std::string& line : old_lines) {
    if (is_separator(line)) {
      close_block(&line);
    } else {
      block.push_back(line);
    }
  }
  close_block(nullptr);
  std::map<std::string, int> kept_count;
  for (const std::string& line : kept_lines) ++kept_count[content_of(line)];
  for (const auto& [line, count] : protected_count) {
    if (kept_count[line] < count) {
      if (std::getenv("ZV_FUZZ_VERBOSE") != nullptr)
        std::fprintf(stderr, "lost: %s\n", fuzzing::escaped(line).c_str());
      return false;
    }
  }
  return true;
}

// The listing as appended, with the worksheet's rows line after its first
// line, each line ended by `end` (the library's own).
std::string listing_text(const std::string& end) {
  std::string text;
  for (int i = 0; i <= sheet.listing.last_line; ++i) {
    text += sheet.listing.lines[i] + end;
    if (i == 0)
      for (const std::string& line : library::record_lines()) text += line + end;
  }
  return text + library::kSeparator + end;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether `now` is the old library with whole lines removed and the model
// appended with the line end `end`, after the separator or header that an
// append puts before it.
bool appended_with(const std::string& old_bytes, const std::string& now, const std::string& end,
                   const std::vector<std::string>& search) {
  const std::string appended = listing_text(end);
  if (!ends_with(now, appended)) return false;
  const std::string before = now.substr(0, now.size() - appended.size());
  const std::string separator = std::string(library::kSeparator) + end;
  std::vector<std::string> candidates = {before};
  if (ends_with(before, separator)) {
    const std::string without = before.substr(0, before.size() - separator.size());
    candidates.push_back(without);
    const size_t header = without.rfind("* ------< SPICE Library ");
    if (header != std::string::npos) candidates.push_back(without.substr(0, header));
  }
  for (const std::string& candidate : candidates) {
    if (whole_lines_removed(old_bytes, candidate, search)) return true;
    if (ends_with(candidate, end) &&
        whole_lines_removed(old_bytes, candidate.substr(0, candidate.size() - end.size()), search))
      return true;
  }
  return false;
}

void check_library(const std::string& old_bytes, bool existed,
                   const std::vector<std::string>& search) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("LIB"))
    if (entry.path().filename() != ".ZV24.LIB.zentravi-lock")
      names.push_back(entry.path().filename().string());
  const std::vector<std::string> alone = {"ZV24.LIB"};
  if (!(names == alone || (!existed && names.empty()))) fuzzing::fail("another file in the folder");
  if (names.empty()) return;
  const std::string now = fuzzing::read_file("LIB/ZV24.LIB");
  if (whole_lines_removed(old_bytes, now, search)) return;
  for (const char* end : {"\r\n", "\n", "\r"})
    if (appended_with(old_bytes, now, end, search)) return;
  std::fprintf(stderr, "old library:\n%s\nnew library:\n%s\n", fuzzing::escaped(old_bytes).c_str(),
               fuzzing::escaped(now).c_str());
  fuzzing::fail("a line of another model was lost, or the model was not appended whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::start_input();
  fuzzing::clear_folder();
  fuzzing::Reader input(data, size);
  const std::string name = kNames[input.byte() % std::size(kNames)];
  const int flags = input.byte();
  std::vector<int> answers;
  for (int n = input.byte() % 24; n > 0; --n)
    answers.push_back(kAnswers[input.byte() % std::size(kAnswers)]);
  const std::string old_bytes = input.rest();

  std::filesystem::create_directory("LIB");
  const bool existed = (flags & 1) == 0;
  if (existed) fuzzing::write_file("LIB/ZV24.LIB", old_bytes);
  ui::app_config.library_path = "LIB";

  // The model as the diode generator writes it, under the chosen name.
  ui::device_index = 0;
  sheet.worksheet_device = 0;
  sheet.row_texts[0] = name;
  sheet.entered[0] = 1;
  sheet.worksheet_mode = worksheet::kModeRegenerate;
  worksheet::run_worksheet(devices::kDiode);
  sheet.worksheet_mode = (flags & 2) ? worksheet::kModeSaved : worksheet::kModeChanged;
  if ((flags & 4) == 0) answers.insert(answers.begin(), 'y');  // mostly a save that goes on

  size_t next = 0;
  int fallback = 0;
  fuzzing::console->on_empty = [&](platform::MemoryConsole& c) {
    if (next < answers.size()) {
      const int key = answers[next++];
      if (key == 0) {
        c.push_ext(platform::kDown);
      } else {
        c.push_key(key);
      }
      return true;
    }
    // Then whatever ends each kind of question, a bounded number of times.
    static const int kEnding[] = {platform::kEsc, platform::kEnter, 'a', 'n'};
    if (fallback >= 64) return false;
    c.push_key(kEnding[fallback++ % 4]);
    return true;
  };
  auto search_text = [](const std::string& n) { return n.size() < 8 ? n + " " : n; };
  try {
    library::save_to_library();
  } catch (const platform::KeysExhausted&) {
  }
  fuzzing::console->on_empty = nullptr;
  // After a rename the new name's copies may have gone as well.
  check_library(existed ? old_bytes : "", existed,
                {search_text(name), search_text(sheet.row_texts[0])});
  return 0;
}
