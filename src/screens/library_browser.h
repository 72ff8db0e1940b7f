// The models of the current library file, one line each, sorted by name
// with a search by name as it is typed (F4 in the menu and in the library
// options). On a model: view it, reopen it in its worksheet, check it in
// ngspice, delete it; and check or lint all models of the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/library_index.h"
#include "worksheet/generator.h"

namespace library {

// A model the browser was asked to reopen in its worksheet: the screens
// below the menu leave (the worksheet offers its save first), and the menu
// opens it.
struct ReopenRequest {
  bool pending = false;
  std::vector<std::string> lines;  // the model's lines as the library holds them
};
extern ReopenRequest reopen_request;

// One line of the list: the model's kind, name, maker, note and data
// summary from its "*SRC=" line, or its .MODEL/.SUBCKT header where it has
// none.
struct ListedModel {
  std::string kind;  // the device kind of its worksheet, else what its lines say
  std::string name;
  std::string maker;
  std::string note;
  std::string data;     // or the header after the name, with `header`
  bool header = false;  // no "*SRC=" line: the header stands across maker, note and data
  size_t model = 0;     // into the index's models
};

// The library's models, sorted by name (in any case; copies of a name in
// the order of the file).
std::vector<ListedModel> listed_models(std::string_view bytes, const LibraryIndex& index);

// The list's line of a model (79 columns at most):
// " BJT            2N3904       Mot       fast      40V 0.2A 300Mhz".
std::string list_line(const ListedModel& model);

// The browser, until Esc or a model to reopen (reopen_request).
void browse_library();

// When a model is to be reopened: its worksheet put in place, the notices of
// its reopening shown, its kind the menu's; the kind to open, or nullptr.
const worksheet::DeviceKind* take_reopen_request();

// Back to the start state.
void reset_browser_state();

}  // namespace library
