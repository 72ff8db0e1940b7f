#include "devices/jfet.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "check/curve.h"
#include "check/figure.h"
#include "devices/fet_curves.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_sqrt;
using platform::to_stored;
using worksheet::adjust_entry;
using worksheet::adjusted;
using worksheet::below;
using worksheet::row_value;
using worksheet::sheet;

// Labels as printed; the two blanks before "yfs" and "yos" are the program's.
const worksheet::RowSpec kRows[] = {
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

// Row 2 by its first letter, row 3 likewise; any other text gives code 1.
const worksheet::ChoiceRow kChoices[] = {
    {kChannel, {{"N", 1}, {"P", 2}}},
    {.row = kMode, .alternatives = {{"E", 1}, {"D", 2}}, .keeps_flag_of = kIdss},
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
  int& saved = sheet.saved_row8_flag;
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
  sheet.spec_text =
      sheet.settings.include_specs
          ? format_text(" %.0fV %.3GA %sohm", model.vbr, model.id, spice(model.rds_on).c_str())
          : "";
  const char* name = sheet.row_texts[0].c_str();
  const char* channel = sheet.row_texts[kChannel].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line(std::string("JFETs ") + channel, sheet.row_texts[kMode]);
  lines[1] = format_text(".MODEL %s %sJF (VTO=%s BETA=%s LAMBDA=%s RD=%s", name, channel,
                         spice(model.vto).c_str(), spice(model.beta).c_str(),
                         spice(model.lambda).c_str(), spice(model.rd).c_str());
  lines[2] = format_text("+ RS=%s IS=%s PB=%s FC=.5 CGS=%s CGD=%s)", spice(model.rs).c_str(),
                         spice(model.is).c_str(), spice(kPB).c_str(), spice(model.cgs).c_str(),
                         spice(model.cgd).c_str());
  sheet.listing.last_line = 2;
}

// The model check: each figure's test circuit, the gate on node g, the drain
// on d and the source on s (or grounded). A P device is biased the other way
// round through $(P); drain currents are read as magnitudes, and gate
// voltages with the sign the VGS(off) row has on both channels.

// The cut-off voltage: the gate swept from 0 to 1.5 VGS(off) at VDS 10 V
// (the swept voltage x runs from 0 to 1, so that no step is ever zero). A
// depletion device closes along the sweep, an enhancement device opens.
const char* const kCutOff[] = {
    "VX x 0 DC 0",
    "BG g 0 V = $(P*VGSoff*1.5)*v(x)",
    "VD d 0 DC $(P*10)",
    "J1 d g 0 $(model)",
};
const char* const kZeroGate[] = {"VD d 0 DC $(P*10)", "J1 d 0 0 $(model)"};
// The channel's small-signal resistance at VGS = 0 and VDS = 0 (1 kHz).
const char* const kOnResistance[] = {"VD d 0 DC 0 AC 1", "J1 d 0 0 $(model)"};
// yfs and yos at the drain current ID(yos) and VDS 10 V: the current is
// drawn out of the source, which settles at the gate-source voltage that
// carries it, and the drain is held 10 V from the source. In the AC
// analysis C1 holds the source still: 1 V AC on the gate gives the transfer
// conductance in the drain current, 1 V AC on the drain the output
// conductance.
const char* const kTransfer[] = {
    "VG g 0 DC 0 AC 1",
    "I1 s 0 DC $(P*IDyos)",  // the drain current, out of the source
    "C1 s 0 1",              // 1 F: the source at AC ground
    "E1 x 0 s 0 1",          // x follows the source ...
    "VD d x DC $(P*10)",     // ... and the drain is 10 V from it
    "J1 d g s $(model)",
};
const char* const kOutput[] = {
    "I1 s 0 DC $(P*IDyos)",  // the bias of kTransfer
    "C1 s 0 1",
    "E1 x 0 s 0 1",
    "VD d x DC $(P*10) AC 1",  // the AC signal on the drain
    "J1 d 0 s $(model)",       // the gate at 0 V
};
// Ciss: the gate at VGS, drain and source together at 0 V (VGD = VGS);
// 1 V AC on the gate. Crss: the gate at VGD, drain and source at 0 V, the
// AC current of the drain; the channel is cut off by the same bias.
const char* const kInputCapacitance[] = {"VG g 0 DC $(P*VGS) AC 1", "J1 0 g 0 $(model)"};
const char* const kFeedbackCapacitance[] = {
    "VG g 0 DC $(P*VGD) AC 1",
    "VD d 0 DC 0",
    "J1 d g 0 $(model)",
};

constexpr double kCutOffCurrent = 1e-9;  // A, at VGS(off)

// VGS(off): the gate voltage where the drain current crosses 1 nA. When it
// never does (an enhancement VTO beyond what the gate diode lets the gate
// reach: the diode conducts first and holds the junction below VTO), the
// problem says how far the gate went and what the diode drew there.
check::Reading cut_off_voltage(const check::Subject& subject, const check::Simulator& sim) {
  check::Reading reading;
  if (!sim.run("dc vx 0 1 0.0002")) {
    reading.problem = "the gate sweep did not run";
    return reading;
  }
  const double p = subject.p_device ? -1 : 1;
  const std::vector<double> vg = sim.values("v(g)");
  const std::vector<double> id = sim.values("abs(i(VD))");
  const std::vector<double> ig = sim.values("abs(i(BG))");
  if (vg.empty() || vg.size() != id.size()) {
    reading.problem = "the gate sweep gave no drain current";
    return reading;
  }
  std::vector<double> vgs(vg.size());
  for (size_t i = 0; i < vg.size(); ++i) vgs[i] = p * vg[i];
  // The gate voltage falls along the sweep of a depletion device: the
  // search starts below every point.
  reading.value = check::crossing(vgs, id, kCutOffCurrent, check::Edge::either,
                                  -std::numeric_limits<double>::infinity());
  if (!reading.value) {
    reading.problem = "ID under 1 nA up to VGS = " + check::engineering(vgs.back(), "V");
    if (ig.size() == vg.size() && ig.back() > kCutOffCurrent)
      reading.problem += "; the gate diode draws " + check::engineering(ig.back(), "A") + " there";
  }
  return reading;
}

// yfs and yos: the operating point first, for the drain current (shown in
// the condition; below ID(yos) when the gate diode carries part of the
// source current, as on an enhancement device whose channel cannot take
// it), then the AC analysis at 1 kHz.
check::Reading admittance(const check::Subject&, const check::Simulator& sim) {
  check::Reading reading;
  if (!sim.run("op")) {
    reading.problem = "the operating point did not run";
    return reading;
  }
  const std::vector<double> id = sim.values("abs(i(VD))");
  if (!id.empty()) reading.where = id[0];
  if (!sim.run("ac lin 1 1k 1k")) {
    reading.problem = "the AC analysis did not run";
    return reading;
  }
  const std::vector<double> y = sim.values("abs(real(i(VD)))");
  if (y.empty()) {
    reading.problem = "the AC analysis gave no drain current";
    return reading;
  }
  reading.value = y[0];
  return reading;
}

bool depletion(const check::Subject& subject) { return subject.entered[kMode] != kCodeEnhancement; }

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVgsOff,
     .condition = "VDS = 10 V, ID = 1 nA",
     .circuit = kCutOff,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .custom = cut_off_voltage},
     .moves = {.parameters = "VTO", .low = 1e-3, .high = 100, .slope = 1}},
    {.name = nullptr,
     .row = kIdss,
     .condition = "VGS = 0, VDS = 10 V",
     .circuit = kZeroGate,
     .analysis = ".op",
     .reader = {.expression = "abs(i(VD))"},
     .moves = {.parameters = "BETA", .low = 1e-9, .high = 1e3, .slope = 1}},
    // At VGS = 0 an enhancement device is off, and the gate voltage at
    // which its on resistance is given is not one of the rows.
    {.name = nullptr,
     .row = kRdsOn,
     .condition = "VGS = 0, VDS = 0, 1 kHz",
     .circuit = kOnResistance,
     .analysis = ".ac lin 1 1k 1k",
     .reader = {.expression = "1/abs(real(i(VD)))"},
     .applies = depletion,
     .moves = {.parameters = "RD RS", .low = 1e-6, .high = 1e6, .slope = 0.5}},
    {.name = nullptr,
     .row = kYfs,
     .condition = "VDS = 10 V, ID = $(@), 1 kHz",
     .circuit = kTransfer,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "A", .custom = admittance}},
    {.name = nullptr,
     .row = kYos,
     .condition = "VDS = 10 V, ID = $(@), 1 kHz",
     .circuit = kOutput,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "A", .custom = admittance},
     .moves = {.parameters = "LAMBDA", .low = 1e-9, .high = 10, .slope = 1}},
    {.name = nullptr,
     .row = kCiss,
     .condition = "VGS = $(VGS), VDS = 0, 1 MHz",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(VG)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "CGS", .low = 1e-16, .high = 1e-3, .slope = 1}},
    {.name = nullptr,
     .row = kCrss,
     .condition = "VGD = $(VGD), VDS = 0, 1 MHz",
     .circuit = kFeedbackCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(VD)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "CGD", .low = 1e-16, .high = 1e-3, .slope = 1}},
};

const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kChannel, .p_codes = {kCodeP}}};

// The curves. Gate voltages are shown with the sign the VGS(off) row has.
// The transfer curve over the check's gate sweep (0 to 1.5 VGS(off)) at VDS
// 10 V; the output curves of a depletion device at four gate voltages from
// 0 towards VGS(off); its on resistance VDS / ID at VGS = 0 with ID forced
// from IDSS / 1000 to IDSS / 2; the capacitances at 1 MHz over the gate
// voltage from 0 to 1.5 times the row's test voltage.
const char* const kTransferCurve[] = {
    "BG g 0 V = $(P*VGSoff*1.5)*v(sw)",
    "VD d 0 DC $(P*10)",
    "J1 d g 0 $(model)",
};
const char* const kOutputFamily[] = {
    "VG# g# 0 DC $(P*@level)",
    "VM# sw d# DC 0",
    "J# d# g# 0 $(model)",
};
const char* const kOnResistanceCurve[] = {"BID 0 d I = $(P)*pow(10, v(sw))", "J1 d 0 0 $(model)"};
const char* const kInputCapacitanceCopies[] = {"VG# g# 0 DC $(P*@x) AC 1", "J# 0 g# 0 $(model)"};
const char* const kFeedbackCapacitanceCopies[] = {
    "VG# g# 0 DC $(P*@x) AC 1",
    "VD# d# 0 DC 0",
    "J# d# g# 0 $(model)",
};

std::vector<double> output_levels(const check::Subject& subject) {
  const double off = check::row_in_si(subject, kVgsOff);
  return {0, 0.25 * off, 0.5 * off, 0.75 * off};
}

const check::MarkSpec kTransferMarks[] = {
    {.figure = "VGS(off)", .x = "$(VGSoff)", .y = "1e-9", .crossing = true},
    {.figure = "IDSS", .x = "0", .y = "$(IDSS)"},
};
const check::MarkSpec kOutputMarks[] = {
    {.figure = "IDSS", .x = "10", .y = "$(IDSS)", .level = "0"},
};
const check::MarkSpec kOnResistanceMarks[] = {
    {.figure = "rDS(on)", .x = "$(IDSS/1000)", .y = "$(rDSon)"}};
const check::MarkSpec kInputCapacitanceMarks[] = {
    {.figure = "Ciss", .x = "$(VGS)", .y = "$(Ciss)"}};
const check::MarkSpec kFeedbackCapacitanceMarks[] = {
    {.figure = "Crss", .x = "$(VGD)", .y = "$(Crss)"}};

const check::CurveSpec kCurves[] = {
    transfer_curve("ID(VGS)", "VGS", "ID", "VDS = 10 V", kTransferCurve,
                   {.from = "0", .to = "1", .count = 151}, "$(P)*v(g)", "abs(i(VD))", {},
                   kTransferMarks),
    output_curve("ID(VDS)", "VDS", "ID", kOutputFamily, {.from = "0", .to = "$(P*10)", .count = 51},
                 "$(P)*v(sw)", {.levels = output_levels, .quantity = "VGS", .unit = "V"},
                 kOutputMarks, depletion),
    on_resistance_curve(
        "VGS = 0", kOnResistanceCurve,
        {.from = "$(IDSS/1000)", .to = "$(IDSS/2)", .count = 41, .logarithmic = true},
        kOnResistanceMarks, depletion),
    check::capacitance_curve("Ciss(VGS)", "VDS = 0, 1 MHz", {"VGS", "V"}, "Ciss",
                             kInputCapacitanceCopies,
                             {.from = "0", .to = "$(VGS*1.5)", .count = 21},
                             "abs(imag(i(VG#)))/(2*pi*real(frequency))", kInputCapacitanceMarks),
    check::capacitance_curve("Crss(VGD)", "VDS = 0, 1 MHz", {"VGD", "V"}, "Crss",
                             kFeedbackCapacitanceCopies,
                             {.from = "0", .to = "$(VGD*1.5)", .count = 21},
                             "abs(imag(i(VD#)))/(2*pi*real(frequency))", kFeedbackCapacitanceMarks),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kJfet = {
    .kind_name = "JFET",
    .device_index = 5,
    .help_file = "ZV24JFET.TXT",
    .subcircuit_mode = 0,
    .help_start_line = 27,
    .last_text_row = 4,
    .separator_line = 19,
    .silent_passes = 0,
    .cell_width = 16,
    .rows = kRows,
    .choices = kChoices,
    .pass = pass,
    .build_output = build_output,
    .figures = &kFigureSet,
    .curves = &kCurveSet,
};

}  // namespace devices
