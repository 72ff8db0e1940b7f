// Any bytes as a library file, as the model browser and the lint take it:
// the index must cover the file line by line, each model's lines and cut lie
// within it, deleting a model keeps every byte before and after its cut, a
// list line fits the screen, and a model's rows line either reopens its
// worksheet with nothing infinite printed or is refused with the worksheet
// left exactly as it was.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "library/library_index.h"
#include "library/lint.h"
#include "library/reopen.h"
#include "screens/library_browser.h"
#include "worksheet/worksheet.h"

namespace {

constexpr size_t kModelsLooked = 40;  // a file of many models is looked at in part

void check_model(const std::string& bytes, const library::LibraryIndex& index,
                 const library::ModelEntry& m) {
  if (!(m.cut_begin <= m.begin && m.begin < m.end && m.end <= m.cut_end &&
        m.cut_end <= bytes.size()))
    fuzzing::fail("a model's bytes lie outside its cut or the file");
  if (m.first_line < 1 || m.first_line > m.head_line || m.head_line > m.last_line ||
      m.last_line > static_cast<int>(index.lines.size()))
    fuzzing::fail("a model's lines are out of order");
  const std::string without = library::without_model(bytes, m);
  if (without.compare(0, m.cut_begin, bytes, 0, m.cut_begin) != 0 ||
      !without.ends_with(bytes.substr(m.cut_end)))
    fuzzing::fail("deleting a model changed a byte outside its cut");

  const worksheet::Worksheet before = worksheet::sheet;
  library::WorksheetScope scope;
  const library::Reopened reopened = library::reopen_model(library::model_lines(bytes, index, m));
  if (reopened.status == library::ReopenStatus::refused ||
      reopened.status == library::ReopenStatus::unknown) {
    const worksheet::Worksheet& now = worksheet::sheet;
    if (now.entered != before.entered || now.row_texts != before.row_texts ||
        now.worksheet_device != before.worksheet_device)
      fuzzing::fail("a rows line that was refused changed the worksheet");
    return;
  }
  for (const std::string& line : library::sheet_listing())
    if (fuzzing::prints_non_finite(line)) fuzzing::fail("a reopened listing prints " + line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::start_input();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const library::LibraryIndex index = library::index_library(bytes);
  size_t at = 0;
  for (const library::IndexLine& line : index.lines) {
    if (line.begin != at) fuzzing::fail("the lines do not cover the file");
    at = line.begin + line.size + line.end_length;
  }
  if (at != bytes.size()) fuzzing::fail("the lines end before the file");
  for (const library::ListedModel& listed : library::listed_models(bytes, index))
    if (library::list_line(listed).size() > 79) fuzzing::fail("a list line is wider than 79");
  for (size_t i = 0; i < index.models.size() && i < kModelsLooked; ++i)
    check_model(bytes, index, index.models[i]);
  library::lint_files({{"F.LIB", bytes}}, {.load = false});
  return 0;
}
