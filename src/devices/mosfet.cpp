#include "devices/mosfet.h"

#include <cmath>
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
using platform::checked_pow;
using platform::to_stored;
using worksheet::above;
using worksheet::adjust_entry;
using worksheet::adjusted;
using worksheet::below;
using worksheet::row_value;
using worksheet::sheet;

// Labels as printed; "**" and "** SEE HELP" send the user to the help file.
const worksheet::RowSpec kRows[] = {
    {".MODEL Name (M2N4351)", "", "Affects:", "name"},
    {"MANUFACTURER (Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Channel Type (N/P)", "", "VTO   ** SEE HELP", "channel"},
    {"Enhancement or Depletion Mode (E/D)", "", "VTO", "mode"},
    {"NOTE (user, LoLimit, SOT, etc.)", "", "", "note"},
    {"Max. Drain-Source Voltage, V(BR)DSS", "V", "IS", "V(BR)DSS"},
    {"Maximum Drain Current, ID", "A", "All Parameters", "ID"},
    {"Gate Threshold Voltage, VGS(Th)", "V", "VTO", "VGS(Th)"},
    {"On Resistance, rDS(on)", "ohms", "RD, RS", "rDS(on)"},
    {"Forward Transfer Admittance,  yfs", "mmhos", "KP **", "yfs"},
    {"at ID", "A", "", "ID(yfs)"},
    {"Output Admittance,  yos", "umhos", "LAMBDA", "yos"},
    {"Input Capacitance, Ciss", "pF", "CGBO **", "Ciss"},
    {"at VDS", "V", "CGBO **", "VDS(Ciss)"},
    {"Reverse Transfer Capacitance, Crss", "pF", "CGDO, CGSO **", "Crss"},
    {"at VDS", "V", "CGDO, CGSO **", "VDS(Crss)"},
    {"Drain-Substrate Cap., Cd(sub) or Coss", "pF", "CBD, CBS", "Cd(sub)"},
    {"at VD(sub)", "V", "   (End of Data)", "VD(sub)"},
};

enum Row {
  kChannel = 2,
  kMode = 3,
  kNote = 4,
  kVbrDss = 5,
  kId = 6,
  kVgsTh = 7,
  kRdsOn = 8,
  kYfs = 9,
  kIdYfs = 10,
  kYos = 11,
  kCiss = 12,
  kVdsCiss = 13,
  kCrss = 14,
  kVdsCrss = 15,
  kCdSub = 16,
  kVdSub = 17,
};

// Row 2 by its first letter, row 3 likewise; any other text gives code 1.
const worksheet::ChoiceRow kChoices[] = {
    {kChannel, {{"N", 1}, {"P", 2}}},
    {.row = kMode, .alternatives = {{"E", 1}, {"D", 2}}, .keeps_flag_of = kRdsOn},
};

constexpr int kCodeP = 2;          // row 2
constexpr int kCodeDepletion = 2;  // row 3; 0 (not entered) and 1 are enhancement
constexpr double kPB = 0.8;        // bulk junction potential, V
constexpr double kMJ = 0.46;       // bulk junction grading coefficient

// What one pass works out, kept only until the output is built. Like the
// row values, the parameters are double numbers, each worked out in long
// double from doubles and rounded when it is stored.
struct MosfetModel {
  bool p_channel = false;
  bool depletion = false;
  double vbr = 0, id = 0, rds_on = 0;  // for the summary
  double vto = 0, kp = 0, gamma = 0, lambda = 0, rd = 0, is = 0;
  double cbd = 0, cbs = 0, cgso = 0, cgdo = 0, cgbo = 0;
};

MosfetModel model;

void text_rows() {
  worksheet::default_part_name("M2N4351");
  worksheet::carry_manufacturer();
  model.p_channel = sheet.entered[kChannel] == kCodeP;
  model.depletion = sheet.entered[kMode] == kCodeDepletion;
  worksheet::set_row_text(kChannel, model.p_channel ? "P" : "N");
  sheet.row_texts[kMode] = model.depletion ? "Depl" : "Enh";
  worksheet::carry_note(kNote);
}

// Numbers are written as double constants; the arithmetic is long double.
worksheet::PassResult pass() {
  model = MosfetModel{};
  text_rows();

  long double vbr = row_value(kVbrDss, 25);
  if (vbr < 1) vbr = adjusted(kVbrDss, 1);

  long double id = row_value(kId, 0.03);
  if (id < 1e-13) id = adjusted(kId, 1e-13);

  // VTO as SPICE takes it: negative for a depletion N-channel and an
  // enhancement P-channel device, positive for the other two, whatever
  // sign the row held before a switch of channel or mode.
  const long double vgs_th = row_value(kVgsTh, 2.1);
  const bool negative_vto = model.depletion != model.p_channel;
  sheet.values[kVgsTh] = to_stored(negative_vto ? -std::fabs(vgs_th) : std::fabs(vgs_th));
  model.vto = sheet.values[kVgsTh];

  long double rds_on = row_value(kRdsOn, checked_div(3, id));
  if (rds_on < 1e-6) rds_on = adjusted(kRdsOn, 1e-6);
  model.rd = to_stored(0.14 * rds_on);

  long double yfs = row_value(kYfs, 50 * id);
  if (yfs < 1e-13) yfs = adjusted(kYfs, id);

  // The current of yfs and yos is bounded below, which keeps KP and LAMBDA
  // finite, and above at a thousand times the rated current, beyond which
  // they would shrink towards nothing and no test circuit could reach it.
  long double id_yfs = row_value(kIdYfs, 0.0667 * id);
  if (below(id_yfs, 0.000667 * id) || above(id_yfs, 1000 * id))
    id_yfs = adjusted(kIdYfs, 0.0667 * id);
  model.kp = to_stored(checked_div(1e-6 * yfs * yfs, id_yfs));

  const long double yos_typical = checked_div(8333 * id, vbr);
  long double yos = row_value(kYos, yos_typical);
  if (below(yos, checked_div(id, vbr))) yos = adjusted(kYos, yos_typical);
  model.lambda = to_stored(checked_div(5e-7 * yos, id_yfs));

  // Rows 13 and 15 are shown with their defaults; no formula uses them.
  long double ciss = row_value(kCiss, 125 * id);
  row_value(kVdsCiss, 0.4 * vbr);
  const long double crss = row_value(kCrss, 0.26 * ciss);
  row_value(kVdsCrss, 0);
  long double cd_sub = row_value(kCdSub, 0.9 * ciss);
  const long double vd_sub = row_value(kVdSub, 0.4 * vbr);

  // The overlap capacitances take their share of Ciss; a Ciss too small to
  // hold them is raised, and rows 13 to 17 keep what this pass gave them.
  // The factor 1e-8 turns picofarads into farads per metre of the assumed
  // 100 um width (or length), and 1e8 turns them back.
  model.cgdo = to_stored(1e-8 * crss);
  model.cgso = to_stored(1.2 * static_cast<long double>(model.cgdo));
  const long double overlap = static_cast<long double>(model.cgdo) + model.cgso;
  if (to_stored(overlap * 1e8) > ciss) ciss = adjusted(kCiss, overlap * 1.1e8);
  model.cgbo = to_stored(1e-8 * ciss - model.cgdo - model.cgso);

  // The drain-substrate junction holds what Cd(sub) has beyond Crss. A
  // figure below Crss (no output capacitance is smaller than the feedback
  // capacitance it includes) would give the junction a negative capacitance,
  // on which a transient analysis fails: it is replaced by its default.
  if (cd_sub < crss) cd_sub = adjusted(kCdSub, 0.9 * ciss);
  model.cbd = to_stored(1e-12 * (cd_sub - crss) * checked_pow(1 + std::fabs(vd_sub) / kPB, kMJ));
  model.cbs = to_stored(1.2 * static_cast<long double>(model.cbd));
  model.gamma = to_stored(std::fabs(1.24 * static_cast<long double>(model.vto)));
  model.is = to_stored(5e-13 * id);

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
  lines[0] = worksheet::source_line(std::string("MOSFETs ") + channel, sheet.row_texts[kMode]);
  lines[1] =
      format_text(".MODEL %s %sMOS (LEVEL=1 VTO=%s KP=%s GAMMA=%s", name, channel,
                  spice(model.vto).c_str(), spice(model.kp).c_str(), spice(model.gamma).c_str());
  const std::string rd = spice(model.rd);  // RS is the same number
  lines[2] = format_text("+ PHI=.75 LAMBDA=%s RD=%s RS=%s IS=%s PB=%s MJ=%s",
                         spice(model.lambda).c_str(), rd.c_str(), rd.c_str(),
                         spice(model.is).c_str(), spice(kPB).c_str(), spice(kMJ).c_str());
  lines[3] = format_text("+ CBD=%s CBS=%s CGSO=%s CGDO=%s CGBO=%s)", spice(model.cbd).c_str(),
                         spice(model.cbs).c_str(), spice(model.cgso).c_str(),
                         spice(model.cgdo).c_str(), spice(model.cgbo).c_str());
  lines[4] = "*   -- Assumes default L=100U W=100U --";
  sheet.listing.last_line = 4;
}

// The model check: each figure's test circuit, the gate on node g, the drain
// on d, source and substrate grounded. A P device is biased the other way
// round through $(P); currents, conductances and capacitances are read as
// magnitudes, gate voltages with the sign VTO has.

// The transfer sweep at VDS 10 V: the gate runs from 1 V below VTO (off)
// to 27 V beyond it, in the channel's direction, along the cube of the
// swept voltage x (-1 to 3), so that the steps are finest near VTO. Every
// circuit below that has BG gives its gate this voltage; the threshold's
// analysis card is the same sweep.
constexpr const char* kTransferSweep = "dc vx -1 3 0.001";
const char* const kThreshold[] = {
    "VX x 0 DC 0",
    "BG g 0 V = ($(VGSTh))+($(P))*v(x)*v(x)*v(x)",
    "VD d 0 DC $(P*10)",
    "M1 d g 0 0 $(model)",
};
// yfs and yos at ID(yfs): the sweep's bias, with 1 V AC on the gate (the
// transfer conductance in the drain current) or on the drain (the output
// conductance).
const char* const kTransfer[] = {
    "VX x 0 DC 0",       "BG y 0 V = ($(VGSTh))+($(P))*v(x)*v(x)*v(x)",
    "VG g y DC 0 AC 1",  // the AC signal on top of the swept gate voltage
    "VD d 0 DC $(P*10)", "M1 d g 0 0 $(model)",
};
const char* const kOutput[] = {
    "VX x 0 DC 0",
    "BG g 0 V = ($(VGSTh))+($(P))*v(x)*v(x)*v(x)",
    "VD d 0 DC $(P*10) AC 1",
    "M1 d g 0 0 $(model)",
};
// The channel's small-signal resistance at VGS 10 V and VDS = 0 (1 kHz).
const char* const kOnResistance[] = {
    "VG g 0 DC $(P*10)",
    "VD d 0 DC 0 AC 1",
    "M1 d g 0 0 $(model)",
};
// Capacitances at VGS = 0 with 1 V AC: Ciss in the gate current with the
// drain at VDS(Ciss), Crss in the drain current with the drain at
// VDS(Crss), Coss in the drain current with the gate on the source and the
// drain at VD(sub).
const char* const kInputCapacitance[] = {
    "VG g 0 DC 0 AC 1",
    "VD d 0 DC $(P*VDSCiss)",
    "M1 d g 0 0 $(model)",
};
const char* const kFeedbackCapacitance[] = {
    "VG g 0 DC 0 AC 1",
    "VD d 0 DC $(P*VDSCrss)",
    "M1 d g 0 0 $(model)",
};
const char* const kOutputCapacitance[] = {"VD d 0 DC $(P*VDsub) AC 1", "M1 d 0 0 0 $(model)"};

// yfs and yos: the transfer sweep gives the gate voltage (as x) at which the
// drain current is ID(yfs); there the operating point gives the current
// (shown in the condition) and the AC analysis at 1 kHz the conductance.
check::Reading admittance(const check::Subject& subject, const check::Simulator& sim) {
  check::Reading reading;
  if (!sim.run(kTransferSweep)) {
    reading.problem = "the gate sweep did not run";
    return reading;
  }
  const std::vector<double> x = sim.values("v(x)");
  const std::vector<double> id = sim.values("abs(i(VD))");
  if (x.empty() || x.size() != id.size()) {
    reading.problem = "the gate sweep gave no drain current";
    return reading;
  }
  const double target = check::row_in_si(subject, kIdYfs);
  const std::optional<double> bias = check::value_at(id, x, target);
  if (!bias) {
    reading.problem =
        "ID does not reach " + check::engineering(target, "A") + " within 27 V of VTO";
    return reading;
  }
  if (!sim.run(platform::format_text("alter vx dc = %.12g", *bias)) || !sim.run("op")) {
    reading.problem = "the operating point did not run";
    return reading;
  }
  const std::vector<double> at = sim.values("abs(i(VD))");
  if (!at.empty()) reading.where = at[0];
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

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVgsTh,
     .condition = "VDS = 10 V, ID = 10 uA",
     .circuit = kThreshold,
     .analysis = ".dc VX -1 3 0.001",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "abs(i(VD))",
                .scale = "v(g)",
                .level = "1e-5"},
     .moves = {.parameters = "VTO", .low = 1e-3, .high = 100, .slope = 1}},
    {.name = nullptr,
     .row = kRdsOn,
     .condition = "VGS = 10 V, VDS = 0, 1 kHz",
     .circuit = kOnResistance,
     .analysis = ".ac lin 1 1k 1k",
     .reader = {.expression = "1/abs(real(i(VD)))"},
     .moves = {.parameters = "RD RS", .low = 1e-6, .high = 1e6, .slope = 0.5}},
    {.name = nullptr,
     .row = kYfs,
     .condition = "VDS = 10 V, ID = $(@), 1 kHz",
     .circuit = kTransfer,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "A", .custom = admittance},
     .moves = {.parameters = "KP", .low = 1e-9, .high = 1e3, .slope = 0.5}},
    {.name = nullptr,
     .row = kYos,
     .condition = "VDS = 10 V, ID = $(@), 1 kHz",
     .circuit = kOutput,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "A", .custom = admittance},
     .moves = {.parameters = "LAMBDA", .low = 1e-9, .high = 10, .slope = 1}},
    {.name = nullptr,
     .row = kCiss,
     .condition = "VDS = $(VDSCiss), VGS = 0, 1 MHz",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(VG)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "CGBO", .low = 1e-16, .high = 1, .slope = 0.5}},
    {.name = nullptr,
     .row = kCrss,
     .condition = "VDS = $(VDSCrss), VGS = 0, 1 MHz",
     .circuit = kFeedbackCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(VD)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "CGDO", .low = 1e-16, .high = 1, .slope = 1}},
    // The row holds Cd(sub) or Coss; the formulas make it Coss, the
    // drain-substrate junction with the gate-drain overlap beside it.
    {.name = "Coss",
     .row = kCdSub,
     .condition = "VDS = $(VDsub), VGS = 0, 1 MHz",
     .circuit = kOutputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(VD)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "CBD CBS", .low = 1e-16, .high = 1e-3, .slope = 0.9}},
};

const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kChannel, .p_codes = {kCodeP}}};

// The curves. Gate voltages are shown with the sign VTO has. The transfer
// curve at VDS 10 V from 1 V below VGS(Th) to 10 V beyond it; the output
// curves at 1, 2, 4 and 8 V beyond VGS(Th); the on resistance VDS / ID at
// VGS 10 V with ID forced from ID / 1000 to ID / 2; the capacitances at
// VGS = 0 and 1 MHz over VDS up to V(BR)DSS; the drain-substrate diode
// (the body diode) with the gate on the source.
const char* const kTransferCurve[] = {
    "BG g 0 V = $(VGSTh)+$(P)*v(sw)",
    "VD d 0 DC $(P*10)",
    "M1 d g 0 0 $(model)",
};
const char* const kOutputFamily[] = {
    "VG# g# 0 DC $(@level)",
    "VM# sw d# DC 0",
    "M# d# g# 0 0 $(model)",
};
const char* const kOnResistanceCurve[] = {
    "BID 0 d I = $(P)*pow(10, v(sw))",
    "VG g 0 DC $(P*10)",
    "M1 d g 0 0 $(model)",
};
const char* const kInputCapacitanceCopies[] = {
    "VG# g# 0 DC 0 AC 1",
    "VD# d# 0 DC $(P*@x)",
    "M# d# g# 0 0 $(model)",
};
const char* const kFeedbackCapacitanceCopies[] = {
    "VG# g# 0 DC 0 AC 1",
    "VD# d# 0 DC $(P*@x)",
    "M# d# g# 0 0 $(model)",
};
const char* const kOutputCapacitanceCopies[] = {"VD# d# 0 DC $(P*@x) AC 1", "M# d# 0 0 0 $(model)"};
// The current drawn out of the drain, into source and substrate.
const char* const kBodyDiodeCurve[] = {"BIS 0 s I = $(P)*pow(10, v(sw))", "M1 0 s s s $(model)"};

std::vector<double> output_levels(const check::Subject& subject) {
  const double threshold = check::row_in_si(subject, kVgsTh);
  const double sign = subject.p_device ? -1 : 1;
  return {threshold + sign, threshold + 2 * sign, threshold + 4 * sign, threshold + 8 * sign};
}

bool enhancement(const check::Subject& subject) { return subject.entered[kMode] != kCodeDepletion; }

const check::MarkSpec kTransferMarks[] = {
    {.figure = "VGS(Th)", .x = "$(VGSTh)", .y = "1e-5", .crossing = true}};
const check::MarkSpec kOnResistanceMarks[] = {
    {.figure = "rDS(on)", .x = "$(ID/1000)", .y = "$(rDSon)"}};
const check::MarkSpec kInputCapacitanceMarks[] = {
    {.figure = "Ciss", .x = "$(VDSCiss)", .y = "$(Ciss)"}};
const check::MarkSpec kFeedbackCapacitanceMarks[] = {
    {.figure = "Crss", .x = "$(VDSCrss)", .y = "$(Crss)"}};
const check::MarkSpec kOutputCapacitanceMarks[] = {
    {.figure = "Coss", .x = "$(VDsub)", .y = "$(Cdsub)"}};

constexpr check::SampleSpec kCapacitanceSamples = {.from = "0", .to = "$(VBRDSS)", .count = 26};
constexpr const char* kGateCurrentCapacitance = "abs(imag(i(VG#)))/(2*pi*real(frequency))";
constexpr const char* kDrainCurrentCapacitance = "abs(imag(i(VD#)))/(2*pi*real(frequency))";

const check::CurveSpec kCurves[] = {
    transfer_curve("ID(VGS)", "VGS", "ID", "VDS = 10 V", kTransferCurve,
                   {.from = "-1", .to = "10", .count = 221}, "v(g)", "abs(i(VD))", {},
                   kTransferMarks),
    output_curve("ID(VDS)", "VDS", "ID", kOutputFamily, {.from = "0", .to = "$(P*10)", .count = 51},
                 "$(P)*v(sw)", {.levels = output_levels, .quantity = "VGS", .unit = "V"}, {}),
    on_resistance_curve("VGS = 10 V", kOnResistanceCurve,
                        {.from = "$(ID/1000)", .to = "$(ID/2)", .count = 41, .logarithmic = true},
                        kOnResistanceMarks),
    check::capacitance_curve("Ciss(VDS)", "VGS = 0, 1 MHz", {"VDS", "V"}, "Ciss",
                             kInputCapacitanceCopies, kCapacitanceSamples, kGateCurrentCapacitance,
                             kInputCapacitanceMarks),
    check::capacitance_curve("Crss(VDS)", "VGS = 0, 1 MHz", {"VDS", "V"}, "Crss",
                             kFeedbackCapacitanceCopies, kCapacitanceSamples,
                             kDrainCurrentCapacitance, kFeedbackCapacitanceMarks),
    check::capacitance_curve("Coss(VDS)", "VGS = 0, 1 MHz", {"VDS", "V"}, "Coss",
                             kOutputCapacitanceCopies, kCapacitanceSamples,
                             kDrainCurrentCapacitance, kOutputCapacitanceMarks),
    body_diode_curve("VGS = 0", kBodyDiodeCurve,
                     {.from = "$(ID/1000)", .to = "$(ID)", .count = 41, .logarithmic = true}, {},
                     enhancement),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kMosfet = {
    .kind_name = "MOSFET",
    .device_index = 6,
    .help_file = "ZV24MFET.TXT",
    .subcircuit_mode = 0,
    .help_start_line = 27,
    .last_text_row = 4,
    .separator_line = 17,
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
