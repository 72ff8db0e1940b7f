#include "devices/power_mosfet.h"

#include <algorithm>
#include <cmath>

#include "check/curve.h"
#include "check/figure.h"
#include "devices/fet_curves.h"
#include "devices/transfer_sweep.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_exp;
using platform::checked_pow;
using worksheet::adjusted;
using worksheet::row_value;
using worksheet::sheet;

const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (MP15N06E)", "", "Affects:", "name"},
    {"MANUFACTURER (IR, Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Channel Type (N/P)", "", "VTO", "channel"},
    {"Enhancement or Depletion Mode (E/D)", "", "VTO", "mode"},
    {"NOTE (user, LowRDS, TO-220, etc.)", "", "", "note"},
    {"Maximum Drain-Source Voltage, V(BR)DSS", "V.", "BV, VMAX", "V(BR)DSS"},
    {"Maximum Continuous Drain Current, IDmax", "A.", "All Parameters", "IDmax"},
    {"Gate Threshold Voltage, VGS(th)", "V.", "VTO", "VGS(th)"},
    {"On Resistance, rDS(on)", "ohms", "RD", "rDS(on)"},
    {"Forward Transconductance, gFS", "mhos", "KP", "gFS"},
    {"at Current, ID", "A.", "", "ID"},
    {"Output Conductance, gos", "mmhos", "LAMBDA, ETA", "gos"},
    {"Capacitance Test Voltage, VDS", "V.", "CGS, DSD, CGD, DCGD", "VDS"},
    {"Input Capacitance, Ciss", "pF.", "CGS", "Ciss"},
    {"Output capacitance, Coss", "pF.", "DSD (CJO in DSUB)", "Coss"},
    {"Reverse Transfer Capacitance, Crss", "pF.", "CGD", "Crss"},
    {"Fall Time, tf", "ns.", "RG", "tf"},
    {"Resistance for Fall Time Test, Rgen", "ohms", "RG", "Rgen"},
    {"Source-Drain Diode On-Volt. at IDmax, VSD", "V.", "IS, RS in DSUB", "VSD"},
    {"Source-Drain Diode Reverse Recovery, trr", "ns.", "TT", "trr"},
    {"Source Lead Inductance, Ls", "nH.", "LS (0 = none)", "Ls"},
};

enum Row {
  kName = 0,
  kChannel = 2,
  kMode = 3,
  kNote = 4,
  kBv = 5,
  kIdMax = 6,
  kVth = 7,
  kRdsOn = 8,
  kGfs = 9,
  kId = 10,
  kGos = 11,
  kVds = 12,
  kCiss = 13,
  kCoss = 14,
  kCrss = 15,
  kTf = 16,
  kRgen = 17,
  kVsd = 18,
  kTrr = 19,
  kLs = 20,
};

// Row 2 by its first letter (P, anything else N); row 3 likewise (D, else E).
const worksheet::ChoiceRow kChoices[] = {
    {kChannel, {{"N", 1}, {"P", 2}}},
    {.row = kMode, .alternatives = {{"E", 1}, {"D", 2}}, .keeps_flag_of = kRdsOn},
};

constexpr int kChoiceP = 2;     // entered[2]: P-channel
constexpr int kChoiceDepl = 2;  // entered[3]: depletion

// Fixed model constants.
constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt
constexpr long double kCgdVJ = 0.6L;                      // DCGD junction potential
constexpr long double kCgdM = 0.68L;                      // DCGD grading exponent
constexpr long double kBodyVJ = 0.8L;                     // DSUB junction potential
constexpr long double kBodyM = 0.42L;                     // DSUB grading exponent
constexpr long double kBodyN = 1.5L;                      // DSUB emission coefficient
constexpr long double kBodyJunctionVoltage = 0.75L;       // body diode junction at IDmax, V

// The subcircuit's quantities, in SI units, as the last pass left them.
struct PowerMosfetModel {
  bool p_channel = false;
  double bv = 60;     // V(BR)DSS, V
  double idmax = 15;  // A
  double rds_on = 0;  // ohm
  int level = 3;      // of DMOS
  long double vmax = 0, theta = 0, lambda = 0, vto = 0, kp = 0;
  long double rd = 0, rs = 0, rg = 0, cgs = 0;
  long double cgd_cjo = 0;  // DCGD, also the capacitor CGD
  long double body_is = 0, body_rs = 0, body_cjo = 0, body_tt = 0;
  long double ls = 0;  // henries; 0: no inductor
};

PowerMosfetModel model;

void text_rows() {
  worksheet::default_part_name("MP15N06E");
  worksheet::carry_manufacturer();
  model.p_channel = sheet.entered[kChannel] == kChoiceP;
  worksheet::set_row_text(kChannel, model.p_channel ? "P" : "N");
  sheet.row_texts[kMode] = sheet.entered[kMode] == kChoiceDepl ? "Depl" : "Enh";
  worksheet::carry_note(kNote);
}

worksheet::PassResult pass() {
  text_rows();
  const bool depletion = sheet.entered[kMode] == kChoiceDepl;

  double bv = row_value(kBv, 60);
  if (bv < 1) bv = adjusted(kBv, 5);
  model.bv = bv;
  model.level = bv >= 600 ? 1 : 3;
  model.vmax = 2083 * static_cast<long double>(bv);

  double idmax = row_value(kIdMax, 15);
  if (idmax < 1e-13) idmax = adjusted(kIdMax, 1);
  model.idmax = idmax;

  // The threshold's sign follows channel and mode on every pass: negative
  // for a depletion N-channel and an enhancement P-channel device, positive
  // for the other two, whatever an earlier pass left in the row.
  const std::string& name = sheet.row_texts[kName];
  double vth = row_value(kVth, !name.empty() && name.back() == 'L' ? 1.7L : 3.1L);
  vth = depletion != model.p_channel ? -std::fabs(vth) : std::fabs(vth);
  sheet.values[kVth] = vth;
  model.vto = vth;
  const long double vto_magnitude = std::fabs(vth);

  model.theta = vto_magnitude > 2.25 ? checked_div(0.18L, vto_magnitude) : 0.08L;

  double rds_on = row_value(kRdsOn, checked_div(1.2L, idmax));
  if (rds_on < 1e-5) rds_on = adjusted(kRdsOn, checked_div(1.2L, idmax));
  model.rds_on = rds_on;
  model.rs = 0.025L * rds_on + 0.001L;
  model.rd = 0.5L * rds_on - model.rs;

  const long double gfs_default =
      vto_magnitude <= 1 ? 50.0L * idmax : 1.24L * std::fabs(checked_div(idmax, model.vto));
  double gfs = row_value(kGfs, gfs_default);
  if (gfs < 0.05L * idmax) gfs = adjusted(kGfs, 5.0L * idmax);

  double id = row_value(kId, 0.5L * idmax);
  if (id < 1e-13) id = adjusted(kId, 0.5L * idmax);

  const long double kp_factor =
      model.level == 1 ? 0.7L : checked_div(68500, model.vmax) + 0.675L + 2.1L * model.theta;
  model.kp = checked_div(kp_factor * gfs * gfs, id);

  double gos = row_value(kGos, 2.0L * idmax);  // mmhos
  if (gos < 0.002L * idmax) gos = adjusted(kGos, 2.0L * idmax);
  model.lambda = checked_div(0.001L * gos, idmax);

  double vds = row_value(kVds, 25);
  if (vds < 1) vds = adjusted(kVds, 25);

  // Capacitances, pF in the rows, farads below.
  const long double c0 = checked_div(104.5L * std::fabs(idmax), vto_magnitude + 0.2L);
  double ciss = row_value(kCiss, c0);
  if (ciss < 0.001L * c0) ciss = adjusted(kCiss, c0);
  const long double ciss_f = 1e-12L * ciss;

  double coss = row_value(kCoss, 0.5L * ciss);
  if (coss < 0.005L * ciss) coss = adjusted(kCoss, 0.5L * ciss);
  const long double coss_f = 1e-12L * coss;

  // Each check sees what the one before left: an entry above 0.9 x Ciss can
  // be replaced twice.
  double crss = row_value(kCrss, 0.18L * coss);
  if (crss < 0.01L * coss) crss = adjusted(kCrss, 0.18L * coss);
  if (crss > 0.9L * ciss) crss = adjusted(kCrss, 0.5L * ciss);
  if (crss > 0.9L * coss) crss = adjusted(kCrss, 0.18L * coss);
  const long double crss_f = 1e-12L * crss;

  // The gate-drain capacitance is a junction capacitance carried back from
  // the test voltage to zero bias; the body diode takes the output
  // capacitance that is not gate-drain, at least half of Coss.
  model.cgd_cjo = crss_f * checked_pow(1 + vds / kCgdVJ, kCgdM);
  long double body_c = coss_f - crss_f;
  if (0.5L * coss_f > body_c) body_c = 0.5L * coss_f;
  model.body_cjo = body_c * checked_pow(1 + vds / kBodyVJ, kBodyM);
  model.cgs = ciss_f - crss_f;

  // The gate resistance that gives the fall time at the test resistance.
  double tf = row_value(kTf, 70);  // ns
  if (tf < 0.07) tf = adjusted(kTf, 70);
  const long double tf_s = 1e-9L * tf;

  double rgen = row_value(kRgen, 50);
  if (rgen < 10) rgen = adjusted(kRgen, 50);

  model.rg = checked_div(vto_magnitude * 0.5L * tf_s, ciss_f + model.cgd_cjo) - rgen;
  const long double rg_floor = checked_div(150, idmax);
  if (model.rg < rg_floor) model.rg = rg_floor;

  // The body diode: its junction takes 0.75 V at IDmax (less for a low
  // VSD), the rest of VSD drops across RS.
  double vsd = row_value(kVsd, 0.0005L * bv + 1.1L);
  if (vsd < 0.1) vsd = adjusted(kVsd, 1.1);
  const long double vj = vsd < 0.75 ? 0.9L * vsd : kBodyJunctionVoltage;
  model.body_is = checked_div(idmax, checked_exp(kReciprocalThermalVoltage * vj / kBodyN) - 1);
  model.body_rs = checked_div(vsd - vj, idmax);

  const long double p = checked_pow(idmax, 0.3L);
  double trr = row_value(kTrr, 141 * p);  // ns
  if (trr < 0.1L * p) trr = adjusted(kTrr, 141 * p);
  model.body_tt = 1e-9L * trr;

  const double ls = row_value(kLs, 7.5L);  // nH
  model.ls = 1e-9L * ls;

  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text = sheet.settings.include_specs
                        ? format_text(" %.0fV %.0fA %.3Gohm", model.bv, model.idmax, model.rds_on)
                        : "";
  const char* name = sheet.row_texts[kName].c_str();
  const char* channel = sheet.row_texts[kChannel].c_str();
  const bool p = model.p_channel;
  const bool with_ls = model.ls != 0;
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line(std::string("MOSFETs ") + channel,
                                    std::string("Power ") + (model.bv > 100 ? ">100V" : "<=100V"));
  lines[1] = p ? "*SYM=POWMOSP" : "*SYM=POWMOSN";
  lines[2] = format_text(".SUBCKT %-8s 10 20 30", name);
  lines[3] = "*     TERMINALS:  D  G  S";
  lines[4] = "M1   1  2  3  3  DMOS L=1U W=1U";
  lines[5] = format_text("RD  10  1  %s", spice(model.rd).c_str());
  // Without the inductor RS ends on the source terminal itself.
  lines[6] = format_text(with_ls ? "RS  40  3  %s" : "RS  30  3  %s", spice(model.rs).c_str());
  lines[7] = format_text("RG  20  2  %s", spice(model.rg).c_str());
  lines[8] = format_text("CGS  2  3  %s", spice(model.cgs).c_str());
  lines[9] = p ? "EGD 12  0  1  2  1" : "EGD 12  0  2  1  1";
  lines[10] = "VFB 14  0  0";
  lines[11] = p ? "FFB  1  2  VFB  1" : "FFB  2  1  VFB  1";
  lines[12] = format_text("CGD 13 14  %s", spice(model.cgd_cjo).c_str());
  lines[13] = "R1  13  0  1";
  lines[14] = "D1  12 13  DLIM";
  lines[15] = "DDG 15 14  DCGD";
  lines[16] = "R2  12 15  1";
  lines[17] = "D2  15  0  DLIM";
  lines[18] = p ? "DSD 10  3  DSUB" : "DSD  3 10  DSUB";
  const int k = with_ls ? 1 : 0;
  if (with_ls) lines[19] = format_text("LS  30 40  %s", spice(model.ls).c_str());
  const std::string level =
      model.level == 1
          ? format_text("%s LAMBDA=%s", spice(1).c_str(), spice(model.lambda).c_str())
          : format_text("%s VMAX=%s THETA=%s ETA=%s", spice(3).c_str(), spice(model.vmax).c_str(),
                        spice(model.theta).c_str(), spice(model.lambda).c_str());
  lines[19 + k] = format_text(".MODEL DMOS %sMOS (LEVEL=%s VTO=%s KP=%s)", channel, level.c_str(),
                              spice(model.vto).c_str(), spice(model.kp).c_str());
  lines[20 + k] = format_text(".MODEL DCGD D (CJO=%s VJ=%s M=%s)", spice(model.cgd_cjo).c_str(),
                              spice(kCgdVJ).c_str(), spice(kCgdM).c_str());
  lines[21 + k] =
      format_text(".MODEL DSUB D (IS=%s N=%s RS=%s BV=%s CJO=%s VJ=%s M=%s TT=%s)",
                  spice(model.body_is).c_str(), spice(kBodyN).c_str(), spice(model.body_rs).c_str(),
                  spice(model.bv).c_str(), spice(model.body_cjo).c_str(), spice(kBodyVJ).c_str(),
                  spice(kBodyM).c_str(), spice(model.body_tt).c_str());
  lines[22 + k] = ".MODEL DLIM D (IS=100U)";
  lines[23 + k] = ".ENDS ";
  sheet.listing.last_line = 23 + k;
}

// The model check: each figure's test circuit, with the drain on node d,
// the gate on g and the source on s or ground (the subcircuit's terminals
// are drain, gate, source). Biases go through $(P), so a P-channel device
// is biased the other way round; the threshold is read with the sign its
// row shows, the other figures as magnitudes.

bool enhancement(const check::Subject& subject) { return subject.entered[kMode] != kChoiceDepl; }
bool depletion(const check::Subject& subject) { return subject.entered[kMode] == kChoiceDepl; }

// Gate and drain joined and swept from 0 to 20 V in 5 mV steps: the
// voltage at which the drain current passes 250 uA. A swept voltage
// reaches every point from the one before, where a forced current would
// leave the simulator to find the threshold from nothing.
const char* const kThresholdJoined[] = {"VX d 0 DC 0", "X1 d d 0 $(model)"};
// A depletion device conducts at VGS = 0: the gate is swept from -20 V
// (off) to 0 at VDS 5 V, and the threshold is where the drain current
// passes 250 uA.
const char* const kThresholdSweep[] = {"VD d 0 DC $(P*5)", "VG g 0 DC 0", "X1 d g 0 $(model)"};
// The on-state as a curve tracer takes it, in one sweep of x from 0 to 2:
// first the gate rises to 10 V with the drain at 0 V, then the drain rises
// to ten times rDS(on) x IDmax / 2; rDS(on) is VDS / ID where the drain
// current passes IDmax / 2. A depletion device is taken at VGS = 0, as its
// data sheet gives it: only the drain is swept.
const char* const kOnResistance[] = {
    "VX x 0 DC 0",
    "BG g 0 V = $(P*10)*min(v(x),1)",
    "BD d 0 V = $(P*rDSon*IDmax*5)*max(v(x)-1,0)",
    "X1 d g 0 $(model)",
};
const char* const kOnResistanceDepletion[] = {"VD d 0 DC 0", "X1 d 0 0 $(model)"};
// The drain held by VD, the gate swept by VG (see transfer_sweep.h).
const char* const kTransfer[] = {"VD d 0 DC 0", "VG g 0 DC 0", "X1 d g 0 $(model)"};
// Capacitances at VDS and 1 MHz with the channel off (VGS = 0, or twice the
// threshold of a depletion device), the terminals that are not measured
// AC-grounded as a capacitance bridge holds them: Ciss gate to source with
// the drain grounded for AC, Coss drain to source with the gate on the
// source, Crss from the drain to the gate (source grounded). A depletion
// device's gate is held by VG for Coss as well.
const char* const kInputCapacitance[] = {"VD d 0 DC $(P*VDS)", "VG g 0 DC 0 AC 1",
                                         "X1 d g 0 $(model)"};
const char* const kOutputCapacitance[] = {"VD d 0 DC $(P*VDS) AC 1", "X1 d 0 0 $(model)"};
const char* const kReverseCapacitance[] = {"VD d 0 DC $(P*VDS) AC 1", "VG g 0 DC 0",
                                           "X1 d g 0 $(model)"};
const char* const kInputCapacitanceDepletion[] = {"VD d 0 DC $(P*VDS)", "VG g 0 DC $(VGSth*2) AC 1",
                                                  "X1 d g 0 $(model)"};
const char* const kReverseCapacitanceDepletion[] = {"VD d 0 DC $(P*VDS) AC 1",
                                                    "VG g 0 DC $(VGSth*2)", "X1 d g 0 $(model)"};
// The body diode at IDmax from source to drain, the channel off: the gate
// on the source, or for a depletion device at twice the threshold.
const char* const kBodyDiode[] = {"I1 0 s DC $(P*IDmax)", "X1 0 s s $(model)"};
const char* const kBodyDiodeDepletion[] = {"I1 0 s DC $(P*IDmax)", "VG g s DC $(VGSth*2)",
                                           "X1 0 g s $(model)"};

// The capacitance as a bridge in series mode reads it, from the impedance
// the source sees (or the transfer impedance, for Crss): C = 1 / (2 pi f
// |Im Z|). The gate resistor RG, which sets the switching times, lies in
// series with the gate capacitances and leaves this reading alone.
constexpr const char* kGateCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VG))))";
constexpr const char* kDrainCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VD))))";

// gFS and gos on transfer curves at VDS 10 V (half the rating for a part
// rated below 20 V); the gate sweep spans the threshold up to IDmax or ID,
// whichever is larger (set_gate_sweep).
devices::TransferSetup transfer_setup(const check::Subject& subject) {
  devices::TransferSetup setup;
  setup.sign = subject.p_device ? -1 : 1;
  setup.output_source = "vd";
  setup.output_voltage = std::min(10.0, check::row_in_si(subject, kBv) / 2);
  const double threshold = setup.sign * check::row_in_si(subject, kVth);  // as an N device
  devices::set_gate_sweep(
      setup, threshold, check::row_in_si(subject, kGfs),
      std::max(check::row_in_si(subject, kIdMax), check::row_in_si(subject, kId)));
  return setup;
}

check::Reading read_gfs(const check::Subject& subject, const check::Simulator& sim) {
  return devices::transconductance(sim, transfer_setup(subject), check::row_in_si(subject, kId));
}

// LAMBDA is gos / IDmax: the output conductance at the rated current.
check::Reading read_gos(const check::Subject& subject, const check::Simulator& sim) {
  return devices::output_conductance(sim, transfer_setup(subject),
                                     check::row_in_si(subject, kIdMax));
}

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVth,
     .condition = "VDS = VGS, ID = 250 uA",
     .circuit = kThresholdJoined,
     .analysis = ".dc VX 0 $(P*20) $(P*0.005)",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "$(-P)*i(VX)",
                .scale = "v(d)",
                .level = "2.5e-4",
                .edge = check::Edge::rising},
     .applies = enhancement,
     .moves = {.parameters = "DMOS.VTO", .low = 1e-3, .high = 100, .slope = 1}},
    {.name = nullptr,
     .row = kVth,
     .condition = "VDS = 5 V, ID = 250 uA",
     .circuit = kThresholdSweep,
     .analysis = ".dc VG $(-P*20) 0 $(P*0.005)",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "$(-P)*i(VD)",
                .scale = "v(g)",
                .level = "2.5e-4",
                .edge = check::Edge::rising},
     .applies = depletion,
     .moves = {.parameters = "DMOS.VTO", .low = 1e-3, .high = 100, .slope = 1}},
    {.name = nullptr,
     .row = kRdsOn,
     .condition = "VGS = 10 V, ID = $(IDmax/2)",
     .circuit = kOnResistance,
     .analysis = ".dc VX 0 2 0.0005",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "$(-P)*i(BD)",
                .scale = "$(P)*v(d)/$(IDmax/2)",
                .level = "$(IDmax/2)",
                .edge = check::Edge::rising},
     .applies = enhancement,
     .moves = {.parameters = "value(RD)", .low = 1e-6, .high = 1e6, .slope = 0.6}},
    {.name = nullptr,
     .row = kRdsOn,
     .condition = "VGS = 0, ID = $(IDmax/2)",
     .circuit = kOnResistanceDepletion,
     .analysis = ".dc VD 0 $(P*rDSon*IDmax*5) $(P*rDSon*IDmax/400)",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "$(-P)*i(VD)",
                .scale = "$(P)*v(d)/$(IDmax/2)",
                .level = "$(IDmax/2)",
                .edge = check::Edge::rising},
     .applies = depletion,
     .moves = {.parameters = "value(RD)", .low = 1e-6, .high = 1e6, .slope = 0.6}},
    {.name = nullptr,
     .row = kGfs,
     .condition = "VDS = $(@), ID = $(ID)",
     .circuit = kTransfer,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "V", .custom = read_gfs},
     .moves = {.parameters = "DMOS.KP", .low = 1e-6, .high = 1e6, .slope = 0.5}},
    {.name = nullptr,
     .row = kGos,
     .condition = "VDS = $(@), ID = $(IDmax)",
     .circuit = kTransfer,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "V", .custom = read_gos},
     .moves = {.parameters = "DMOS.ETA", .low = 1e-6, .high = 10, .slope = 0.8}},
    {.name = nullptr,
     .row = kCiss,
     .condition = "VDS = $(VDS), VGS = 0, 1 MHz",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kGateCapacitance},
     .applies = enhancement,
     .moves = {.parameters = "value(CGS)", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCiss,
     .condition = "VDS = $(VDS), VGS = $(VGSth*2), 1 MHz",
     .circuit = kInputCapacitanceDepletion,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kGateCapacitance},
     .applies = depletion,
     .moves = {.parameters = "value(CGS)", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCoss,
     .condition = "VDS = $(VDS), VGS = 0, 1 MHz",
     .circuit = kOutputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kDrainCapacitance},
     .applies = enhancement,
     .moves = {.parameters = "DSUB.CJO", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCoss,
     .condition = "VDS = $(VDS), VGS = $(VGSth*2), 1 MHz",
     .circuit = kReverseCapacitanceDepletion,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kDrainCapacitance},
     .applies = depletion,
     .moves = {.parameters = "DSUB.CJO", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCrss,
     .condition = "VDS = $(VDS), VGS = 0, 1 MHz",
     .circuit = kReverseCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kGateCapacitance},
     .applies = enhancement,
     .moves = {.parameters = "value(CGD)", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCrss,
     .condition = "VDS = $(VDS), VGS = $(VGSth*2), 1 MHz",
     .circuit = kReverseCapacitanceDepletion,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kGateCapacitance},
     .applies = depletion,
     .moves = {.parameters = "value(CGD)", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kVsd,
     .condition = "IS = $(IDmax), VGS = 0",
     .circuit = kBodyDiode,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(s)"},
     .applies = enhancement,
     .moves = {.parameters = "DSUB.IS", .low = 1e-30, .high = 1, .slope = -0.03}},
    {.name = nullptr,
     .row = kVsd,
     .condition = "IS = $(IDmax), VGS = $(VGSth*2)",
     .circuit = kBodyDiodeDepletion,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(s)"},
     .applies = depletion,
     .moves = {.parameters = "DSUB.IS", .low = 1e-30, .high = 1, .slope = -0.03}},
};

// Channel code 2 is P.
const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kChannel, .p_codes = {kChoiceP}}};

// The curves. Gate voltages are shown with the sign VGS(th) has. The
// transfer curve from 2 V below VGS(th) to 10 V beyond it at the check's
// VDS (10 V, half the rating below 20 V); the output curves at 1, 2 and 4 V
// beyond VGS(th) and at VGS 10 V (0 for a depletion device) up to five times
// rDS(on) x IDmax; the on resistance VDS / ID with ID forced from IDmax /
// 100 to 2 x IDmax; the capacitances at 1 MHz over VDS from V(BR)DSS / 500
// to 0.9 x V(BR)DSS (below the body diode's breakdown), read as the check reads them; the body
// diode. Where the check takes a depletion device with its gate at twice VGS(th) (off), so do the
// curves.
const char* const kTransferFamily[] = {
    "BG g 0 V = $(VGSth)+$(P)*v(sw)",
    "VD# d# 0 DC $(P*@level)",
    "X# d# g 0 $(model)",
};
// As the check's on resistance: over the first half of the sweep the gates
// rise with the drains at 0 V, over the second the drains rise.
const char* const kOutputFamily[] = {
    "BD d 0 V = $(P*rDSon*IDmax*5)*max(v(sw)-1,0)",
    "BG# g# 0 V = $(@level)*min(v(sw),1)",
    "VM# d d# DC 0",
    "X# d# g# 0 $(model)",
};
const char* const kOnResistanceCurve[] = {
    "BID 0 d I = $(P)*pow(10, v(sw))",
    "VG g 0 DC $(P*10)",
    "X1 d g 0 $(model)",
};
const char* const kOnResistanceCurveDepletion[] = {"BID 0 d I = $(P)*pow(10, v(sw))",
                                                   "X1 d 0 0 $(model)"};
const char* const kInputCapacitanceCopies[] = {"VD# d# 0 DC $(P*@x)", "VG# g# 0 DC 0 AC 1",
                                               "X# d# g# 0 $(model)"};
const char* const kOutputCapacitanceCopies[] = {"VD# d# 0 DC $(P*@x) AC 1", "X# d# 0 0 $(model)"};
const char* const kReverseCapacitanceCopies[] = {"VD# d# 0 DC $(P*@x) AC 1", "VG# g# 0 DC 0",
                                                 "X# d# g# 0 $(model)"};
const char* const kInputCapacitanceCopiesDepletion[] = {
    "VD# d# 0 DC $(P*@x)", "VG# g# 0 DC $(VGSth*2) AC 1", "X# d# g# 0 $(model)"};
const char* const kReverseCapacitanceCopiesDepletion[] = {
    "VD# d# 0 DC $(P*@x) AC 1", "VG# g# 0 DC $(VGSth*2)", "X# d# g# 0 $(model)"};
const char* const kBodyDiodeCurve[] = {"BIS 0 s I = $(P)*pow(10, v(sw))", "X1 0 s s $(model)"};
const char* const kBodyDiodeCurveDepletion[] = {"BIS 0 s I = $(P)*pow(10, v(sw))",
                                                "VG g s DC $(VGSth*2)", "X1 0 g s $(model)"};
constexpr const char* kCopyGateCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VG#))))";
constexpr const char* kCopyDrainCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VD#))))";

std::vector<double> transfer_levels(const check::Subject& subject) {
  return {transfer_setup(subject).output_voltage};
}

std::vector<double> output_levels(const check::Subject& subject) {
  const double threshold = check::row_in_si(subject, kVth);
  const double sign = subject.p_device ? -1 : 1;
  std::vector<double> levels = {threshold + sign, threshold + 2 * sign, threshold + 4 * sign};
  const double last = depletion(subject) ? 0 : 10 * sign;
  if (std::fabs(last) > std::fabs(levels.back())) levels.push_back(last);
  return levels;
}

const check::MarkSpec kTransferMarks[] = {
    {.figure = "VGS(th)", .x = "$(VGSth)", .y = "2.5e-4", .crossing = true}};
const check::MarkSpec kOutputMarks[] = {{.figure = "rDS(on)",
                                         .x = "$(rDSon*IDmax/2)",
                                         .y = "$(IDmax/2)",
                                         .level = "$(P*10)",
                                         .checked = false}};
const check::MarkSpec kOnResistanceMarks[] = {
    {.figure = "rDS(on)", .x = "$(IDmax/2)", .y = "$(rDSon)"}};
const check::MarkSpec kInputCapacitanceMarks[] = {
    {.figure = "Ciss", .x = "$(VDS)", .y = "$(Ciss)"}};
const check::MarkSpec kOutputCapacitanceMarks[] = {
    {.figure = "Coss", .x = "$(VDS)", .y = "$(Coss)"}};
const check::MarkSpec kReverseCapacitanceMarks[] = {
    {.figure = "Crss", .x = "$(VDS)", .y = "$(Crss)"}};
const check::MarkSpec kBodyDiodeMarks[] = {{.figure = "VSD", .x = "$(IDmax)", .y = "$(VSD)"}};

constexpr check::AxisSpec kCapacitanceVoltage = {"VDS", "V", check::AxisScale::logarithmic};
constexpr check::SampleSpec kCapacitanceSamples = {.kind = check::Sampling::copies,
                                                   .from = "$(VBRDSS/500)",
                                                   .to = "$(VBRDSS*0.9)",
                                                   .count = 21,
                                                   .logarithmic = true};
constexpr check::SampleSpec kOnResistanceSamples = {
    .from = "$(IDmax/100)", .to = "$(IDmax*2)", .count = 41, .logarithmic = true};
constexpr check::SampleSpec kBodyDiodeSamples = {
    .from = "$(IDmax/1000)", .to = "$(IDmax*2)", .count = 41, .logarithmic = true};

const check::CurveSpec kCurves[] = {
    transfer_curve("ID(VGS)", "VGS", "ID", "", kTransferFamily,
                   {.from = "-2", .to = "10", .count = 241}, "v(g)", "abs(i(VD#))",
                   {.levels = transfer_levels, .quantity = "VDS", .unit = "V"}, kTransferMarks),
    output_curve("ID(VDS)", "VDS", "ID", kOutputFamily, {.from = "0", .to = "2", .count = 101},
                 "$(P)*v(d)", {.levels = output_levels, .quantity = "VGS", .unit = "V"},
                 kOutputMarks),
    on_resistance_curve("VGS = 10 V", kOnResistanceCurve, kOnResistanceSamples, kOnResistanceMarks,
                        enhancement),
    on_resistance_curve("VGS = 0", kOnResistanceCurveDepletion, kOnResistanceSamples,
                        kOnResistanceMarks, depletion),
    check::capacitance_curve("Ciss(VDS)", "VGS = 0, 1 MHz", kCapacitanceVoltage, "Ciss",
                             kInputCapacitanceCopies, kCapacitanceSamples, kCopyGateCapacitance,
                             kInputCapacitanceMarks, enhancement),
    check::capacitance_curve("Ciss(VDS)", "VGS = $(VGSth*2), 1 MHz", kCapacitanceVoltage, "Ciss",
                             kInputCapacitanceCopiesDepletion, kCapacitanceSamples,
                             kCopyGateCapacitance, kInputCapacitanceMarks, depletion),
    check::capacitance_curve("Coss(VDS)", "VGS = 0, 1 MHz", kCapacitanceVoltage, "Coss",
                             kOutputCapacitanceCopies, kCapacitanceSamples, kCopyDrainCapacitance,
                             kOutputCapacitanceMarks, enhancement),
    check::capacitance_curve("Coss(VDS)", "VGS = $(VGSth*2), 1 MHz", kCapacitanceVoltage, "Coss",
                             kReverseCapacitanceCopiesDepletion, kCapacitanceSamples,
                             kCopyDrainCapacitance, kOutputCapacitanceMarks, depletion),
    check::capacitance_curve("Crss(VDS)", "VGS = 0, 1 MHz", kCapacitanceVoltage, "Crss",
                             kReverseCapacitanceCopies, kCapacitanceSamples, kCopyGateCapacitance,
                             kReverseCapacitanceMarks, enhancement),
    check::capacitance_curve("Crss(VDS)", "VGS = $(VGSth*2), 1 MHz", kCapacitanceVoltage, "Crss",
                             kReverseCapacitanceCopiesDepletion, kCapacitanceSamples,
                             kCopyGateCapacitance, kReverseCapacitanceMarks, depletion),
    body_diode_curve("VGS = 0", kBodyDiodeCurve, kBodyDiodeSamples, kBodyDiodeMarks, enhancement),
    body_diode_curve("VGS = $(VGSth*2)", kBodyDiodeCurveDepletion, kBodyDiodeSamples,
                     kBodyDiodeMarks, depletion),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kPowerMosfet = {
    .kind_name = "POWER MOSFET",
    .device_index = 7,
    .help_file = "ZV24PMF.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 38,
    .last_text_row = 4,
    .separator_line = 18,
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
