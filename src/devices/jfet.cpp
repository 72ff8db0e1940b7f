#include "devices/jfet.h"

#include <cmath>

#include "platform/checked_math.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet_screen.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_sqrt;
using platform::to_stored;
using worksheet::adjust_entry;
using worksheet::row_value;
using worksheet::sheet;

// Labels as printed; the two blanks before "yfs" and "yos" are the program's.
const worksheet::RowSpec kRows[17] = {
    {".MODEL Name (J2N5640)", "", "Affects:", "name"},
    {"MANUFACTURER (Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Channel Type (N/P)", "", "VTO", "channel"},
    {"Enhancement or Depletion Mode (E/D)", "", "VTO", "mode"},
    {"NOTE (user, LoLimit, SOT, etc.)", "", "", "note"},
    {"Gate-Source Breakdown Voltage, V(BR)GSS", "V", "IS", "V(BR)GSS"},
    {"Maximum Drain Current, ID", "A", "All Parameters", "ID"},
    {"Gate-Source Cut-Off Voltage, VGS(off)", "V", "VTO", "VGS(off)"},
    {"Zero-Gate-Voltage Drain Current, IDSS", "A", "BETA", "IDSS"},
    {"On Resistance, rDS(on)", "ohms", "RD, RS", "rDS(on)"},
    {"Forward Transfer Admittance,  yfs", "mmhos", "BETA", "yfs"},
    {"at ID", "A", "", "ID(yos)"},
    {"Output Admittance,  yos", "umhos", "LAMBDA", "yos"},
    {"Input Capacitance, Ciss", "pF", "CGS", "Ciss"},
    {"at VGS", "V", "CGS", "VGS"},
    {"Reverse Transfer Capacitance, Crss", "pF", "CGD", "Crss"},
    {"at VGD", "V", "CGD  (End of Data)", "VGD"},
};

// Row 2 by its first letter, row 3 likewise; any other text gives code 1.
const worksheet::ChoiceRow kChoices[] = {
    {2, {{"N", 1}, {"P", 2}}, 2},
    {3, {{"E", 1}, {"D", 2}}, 2},
    {},
};

enum Row {
  kChannel = 2,
  kMode = 3,
  kNote = 4,
  kVbrGss = 5,
  kId = 6,
  kVgsOff = 7,
  kIdss = 8,
  kRdsOn = 9,
  kYfs = 10,
  kIdYos = 11,
  kYos = 12,
  kCiss = 13,
  kVgs = 14,
  kCrss = 15,
  kVgd = 16,
};

constexpr int kCodeP = 2;            // row 2
constexpr int kCodeEnhancement = 1;  // row 3; 0 (not entered) and 2 are depletion
constexpr double kPB = 1;            // gate junction potential, V

// What one pass works out, kept only until the output is built. Like the
// row values, the parameters are double numbers, each worked out in long
// double from doubles and rounded when it is stored.
struct JfetModel {
  bool p_channel = false;
  bool enhancement = false;
  double vbr = 0, id = 0, rds_on = 0;  // for the summary
  double vto = 0, beta = 0, lambda = 0, rd = 0, rs = 0, is = 0, cgs = 0, cgd = 0;
};

JfetModel model;

// Row k is out of range: the notice, then the pass goes on with v.
long double adjusted(int k, long double v) {
  adjust_entry(k, to_stored(v));
  return sheet.values[k];
}

// A row compared with a limit worked out from other rows: the limit is
// rounded as a stored value would be, so a figure typed equal to it stands.
bool below(long double value, long double limit) { return value < to_stored(limit); }

// Minus the magnitude: written so, a second pass changes nothing.
long double negative(long double v) { return -std::fabs(v); }

void text_rows() {
  worksheet::default_part_name("J2N5640");
  worksheet::carry_manufacturer();
  model.p_channel = sheet.entered[kChannel] == kCodeP;
  model.enhancement = sheet.entered[kMode] == kCodeEnhancement;
  worksheet::set_row_text(kChannel, model.p_channel ? "P" : "N");
  sheet.row_texts[kMode] = model.enhancement ? "Enh" : "Depl";
  worksheet::carry_note(kNote);
}

// IDSS has no meaning for an enhancement device: its flag holds the
// not-applicable marker, and the flag it had waits in saved_row8_flag for
// the device to turn depletion again. The worksheet screen keeps the flag
// when E is typed; the pass keeps it too whenever it puts the marker in
// place, so that what comes back is also right after an IDSS typed into
// the marked row, a mode text other than E, or F4 or an adjustment above
// row 8 (which return the row to its default).
void mark_idss_row() {
  int& flag = sheet.entered[kIdss];
  int& saved = worksheet::screen.saved_row8_flag;
  if (model.enhancement) {
    if (flag < worksheet::kNotApplicable) saved = flag;
    flag = worksheet::kNotApplicable;
  } else if (flag >= worksheet::kNotApplicable) {
    flag = saved;
  }
}

// Numbers are written as double constants; the arithmetic is long double.
worksheet::PassResult pass() {
  model = JfetModel{};
  text_rows();

  long double vbr = row_value(kVbrGss, 30);
  if (vbr < 1) vbr = adjusted(kVbrGss, 1);

  long double id = row_value(kId, 0.02);
  if (id < 1e-13) id = adjusted(kId, 0.01);

  // The cut-off voltage is VTO: negative for a depletion device, positive
  // for an enhancement device, on either channel.
  long double vgs_off = row_value(kVgsOff, model.enhancement ? 1 : -2.5);
  vgs_off = model.enhancement ? std::fabs(vgs_off) : negative(vgs_off);
  sheet.values[kVgsOff] = to_stored(vgs_off);
  model.vto = sheet.values[kVgsOff];

  // IDSS is neither defaulted nor checked while it does not apply: it is
  // kept as it stands for the way back to depletion.
  mark_idss_row();
  long double idss = sheet.values[kIdss];
  if (!model.enhancement) {
    idss = row_value(kIdss, 0.5 * id);
    if (below(idss, 0.01 * id)) idss = adjusted(kIdss, 0.5 * id);
  }

  const long double rds_typical = checked_div(5, checked_sqrt(id));
  long double rds_on = row_value(kRdsOn, rds_typical);
  if (below(rds_on, checked_div(0.05, checked_sqrt(id)))) rds_on = adjusted(kRdsOn, rds_typical);

  // yfs in mmhos, against the drain current in A as the numbers stand.
  long double yfs = row_value(kYfs, 500 * (model.enhancement ? id : idss));
  if (yfs < id) yfs = adjusted(kYfs, id);

  long double id_yos = row_value(kIdYos, 0.5 * id);
  if (below(id_yos, 0.005 * id)) id_yos = adjusted(kIdYos, 0.5 * id);

  const long double yos = row_value(kYos, checked_div(30000 * id_yos, vbr));
  const long double ciss = row_value(kCiss, 44.3 * checked_sqrt(std::fabs(id)) + 0.5);
  const long double vgs = sheet.values[kVgs] = to_stored(negative(row_value(kVgs, -12)));
  const long double crss = row_value(kCrss, 0.21 * ciss);
  const long double vgd = sheet.values[kVgd] = to_stored(negative(row_value(kVgd, -12)));

  model.rd = to_stored(0.14 * rds_on);
  model.rs = to_stored(0.9 * static_cast<long double>(model.rd));
  model.lambda = to_stored(checked_div(1e-6 * yos, id_yos));
  model.beta = to_stored(0.001 * yfs);
  model.is = to_stored(checked_div(7.9e-12 * id, vbr));

  // The capacitances carried back from their bias to zero bias.
  model.cgd = to_stored(1e-12 * crss * checked_sqrt(1 + std::fabs(vgd) / kPB));
  const long double cj = 1e-12 * ciss * checked_sqrt(1 + std::fabs(vgs) / kPB);
  long double cgs = std::fabs(cj - model.cgd);
  if (0.5 * cj > cgs) cgs = 0.5 * cj;
  model.cgs = to_stored(cgs);

  model.vbr = to_stored(vbr);
  model.id = to_stored(id);
  model.rds_on = to_stored(rds_on);
  return worksheet::PassResult::done;
}

std::string spice(double x) { return worksheet::format_spice_value(x); }

void build_output() {
  using platform::format_text;
  const shell::AppConfig& config = shell::app_config;
  sheet.spec_text = config.include_specs ? format_text(" %.0fV %.3GA %sohm", model.vbr, model.id,
                                                       spice(model.rds_on).c_str())
                                         : "";
  const char* name = sheet.row_texts[0].c_str();
  const char* channel = sheet.row_texts[kChannel].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] =
      format_text("*SRC=%s;%s;JFETs %s;%s;%s%s%s %s", name, name, channel,
                  sheet.row_texts[kMode].c_str(), sheet.last_manufacturer.c_str(),
                  sheet.spec_text.c_str(), config.date_text.c_str(), sheet.last_note.c_str());
  lines[1] = format_text(".MODEL %s %sJF (VTO=%s BETA=%s LAMBDA=%s RD=%s", name, channel,
                         spice(model.vto).c_str(), spice(model.beta).c_str(),
                         spice(model.lambda).c_str(), spice(model.rd).c_str());
  lines[2] = format_text("+ RS=%s IS=%s PB=%s FC=.5 CGS=%s CGD=%s)", spice(model.rs).c_str(),
                         spice(model.is).c_str(), spice(kPB).c_str(), spice(model.cgs).c_str(),
                         spice(model.cgd).c_str());
  sheet.listing.last_line = 2;
}

}  // namespace

const worksheet::DeviceKind kJfet = {
    .device_index = 5,
    .help_file = "ZV24JFET.TXT",
    .subcircuit_mode = 0,
    .help_start_line = 27,
    .last_text_row = 4,
    .last_field = 16,
    .separator_line = 19,
    .silent_passes = 0,
    .cell_width = 16,
    .rows = kRows,
    .choices = kChoices,
    .pass = pass,
    .build_output = build_output,
};

void gen_jfet() { worksheet::run_generator(kJfet); }

}  // namespace devices
