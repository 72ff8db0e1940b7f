#include "devices/power_bjt.h"

#include <cmath>
#include <optional>
#include <vector>

#include "check/curve.h"
#include "check/figure.h"
#include "devices/bipolar_check.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_exp;
using platform::checked_pow;
using platform::checked_sqrt;
using worksheet::adjust_entry;
using worksheet::adjusted;
using worksheet::row_value;
using worksheet::sheet;

// Rows 8 and 9 show "50%": labels are printed as text, so one percent sign.
const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (TIP41B)", "", "Affects:", "name"},
    {"MANUFACTURER (Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Type (GeNPN/GePNP/SiNPN/SiPNP)", "", "IS, ISE", "type"},
    {"NOTE (user, LoLimit, TO220, etc.)", "", "", "note"},
    {"Max. Collector-Emitter Voltage, VCEO", "V", "VAF", "VCEO"},
    {"Max. Emitter-Base Voltage, VEBO", "V", "VAR", "VEBO"},
    {"Max. Continuous Collector Current, ICmax", "A", "All Parameters", "ICmax"},
    {"Peak Current Gain, hFE", "", "BF", "hFE"},
    {"High Current 50% HFE Point,  IH", "A", "IKF", "IH"},
    {"Low Current 50% HFE Point,  IL", "mA", "ISE", "IL"},
    {"Collector Saturation Voltage, VCE", "V", "RE, RC, RB", "VCE"},
    {"(near ICmax) at IC", "A", "RE, RC, RB", "ICsat"},
    {"Base-Emitter On Voltage, VBE(on)", "V", "IS, ISE", "VBE(on)"},
    {"(IB = IC/10, IC near ICmax/25) at IC(on)", "A", "IS, ISE", "ICon"},
    {"Max. Gain-Bandwidth Product,  fT", "MHz", "TF", "fT"},
    {"Storage Time at I(fTmax),  ts", "us", "TR", "ts"},
    {"Output Capacitance, COB", "pF", "CJC", "COB"},
    {"at VCB", "V", "CJC", "VCB"},
    {"Input Capacitance, CIB", "pF", "CJE", "CIB"},
    {"at VEB", "V", "CJE", "VEB"},
};

// Row 2: the first three letters of the typed type name.
const worksheet::ChoiceRow kChoices[] = {
    {2, {{"GEN", 1}, {"GEP", 2}, {"SIN", 3}, {"SIP", 4}}},
};

// Fixed model constants.
constexpr long double kNF = 1;
constexpr long double kNR = 1;
constexpr long double kNE = 2;  // twice NF
constexpr long double kBR = 4;
constexpr long double kVJC = 0.22L;
constexpr long double kMJC = 0.2L;
constexpr long double kVJE = 0.6L;
constexpr long double kMJE = 0.3L;
constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt
// The offset of the saturation slope, V; the double 0.037, so that a VCE of
// 0.037 V leaves exactly no saturation resistance.
constexpr long double kSaturationOffset = 0.037;

enum Row {
  kName = 0,
  kType = 2,
  kNote = 3,
  kVceo = 4,
  kVebo = 5,
  kIcMax = 6,
  kHfe = 7,
  kIh = 8,
  kIl = 9,
  kVce = 10,
  kIcSat = 11,
  kVbeOn = 12,
  kIcOn = 13,
  kFt = 14,
  kTs = 15,
  kCob = 16,
  kVcb = 17,
  kCib = 18,
  kVeb = 19,
};

// What one pass works out, kept only until the output is built.
struct PowerBjtFit {
  bool pnp = false;
  long double vbe0 = 0.7L;  // base-emitter offset of the material, V
  long double rbs = 0;      // base resistor of Q2, ohms
  long double is = 0, bf = 0, vaf = 0, ikf = 0, ise = 0;
  long double var = 0, ikr = 0, re = 0, rb = 0, rc = 0;
  long double cje = 0, cjc = 0, tf = 0, tr = 0;
};

PowerBjtFit fit;

void text_rows() {
  worksheet::default_part_name("TIP41B");
  worksheet::carry_manufacturer();
  const int code = sheet.entered[kType];
  switch (code) {
    case 1:
      sheet.row_texts[kType] = "GeNPN";
      break;
    case 2:
      sheet.row_texts[kType] = "GePNP";
      break;
    case 4:
      sheet.row_texts[kType] = "SiPNP";
      break;
    default:  // 0 (not entered) or 3
      sheet.row_texts[kType] = "SiNPN";
      break;
  }
  fit.pnp = code == 2 || code == 4;
  fit.vbe0 = (code == 1 || code == 2) ? 0.37L : 0.7L;
  worksheet::carry_note(kNote);
}

worksheet::PassResult pass() {
  fit = PowerBjtFit{};
  text_rows();

  double vceo = row_value(kVceo, 80);
  if (vceo < 2) vceo = adjusted(kVceo, 30);
  double vebo = row_value(kVebo, 5);
  if (vebo < 0.1) vebo = adjusted(kVebo, 1);
  double icmax = row_value(kIcMax, 6);
  if (icmax < 1e-13) icmax = adjusted(kIcMax, 1);
  double hfe =
      row_value(kHfe, checked_div(770, checked_pow(static_cast<long double>(vceo) * icmax, 0.33L)));
  if (hfe < 0.01) hfe = adjusted(kHfe, 1);

  // The Early voltages follow the breakdown voltages; the base resistor of
  // the smaller transistor falls with the voltage rating.
  fit.vaf = 18 * checked_sqrt(vceo);
  fit.var = 4 * static_cast<long double>(vebo);
  fit.rbs = checked_div(1800, vceo) + 0.5L;

  // The gain curve: the two half-gain currents.
  double ih = row_value(kIh, 0.3334L * icmax);
  if (ih < 0.01L * icmax) ih = adjusted(kIh, 0.1L * icmax);
  fit.ikf = ih;
  fit.ikr = 1.5L * ih;

  // Row 9 is in milliamperes; its limits compare the stored numbers as they are.
  double il = row_value(kIl, ih);
  if (il > 10.0L * ih) il = adjusted(kIl, 10.0L * ih);
  if (il < 0.001L * ih) il = adjusted(kIl, 0.1L * ih);
  const long double ila = 0.001L * il;  // amperes

  // Saturation (row 11 before row 10).
  double icsat = row_value(kIcSat, icmax);
  if (icsat < 0.01L * icmax) icsat = adjusted(kIcSat, icmax);
  double vce = row_value(kVce, checked_div(0.3L * icsat, icmax) + 0.4L);
  if (vce < 0.01) vce = adjusted(kVce, 0.1);

  fit.bf = hfe * (1 + checked_div(600 * ila * kNF, ih * kNE));

  // A VCE between 0.01 V and 0.037 V gives negative resistances, written as
  // computed.
  const long double rsat = checked_div(vce - kSaturationOffset, icsat);
  fit.re = 0.5L * rsat;
  fit.rc = 0.2L * rsat;
  fit.rb = 2 * rsat;

  // The on-voltage fixes IS (row 13 before row 12). The ohmic drop is that
  // of a base current of IC(on) / 10 through RB and of IC(on) through RE.
  double icon = row_value(kIcOn, 0.04L * icsat);
  if (icon < 0.0004L * icmax) icon = adjusted(kIcOn, 0.04L * icmax);
  const long double ohmic_drop = (0.1L * fit.rb + fit.re) * icon;
  double vbeon = row_value(kVbeOn, ohmic_drop + fit.vbe0);
  if (vbeon < 0.5L * fit.vbe0) vbeon = adjusted(kVbeOn, fit.vbe0);
  fit.is =
      checked_div(icon, checked_exp((vbeon - ohmic_drop) * kReciprocalThermalVoltage / kNF) - 1);

  // The leakage that equals the ideal base current at the low half-gain
  // point. A negative IS (an on-voltage below the ohmic drop) makes the
  // power function report a domain error.
  if (fit.is != 0) {
    const long double leak = checked_pow(checked_div(ila, fit.is), 1 - kNF / kNE);
    if (leak != 0) fit.ise = checked_div(fit.is, hfe) * leak;  // never a negative zero
  }

  // Transit times, the same default for both polarities.
  double ft = row_value(kFt, checked_div(14.7L, checked_sqrt(icmax)));
  if (ft < 1e-13) ft = adjusted(kFt, 1);
  fit.tf = checked_div(1.59e-7L, ft);
  const double ts = row_value(kTs, checked_div(3.6L, ft));
  fit.tr = 1.7e-6L * ts;

  // Capacitances, carried back to zero bias.
  const double cob = row_value(kCob, (fit.pnp ? 25 : 11) * static_cast<long double>(icmax) + 1);
  const double vcb = row_value(kVcb, 5);
  fit.cjc = 1e-12L * cob * checked_pow(1 + vcb / kVJC, kMJC);
  const double veb = row_value(kVeb, 1);
  const long double cje_factor = checked_pow(1 + veb / kVJE, kMJE);
  const double cib = row_value(kCib, checked_div(1.54e12L * fit.cjc, cje_factor));
  fit.cje = 1e-12L * cib * cje_factor;
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text = sheet.settings.include_specs
                        ? format_text(" %.0fV %.3GA %.3GMhz", sheet.values[kVceo],
                                      sheet.values[kIcMax], sheet.values[kFt])
                        : "";
  const char* name = sheet.row_texts[kName].c_str();
  const char* polarity = fit.pnp ? "PNP" : "NPN";
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line(std::string("BJTs ") + polarity, "Power");
  lines[1] = fit.pnp ? "*SYM=POWBJTP" : "*SYM=POWBJTN";
  lines[2] = format_text(".SUBCKT %-8s 1 2 3", name);
  lines[3] = "*    TERMINALS:  C B E";
  lines[4] = "Q1 1 2 3  QPWR .67";
  lines[5] = "Q2 1 4 3  QPWR .33";
  lines[6] = format_text("RBS  2 4  %s", spice(fit.rbs).c_str());
  lines[7] = format_text(".MODEL QPWR %s (IS=%s NF=%s BF=%s VAF=%s IKF=%s ISE=%s NE=%s", polarity,
                         spice(fit.is).c_str(), spice(kNF).c_str(), spice(fit.bf).c_str(),
                         spice(fit.vaf).c_str(), spice(fit.ikf).c_str(), spice(fit.ise).c_str(),
                         spice(kNE).c_str());
  lines[8] =
      format_text("+ BR=%s NR=%s VAR=%s IKR=%s RE=%s RB=%s RC=%s XTB=1.5", spice(kBR).c_str(),
                  spice(kNR).c_str(), spice(fit.var).c_str(), spice(fit.ikr).c_str(),
                  spice(fit.re).c_str(), spice(fit.rb).c_str(), spice(fit.rc).c_str());
  lines[9] = format_text("+ CJE=%s VJE=%s MJE=%s CJC=%s VJC=%s MJC=%s TF=%s TR=%s)",
                         spice(fit.cje).c_str(), spice(kVJE).c_str(), spice(kMJE).c_str(),
                         spice(fit.cjc).c_str(), spice(kVJC).c_str(), spice(kMJC).c_str(),
                         spice(fit.tf).c_str(), spice(fit.tr).c_str());
  lines[10] = ".ENDS ";
  sheet.listing.last_line = 10;
}

// The model check: each figure's test circuit, the subcircuit's collector,
// base and emitter on nodes c, b and 0 (x where a terminal is driven or
// left open).
// The gain curve: the base current spread evenly over six decades below
// ICmax / 10 (the swept voltage is its decimal logarithm); VCE 5 V.
const char* const kGainSweep[] = {
    "VLOG lg 0 DC 0",
    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(lg))",
    "VC c 0 DC $(P*5)",
    "X1 c b 0 $(model)",
};
// Base and collector currents forced by current sources, IB = IC / 10.
const char* const kSaturation[] = {
    "IB 0 b DC $(P*ICsat/10)",
    "IC 0 c DC $(P*ICsat)",
    "X1 c b 0 $(model)",
};
const char* const kOnVoltage[] = {
    "IB 0 b DC $(P*ICon/10)",
    "IC 0 c DC $(P*ICon)",
    "X1 c b 0 $(model)",
};
// The gain sweep's bias with a 1 A AC base current on top: the AC
// collector current is the small-signal current gain.
const char* const kTransition[] = {
    "VLOG lg 0 DC 0",    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(lg))",
    "IAC 0 b DC 0 AC 1", "VC c 0 DC $(P*5)",
    "X1 c b 0 $(model)",
};
// Collector-base reverse biased at VCB with the emitter open (IE = 0); 1 V
// AC on the collector.
const char* const kOutputCapacitance[] = {"VS c 0 DC $(P*VCB) AC 1", "X1 c 0 x $(model)"};
// Emitter-base reverse biased at VEB, 1 V AC on the base, read from the
// emitter current. The collector is held at the emitter's potential (no
// collector current) and guarded: what flows into it is not counted, as
// with an open collector, but its operating point is set. Left open, the
// collector that Q1 and Q2 share has no DC path but the junctions' leakage
// (Q1 and Q2, their bases apart by RBS, pass it to each other), and for a
// germanium part ngspice's gmin and source stepping fail on it.
const char* const kInputCapacitance[] = {
    "VS b 0 DC $(-P*VEB) AC 1",
    "VE x 0 DC 0",
    "X1 0 b x $(model)",
};

constexpr const char* kOutputReading = "abs(imag(i(VS)))/(2*pi*real(frequency))";
constexpr const char* kInputReading = "abs(imag(i(VE)))/(2*pi*real(frequency))";

// fT where it is highest (the reader the bipolar transistors share).
check::Reading transition_frequency(const check::Subject& subject, const check::Simulator& sim) {
  return devices::transition_frequency(subject, sim, kIcMax);
}

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kHfe,
     .condition = "VCE = 5 V, peak at $(@)",
     .circuit = kGainSweep,
     .analysis = ".dc VLOG -6 0 0.01",
     .reader = {.kind = check::ReadKind::maximum,
                .expression = "abs(i(VC))/($(ICmax/10)*exp(2.302585092994046*v(lg)))",
                .where = "abs(i(VC))",
                .where_unit = "A"},
     .moves = {.parameters = "QPWR.BF", .low = 0.1, .high = 1e6, .slope = 0.9}},
    {.name = nullptr,
     .row = kVce,
     .condition = "IC = $(ICsat), IB = IC/10",
     .circuit = kSaturation,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(c)"},
     .moves = {.parameters = "QPWR.RC QPWR.RE", .low = 1e-7, .high = 1e6, .slope = 0.7}},
    {.name = nullptr,
     .row = kVbeOn,
     .condition = "IC = $(ICon), IB = IC/10",
     .circuit = kOnVoltage,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(b)"},
     .moves = {.parameters = "QPWR.IS", .low = 1e-30, .high = 1e-2, .slope = -0.04}},
    {.name = nullptr,
     .row = kFt,
     .condition = "VCE = 5 V, highest at $(@)",
     .circuit = kTransition,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "A", .custom = transition_frequency},
     .moves = {.parameters = "QPWR.TF", .low = 1e-15, .high = 1e-3, .slope = -0.9}},
    {.name = nullptr,
     .row = kCob,
     .condition = "VCB = $(VCB), IE = 0",
     .circuit = kOutputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kOutputReading},
     .moves = {.parameters = "QPWR.CJC", .low = 1e-18, .high = 1e-3, .slope = 1}},
    {.name = nullptr,
     .row = kCib,
     .condition = "VEB = $(VEB), IC = 0",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kInputReading},
     .moves = {.parameters = "QPWR.CJE", .low = 1e-18, .high = 1e-3, .slope = 1}},
};

// Types 2 (GePNP) and 4 (SiPNP) are PNP.
const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kType, .p_codes = {2, 4}}};

// The curves, as the BJT's: the gain over the check's base currents at VCE
// 5 V; VCE and VBE with IC and IB = IC / 10 forced; fT over four decades of
// collector current; the capacitances over the reverse voltage, CIB read
// from the emitter current with the collector held at the emitter's
// potential (as the check's CIB).
const char* const kGainCurve[] = {
    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(sw))",
    "VC c 0 DC $(P*5)",
    "X1 c b 0 $(model)",
};
const char* const kForcedCurrents[] = {
    "BIC 0 c I = $(P)*pow(10, v(sw))",
    "BIB 0 b I = $(P)*pow(10, v(sw))/10",
    "X1 c b 0 $(model)",
};
const char* const kTransitionCopies[] = {
    "IE# x# 0 DC $(P*@x)", "CE# x# 0 1",          "LB# b# 0 1e6",         "IAC# 0 b# DC 0 AC 1",
    "EC# y# 0 x# 0 1",     "VC# c# y# DC $(P*5)", "X# c# b# x# $(model)",
};
const char* const kOutputCapacitanceCopies[] = {"VS# c# 0 DC $(P*@x) AC 1", "X# c# 0 x# $(model)"};
const char* const kInputCapacitanceCopies[] = {"VS# b# 0 DC $(-P*@x) AC 1", "VE# x# 0 DC 0",
                                               "X# 0 b# x# $(model)"};

const check::MarkSpec kSaturationMarks[] = {{.figure = "VCE", .x = "$(ICsat)", .y = "$(VCE)"}};
const check::MarkSpec kOnVoltageMarks[] = {{.figure = "VBE(on)", .x = "$(ICon)", .y = "$(VBEon)"}};

const check::CurveSpec kCurves[] = {
    gain_curve(kGainCurve, kGainMarks),
    forced_current_curve("VCE(sat)(IC)", "IB = IC/10",
                         {"VCE(sat)", "V", check::AxisScale::logarithmic}, "$(P)*v(c)",
                         kForcedCurrents, kSaturationMarks, "VCE(sat)"),
    forced_current_curve("VBE(IC)", "IB = IC/10", {"VBE", "V"}, "$(P)*v(b)", kForcedCurrents,
                         kOnVoltageMarks, "VBE(sat)"),
    transition_curve(kTransitionCopies, kTransitionMarks),
    output_capacitance_curve(kOutputCapacitanceCopies, "abs(imag(i(VS#)))/(2*pi*real(frequency))",
                             kOutputCapacitanceMarks),
    input_capacitance_curve(kInputCapacitanceCopies, "abs(imag(i(VE#)))/(2*pi*real(frequency))",
                            kInputCapacitanceMarks),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kPowerBjt = {
    .kind_name = "POWER BJT",
    .device_index = 3,
    .help_file = "ZV24PBJT.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 30,
    .last_text_row = 3,
    .separator_line = 18,
    .silent_passes = 0,
    .cell_width = 15,
    .rows = kRows,
    .choices = kChoices,
    .pass = pass,
    .build_output = build_output,
    .figures = &kFigureSet,
    .curves = &kCurveSet,
};

}  // namespace devices
