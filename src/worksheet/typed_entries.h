// Entries typed into a device's worksheet without a screen (the batch
// command, the tests): each one typed into its row and confirmed with
// Enter, with the cursor put on the row directly, so that every entry
// causes exactly one recomputation (for the diode with its silent passes),
// as the worksheet screen would compute it.
#pragma once

#include <string>
#include <vector>

#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace worksheet {

struct TypedEntry {
  int row;
  std::string text;  // as typed into the cell (entry_problem has passed it)
};

// A notice the worksheet would show, and the entry that caused it.
struct EntryNotice {
  Notice notice;
  int entry;  // index into the entries; -1 the defaults
};

enum class TypedEnd {
  done,     // every entry typed, the listing built
  refused,  // a row is refused on every pass: the worksheet would wait for
            // another row to change
  runaway,  // the worksheet never came to rest (a fault of the program)
};

struct TypedRun {
  // Each distinct notice of one entry once, in the order shown.
  std::vector<EntryNotice> notices;
  TypedEnd end = TypedEnd::done;
  int refused_row = -1;  // the row of the last refusal
};

// Opens the kind as the menu does (a worksheet that holds another device is
// reset; `device` is the menu's device index), types the entries and leaves
// the worksheet; the listing is then built from its rows. A computational
// error or a refusal asks for a recomputation at the next key: up to two
// are made before the next entry (or before leaving), so that the listing
// follows the rows as they then stand.
TypedRun type_entries(const DeviceKind& kind, int device, const std::vector<TypedEntry>& entries);

}  // namespace worksheet
