// The models of a library file, found in one pass over its bytes: every
// .MODEL and .SUBCKT statement outside a subcircuit, with the lines that head
// it (its "*SRC=" line and the worksheet's lines after it), where it ends and
// what deleting it removes; and what is wrong with the file's subcircuit
// structure on the way. Nothing here reads the file or draws.
//
// A model's lines run from its "*SRC=" line, when one stands among the
// comment lines directly above its head, else from the head, to its last
// continuation line ("+ ...", a .MODEL) or its .ENDS (a .SUBCKT). Subcircuits
// pair with their .ENDS as SPICE pairs them, comment lines included (a
// separator line inside a subcircuit is a comment there); a .SUBCKT that no
// .ENDS closes ends before the separator line after it, so that the models
// behind it are models of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace library {

// One line of the file: its content and its line end.
struct IndexLine {
  size_t begin = 0;       // first byte
  size_t size = 0;        // bytes of the content, without the line end
  size_t end_length = 0;  // 0 (the last line, without one), 1 or 2
};

struct ModelEntry {
  std::string name;  // as its head writes it
  bool subcircuit = false;
  std::string type;      // the .MODEL's type ("D", "NPN"); "" for a subcircuit
  int first_line = 0;    // its lines, 1-based: the first (its "*SRC=" or head) ...
  int head_line = 0;     // ... the .MODEL or .SUBCKT line ...
  int last_line = 0;     // ... and the last
  int src_line = 0;      // its "*SRC=" line; 0 none
  int rows_line = 0;     // the worksheet's rows line after it; 0 none
  size_t begin = 0;      // its bytes: from the first line ...
  size_t end = 0;        // ... to the last line's line end
  bool closed = true;    // false: a .SUBCKT that no .ENDS closes
  size_t cut_begin = 0;  // the bytes a delete removes: its lines, and with
  size_t cut_end = 0;    // them its closing separator line when it stands
                         // alone between two separator lines
};

// Something wrong with the subcircuit structure, at a line (1-based).
struct StructureProblem {
  int line = 0;
  std::string message;  // ".SUBCKT X1 has no .ENDS"
};

struct LibraryIndex {
  std::vector<IndexLine> lines;
  std::vector<ModelEntry> models;          // in file order
  std::vector<StructureProblem> problems;  // in line order
};

// Indexes the file's bytes (CR, LF and CR LF each end a line).
LibraryIndex index_library(std::string_view bytes);

// A line's content.
inline std::string_view line_text(std::string_view bytes, const IndexLine& line) {
  return bytes.substr(line.begin, line.size);
}

// The model's lines as the file holds them, without their line ends.
std::vector<std::string> model_lines(std::string_view bytes, const LibraryIndex& index,
                                     const ModelEntry& model);

// The file's bytes without the model: its cut taken out whole, so that every
// other line stays as it was, line end included. Where a line ended by CR
// alone would come to stand before a line that begins with LF, that CR
// gets its LF, so that no line is lost by the two reading as one line end.
std::string without_model(std::string_view bytes, const ModelEntry& model);

// What the "*SRC=" line of a listing says: "*SRC=NAME;NUMBER;DEVICE;TYPE;
// MAKER SUMMARY DATE NOTE". The last field runs the maker, the data
// summary, the date and the note together; a summary word begins with a
// digit, so the maker is what comes before the first such word and the note
// what follows the last one.
struct SourceFields {
  std::string name;
  std::string device;   // "BJTs NPN"
  std::string type;     // "Si"
  std::string rest;     // the last field, whole
  std::string maker;    // as far as the words tell
  std::string summary;  // "600V 1A 3us"
  std::string note;
};
SourceFields source_fields(std::string_view src_line);

// What a .MODEL or .SUBCKT line says: ".MODEL D1 D(IS=1N)" is the model D1
// of type D; ".SUBCKT X 1 2 3 PARAMS: A=1" the subcircuit X with the nodes
// 1, 2 and 3 (the words before the first that holds "=" or is PARAMS:).
struct ModelHead {
  std::string name;
  bool subcircuit = false;
  std::string type;                // a .MODEL's type
  std::vector<std::string> nodes;  // a .SUBCKT's nodes
};
std::optional<ModelHead> read_head(std::string_view line);

}  // namespace library
