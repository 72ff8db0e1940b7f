#include "devices/scr.h"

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
using platform::checked_sqrt;
using platform::to_stored;
using worksheet::above;
using worksheet::adjusted;
using worksheet::below;
using worksheet::row_value;
using worksheet::sheet;

// Rows 11, 12 and 15 have two blanks after the comma.
const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (S2N4171)", "", "Affects:", "name"},
    {"MANUFACTURER (IR, Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"NOTE (user, TO-220, etc.)", "", "", "note"},
    {"Peak Repetitive Forward Blocking V., VDRM", "V", "BV(ZF), RF", "VDRM"},
    {"Peak Repetitive Reverse Blocking V., VRRM", "V", "BV(ZR), RR", "VRRM"},
    {"Gate to Cathode Reverse Voltage, VRGM", "V", "BV(ZGK)", "VRGM"},
    {"RMS Forward Current, IT(rms)", "A", "All Parameters", "IT"},
    {"Peak Gate Current, IGM", "A", "RG", "IGM"},
    {"Peak Gate Voltage, VGM", "V", "RG", "VGM"},
    {"Peak Forward Blocking Current, IDRM", "mA", "IBV(ZF), RF", "IDRM"},
    {"Peak Reverse Blocking Current, IRRM", "mA", "IBV(ZR), RR", "IRRM"},
    {"Gate Trigger Current,  IGT", "mA", "RGK", "IGT"},
    {"Gate Trigger Voltage,  VGT", "V", "RGK", "VGT"},
    {"Forward (on) Voltage, VTM", "V", "RK, RC", "VTM"},
    {"at Current (near 2*IT), ITM", "A", "RK, RC", "ITM"},
    {"Holding Current,  IH", "mA", "RGK", "IH"},
    {"Turn-On Time (td + tr), t(on)", "us", "TF(NPN)", "t(on)"},
    {"Turn-Off Time, t(off)", "us", "TF(PNP)", "t(off)"},
    {"Forward Voltage Application Rate, dv/dt", "V/us", "CJC, CJE", "dv/dt"},
};

enum Row {
  kNote = 2,
  kVdrm = 3,
  kVrrm = 4,
  kVrgm = 5,
  kIt = 6,
  kIgm = 7,
  kVgm = 8,
  kIdrm = 9,
  kIrrm = 10,
  kIgt = 11,
  kVgt = 12,
  kVtm = 13,
  kItm = 14,
  kIh = 15,
  kTon = 16,
  kToff = 17,
  kDvdt = 18,
};

// What one pass works out, kept only until the output is built.
struct ScrFit {
  double vdrm = 0, vrrm = 0, vrgm = 0, it = 0, idrm = 0, irrm = 0;  // as held
  long double is = 0;          // transistor saturation current, A
  long double rf = 0, rr = 0;  // forward and reverse leakage, ohm
  long double r = 0;           // on-state slope, ohm
  long double rk = 0, rg = 0, rgk = 0;
  long double tfn = 0, tfp = 0;  // transit times, s
  long double cj = 0, cjen = 0;  // F
};

ScrFit fit;

worksheet::PassResult pass() {
  fit = ScrFit{};
  worksheet::default_part_name("S2N4171");
  worksheet::carry_manufacturer();
  worksheet::carry_note(kNote);

  // Blocking ratings.
  double vdrm = row_value(kVdrm, 300);
  if (vdrm < 1.0) vdrm = adjusted(kVdrm, 300);
  double vrrm = row_value(kVrrm, 300);
  if (vrrm < 1.0) vrrm = adjusted(kVrrm, 300);
  double vrgm = row_value(kVrgm, 5);
  if (vrgm < 1.0) vrgm = adjusted(kVrgm, 5);

  // The current rating scales every default below.
  double it = row_value(kIt, 8);
  if (it < 0.0001) it = adjusted(kIt, 8);
  fit.is = 4e-13L * it;

  double igm = row_value(kIgm, 0.25L * it);
  if (below(igm, 0.01L * it)) igm = adjusted(kIgm, 0.25L * it);
  double vgm = row_value(kVgm, 10);
  if (vgm < 0.1) vgm = adjusted(kVgm, 10);

  // Leakage: the blocking currents are in mA as held.
  double idrm = row_value(kIdrm, 0.125L * it);
  if (below(idrm, 0.0001L * it)) idrm = adjusted(kIdrm, 0.125L * it);
  double irrm = row_value(kIrrm, idrm);
  if (below(irrm, 0.0001L * it)) irrm = adjusted(kIrrm, 0.125L * it);
  fit.rf = checked_div(2000.0L * vdrm, idrm);
  fit.rr = checked_div(1333.0L * vrrm, irrm);

  // Gate trigger point. Besides the floor that keeps the divisors positive,
  // a trigger current above the on-state current itself (IGT in mA, IT in
  // A) is replaced as well: the gate resistor 1.5 VGT / IH (IH follows IGT)
  // would shrink without limit, and with it every test circuit's current.
  double igt = row_value(kIgt, 1.25L * it);
  if (igt < 1e-13 || above(igt, 1000.0L * it)) igt = adjusted(kIgt, 1.25L * it);
  const long double igt_a = 0.001L * igt;
  double vgt = row_value(kVgt, 0.75);
  if (vgt < 0.1) vgt = adjusted(kVgt, 0.75);

  // On-state slope, shared between the cathode resistor and the NPN's RC.
  double vtm = row_value(kVtm, 1.867L * vgt);
  if (below(vtm, 1.1L * vgt)) vtm = adjusted(kVtm, 1.867L * vgt);
  double itm = row_value(kItm, 2.0L * it);
  if (below(itm, 0.001L * it)) itm = adjusted(kItm, 2.0L * it);
  fit.r = checked_div(static_cast<long double>(vtm) - vgt, itm);
  fit.rk = 0.2L * fit.r;
  // A peak gate voltage at or below VGT leaves no room for a gate resistor:
  // RG is floored at RK.
  fit.rg = checked_div(static_cast<long double>(vgm) - vgt, igm) - fit.rk;
  if (fit.rg < fit.rk) fit.rg = fit.rk;

  // The holding current has the same ceiling as the trigger current.
  double ih = row_value(kIh, igt);
  if (below(ih, 0.0001L * igt) || above(ih, 1000.0L * it)) ih = adjusted(kIh, igt);
  const long double ih_a = 0.001L * ih;

  // Switching times.
  const long double root_it = checked_sqrt(it);
  double ton = row_value(kTon, 0.3536L * root_it);
  if (below(ton, 0.0003L * root_it)) ton = adjusted(kTon, 0.3536L * root_it);
  fit.tfn = 1.7e-6L * ton;
  double toff = row_value(kToff, 15.0L * ton);
  if (below(toff, 0.015L * ton)) toff = adjusted(kToff, 15.0L * ton);
  fit.tfp = 1.7e-6L * toff;

  // The capacitance that lets dv/dt fire the latch through the holding current.
  double dvdt = row_value(kDvdt, checked_div(40000.0L * igt_a, it));
  if (below(dvdt, checked_div(igt_a, it)))
    dvdt = adjusted(kDvdt, checked_div(40000.0L * igt_a, it));
  fit.cj = checked_div(6.7e-7L * ih_a, dvdt);
  fit.cjen = 5 * fit.cj;

  fit.rgk = checked_div(1.5L * vgt, ih_a);

  fit.vdrm = vdrm;
  fit.vrrm = vrrm;
  fit.vrgm = vrgm;
  fit.it = it;
  fit.idrm = idrm;
  fit.irrm = irrm;
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text =
      sheet.settings.include_specs ? format_text(" %.0fV %.0fA", fit.vdrm, fit.it) : "";
  const char* name = sheet.row_texts[0].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line("SCRs", "General");
  lines[1] = "*SYM=SCR";
  lines[2] = format_text(".SUBCKT %-8s 1 2 3", name);
  lines[3] = "*    TERMINALS:  A G K";
  lines[4] = "QP  6 4 1  POUT";
  lines[5] = "QN  4 6 5  NOUT";
  lines[6] = "RF  6 4    " + spice(fit.rf);
  lines[7] = "RR  1 4    " + spice(fit.rr);
  lines[8] = "RGK 6 5    " + spice(fit.rgk);
  lines[9] = "RG  2 6    " + spice(fit.rg);
  lines[10] = "RK  3 5    " + spice(fit.rk);
  lines[11] = "DF  6 4    ZF";
  lines[12] = "DR  1 4    ZR";
  lines[13] = "DGK 6 5    ZGK";
  // The diodes' IBV takes the blocking currents as held, in mA.
  const std::string diode_is = spice(0.001L * fit.is);
  const std::string reverse_ibv = spice(0.0001L * fit.irrm);
  lines[14] = format_text(".MODEL ZF   D (IS=%s IBV=%s BV=%s)", diode_is.c_str(),
                          spice(0.0001L * fit.idrm).c_str(), spice(fit.vdrm).c_str());
  lines[15] = format_text(".MODEL ZR   D (IS=%s IBV=%s BV=%s)", diode_is.c_str(),
                          reverse_ibv.c_str(), spice(fit.vrrm).c_str());
  lines[16] = format_text(".MODEL ZGK  D (IS=%s IBV=%s BV=%s)", diode_is.c_str(),
                          reverse_ibv.c_str(), spice(fit.vrgm).c_str());
  lines[17] =
      format_text(".MODEL POUT PNP (IS=%s BF=1 BR=.1 CJE=%s TF=%s)", spice(fit.is).c_str(),
                  spice(checked_div(fit.cj * fit.vdrm, fit.vrrm)).c_str(), spice(fit.tfp).c_str());
  lines[18] = format_text(".MODEL NOUT NPN (IS=%s BF=100 BR=.1 RC=%s CJE=%s CJC=%s TF=%s)",
                          spice(fit.is).c_str(), spice(0.8L * fit.r).c_str(),
                          spice(fit.cjen).c_str(), spice(fit.cj).c_str(), spice(fit.tfn).c_str());
  lines[19] = ".ENDS";
  sheet.listing.last_line = 19;
}

// The model check. The subcircuit is used as X1 a g 0: anode a, gate g,
// cathode on ground. The bench of the gate figures: a 12 V supply VS at
// node s feeds the anode through RL = 1.2 V / IH, so that the device, once
// on, carries about ten times its holding current; the gate is driven by a
// current source, through the 0 V source VG whose current is the gate
// current. "Gate open" is a gate with nothing connected.

// The supply rises slowly from 0.9 x VDRM to 1.2 x VDRM (about 0.003 V/us,
// far below any dv/dt rating): the highest anode voltage is where the
// device breaks over.
const char* const kBreakover[] = {
    "VS s 0 PWL(0 0 10m $(0.9*VDRM) 110m $(1.2*VDRM))",
    "RL s a $(1.2/IH)",
    "X1 a g 0 $(model)",
};
// The forward blocking current swept up to VDRM.
const char* const kLeakage[] = {"VA a 0 DC 0", "X1 a g 0 $(model)"};
// The gate current rises over one second to twice IGT, and on over half a
// second to ten times IGT and more, while the anode sits at 12 V; the
// device fires where the anode falls through 6 V. The ramp's top also
// covers the gate current that RGK = 1.5 VGT / IH asks for, which IH
// rather than IGT sets.
const char* const kTrigger[] = {
    "VS s 0 PWL(0 0 1m 12)",
    "RL s a $(1.2/IH)",
    "X1 a g 0 $(model)",
    "VG gx g DC 0",
    "IG 0 gx PWL(0 0 2m 0 1.002 $(2*IGT) 1.502 {$(10*IGT)+$(IH/VGT)})",
};
// Fired by a pulse of the peak gate current IGM, the gate then left open;
// the supply falls from 12 V to 4.8 V and then slowly, over 200 ms, to 0.
constexpr double kSupplyFalls = 5e-3;
const char* const kHolding[] = {
    "VS s 0 PWL(0 0 1m 12 5m 12 6m 4.8 206m 0)",
    "RL s a $(1.2/IH)",
    "X1 a g 0 $(model)",
    "IG 0 g PWL(0 0 2m 0 2.01m $(IGM) 2.5m $(IGM) 2.51m 0)",
};
// ITM forced through the device: the only state that carries it is on.
const char* const kOnState[] = {"I1 0 a DC $(ITM)", "X1 a g 0 $(model)"};

check::Reading holding(const check::Subject&, const check::Simulator& sim) {
  return holding_current(sim, 1, kSupplyFalls);
}

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVdrm,
     .condition = "gate open, peak at $(@)",
     .circuit = kBreakover,
     .analysis = ".tran 100u 110m 0 100u",
     .reader = {.kind = check::ReadKind::maximum,
                .expression = "v(a)",
                .where = "-i(VS)",
                .where_unit = "A"},
     .moves = {.parameters = "ZF.BV", .low = 0.1, .high = 1e5, .slope = 1}},
    {.name = nullptr,
     .row = kIdrm,
     .condition = "VD = $(VDRM), gate open",
     .circuit = kLeakage,
     .analysis = ".dc VA 0 $(VDRM) $(VDRM/100)",
     .reader = {.kind = check::ReadKind::value_at,
                .expression = "-i(VA)",
                .scale = "v(a)",
                .level = "$(VDRM)"},
     .moves = {.parameters = "value(RF)", .low = 1, .high = 1e12, .slope = -0.5}},
    {.name = nullptr,
     .row = kIgt,
     .condition = "VD 12 V, RL = 1.2 V / IH",
     .circuit = kTrigger,
     .analysis = ".tran 1m 1.502 0 1m",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "i(VG)",
                .level = "6",
                .edge = check::Edge::falling},
     .moves = {.parameters = "value(RGK)", .low = 1e-3, .high = 1e9, .slope = -0.9}},
    {.name = nullptr,
     .row = kVgt,
     .condition = "at the IGT above",
     .circuit = kTrigger,
     .analysis = ".tran 1m 1.502 0 1m",
     .reader = {.kind = check::ReadKind::crossing,
                .expression = "v(a)",
                .scale = "v(g)",
                .level = "6",
                .edge = check::Edge::falling},
     .moves = {.parameters = "value(RG)", .low = 1e-3, .high = 1e6, .slope = 0.2}},
    {.name = nullptr,
     .row = kIh,
     .condition = "12 V falling, RL = 1.2 V / IH",
     .circuit = kHolding,
     .analysis = ".tran 200u 206m 0 200u",
     .reader = {.kind = check::ReadKind::custom, .custom = holding},
     .moves = {.parameters = "POUT.BF", .low = 0.01, .high = 1e4, .slope = -1}},
    {.name = nullptr,
     .row = kVtm,
     .condition = "IT = $(ITM)",
     .circuit = kOnState,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "value(RK) NOUT.RC", .low = 1e-7, .high = 1e6, .slope = 0.3}},
};

const check::FigureSet kFigureSet = {.figures = kFigures, .polarity = {}};

// The curves, the gate open. The forward characteristic with the anode
// current forced from IDRM / 100 up to 2 x ITM: the blocking state up to
// the breakover, then the on-state. The on-state alone, the current forced
// down from 2 x ITM to the holding current, ending where the device drops
// out into its blocking state.
const char* const kForwardCurve[] = {"BI 0 a I = pow(10, v(sw))", "X1 a g 0 $(model)"};
const check::MarkSpec kBreakoverMarks[] = {
    {.figure = "VDRM", .x = nullptr, .y = "$(VDRM)"},
    {.figure = "IDRM", .x = "$(IDRM)", .y = "$(VDRM)", .crossing = true},
    {.figure = "VTM", .x = "$(ITM)", .y = "$(VTM)"},
};
const check::MarkSpec kOnStateMarks[] = {{.figure = "VTM", .x = "$(ITM)", .y = "$(VTM)"}};

const check::CurveSpec kCurves[] = {
    breakover_curve("V(I) forward", "gate open", kForwardCurve, "$(IDRM/100)", "v(a)", {},
                    kBreakoverMarks),
    on_state_curve("gate open", kForwardCurve, "v(a)", {}, kOnStateMarks, "$(VDRM/4)"),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

// Device 9, its help file, subcircuit form, help from line 29, text rows 0-2,
// rows 0-18, separator on line 18, no silent passes, 15-column value cell,
// the model check's figures and the curves.
const worksheet::DeviceKind kScr = {
    .kind_name = "SCR",
    .device_index = 9,
    .help_file = "ZV24SCR.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 29,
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
