// The library file: its path, the search for earlier copies of a model's
// name, the file without a copy, and the one write that ends a save. Nothing
// here draws or asks: the save dialogue (screens/save_dialogue.h) asks the
// questions and decides what is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "worksheet/worksheet.h"

namespace library {

constexpr const char* kSeparator = "**********";
constexpr int kLastCopy = 100;   // target: the last copy, however many there are
constexpr int kHeldLines = 700;  // a library of this many lines is not searched
constexpr int kHeldWidth = 80;   // the search sees long lines in pieces this wide

// The library file's full path in its PC form: "\" + file when the path is
// exactly "\", else path + "\" + file.
// library_full_path("..\\PR", "ZV24.LIB") -> "..\PR\ZV24.LIB"
std::string library_full_path(const std::string& path, const std::string& file);

// The first line of a new library file:
// "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------".
std::string library_header(const std::string& file, const std::string& program_title,
                           const std::string& month_year);

// One line of the file as it is on disk: its bytes, line end included, so
// that a rewrite gives back every kept line exactly as it was (long lines
// whole, CR, LF or CR LF as the user left them).
// Lines are kept as places in the file's bytes, never copied one by one.
struct RawLine {
  size_t begin = 0;       // its first byte
  size_t size = 0;        // its bytes, line end included
  size_t end_length = 0;  // bytes of its line end: 0 (last line), 1 or 2
  bool complete() const { return end_length > 0; }
};

// A held line as the search sees it: at most kHeldWidth characters; a
// longer line is held in several pieces.
struct HeldLine {
  size_t begin = 0;         // its first byte in the file
  size_t size = 0;          // at most kHeldWidth
  int raw = 0;              // the raw line it is a piece of
  bool first_piece = true;  // it begins its raw line
};

struct LibraryText {
  std::string bytes;  // the file as read, or as the replacements left it
  // The lines up to the last held line: a library too large to search is
  // not split past it.
  std::vector<RawLine> raw;
  std::vector<HeldLine> held;
  std::vector<int> first_held;  // per raw line: its first held line
  int line_count = 0;           // held lines of complete lines (a cut piece is complete)
  bool too_large = false;

  std::string_view held_text(int k) const {
    return std::string_view(bytes).substr(held[k].begin, held[k].size);
  }
  std::string_view content(int r) const {
    return std::string_view(bytes).substr(raw[r].begin, raw[r].size - raw[r].end_length);
  }
};

// Where the copy to be shown lies.
struct Found {
  int copies = 0;     // copies counted in this pass, up to the target
  int start = -1;     // first held line of the copy; -1 none found
  int length = 0;     // its held lines, without the closing separator
  int first_raw = 0;  // the raw lines a replacement removes: first_raw up to,
  int end_raw = 0;    // not including, end_raw (the closing separator included)
};

// Splits the file into lines in one pass over its bytes: CR, LF and CR LF
// each end a line. The lines are held in pieces of kHeldWidth; once
// kHeldLines are held the library is too large to search (too_large), and
// the rest is neither split nor held.
LibraryText split_library(std::string bytes);

// The part name as it is searched for: with a blank after a name shorter
// than 8 characters, so that "D1" does not find "D1N4005".
std::string search_text(const std::string& part_name);

// Counts copies of the name up to the target and finds the last one
// counted (start -1: none). A copy starts only where the model's name
// stands at a name's place (after "*SRC=", after .MODEL or .SUBCKT) with a
// separator among the three lines above; it ends with its closing
// separator line, or just before the "*SRC=" line of another model that no
// separator parts from it, or at the end of the file.
Found find_copy(const LibraryText& text, const std::string& name, int target);

// The file's bytes without the copy: its raw lines and its closing
// separator line.
std::string without_copy(const LibraryText& text, const Found& found);

// The line end the file uses: that of its last complete line ("\r\n",
// "\n" or "\r"); CR LF for a file that has none yet.
std::string_view line_end_of(const LibraryText& text);

// What an append adds after the file's bytes, every line ended as the file
// ends its lines: a line end for a last line without one, the header of a
// new file (or, with check_separator, a separator when the file does not
// end in one), the listing with the lines `after_source` directly after its
// first line (the worksheet it was made from, library/worksheet_record.h),
// and its closing separator.
std::string appended_text(const LibraryText& text, bool check_separator, const std::string& header,
                          const worksheet::ModelListing& listing,
                          const std::vector<std::string>& after_source = {});

// Every copy of the search text, first to last (at most kLastCopy).
std::vector<Found> list_copies(const LibraryText& text, const std::string& search);

// A copy's bytes as the file holds them: its lines and closing separator.
std::string_view copy_bytes(const LibraryText& text, const Found& found);

// One copy a save removes, told apart from the others by its bytes (and,
// among copies with the same bytes, by its place), so that the removal can
// be made again on the file as it is when the save writes.
struct RemovedCopy {
  std::string search;  // the search text it was found under
  std::string bytes;   // copy_bytes
  int occurrence = 0;  // among the copies of that search text with these bytes
};

// The removal of the copy found in `text` (as the save holds it then).
RemovedCopy removal_of(const LibraryText& text, const std::string& search, const Found& found);

// Makes the removals one after the other; false (text as far as it got) when
// a copy to remove is not there.
bool remove_copies(LibraryText& text, const std::vector<RemovedCopy>& removed);

// The one write at the end of a save. `pending`: copies were removed from
// `text` in memory; `added` (nullptr: nothing appended) goes after the
// file's bytes. Old and new content are never both half on disk: a
// replacement is one rename, and an append leaves the old lines alone.
enum class WriteKind { none, replace, append };
struct Written {
  WriteKind kind = WriteKind::none;
  platform::WriteResult result;
};
Written write_library(const std::string& path, const LibraryText& text, bool pending,
                      const std::string* added);

// What a save decided, to be applied to the library as it is on disk when
// the save writes.
struct SaveDecision {
  std::string asked;                 // the file's bytes the questions were asked on ("" none)
  std::string search;                // search text of the name the model is saved under
  std::vector<RemovedCopy> removed;  // in the order the save removed them
  bool append = false;               // the model goes to the end
  bool writes() const { return append || !removed.empty(); }
};

enum class CommitStatus {
  written,     // the decision is on disk (or failed to be: see written.result)
  changed,     // the file changed and the answers no longer apply: a copy to
               // remove is gone, or a copy of the name appeared; `now` holds it
  busy,        // another program holds the library's lock
  unreadable,  // the file could not be read again under the lock; `now` tells why
};

struct Commit {
  CommitStatus status = CommitStatus::written;
  Written written;
  platform::ReadResult now;
};

// The one write that ends a save, made under the library's update lock on
// the file as it is then: read again, the decision applied to what it holds
// now. Where the file changed since the questions were asked, the removals
// are made on the new content as long as each copy is still there and no
// other copy of the name came in; otherwise nothing is written (`changed`).
// `after_source` goes after the listing's first line (appended_text).
Commit commit_save(const std::string& path, const SaveDecision& decision, const std::string& header,
                   const worksheet::ModelListing& listing,
                   const std::vector<std::string>& after_source = {});

}  // namespace library
