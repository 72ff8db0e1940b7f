// Refinement: the model check's figures brought to their data-sheet values
// by moving, figure by figure, the listing parameter each figure's Lever
// names (check/figure.h), with ngspice in the loop. The default listing is
// never changed; refinement gives a second listing, the same text with the
// moved numbers replaced and one comment line after the "*SRC=" line that
// names what was moved, and the check of both.
//
// For each figure outside the target the solver takes bounded secant steps
// on the logarithm of the parameter (a group of parameters moves by one
// factor), keeping it within the lever's bounds, until the figure is well
// inside the target; a few sweeps over all figures take care of parameters
// that move more than one figure. A figure no parameter can bring within the
// target is reported as such (at a bound, not moved by its parameter, no
// value), never forced.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/model_check.h"

namespace check {

struct RefineSettings {
  double target_percent = 2;  // every figure within this of its data-sheet value
  double aim_percent = 1;     // what a figure's solve aims for, inside the target
  int budget = 200;           // figure simulations, the two checks not counted
  int sweeps = 6;             // passes over all figures
  int time_limit_ms = 30000;  // the whole refinement, both checks included
};
extern RefineSettings refine_settings;

// One parameter refinement moved.
struct Move {
  std::string reference;  // as the lever names it ("RC", "DSUB.BV", "value(RGK)")
  std::string name;       // as the comment line names it ("RC", "DSUB.BV", "RGK")
  std::string from;       // the default listing's text ("41.2M")
  std::string to;         // the refined listing's text ("54.1M")
};

// How one figure of the check came out.
struct FigureOutcome {
  std::string figure;                    // "ts"
  std::string lever;                     // its parameters ("TR", "RC RE"); "" none
  std::optional<double> before_percent;  // the default model's error
  std::optional<double> after_percent;   // the refined model's error
  bool within = false;                   // after_percent within the target
  std::string why;                       // why not: "TR at its lower bound", ...
};

struct Refinement {
  int device = -1;        // device_index
  std::string kind_name;  // its kind's name ("DIODE")
  std::string model_name;
  std::vector<std::string> default_listing;
  // The refined listing; the default listing itself when nothing could be
  // simulated (`before.unavailable`).
  std::vector<std::string> listing;
  std::vector<Move> moves;
  std::vector<FigureOutcome> outcomes;
  CheckReport before;   // the default listing's check
  CheckReport after;    // the refined listing's check (its listing: `listing`)
  bool within = false;  // every figure simulated and within the target
  int simulations = 0;  // figure simulations, the two checks included
  // The refinement's time limit, when it cut the work short ("" when not):
  // the figures it left are named in the outcomes and the checks.
  std::string out_of_time;
};

// Refines the subject's listing. `seed`: moves to start from instead of the
// default values (the same model again under another name).
Refinement refine(const Subject& subject, const std::vector<Move>* seed = nullptr);

// Whether the refined listing could be simulated at all, and its check
// passed (no ngspice error or warning, every figure with a value).
bool refinement_failed(const Refinement& refinement);

// The comment line: "* refined: TR RC RE IS, all figures within 2 %",
// "* refined: RC RE, ts outside 2 %", "* refined: nothing moved, ...".
std::string refined_comment(const Refinement& refinement);

// The figures before and after, as text lines of at most 79 columns: a
// title, one line per figure (data sheet, default and refined error, the
// parameters it moves), what was moved, the figures not reached and why.
std::vector<std::string> refinement_table(const Refinement& refinement);

// Helpers on listing text (no simulator).

// A SPICE number with its scale suffix: "1.42N" -> 1.42e-9, "2.5MEG" ->
// 2.5e6, "1E+03K" -> 1e6, "42M" -> 0.042, "10" -> 10; letters after the
// suffix are ignored ("10UF" -> 1e-5). None when it starts with no number.
std::optional<double> parse_spice_number(std::string_view text);

// Where a lever's parameter stands in the listing: its line and the value
// text's first column and length.
struct ParameterSpot {
  size_t line = 0;
  size_t begin = 0;
  size_t length = 0;
};
std::optional<ParameterSpot> find_parameter(const std::vector<std::string>& listing,
                                            std::string_view reference);

// The worksheet's side: F7 refines the model on screen, and the worksheet
// shows the refined listing until a row changes.
struct RefinedView {
  bool shown = false;     // the worksheet's listing is refinement.listing
  Refinement refinement;  // the last refinement of the model on screen
  std::array<double, worksheet::kMaxRows> values{};  // the rows it was made from
};
extern RefinedView refined_view;

// Refines the model on screen (the default listing, also when the refined
// one is shown) into refined_view. When ngspice could simulate it, the
// worksheet's listing becomes the refined listing and true is returned;
// otherwise the default listing stays and refined_view.refinement.before
// says why.
bool refine_current_model();

// Called after the generator has built its (default) listing: while the
// refined listing is shown, it takes the default's place again when the rows
// and the default listing are those it was made from; in a save
// regeneration (a new name) it is refined again for the new name; any other
// change drops back to the default listing.
void keep_refined_listing();

// The listing title the worksheet shows: "REFINED SPICE MODEL" or
// "REFINED SPICE SUBCIRCUIT" while the refined listing is shown, else
// "GENERATED SPICE MODEL" or "GENERATED SPICE SUBCIRCUIT".
const char* listing_title(int subcircuit_mode);

// Back to the start state.
void reset_refine_state();

}  // namespace check
