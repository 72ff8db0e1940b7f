#include "devices/igbt.h"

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
using platform::checked_log;
using platform::checked_pow;
using platform::checked_sqrt;
using worksheet::adjusted;
using worksheet::row_value;
using worksheet::sheet;

const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (IRGBC40U)", "", "Affects:", "name"},
    {"MANUFACTURER (IR, Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Channel Type (N/P)", "", "VTO", "channel"},
    {"NOTE (user, fast, TO-220, etc.)", "", "", "note"},
    {"Collector-to-Emitter Breakdown Volt,BVCES", "V.", "BV in DO", "BVCES"},
    {"Emitter-to-Collector Breakdown Volt,BVECS", "V.", "BV in DE", "BVECS"},
    {"Max. Continuous Collector Current, ICmax", "A.", "All Parameters", "ICmax"},
    {"C-to-E Saturation Voltage, VCE(on)", "V.", "RC, RE", "VCE(on)"},
    {"at (Maximum) Test Current, IC(on)", "A.", "", "IC(on)"},
    {"and (Maximum) Bias, VGE(on)", "V.", "", "VGE(on)"},
    {"Gate Threshold Voltage, VGE(th)", "V.", "VTO", "VGE(th)"},
    {"Forward Transconductance, gfe", "S.", "KP", "gfe"},
    {"at (ICmax/2) Current, IC", "A.", "", "IC"},
    {"Output Conductance, goe", "mmohs", "ETA", "goe"},
    {"Capacitance Test Voltage, VCE", "V.", "(above VCT)", "VCE"},
    {"Input Capacitance, Cies", "pF.", "CGE", "Cies"},
    {"Output capacitance, Coes", "pF.", "CBD (CJO in DO)", "Coes"},
    {"Reverse Transfer Capacitance, Cres", "pF.", "CGD (CJO in DR)", "Cres"},
    {"Capacitance Transition Voltage, VCT", "V.", "ELV offset (0=none)", "VCT"},
    {"Capacitance Shift in Cres at VCT, (C1/C2)", "", "DLV multiplier", "C1/C2"},
    {"Resistance for Switching Tests, Rgen", "ohms", "RG", "Rgen"},
    {"Turn-Off Delay Time, td(off)", "ns.", "RG", "td(off)"},
    {"Fall Time, tf", "ns.", "TF", "tf"},
    {"Current Step at Turn-Off, (I2/I1)", "", "BF (.7 to .9)", "I2/I1"},
    {"Emitter Lead Inductance, Le", "nH.", "LE (0=none)", "Le"},
};

// Row 2 by its first letter: P, anything else N.
const worksheet::ChoiceRow kChoices[] = {
    {2, {{"N", 1}, {"P", 2}}},
};

enum Row {
  kName = 0,
  kChannel = 2,
  kNote = 3,
  kBvces = 4,
  kBvecs = 5,
  kIcMax = 6,
  kVceOn = 7,
  kIcOn = 8,
  kVgeOn = 9,
  kVth = 10,
  kGfe = 11,
  kIc = 12,
  kGoe = 13,
  kVce = 14,
  kCies = 15,
  kCoes = 16,
  kCres = 17,
  kVct = 18,
  kShift = 19,  // C1/C2
  kRgen = 20,
  kTdOff = 21,
  kTf = 22,
  kCurrentStep = 23,  // I2/I1
  kLe = 24,
};

constexpr int kChoiceP = 2;  // entered[2]: P-channel

// Fixed model constants.
constexpr long double kThermalVoltage = 0.0259L;          // V
constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt
constexpr long double kNF = 1.2L;                         // QOUT emission coefficient
constexpr long double kDrVJ = 1, kDrM = 0.82L;            // DR junction
constexpr long double kDoVJ = 1, kDoM = 0.7L;             // DO junction
// The correction taken off Cres before it is carried back to zero bias in
// DR. None is taken: the gate-collector diode then has the same form as the
// gate-drain diode of the power MOSFET, Cres x (1 + VCE / VJ) ^ M.
constexpr long double kDrCorrection = 0;  // farads

// The subcircuit's quantities, in SI units, as the last pass left them.
struct IgbtModel {
  bool p_channel = false;
  double bvces = 600, bvecs = 15, icmax = 40;  // V, V, A
  double vct = 0;                              // V (row 18)
  long double shift = 0;                       // C1/C2 - 1, the DLV area factor
  long double vto = 0, kp = 0, vmax = 0, theta = 0, eta = 0;
  long double bf = 0, tf = 0, is = 0, cje = 0;
  long double rc = 0, re = 0, rg = 0;
  long double cge = 0, cgd = 0;        // farads
  long double dr_cjo = 0, do_cjo = 0;  // farads
  long double diode_is = 0;            // DR, DO and DE
  long double le = 0;                  // henries; 0: no inductor
};

IgbtModel model;

// The signed value of a row whose sign follows the channel on every pass:
// minus its magnitude for a P-channel device, the magnitude otherwise.
double signed_for_channel(int k) {
  const double magnitude = std::fabs(sheet.values[k]);
  sheet.values[k] = model.p_channel ? -magnitude : magnitude;
  return sheet.values[k];
}

void text_rows() {
  worksheet::default_part_name("IRGBC40U");
  worksheet::carry_manufacturer();
  model.p_channel = sheet.entered[kChannel] == kChoiceP;
  worksheet::set_row_text(kChannel, model.p_channel ? "P" : "N");
  worksheet::carry_note(kNote);
}

// The rows the formulas use, as the pass has read and checked them
// (capacitances in farads, td(off) in seconds).
struct IgbtRows {
  double icmax = 0, bvces = 0;
  double vce_on = 0, ic_on = 0, vge_on = 0, gfe = 0, ic = 0, goe = 0;
  long double vto_magnitude = 0;
  double vce = 0;
  long double cies_f = 0, coes_f = 0, cres_f = 0;
  double rgen = 0;
  long double td_off_s = 0;
};

// BVCES, BVECS and ICmax.
void rating_rows(IgbtRows& r) {
  double bvces = row_value(kBvces, 600);
  if (bvces < 1) bvces = adjusted(kBvces, 600);
  model.bvces = r.bvces = bvces;

  double bvecs = row_value(kBvecs, 15);
  if (bvecs < 1) bvecs = adjusted(kBvecs, 15);
  model.bvecs = bvecs;

  double icmax = row_value(kIcMax, 40);
  if (icmax < 0.001) icmax = adjusted(kIcMax, 40);
  model.icmax = r.icmax = icmax;
}

// The on-state point, the gate voltages (VTO) and the transconductance
// and output conductance.
void on_state_rows(IgbtRows& r) {
  const double icmax = r.icmax;
  double vce_on = row_value(kVceOn, 2.7L);
  if (vce_on < 0.001) vce_on = adjusted(kVceOn, 1.5);
  r.vce_on = vce_on;

  double ic_on = row_value(kIcOn, icmax);
  if (ic_on < 0.1L * icmax) ic_on = adjusted(kIcOn, icmax);
  r.ic_on = ic_on;

  row_value(kVgeOn, 15);
  if (std::fabs(sheet.values[kVgeOn]) < 1) adjusted(kVgeOn, 15);
  r.vge_on = signed_for_channel(kVgeOn);

  row_value(kVth, 4.8L);
  if (std::fabs(sheet.values[kVth]) < 0.1) adjusted(kVth, 5.2L);
  model.vto = signed_for_channel(kVth);
  r.vto_magnitude = std::fabs(model.vto);

  double gfe = row_value(kGfe, 0.35L * icmax);
  if (gfe < 0.0001L * icmax) gfe = adjusted(kGfe, 0.35L * icmax);
  r.gfe = gfe;

  double ic = row_value(kIc, 0.5L * icmax);
  if (ic < 0.0005L * icmax) ic = adjusted(kIc, 0.5L * icmax);
  r.ic = ic;

  const long double goe_default = checked_div(1204.0L * icmax, r.bvces);
  double goe = row_value(kGoe, goe_default);  // mmohs
  if (goe < checked_div(icmax, r.bvces)) goe = adjusted(kGoe, goe_default);
  r.goe = goe;
}

// Capacitances, pF in the rows, farads in r; the transition at VCT.
void capacitance_rows(IgbtRows& r) {
  double vce = row_value(kVce, 30);
  if (vce < 1) vce = adjusted(kVce, 30);
  r.vce = vce;

  const long double c0 = checked_div(193.0L * std::fabs(r.icmax), r.vto_magnitude + 0.2L);
  double cies = row_value(kCies, c0);
  if (cies < 0.001L * c0) cies = adjusted(kCies, c0);
  r.cies_f = 1e-12L * cies;

  double coes = row_value(kCoes, 0.136L * cies);
  if (coes < 0.0001L * cies) coes = adjusted(kCoes, 0.136L * cies);
  r.coes_f = 1e-12L * coes;

  double cres = row_value(kCres, 0.031L * coes + 1);
  if (cres < 0.0003L * coes) cres = adjusted(kCres, 0.031L * coes + 1);
  if (cres > 0.9L * coes) cres = adjusted(kCres, 0.031L * coes + 1);
  r.cres_f = 1e-12L * cres;

  // The transition: below VCT the gate-collector capacitance grows by C1/C2.
  // Unusable figures leave the factor at 1 (no transition network).
  model.vct = row_value(kVct, 19);
  row_value(kShift, 14);
  if (sheet.values[kShift] < 1.1 || model.vct < 1) sheet.values[kShift] = 1;
  model.shift = sheet.values[kShift] - 1.0L;
}

// The switching rows: Rgen, td(off), tf and the current step at turn-off.
void switching_rows(IgbtRows& r) {
  double rgen = row_value(kRgen, 10);
  if (rgen < 0.01) rgen = adjusted(kRgen, 10);
  r.rgen = rgen;

  const long double root_icmax = checked_sqrt(r.icmax);
  double td_off = row_value(kTdOff, 23 * root_icmax);  // ns
  if (td_off < 0.02L * root_icmax) td_off = adjusted(kTdOff, 23 * root_icmax);
  r.td_off_s = 1e-9L * td_off;

  double tf = row_value(kTf, 0.67L * td_off);  // ns
  if (tf < 0.0006L * td_off) tf = adjusted(kTf, 0.67L * td_off);
  model.tf = 2.5e-10L * tf;

  double step = row_value(kCurrentStep, 0.836L);
  if (step > 0.98) step = adjusted(kCurrentStep, 0.836L);
  if (step < 0.5) step = adjusted(kCurrentStep, 0.836L);
  model.bf = checked_div(1, 1 - step) - 1;
}

// The driving MOS transistor.
void mos_transistor(const IgbtRows& r) {
  model.eta = checked_div(0.001L * r.goe, r.icmax);
  model.vmax = 509.0L * r.bvces + 94444;
  model.theta = r.vto_magnitude > 3 ? checked_div(0.24L, r.vto_magnitude) : 0.08L;
  const long double kp_factor = checked_div(137000, model.vmax) + 1.35L + 4.2L * model.theta;
  model.kp = checked_div(0.7L * kp_factor * r.gfe * r.gfe, (model.bf + 1) * r.ic);
}

// The junctions of the capacitances: DR (gate-collector, with the
// transition), DO (collector-emitter) and the gate-emitter capacitance.
// Cres must stay below most of Cies and of Coes; it is compared in farads
// after the adjustments above. False when Cres is refused.
bool capacitance_network(const IgbtRows& r) {
  if (r.cres_f > 0.9L * r.cies_f) {
    worksheet::reject_entry(kCres);
    return false;
  }
  model.dr_cjo = (r.cres_f - kDrCorrection) * checked_pow(1 + r.vce / kDrVJ, kDrM);
  model.cgd = sheet.values[kShift] * model.dr_cjo;
  if (r.cres_f > 0.9L * r.coes_f) {
    worksheet::reject_entry(kCres);
    return false;
  }
  long double do_c = r.coes_f - r.cres_f;
  if (do_c < r.cres_f) do_c = r.cres_f;
  model.do_cjo = do_c * checked_pow(1 + r.vce / kDoVJ, kDoM);
  model.cje = model.cgd + model.do_cjo;
  model.cge = r.cies_f - r.cres_f;
  return true;
}

// The gate resistance that gives the turn-off delay at the test
// resistance; the emitter lead inductance.
void gate_resistance(const IgbtRows& r) {
  model.rg =
      checked_div(r.vto_magnitude * 2 * r.td_off_s, std::fabs(r.vge_on) * (r.cies_f + model.cgd)) -
      r.rgen;
  const long double rg_floor = checked_div(150, r.icmax);
  if (model.rg < rg_floor) model.rg = rg_floor;

  const double le = row_value(kLe, 7.5L);  // nH
  model.le = 1e-9L * le;
}

// The output transistor from the on-state point: IS from a base-emitter
// voltage Vx that grows with VCE(on), the rest of VCE(on) in RC and RE.
// False when VCE(on) is refused.
bool output_transistor(const IgbtRows& r) {
  const double vce_on = r.vce_on, ic_on = r.ic_on;
  const long double vx = checked_div(vce_on, 4.4L * ic_on / r.icmax + 2.2L) + 0.5L;
  model.is = checked_div(0.0174L * ic_on, checked_exp(kReciprocalThermalVoltage * vx / kNF - 1));
  model.diode_is = 0.1L * model.is;
  const long double vbe = kThermalVoltage * kNF * checked_log(checked_div(ic_on, model.is) + 1);
  model.rc = checked_div(0.5L * (vce_on - vbe), ic_on);
  // A gate drive well above the threshold lowers the channel's share.
  if (r.vge_on > 1.4L * model.vto)
    model.rc *= 0.53L * std::fabs(checked_div(r.vge_on - r.vto_magnitude, model.vto));
  if (model.rc < checked_div(0.001L * vce_on, ic_on)) {
    worksheet::reject_entry(kVceOn);
    return false;
  }
  model.re = 0.1L * model.rc;
  return true;
}

worksheet::PassResult pass() {
  text_rows();
  IgbtRows rows;
  rating_rows(rows);
  on_state_rows(rows);
  capacitance_rows(rows);
  switching_rows(rows);
  mos_transistor(rows);
  if (!capacitance_network(rows)) return worksheet::PassResult::restart;
  gate_resistance(rows);
  if (!output_transistor(rows)) return worksheet::PassResult::restart;
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text = sheet.settings.include_specs ? format_text(" %.0fV %.0fA %sS", model.bvces,
                                                               model.icmax, spice(model.tf).c_str())
                                                 : "";
  const char* name = sheet.row_texts[kName].c_str();
  const bool p = model.p_channel;
  const bool with_le = model.le != 0;
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line("IGBTs", "No Diode");
  lines[1] = p ? "*SYM=IGBTP" : "*SYM=IGBT";
  lines[2] = format_text(".SUBCKT %-8s 71 72 73", name);
  lines[3] = "*     TERMINALS:  C  G  E";
  lines[4] = "Q1  83 81 85     QOUT";
  lines[5] = "M1  81 82 83 83  MFIN L=1U W=1U";
  lines[6] = p ? "DSD 81 83  DO" : "DSD 83 81  DO";
  lines[7] = p ? "DBE 81 85  DE" : "DBE 85 81  DE";
  lines[8] = format_text("RC  85 71  %s", spice(model.rc).c_str());
  // Without the inductor RE ends on the emitter terminal itself.
  lines[9] = format_text(with_le ? "RE  83 74  %s" : "RE  83 73  %s", spice(model.re).c_str());
  lines[10] = format_text("RG  72 82  %s", spice(model.rg).c_str());
  lines[11] = format_text("CGE 82 83  %s", spice(model.cge).c_str());
  lines[12] = p ? "EGD 91  0 81 82  1" : "EGD 91  0 82 81  1";
  lines[13] = "VFB 93  0  0";
  lines[14] = p ? "FFB 81 82  VFB  1" : "FFB 82 81  VFB  1";
  lines[15] = format_text("CGD 92 93  %s", spice(model.cgd).c_str());
  lines[16] = "R1  92  0  1";
  lines[17] = "D1  91 92  DLIM";
  lines[18] = "DHV 94 93  DR";
  lines[19] = "R2  91 94  1";
  lines[20] = "D2  94  0  DLIM";
  const int k = with_le ? 1 : 0;
  if (with_le) lines[21] = format_text("LE  73 74  %s", spice(model.le).c_str());
  const bool transition = model.vct > 0.01 && model.shift > 0.01L;
  const int n = transition ? 5 : 0;
  if (transition) {
    lines[21 + k] = format_text("DLV 94 95  DR %s", spice(model.shift).c_str());
    lines[22 + k] = "RLV 95  0  1";
    lines[23 + k] =
        format_text(p ? "ESD 96 93  POLY(1) 81 83 %s  1" : "ESD 96 93  POLY(1) 83 81 %s  1",
                    spice(model.vct).c_str());
    lines[24 + k] = "MLV 95 96 93 93  SW";
    lines[25 + k] = format_text(".MODEL SW NMOS (LEVEL=%s VTO=0 KP=5)", spice(3).c_str());
  }
  const int b = 21 + k + n;
  lines[b] =
      format_text(".MODEL QOUT %s (IS=%s NF=%s BF=%s CJE=%s TF=%s XTB=1.3)", p ? "NPN" : "PNP",
                  spice(model.is).c_str(), spice(kNF).c_str(), spice(model.bf).c_str(),
                  spice(model.cje).c_str(), spice(model.tf).c_str());
  const std::string level =
      format_text("%s VMAX=%s THETA=%s ETA=%s", spice(3).c_str(), spice(model.vmax).c_str(),
                  spice(model.theta).c_str(), spice(model.eta).c_str());
  lines[b + 1] =
      format_text(".MODEL MFIN %sMOS (LEVEL=%s VTO=%s KP=%s)", sheet.row_texts[kChannel].c_str(),
                  level.c_str(), spice(model.vto).c_str(), spice(model.kp).c_str());
  lines[b + 2] =
      format_text(".MODEL DR D (IS=%s CJO=%s VJ=%s M=%s)", spice(model.diode_is).c_str(),
                  spice(model.dr_cjo).c_str(), spice(kDrVJ).c_str(), spice(kDrM).c_str());
  lines[b + 3] =
      format_text(".MODEL DO D (IS=%s BV=%s CJO=%s VJ=%s M=%s)", spice(model.diode_is).c_str(),
                  spice(model.bvces - 0.7L).c_str(), spice(model.do_cjo).c_str(),
                  spice(kDoVJ).c_str(), spice(kDoM).c_str());
  lines[b + 4] = format_text(".MODEL DE D (IS=%s BV=%s N=2)", spice(model.diode_is).c_str(),
                             spice(model.bvecs).c_str());
  lines[b + 5] = ".MODEL DLIM D (IS=100N)";
  lines[b + 6] = ".ENDS";
  sheet.listing.last_line = b + 6;
}

// The model check: each figure's test circuit, with the collector on node
// c and the gate on g, the emitter grounded (the subcircuit's terminals are
// collector, gate, emitter). Biases go through $(P), so a P-channel device
// is biased the other way round; the threshold is read with the sign its
// row shows, the other figures as magnitudes.

// Gate and collector joined and swept from 0 to twice the threshold: the
// voltage at which the collector current passes 250 uA. A swept voltage
// reaches every point from the one before, where a forced current would
// leave the simulator to find the threshold from nothing.
const char* const kThresholdJoined[] = {"VX c 0 DC 0", "X1 c c 0 $(model)"};
// The on-state as a curve tracer takes it, in one sweep of x from 0 to 2:
// first the gate rises to VGE(on) with the collector at 0 V, then the
// collector rises to five times VCE(on); VCE(on) is read where the
// collector current passes IC(on). Every point follows from the one before,
// starting with the device switched off.
const char* const kOnState[] = {
    "VX x 0 DC 0",
    "BG g 0 V = $(VGEon)*min(v(x),1)",
    "BC c 0 V = $(P*VCEon*5)*max(v(x)-1,0)",
    "X1 c g 0 $(model)",
};
// The collector held by VC, the gate swept by VG (see transfer_sweep.h).
const char* const kTransfer[] = {"VC c 0 DC 0", "VG g 0 DC 0", "X1 c g 0 $(model)"};
// Capacitances at VCE and 1 MHz with VGE = 0, the terminals that are not
// measured AC-grounded as a capacitance bridge holds them: Cies gate to
// emitter with the collector grounded for AC, Coes collector to emitter
// with the gate on the emitter, Cres from the collector to the gate
// (emitter grounded).
const char* const kInputCapacitance[] = {"VC c 0 DC $(P*VCE)", "VG g 0 DC 0 AC 1",
                                         "X1 c g 0 $(model)"};
const char* const kOutputCapacitance[] = {"VC c 0 DC $(P*VCE) AC 1", "X1 c 0 0 $(model)"};
const char* const kReverseCapacitance[] = {"VC c 0 DC $(P*VCE) AC 1", "VG g 0 DC 0",
                                           "X1 c g 0 $(model)"};

// The capacitance as a bridge in series mode reads it, from the impedance
// the source sees (or the transfer impedance, for Cres): C = 1 / (2 pi f
// |Im Z|). The gate resistor RG, which sets the switching times, lies in
// series with the gate capacitances and leaves this reading alone.
constexpr const char* kGateCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VG))))";
constexpr const char* kCollectorCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VC))))";

// gfe and goe on transfer curves at VCE 10 V (half the rating for a part
// rated below 20 V); the gate sweep spans the threshold up to ICmax or IC,
// whichever is larger (set_gate_sweep).
devices::TransferSetup transfer_setup(const check::Subject& subject) {
  devices::TransferSetup setup;
  setup.sign = subject.p_device ? -1 : 1;
  setup.output_source = "vc";
  setup.output_voltage = std::min(10.0, check::row_in_si(subject, kBvces) / 2);
  devices::set_gate_sweep(
      setup, std::fabs(check::row_in_si(subject, kVth)), check::row_in_si(subject, kGfe),
      std::max(check::row_in_si(subject, kIcMax), check::row_in_si(subject, kIc)));
  return setup;
}

check::Reading read_gfe(const check::Subject& subject, const check::Simulator& sim) {
  return devices::transconductance(sim, transfer_setup(subject), check::row_in_si(subject, kIc));
}

// ETA is goe / ICmax: the output conductance at the rated current.
check::Reading read_goe(const check::Subject& subject, const check::Simulator& sim) {
  return devices::output_conductance(sim, transfer_setup(subject),
                                     check::row_in_si(subject, kIcMax));
}

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVth,
     .condition = "VCE = VGE, IC = 250 uA",
     .circuit = kThresholdJoined,
     .analysis = ".dc VX 0 $(VGEth*2) $(VGEth/1000)",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "$(-P)*i(VX)",
                .scale = "v(c)",
                .level = "2.5e-4",
                .edge = check::Edge::rising},
     .moves = {.parameters = "MFIN.VTO", .low = 1e-3, .high = 100, .slope = 1}},
    {.name = nullptr,
     .row = kVceOn,
     .condition = "IC = $(ICon), VGE = $(VGEon)",
     .circuit = kOnState,
     .analysis = ".dc VX 0 2 0.0005",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "$(-P)*i(BC)",
                .scale = "$(P)*v(c)",
                .level = "$(ICon)",
                .edge = check::Edge::rising},
     .moves = {.parameters = "value(RC) value(RE)", .low = 1e-7, .high = 1e6, .slope = 0.3}},
    {.name = nullptr,
     .row = kGfe,
     .condition = "VCE = $(@), IC = $(IC)",
     .circuit = kTransfer,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "V", .custom = read_gfe},
     .moves = {.parameters = "MFIN.KP", .low = 1e-6, .high = 1e6, .slope = 0.5}},
    {.name = nullptr,
     .row = kGoe,
     .condition = "VCE = $(@), IC = $(ICmax)",
     .circuit = kTransfer,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "V", .custom = read_goe},
     .moves = {.parameters = "MFIN.ETA", .low = 1e-6, .high = 10, .slope = 0.8}},
    {.name = nullptr,
     .row = kCies,
     .condition = "VCE = $(VCE), VGE = 0, 1 MHz",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kGateCapacitance},
     .moves = {.parameters = "value(CGE)", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCoes,
     .condition = "VCE = $(VCE), VGE = 0, 1 MHz",
     .circuit = kOutputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kCollectorCapacitance},
     .moves = {.parameters = "DO.CJO", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
    {.name = nullptr,
     .row = kCres,
     .condition = "VCE = $(VCE), VGE = 0, 1 MHz",
     .circuit = kReverseCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kGateCapacitance},
     .moves = {.parameters = "DR.CJO", .low = 1e-15, .high = 1e-3, .slope = 0.9}},
};

// Channel code 2 is P.
const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kChannel, .p_codes = {kChoiceP}}};

// The curves. Gate voltages are shown with the sign VGE(th) has. The
// transfer curve from 2 V below VGE(th) to 12 V beyond it at the check's VCE
// (10 V, half the rating below 20 V); the output curves at 2 and 4 V beyond
// VGE(th) and at VGE(on), up to five times VCE(on), taken as the check
// takes the on-state; the capacitances at
// 1 MHz over VCE from BVCES / 500 to 0.9 x BVCES
// (below the output diode's breakdown), read as the check reads them.
const char* const kTransferFamily[] = {
    "BG g 0 V = $(VGEth)+$(P)*v(sw)",
    "VC# c# 0 DC $(P*@level)",
    "X# c# g 0 $(model)",
};
// As the check's on-state: over the first half of the sweep the gates rise
// with the collectors at 0 V, over the second the collectors rise, so that
// every point is reached from the switched-off device.
const char* const kOutputFamily[] = {
    "BC c 0 V = $(P*VCEon*5)*max(v(sw)-1,0)",
    "BG# g# 0 V = $(@level)*min(v(sw),1)",
    "VM# c c# DC 0",
    "X# c# g# 0 $(model)",
};
const char* const kInputCapacitanceCopies[] = {"VC# c# 0 DC $(P*@x)", "VG# g# 0 DC 0 AC 1",
                                               "X# c# g# 0 $(model)"};
const char* const kOutputCapacitanceCopies[] = {"VC# c# 0 DC $(P*@x) AC 1", "X# c# 0 0 $(model)"};
const char* const kReverseCapacitanceCopies[] = {"VC# c# 0 DC $(P*@x) AC 1", "VG# g# 0 DC 0",
                                                 "X# c# g# 0 $(model)"};
constexpr const char* kCopyGateCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VG#))))";
constexpr const char* kCopyCollectorCapacitance = "1/(2*pi*real(frequency)*abs(imag(1/i(VC#))))";

std::vector<double> transfer_levels(const check::Subject& subject) {
  return {transfer_setup(subject).output_voltage};
}

std::vector<double> output_levels(const check::Subject& subject) {
  const double threshold = check::row_in_si(subject, kVth);
  const double on = check::row_in_si(subject, kVgeOn);
  const double sign = subject.p_device ? -1 : 1;
  std::vector<double> levels = {threshold + 2 * sign, threshold + 4 * sign};
  if (std::fabs(on) > std::fabs(levels.back())) levels.push_back(on);
  return levels;
}

const check::MarkSpec kTransferMarks[] = {
    {.figure = "VGE(th)", .x = "$(VGEth)", .y = "2.5e-4", .crossing = true}};
const check::MarkSpec kOutputMarks[] = {
    {.figure = "VCE(on)", .x = "$(VCEon)", .y = "$(ICon)", .level = "$(VGEon)", .crossing = true}};
const check::MarkSpec kInputCapacitanceMarks[] = {
    {.figure = "Cies", .x = "$(VCE)", .y = "$(Cies)"}};
const check::MarkSpec kOutputCapacitanceMarks[] = {
    {.figure = "Coes", .x = "$(VCE)", .y = "$(Coes)"}};
const check::MarkSpec kReverseCapacitanceMarks[] = {
    {.figure = "Cres", .x = "$(VCE)", .y = "$(Cres)"}};

constexpr check::AxisSpec kCapacitanceVoltage = {"VCE", "V", check::AxisScale::logarithmic};
constexpr check::SampleSpec kCapacitanceSamples = {.kind = check::Sampling::copies,
                                                   .from = "$(BVCES/500)",
                                                   .to = "$(BVCES*0.9)",
                                                   .count = 21,
                                                   .logarithmic = true};

const check::CurveSpec kCurves[] = {
    transfer_curve("IC(VGE)", "VGE", "IC", "", kTransferFamily,
                   {.from = "-2", .to = "12", .count = 281}, "v(g)", "abs(i(VC#))",
                   {.levels = transfer_levels, .quantity = "VCE", .unit = "V"}, kTransferMarks),
    output_curve("IC(VCE)", "VCE", "IC", kOutputFamily, {.from = "0", .to = "2", .count = 201},
                 "$(P)*v(c)", {.levels = output_levels, .quantity = "VGE", .unit = "V"},
                 kOutputMarks),
    check::capacitance_curve("Cies(VCE)", "VGE = 0, 1 MHz", kCapacitanceVoltage, "Cies",
                             kInputCapacitanceCopies, kCapacitanceSamples, kCopyGateCapacitance,
                             kInputCapacitanceMarks),
    check::capacitance_curve("Coes(VCE)", "VGE = 0, 1 MHz", kCapacitanceVoltage, "Coes",
                             kOutputCapacitanceCopies, kCapacitanceSamples,
                             kCopyCollectorCapacitance, kOutputCapacitanceMarks),
    check::capacitance_curve("Cres(VCE)", "VGE = 0, 1 MHz", kCapacitanceVoltage, "Cres",
                             kReverseCapacitanceCopies, kCapacitanceSamples, kCopyGateCapacitance,
                             kReverseCapacitanceMarks),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kIgbt = {
    .kind_name = "IGBT",
    .device_index = 8,
    .help_file = "ZV24IGBT.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 39,
    .last_text_row = 3,
    .separator_line = 16,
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
