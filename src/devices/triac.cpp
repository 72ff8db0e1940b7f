#include "devices/triac.h"

#include <cfloat>
#include <cmath>

#include "check/curve.h"
#include "check/figure.h"
#include "devices/thyristor_check.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_exp;
using platform::to_stored;
using worksheet::above;
using worksheet::adjusted;
using worksheet::below;
using worksheet::row_value;
using worksheet::sheet;

// The quadrants are named by the polarity of MT2 and of the gate, both
// against MT1; the asterisks of the trigger current rows point to the help.
const worksheet::RowSpec kRows[] = {
    {"(* See HELP)      .SUBCKT Name (X2N5568)", "", "AFFECTS:", "name"},
    {"MANUFACTURER (IR, Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"NOTE (user, fast, TO-220, etc.)", "", "", "note"},
    {"Rated On-State Current RMS, IT(rms)", "A", "All Parameters", "IT"},
    {"Repetitive Peak Off-State Voltage, VDRM", "V", "BV(DZ), RP", "VDRM"},
    {"Forward/Reverse Blocking Current, IDRM", "mA", "IBV(DZ), RP", "IDRM"},
    {"Peak On-State Voltage, VTM", "V", "RT2", "VTM"},
    {"at Current, ITM", "A", "RT2", "ITM"},
    {"* Gate Trigger Current (MT2+, G+), IGT1", "mA", "RGP, RG", "IGT1"},
    {"at Gate Trigger Voltage, VGT1", "V", "RG, N", "VGT1"},
    {"* Gate Trigger Current (MT2+, G-), IGT2", "mA", "RN", "IGT2"},
    {"at Gate Trigger Voltage,  VGT2", "V", "GNP", "VGT2"},
    {"* Gate Trigger Current (MT2-, G-), IGT3", "mA", "RN", "IGT3"},
    {"at Gate Trigger Voltage,  VGT3", "V", "RN, GNN", "VGT3"},
    {"* Gate Trigger Current (MT2-, G+), IGT4", "mA", "GP (0=no operation)", "IGT4"},
    {"at Gate Trigger Voltage,  VGT4", "V", "RP, GP", "VGT4"},
    {"MT2+ Holding Current, IH", "mA", "RGP, RS", "IH+"},
    {"MT2- Holding Current, IH", "mA", "RH", "IH-"},
    {"Turn-On Time (td + tr), t(on)", "us", "TF(NPN)", "t(on)"},
    {"Turn-Off Time, t(off)", "us", "TF(PNP)", "t(off)"},
    {"Rate of Rise of Off-State Voltage, dv/dt", "V/us", "CJC, CJE", "dv/dt"},
};

enum Row {
  kNote = 2,
  kIt = 3,
  kVdrm = 4,
  kIdrm = 5,
  kVtm = 6,
  kItm = 7,
  kIgt1 = 8,
  kVgt1 = 9,
  kIgt2 = 10,
  kVgt2 = 11,
  kIgt3 = 12,
  kVgt3 = 13,
  kIgt4 = 14,
  kVgt4 = 15,
  kIhPlus = 16,
  kIhMinus = 17,
  kTon = 18,
  kToff = 19,
  kDvdt = 20,
};

constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt

// What one pass works out, kept only until the output is built.
struct TriacFit {
  double it = 0, vdrm = 0;  // as held, for the summary and BV
  bool fourth_quadrant = true;
  long double idrm_a = 0;
  long double vg = 0;  // gate junction voltage, V
  long double n = 0;   // emission coefficient of the gate diode DIP
  long double is = 0;  // saturation current of every junction, A
  long double rf = 0, rt2 = 0, rh = 0, rgp = 0, rg = 0, rs = 0, rn = 0, rp = 0;  // ohm
  long double gnn = 0, gnp = 0, gp = 0;  // transconductances, A/V
  long double tfn = 0, tfp = 0;          // s
  long double cj = 0, cje = 0;           // F
};

TriacFit fit;

// RN and RP: a resistor between the gate diode and MT1, kept between a fifth
// and ten times the first-quadrant gate input resistance.
long double clamp_to_gate(long double r, long double rgin) {
  if (r > 10 * rgin) r = 10 * rgin;
  if (r < 0.2L * rgin) r = 0.2L * rgin;
  return r;
}

// The rows are not handled in row order: the gate rows come before VTM and
// ITM, and VGT1 gets its default before VGT2 but its checks after VG is
// known. An adjustment clears the entered flags from its row on, rows that
// were handled earlier in the pass included; those return to their defaults
// from the next pass on.
// The gate as the trigger rows give it, in A where the pass works in A.
struct Gate {
  long double igt1_a = 0, igt2_a = 0, igt3_a = 0, igt4_a = 0;
  double vgt1 = 0, vgt2 = 0, vgt3 = 0, vgt4 = 0;
  long double vg = 0;    // gate junction voltage
  long double rgin = 0;  // first-quadrant gate input resistance, VGT1 / IGT1
};

// The holding currents, A.
struct Holding {
  long double plus_a = 0, minus_a = 0;
};

// IT, VDRM and IDRM, with the off-state resistance RF.
void blocking_rows() {
  double it = row_value(kIt, 10);
  if (it < 0.001) it = adjusted(kIt, 10);
  double vdrm = row_value(kVdrm, 400);
  if (vdrm < 4.0) vdrm = adjusted(kVdrm, 400);
  double idrm = row_value(kIdrm, 0.001L * it);
  if (below(idrm, 1e-9L * it)) idrm = adjusted(kIdrm, 0.001L * it);
  fit.idrm_a = 0.001L * idrm;
  fit.rf = checked_div(vdrm, fit.idrm_a);
  fit.it = it;
  fit.vdrm = vdrm;
}

// The trigger rows of the four quadrants and the gate voltage VG.
Gate trigger_rows() {
  const double it = fit.it;
  Gate g;
  // First and second quadrant trigger currents (mA against the A of IT).
  double igt1 = row_value(kIgt1, 1.1L * it);
  if (above(igt1, 101.0L * it)) igt1 = adjusted(kIgt1, 100.0L * it);
  if (below(igt1, 0.0001L * it)) igt1 = adjusted(kIgt1, it);
  g.igt1_a = 0.001L * igt1;
  double igt2 = row_value(kIgt2, 1818.2L * g.igt1_a);
  if (below(igt2, 0.99L * igt1)) igt2 = adjusted(kIgt2, igt1);
  if (above(igt2, 4.01L * igt1)) igt2 = adjusted(kIgt2, 4.0L * igt1);
  g.igt2_a = 0.001L * igt2;
  const bool igt2_is_igt1 = g.igt2_a == g.igt1_a;

  double vgt1 = row_value(kVgt1, igt2_is_igt1 ? 1.5L : 0.89L);
  double vgt2 = row_value(kVgt2, igt2_is_igt1 ? static_cast<long double>(vgt1) : 0.9326L * vgt1);
  if (vgt2 < 0.299) vgt2 = adjusted(kVgt2, 0.3L);
  if (vgt2 > 10.01) vgt2 = adjusted(kVgt2, 10);

  fit.vg = vgt2 >= 0.885 ? 0.75L : 0.843L * vgt2;
  const long double vg = g.vg = fit.vg;

  if (below(vgt1, 1.04L * vg)) vgt1 = adjusted(kVgt1, 1.05L * vg);
  if (below(vgt1, 0.99L * checked_div(g.igt1_a * vgt2, g.igt2_a)))
    vgt1 = adjusted(kVgt1, checked_div(g.igt1_a * vgt2, g.igt2_a));
  if (vgt1 > 10.01) vgt1 = adjusted(kVgt1, 10);
  g.rgin = checked_div(vgt1, g.igt1_a);

  // Third quadrant.
  double igt3 = row_value(kIgt3, g.igt2_a > g.igt1_a ? 1545.45L * g.igt1_a : igt1);
  if (below(igt3, 990.0L * g.igt1_a)) igt3 = adjusted(kIgt3, 1000.0L * g.igt1_a);
  if (above(igt3, 4001.0L * g.igt2_a)) igt3 = adjusted(kIgt3, 4000.0L * g.igt2_a);
  g.igt3_a = 0.001L * igt3;
  double vgt3 = row_value(kVgt3, vgt2 == vgt1 ? static_cast<long double>(vgt1) : 1.02247L * vgt1);
  if (below(vgt3, 1.04L * vg)) vgt3 = adjusted(kVgt3, 1.05L * vg);
  if (vgt3 > 10.01) vgt3 = adjusted(kVgt3, 10);

  // Fourth quadrant: a current of exactly 0 says the device does not
  // trigger there. Any other value, a negative one too, is a current.
  double igt4 = row_value(kIgt4, igt2_is_igt1 ? 1.5L * igt1 : 2.8182L * igt1);
  double vgt4 = 0;
  fit.fourth_quadrant = igt4 != 0;
  if (!fit.fourth_quadrant) {
    sheet.values[kVgt4] = 0;  // shown as 0; the row keeps its entered flag
  } else {
    if (below(igt4, 1.19L * igt1)) igt4 = adjusted(kIgt4, 1.2L * igt1);
    if (above(igt4, 10.01L * igt1)) igt4 = adjusted(kIgt4, 10.0L * igt1);
    g.igt4_a = 0.001L * igt4;
    vgt4 = row_value(kVgt4,
                     vgt2 == vgt1 ? static_cast<long double>(vgt1) : 0.4465L * g.igt4_a * g.rgin);
    if (below(vgt4, 0.99L * vgt1))
      vgt4 = adjusted(kVgt4, below(vgt4, 1.19L * vg) ? 1.2L * vg : static_cast<long double>(vgt1));
    if (vgt4 > 10.01) vgt4 = adjusted(kVgt4, 10);
    if (above(vgt4, 1.01L * g.igt4_a * g.rgin)) vgt4 = adjusted(kVgt4, g.igt4_a * g.rgin);
  }
  g.vgt1 = vgt1;
  g.vgt2 = vgt2;
  g.vgt3 = vgt3;
  g.vgt4 = vgt4;
  return g;
}

// On-state slope from MT2 to the latches (VTM at ITM): RT2.
void on_state_rows(const Gate& g) {
  double vtm = row_value(kVtm, 1.65L);
  if (below(vtm, g.vg)) vtm = adjusted(kVtm, 0.9L);
  double itm = row_value(kItm, 1.42L * fit.it);
  if (below(itm, 0.001L * fit.it)) itm = adjusted(kItm, 1.42L * fit.it);
  fit.rt2 = checked_div(vtm - 1.2L * g.vg, itm);
  if (fit.rt2 < 0) fit.rt2 = 0;
}

// Holding currents of the two directions: RH and the junctions' IS.
Holding holding_rows(const Gate& g) {
  Holding h;
  double ih_plus = row_value(kIhPlus, 0.7L * fit.it);
  if (below(ih_plus, 0.0001L * fit.it)) ih_plus = adjusted(kIhPlus, 0.7L * fit.it);
  h.plus_a = 0.001L * ih_plus;
  double ih_minus = row_value(kIhMinus, 1428.6L * h.plus_a);
  if (below(ih_minus, h.plus_a)) ih_minus = adjusted(kIhMinus, 1428.6L * h.plus_a);
  h.minus_a = 0.001L * ih_minus;
  fit.rh = checked_div(g.vg, h.minus_a);
  // The junction that carries 20 times IH- at VG.
  fit.is = checked_div(20 * h.minus_a, checked_exp(kReciprocalThermalVoltage * g.vg) - 1);
  return h;
}

// The first-quadrant gate divider RG, RGP, the gate diode's N and the
// holding resistor RS.
void gate_divider(const Gate& g, const Holding& h) {
  const long double vg = g.vg;
  fit.rgp = checked_div(0.78L * vg, g.igt1_a);
  if (!fit.fourth_quadrant) fit.rgp *= 0.9L;
  fit.rg = g.rgin - fit.rgp;
  fit.n = checked_div(g.vgt1, vg);
  if (fit.n > 1.5L) {
    fit.n = 1.5L;
    const long double share = 1 - checked_div(1.5L * vg, g.vgt1);
    if (fit.fourth_quadrant) {
      fit.rgp = 1.4L * checked_div(vg, g.igt1_a) * share;
      fit.rg = checked_div(g.vgt1, g.igt1_a) * share - fit.rgp;
    } else {
      // Without the fourth-quadrant diode the whole gate current flows
      // through RG and RGP: RGP takes 0.87 VG at IGT1, RG the rest of VGT1.
      fit.rgp = checked_div(0.87L * vg, g.igt1_a);
      fit.rg = g.rgin - fit.rgp;
    }
  }
  fit.rs = checked_div(vg, h.plus_a) - fit.rgp;
  if (fit.rs < 0.1L * fit.rgp) fit.rs = 0.1L * fit.rgp;
  if (fit.rg < 0.1L * fit.rgp) fit.rg = 0.1L * fit.rgp;
}

// Fourth quadrant: RP and the source GP into the MT2- latch.
void fourth_quadrant_source(const Gate& g, const Holding& h) {
  const long double vg = g.vg;
  const long double through_rg = checked_div(g.vgt4 - vg, fit.rg);
  if (1.05L * through_rg >= g.igt4_a) {
    fit.rp = 10 * g.rgin;
  } else {
    fit.rp = checked_div(g.vgt4 - fit.n * vg, g.igt4_a - through_rg);
  }
  fit.rp = clamp_to_gate(fit.rp, g.rgin);
  if (g.vgt4 > 1.1L * fit.n * vg) {
    fit.gp = checked_div(0.56L * h.minus_a, g.vgt4 - fit.n * vg);
  } else {
    fit.gp = checked_div(0.6L * h.minus_a, g.vgt4 - vg);
  }
}

// Negative gate quadrants: RN and the sources GNN (MT2-) and GNP (MT2+).
void negative_gate_sources(const Gate& g, const Holding& h) {
  const long double vg = g.vg;
  if (1.05L * checked_div(g.vgt3, g.rgin) >= g.igt3_a) {
    fit.rn = 10 * g.rgin;
  } else {
    fit.rn = checked_div(g.vgt3 - vg, g.igt3_a - checked_div(g.vgt3, g.rgin));
  }
  fit.rn = clamp_to_gate(fit.rn, g.rgin);
  fit.gnn = checked_div((g.vgt3 > 1.5 ? 0.84L : 0.62L) * h.minus_a, g.vgt3 - vg);
  const long double parallel = checked_div(fit.rgp * fit.rg, fit.rgp + fit.rg);
  fit.gnp = checked_div(0.15L * (vg + checked_div(g.vgt2 * fit.rgp, fit.rgp + fit.rg)),
                        (parallel + fit.rs) * (g.vgt2 - vg));
  if (!fit.fourth_quadrant) fit.gnp *= 0.5L;
  if (g.vgt2 > 1.5) fit.gnp *= 2.8L;
}

// Switching times and the dv/dt capacitance.
void switching_rows(const Holding& h) {
  double ton = row_value(kTon, 1);
  if (ton < 0.0001) ton = adjusted(kTon, 1);
  fit.tfn = 1.7e-6L * ton;
  double toff = row_value(kToff, 15.0L * ton);
  if (below(toff, 0.001L * ton)) toff = adjusted(kToff, 15.0L * ton);
  fit.tfp = 1.7e-6L * toff;
  double dvdt = row_value(kDvdt, 100);
  if (dvdt < 0.01) dvdt = adjusted(kDvdt, 100);
  fit.cj = checked_div(6.7e-7L * h.plus_a, dvdt);
  fit.cje = 5 * fit.cj;
}

worksheet::PassResult pass() {
  fit = TriacFit{};
  worksheet::default_part_name("X2N5568");
  worksheet::carry_manufacturer();
  worksheet::carry_note(kNote);

  blocking_rows();
  const Gate gate = trigger_rows();
  on_state_rows(gate);
  const Holding holding = holding_rows(gate);
  gate_divider(gate, holding);
  if (fit.fourth_quadrant) fourth_quadrant_source(gate, holding);
  negative_gate_sources(gate, holding);
  switching_rows(holding);
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text =
      sheet.settings.include_specs ? format_text(" %.0fV %.0fA", fit.vdrm, fit.it) : "";
  const char* name = sheet.row_texts[0].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line("TRIACs", "");
  lines[1] = "*SYM=TRIAC";
  lines[2] = format_text(".SUBCKT %-8s  1  2  3", name);
  lines[3] = "*     TERMINALS: MT2 G MT1";
  lines[4] = "QN1  5 4 3  NOUT";
  lines[5] = "QN2 11 6 7  NOUT";
  lines[6] = "QP1 6 11 3  POUT";
  lines[7] = "QP2  4 5 7  POUT";
  lines[8] = "DF  4  5  DZ";
  lines[9] = "DR  6 11  DZ";
  lines[10] = "RF  4 6  " + spice(fit.rf);
  lines[11] = "RT2 1 7  " + spice(fit.rt2);
  lines[12] = "RH  7 6  " + spice(fit.rh);
  lines[13] = "RGP 8 3  " + spice(fit.rgp);
  lines[14] = "RG  2 8  " + spice(fit.rg);
  lines[15] = "RS  8 4  " + spice(fit.rs);
  lines[16] = "DN  9 2  DIN";
  lines[17] = "RN  9 3  " + spice(fit.rn);
  lines[18] = "GNN  6 7 9 3 " + spice(fit.gnn);
  lines[19] = "GNP  4 5 9 3 " + spice(fit.gnp);
  int k = 20;
  const std::string is = spice(fit.is);
  if (fit.fourth_quadrant) {
    lines[20] = "DP 2 10  DIP";
    lines[21] = "RP 10 3  " + spice(fit.rp);
    lines[22] = "GP  7 6 10 3 " + spice(fit.gp);
    lines[23] = format_text(".MODEL DIP  D (IS=%s N=%s)", is.c_str(), spice(fit.n).c_str());
    k = 24;
  }
  lines[k] = format_text(".MODEL DIN  D (IS=%s)", is.c_str());
  lines[k + 1] = format_text(".MODEL DZ   D (IS=%s N=1.5 IBV=%s BV=%s)", is.c_str(),
                             spice(fit.idrm_a).c_str(), spice(fit.vdrm).c_str());
  lines[k + 2] = format_text(".MODEL POUT PNP (IS=%s BF=5 BR=.1 CJE=%s TF=%s)", is.c_str(),
                             spice(fit.cje).c_str(), spice(fit.tfp).c_str());
  lines[k + 3] = format_text(".MODEL NOUT NPN (IS=%s BF=20 BR=.1 CJE=%s CJC=%s TF=%s)", is.c_str(),
                             spice(fit.cje).c_str(), spice(fit.cj).c_str(), spice(fit.tfn).c_str());
  lines[k + 4] = ".ENDS";
  sheet.listing.last_line = k + 4;
}

// The model check. The subcircuit is used as X1 a g 0: MT2 a, gate g, MT1
// on ground. The bench of the gate figures: a 12 V supply VS at node s, of
// either sign, feeds MT2 through RL = 1.2 V / IH of that direction (IH+ for
// MT2 positive, IH- for MT2 negative), so that the device, once on,
// carries about ten times its holding current; the gate is driven by a
// current source, through the 0 V source VG whose current is the gate
// current. "Gate open" is a gate with nothing connected. Every figure is
// shown as a magnitude.

// The supply rises slowly from 0.9 x VDRM to 1.2 x VDRM (about 0.004 V/us,
// far below any dv/dt rating): the largest MT2 voltage is where the device
// breaks over.
const char* const kBreakoverPlus[] = {
    "VS s 0 PWL(0 0 10m $(0.9*VDRM) 110m $(1.2*VDRM))",
    "RL s a $(1.2/IH+)",
    "X1 a g 0 $(model)",
};
const char* const kBreakoverMinus[] = {
    "VS s 0 PWL(0 0 10m $(-0.9*VDRM) 110m $(-1.2*VDRM))",
    "RL s a $(1.2/IH-)",
    "X1 a g 0 $(model)",
};
// The blocking current swept up to VDRM in each direction.
const char* const kLeakage[] = {"VA a 0 DC 0", "X1 a g 0 $(model)"};
// The gate current of each quadrant rises over one second to twice its
// data-sheet value, and on over half a second to ten times it, while MT2
// sits at +-12 V; the device fires where MT2 falls through +-6 V.
const char* const kTrigger1[] = {
    "VS s 0 PWL(0 0 1m 12)",
    "RL s a $(1.2/IH+)",
    "X1 a g 0 $(model)",
    "VG gx g DC 0",
    "IG 0 gx PWL(0 0 2m 0 1.002 $(2*IGT1) 1.502 $(10*IGT1))",
};
const char* const kTrigger2[] = {
    "VS s 0 PWL(0 0 1m 12)",
    "RL s a $(1.2/IH+)",
    "X1 a g 0 $(model)",
    "VG gx g DC 0",
    "IG 0 gx PWL(0 0 2m 0 1.002 $(-2*IGT2) 1.502 $(-10*IGT2))",
};
const char* const kTrigger3[] = {
    "VS s 0 PWL(0 0 1m -12)",
    "RL s a $(1.2/IH-)",
    "X1 a g 0 $(model)",
    "VG gx g DC 0",
    "IG 0 gx PWL(0 0 2m 0 1.002 $(-2*IGT3) 1.502 $(-10*IGT3))",
};
const char* const kTrigger4[] = {
    "VS s 0 PWL(0 0 1m -12)",
    "RL s a $(1.2/IH-)",
    "X1 a g 0 $(model)",
    "VG gx g DC 0",
    "IG 0 gx PWL(0 0 2m 0 1.002 $(2*IGT4) 1.502 $(10*IGT4))",
};
constexpr const char* kTriggerRun = ".tran 1m 1.502 0 1m";
// Fired in the first or third quadrant by ten times that quadrant's IGT
// for half a millisecond, the gate then left open; the supply falls from 12 V
// to 4.8 V and then slowly, over 200 ms, to 0.
constexpr double kSupplyFalls = 5e-3;
const char* const kHoldingPlus[] = {
    "VS s 0 PWL(0 0 1m 12 5m 12 6m 4.8 206m 0)",
    "RL s a $(1.2/IH+)",
    "X1 a g 0 $(model)",
    "IG 0 g PWL(0 0 2m 0 2.01m $(10*IGT1) 2.5m $(10*IGT1) 2.51m 0)",
};
const char* const kHoldingMinus[] = {
    "VS s 0 PWL(0 0 1m -12 5m -12 6m -4.8 206m 0)",
    "RL s a $(1.2/IH-)",
    "X1 a g 0 $(model)",
    "IG 0 g PWL(0 0 2m 0 2.01m $(-10*IGT3) 2.5m $(-10*IGT3) 2.51m 0)",
};
constexpr const char* kHoldingRun = ".tran 200u 206m 0 200u";
// ITM forced through the device either way: the only state that carries
// it is on.
const char* const kOnStatePlus[] = {"I1 0 a DC $(ITM)", "X1 a g 0 $(model)"};
const char* const kOnStateMinus[] = {"I1 0 a DC $(-ITM)", "X1 a g 0 $(model)"};

check::Reading holding_plus(const check::Subject&, const check::Simulator& sim) {
  return holding_current(sim, 1, kSupplyFalls);
}
check::Reading holding_minus(const check::Subject&, const check::Simulator& sim) {
  return holding_current(sim, -1, kSupplyFalls);
}

// The fourth quadrant's figures exist only while IGT4 is not 0.
bool fourth_quadrant(const check::Subject& subject) { return subject.values[kIgt4] != 0; }

const check::Figure kFigures[] = {
    {.name = "VDRM+",
     .row = kVdrm,
     .condition = "gate open, peak at $(@)",
     .circuit = kBreakoverPlus,
     .analysis = ".tran 100u 110m 0 100u",
     .reader = {.kind = check::ReadKind::maximum,
                .expression = "v(a)",
                .where = "-i(VS)",
                .where_unit = "A"},
     .moves = {.parameters = "DZ.BV", .low = 0.1, .high = 1e5, .slope = 1}},
    {.name = "VDRM-",
     .row = kVdrm,
     .condition = "gate open, peak at $(@)",
     .circuit = kBreakoverMinus,
     .analysis = ".tran 100u 110m 0 100u",
     .reader = {.kind = check::ReadKind::maximum,
                .expression = "-v(a)",
                .where = "i(VS)",
                .where_unit = "A"},
     .moves = {.parameters = "DZ.BV", .low = 0.1, .high = 1e5, .slope = 1}},
    {.name = "IDRM+",
     .row = kIdrm,
     .condition = "VD = $(VDRM), gate open",
     .circuit = kLeakage,
     .analysis = ".dc VA 0 $(VDRM) $(VDRM/100)",
     .reader = {.kind = check::ReadKind::value_at,
                .expression = "-i(VA)",
                .scale = "v(a)",
                .level = "$(VDRM)"},
     .moves = {.parameters = "DZ.IBV", .low = 1e-15, .high = 10, .slope = 1}},
    {.name = "IDRM-",
     .row = kIdrm,
     .condition = "VD = $(-VDRM), gate open",
     .circuit = kLeakage,
     .analysis = ".dc VA 0 $(-VDRM) $(-VDRM/100)",
     .reader = {.kind = check::ReadKind::value_at,
                .expression = "i(VA)",
                .scale = "v(a)",
                .level = "$(-VDRM)"},
     .moves = {.parameters = "DZ.IBV", .low = 1e-15, .high = 10, .slope = 1}},
    {.name = nullptr,
     .row = kIgt1,
     .condition = "MT2+ 12 V, G+, RL 1.2 V/IH+",
     .circuit = kTrigger1,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "i(VG)",
                .level = "6",
                .edge = check::Edge::falling}},
    {.name = nullptr,
     .row = kVgt1,
     .condition = "at the IGT1 above",
     .circuit = kTrigger1,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "v(g)",
                .level = "6",
                .edge = check::Edge::falling}},
    {.name = nullptr,
     .row = kIgt2,
     .condition = "MT2+ 12 V, G-, RL 1.2 V/IH+",
     .circuit = kTrigger2,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "-i(VG)",
                .level = "6",
                .edge = check::Edge::falling}},
    {.name = nullptr,
     .row = kVgt2,
     .condition = "at the IGT2 above",
     .circuit = kTrigger2,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "-v(g)",
                .level = "6",
                .edge = check::Edge::falling}},
    {.name = nullptr,
     .row = kIgt3,
     .condition = "MT2- 12 V, G-, RL 1.2 V/IH-",
     .circuit = kTrigger3,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "-i(VG)",
                .level = "-6",
                .edge = check::Edge::rising}},
    {.name = nullptr,
     .row = kVgt3,
     .condition = "at the IGT3 above",
     .circuit = kTrigger3,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "-v(g)",
                .level = "-6",
                .edge = check::Edge::rising}},
    {.name = nullptr,
     .row = kIgt4,
     .condition = "MT2- 12 V, G+, RL 1.2 V/IH-",
     .circuit = kTrigger4,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "i(VG)",
                .level = "-6",
                .edge = check::Edge::rising},
     .applies = fourth_quadrant},
    {.name = nullptr,
     .row = kVgt4,
     .condition = "at the IGT4 above",
     .circuit = kTrigger4,
     .analysis = kTriggerRun,
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "v(g)",
                .level = "-6",
                .edge = check::Edge::rising},
     .applies = fourth_quadrant},
    {.name = nullptr,
     .row = kIhPlus,
     .condition = "MT2+ 12 V falling, 1.2 V/IH+",
     .circuit = kHoldingPlus,
     .analysis = kHoldingRun,
     .reader = {.kind = check::ReadKind::custom, .custom = holding_plus}},
    {.name = nullptr,
     .row = kIhMinus,
     .condition = "MT2- 12 V falling, 1.2 V/IH-",
     .circuit = kHoldingMinus,
     .analysis = kHoldingRun,
     .reader = {.kind = check::ReadKind::custom, .custom = holding_minus}},
    {.name = "VTM+",
     .row = kVtm,
     .condition = "IT = $(ITM), MT2+",
     .circuit = kOnStatePlus,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "value(RT2)", .low = 1e-6, .high = 1e6, .slope = 0.3}},
    {.name = "VTM-",
     .row = kVtm,
     .condition = "IT = $(ITM), MT2-",
     .circuit = kOnStateMinus,
     .analysis = ".op",
     .reader = {.expression = "-v(a)"},
     .moves = {.parameters = "value(RT2)", .low = 1e-6, .high = 1e6, .slope = 0.3}},
};

const check::FigureSet kFigureSet = {.figures = kFigures, .polarity = {}};

// The curves, the gate open, MT2 positive and negative (magnitudes). The
// characteristic with the MT2 current forced from IDRM / 100 up to 2 x ITM:
// the blocking state up to the breakover, then the on-state. The on-state
// alone, the current forced down from 2 x ITM, ending where the device
// drops out into its blocking state.
const char* const kQuadrantFamily[] = {"BI# 0 a# I = $(@level)*pow(10, v(sw))",
                                       "X# a# g# 0 $(model)"};

const check::MarkSpec kBreakoverMarks[] = {
    {.figure = "VDRM+", .x = nullptr, .y = "$(VDRM)", .level = "1"},
    {.figure = "VDRM-", .x = nullptr, .y = "$(VDRM)", .level = "-1"},
    {.figure = "IDRM+", .x = "$(IDRM)", .y = "$(VDRM)", .level = "1", .crossing = true},
    {.figure = "IDRM-", .x = "$(IDRM)", .y = "$(VDRM)", .level = "-1", .crossing = true},
};
const check::MarkSpec kOnStateMarks[] = {
    {.figure = "VTM+", .x = "$(ITM)", .y = "$(VTM)", .level = "1"},
    {.figure = "VTM-", .x = "$(ITM)", .y = "$(VTM)", .level = "-1"},
};

const check::CurveSpec kCurves[] = {
    breakover_curve("V(I)", "gate open", kQuadrantFamily, "$(IDRM/100)", "$(@level)*v(a#)",
                    kDirections, kBreakoverMarks),
    on_state_curve("gate open", kQuadrantFamily, "$(@level)*v(a#)", kDirections, kOnStateMarks,
                   "$(VDRM/4)"),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

// Device 10, its help file, subcircuit form, help from line 32, text rows
// 0-2, rows 0-20, separator on line 18, no silent passes, 15-column cell,
// the model check's figures and the curves.
const worksheet::DeviceKind kTriac = {
    .kind_name = "TRIAC",
    .device_index = 10,
    .help_file = "ZV24TRI.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 32,
    .last_text_row = 2,
    .separator_line = 18,
    .silent_passes = 0,
    .cell_width = 15,
    .rows = kRows,
    .pass = pass,
    .build_output = build_output,
    .figures = &kFigureSet,
    .curves = &kCurveSet,
};

}  // namespace devices
