#include "devices/darlington.h"

#include "check/curve.h"
#include "check/figure.h"
#include "devices/bipolar_check.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_pow;
using platform::checked_sqrt;
using worksheet::adjust_entry;
using worksheet::adjusted;
using worksheet::row_value;
using worksheet::sheet;

// Row 11 shows "50%": labels are printed as text, so one percent sign.
const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (TIP141)", "", "Affects:", "name"},
    {"MANUFACTURER (Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Type (NPN/PNP)", "", "QPWR", "type"},
    {"NOTE (user, LoLimit, TO220, etc.)", "", "", "note"},
    {"Substrate (C-E) Diode (Y/N)", "", "D1", "D1"},
    {"Input (B-E) Diode (Y/N)", "", "D2", "D2"},
    {"Max. Collector-Emitter Voltage, VCEO", "V", "BV, VAF", "VCEO"},
    {"Max. Emitter-Base Voltage, VEBO", "V", "VAR", "VEBO"},
    {"Max. Continuous Collector Current, ICmax", "A", "All Parameters", "ICmax"},
    {"Peak Current Gain, hFE", "K", "BF", "hFE"},
    {"at IC", "A", "BF", "IChfe"},
    {"High Current 50% HFE Point,  IH", "A", "IKF", "IH"},
    {"Collector Saturation Voltage, VCE", "V", "RE, RC, RB", "VCE"},
    {"(near ICmax) at IC", "A", "RE, RC, RB", "ICsat"},
    {"Minimum Rise Time, tr", "us", "TF", "tr"},
    {"Storage Time at I(Min. tr), ts", "us", "TR", "ts"},
    {"Output Capacitance, COB", "pF", "CJC", "COB"},
    {"at VCB", "V", "CJC", "VCB"},
    {"Input Capacitance, CIB", "pF", "CJE", "CIB"},
    {"at VEB", "V", "CJE", "VEB"},
    {"Input B-E Resistor, R1", "Kohms", "(0 = none)", "R1"},
    {"Output B-E Resistor, R2", "ohms", "(0 = none)", "R2"},
};

// Row 2 by the first letter of the typed polarity; rows 4 and 5 by the
// first letter of yes or no (any other text leaves the field editor's 1).
const worksheet::ChoiceRow kChoices[] = {
    {2, {{"N", 1}, {"P", 2}}},
    {4, {{"N", 2}, {"Y", 1}}},
    {5, {{"N", 2}, {"Y", 1}}},
};

// Fixed model constants.
constexpr long double kNF = 1;
constexpr long double kNR = 1;
constexpr long double kNE = 2;  // twice NF
// The base-emitter offset of both polarities, V; the double 0.7, so that a
// VCE at the 0.7 V limit leaves exactly no saturation resistance.
constexpr long double kVbe0 = 0.7;
constexpr long double kVJC = 1.1L;
constexpr long double kMJC = 0.24L;
constexpr long double kVJE = 0.74L;
constexpr long double kMJE = 0.45L;
constexpr long double kOpen = 1e9L;  // the resistance of a resistor that is not there, ohms

enum Row {
  kName = 0,
  kType = 2,
  kNote = 3,
  kSubstrateDiode = 4,
  kInputDiode = 5,
  kVceo = 6,
  kVebo = 7,
  kIcMax = 8,
  kHfe = 9,
  kIcHfe = 10,
  kIh = 11,
  kVce = 12,
  kIcSat = 13,
  kTr = 14,
  kTs = 15,
  kCob = 16,
  kVcb = 17,
  kCib = 18,
  kVeb = 19,
  kR1 = 20,
  kR2 = 21,
};

constexpr int kNo = 2;   // code of a yes/no row answered N
constexpr int kYes = 1;  // code of a yes/no row answered Y

// What one pass works out, kept only until the output is built.
struct DarlingtonFit {
  bool pnp = false;
  bool substrate_diode = true;         // D1 across collector and emitter
  bool input_diode = false;            // D2 across Q1's base-emitter junction
  long double r1 = kOpen, r2 = kOpen;  // effective resistances, ohms
  long double is = 0, bf = 0, vaf = 0, ikf = 0, ise = 0;
  long double var = 0, ikr = 0, re = 0, rb = 0, rc = 0;
  long double cje = 0, cjc = 0, tf = 0, tr = 0;
};

DarlingtonFit fit;

void text_rows() {
  worksheet::default_part_name("TIP141");
  worksheet::carry_manufacturer();
  fit.pnp = sheet.entered[kType] >= 2;
  sheet.row_texts[kType] = fit.pnp ? "PNP" : "NPN";
  worksheet::carry_note(kNote);
  // The substrate diode is there unless refused, the input diode only when
  // asked for.
  fit.substrate_diode = sheet.entered[kSubstrateDiode] != kNo;
  worksheet::set_row_text(kSubstrateDiode, fit.substrate_diode ? "Y" : "N");
  fit.input_diode = sheet.entered[kInputDiode] == kYes;
  worksheet::set_row_text(kInputDiode, fit.input_diode ? "Y" : "N");
}

worksheet::PassResult pass() {
  fit = DarlingtonFit{};
  text_rows();

  double vceo = row_value(kVceo, 80);
  if (vceo < 1) vceo = adjusted(kVceo, 30);
  fit.vaf = 18 * checked_sqrt(vceo);
  double vebo = row_value(kVebo, 5);
  if (vebo < 1) vebo = adjusted(kVebo, 4);
  fit.var = 4 * static_cast<long double>(vebo);
  double icmax = row_value(kIcMax, 10);
  if (icmax < 1e-6) icmax = adjusted(kIcMax, 1);

  // The gain of the pair, in thousands; each transistor starts from its
  // square root.
  double hfe = row_value(
      kHfe, checked_div(37.225L, checked_pow(static_cast<long double>(vceo) * icmax, 0.33L)));
  if (hfe < 0.01) hfe = adjusted(kHfe, 1);
  const long double beta = checked_sqrt(1000.0L * hfe);

  double ichfe = row_value(kIcHfe, (fit.pnp ? 0.35L : 0.6L) * icmax);
  if (ichfe < 0.099L * icmax) ichfe = adjusted(kIcHfe, 0.1L * icmax);

  double ih = row_value(kIh, icmax);
  if (ih < 0.01L * icmax) ih = adjusted(kIh, icmax);
  fit.ikf = 0.8L * ih;
  fit.ikr = 1.5L * fit.ikf;
  const long double ila = 1e-4L * fit.ikf;  // the low-current point of the leakage, A

  // Saturation (row 13 before row 12).
  double icsat = row_value(kIcSat, icmax);
  if (icsat < 0.001L * icmax) icsat = adjusted(kIcSat, icmax);
  double vce = row_value(kVce, checked_div(0.8L * icsat, icmax) + kVbe0);
  if (vce < 0.7) vce = adjusted(kVce, 0.7);
  const long double rsat = checked_div(vce - kVbe0, icsat);
  fit.re = 0.5L * rsat;
  fit.rc = 0.2L * rsat;
  fit.rb = 2 * rsat;

  // R1 (kilohms): none for small or high-gain parts. Below 0.001 it counts
  // as none and the row shows 0; a resistor too small for the gain is
  // raised.
  double r1 = row_value(kR1, (icmax < 1.1 || beta > 123) ? 0 : checked_div(48, ichfe));
  if (r1 < 0.001) {
    sheet.values[kR1] = r1 = 0;
  } else if (r1 < checked_div(0.0023L * beta * beta, ichfe)) {
    r1 = adjusted(kR1, checked_div(0.0024L * beta * beta, ichfe));
  }
  fit.r1 = 1000.0L * r1;
  if (fit.r1 < 1) fit.r1 = kOpen;

  // R2 (ohms): none when R1 is none; likewise quietly 0 below 0.001.
  double r2 = row_value(kR2, fit.r1 > 1e8L ? 0 : checked_div(3.748L * beta, ichfe));
  const long double r2_least = beta * (checked_div(1, ichfe) + checked_div(7 * beta, fit.r1));
  if (r2 < 0.001) {
    sheet.values[kR2] = r2 = 0;
  } else if (r2 < 0.99L * r2_least) {
    r2 = adjusted(kR2, r2_least);
  }
  fit.r2 = r2 < 0.01 ? kOpen : static_cast<long double>(r2);

  // The gain of each transistor: the current the resistors draw at the
  // base-emitter voltages comes off the gain of the pair.
  const long double resistor_current =
      (checked_div(1, fit.r1) + checked_div(1, beta * fit.r2)) * (fit.re * ichfe + kVbe0);
  fit.bf = checked_sqrt(checked_div(ichfe, checked_div(ichfe, beta * beta) - resistor_current));

  fit.is = 1.2e-12L * icmax;
  if (fit.bf != 0)  // a failed square root was reported already
    fit.ise = checked_div(fit.is, fit.bf) * checked_pow(checked_div(ila, fit.is), 1 - kNF / kNE);

  const double tr = row_value(kTr, 0.0615L * checked_sqrt(vceo));
  fit.tf = 1.79e-7L * tr;
  const double ts = row_value(kTs, 4.55L * tr);
  fit.tr = 1.7e-6L * ts;

  const double cob = row_value(kCob, (fit.pnp ? 17 : 11) * static_cast<long double>(icmax) + 1);
  const double vcb = row_value(kVcb, 10);
  fit.cjc = 1e-12L * cob * checked_pow(1 + vcb / kVJC, kMJC);
  // CIB belongs to the driver Q1 of area 0.1: the model's CJE per unit area
  // is ten times the input capacitance carried back to zero bias.
  const double veb = row_value(kVeb, 1);
  const long double cje_factor = checked_pow(1 + veb / kVJE, kMJE);
  const double cib = row_value(kCib, checked_div(6.93e11L * fit.cjc, cje_factor));
  fit.cje = 1e-11L * cib * cje_factor;
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text = sheet.settings.include_specs
                        ? format_text(" %.0fV %.3GA", sheet.values[kVceo], sheet.values[kIcMax])
                        : "";
  const char* name = sheet.row_texts[kName].c_str();
  const char* polarity = sheet.row_texts[kType].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line(std::string("BJTs ") + polarity, "Darlington");
  lines[1] = fit.pnp ? "*SYM=POWDARP" : "*SYM=POWDARN";
  lines[2] = format_text(".SUBCKT %-8s 1 2 3", name);
  lines[3] = "*    TERMINALS:  C B E";
  lines[4] = "Q1 1 2 4 QPWR .1";
  lines[5] = "Q2 1 4 3 QPWR";

  // The resistors and diodes that are there, each on the next line.
  int next = 6;
  if (fit.r1 > 0 && fit.r1 < 1e8L) lines[next++] = format_text("R1 2 4  %s", spice(fit.r1).c_str());
  if (fit.r2 > 0 && fit.r2 < 1e6L) lines[next++] = format_text("R2 4 3  %s", spice(fit.r2).c_str());
  if (fit.substrate_diode) lines[next++] = fit.pnp ? "D1 1 3  DSUB" : "D1 3 1  DSUB";
  // ngspice reads "D2 4 2  DSUB .01" as a diode with a thermal node unless
  // another line uses DSUB without an area (D1 does): without D1 the area is
  // written as a keyword, which every SPICE3 reader takes.
  if (fit.input_diode) {
    const char* area = fit.substrate_diode ? " .01" : " AREA=.01";
    lines[next++] = std::string(fit.pnp ? "D2 2 4  DSUB" : "D2 4 2  DSUB") + area;
  }

  lines[next++] = format_text(".MODEL QPWR %s (IS=%s NF=%s BF=%s VAF=%s IKF=%s ISE=%s NE=%s",
                              polarity, spice(fit.is).c_str(), spice(kNF).c_str(),
                              spice(fit.bf).c_str(), spice(fit.vaf).c_str(), spice(fit.ikf).c_str(),
                              spice(fit.ise).c_str(), spice(kNE).c_str());
  lines[next++] =
      format_text("+ BR=4 NR=%s VAR=%s IKR=%s RE=%s RB=%s RC=%s CJE=%s XTB=1.5", spice(kNR).c_str(),
                  spice(fit.var).c_str(), spice(fit.ikr).c_str(), spice(fit.re).c_str(),
                  spice(fit.rb).c_str(), spice(fit.rc).c_str(), spice(fit.cje).c_str());
  lines[next++] =
      format_text("+ VJE=%s MJE=%s CJC=%s VJC=%s MJC=%s TF=%s TR=%s)", spice(kVJE).c_str(),
                  spice(kMJE).c_str(), spice(fit.cjc).c_str(), spice(kVJC).c_str(),
                  spice(kMJC).c_str(), spice(fit.tf).c_str(), spice(fit.tr).c_str());
  if (fit.substrate_diode || fit.input_diode)
    lines[next++] = format_text(".MODEL DSUB D (IS=%s N=1 RS=%s BV=%s IBV=.001 CJO=%s TT=%s)",
                                spice(fit.is).c_str(), spice(fit.re).c_str(),
                                spice(sheet.values[kVceo]).c_str(), spice(fit.cjc).c_str(),
                                spice(fit.tr).c_str());
  lines[next] = ".ENDS ";
  sheet.listing.last_line = next;
}

// The model check: each figure's test circuit, the subcircuit's collector,
// base and emitter on nodes c, b and 0 (x where a terminal is driven or
// left open).
// The gain curve of the pair: the base current spread evenly over six
// decades below ICmax / 10 (the swept voltage is its decimal logarithm);
// VCE 5 V.
const char* const kGainSweep[] = {
    "VLOG lg 0 DC 0",
    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(lg))",
    "VC c 0 DC $(P*5)",
    "X1 c b 0 $(model)",
};
// Base and collector currents forced by current sources. The worksheet has
// no base current for VCE: IB = IC / 250, the usual overdrive of a power
// Darlington's saturation figure.
const char* const kSaturation[] = {
    "IB 0 b DC $(P*ICsat/250)",
    "IC 0 c DC $(P*ICsat)",
    "X1 c b 0 $(model)",
};
// Collector-base reverse biased at VCB with the emitter open (IE = 0); 1 V
// AC on the collector.
const char* const kOutputCapacitance[] = {"VS c 0 DC $(P*VCB) AC 1", "X1 c 0 x $(model)"};
// Emitter-base reverse biased at VEB, 1 V AC on the base, read from the
// emitter current. The collector is held at the emitter's potential (no
// collector current) and guarded: what flows into it is not counted, as
// with an open collector, but its operating point is set. Left open, the
// collector that Q1, Q2 and D1 share has no DC path but the junctions'
// leakage, and ngspice lets it drift (up to D1's breakdown for the
// defaults), which puts Q1's collector junction in or out of the reading.
const char* const kInputCapacitance[] = {
    "VS b 0 DC $(-P*VEB) AC 1",
    "VE x 0 DC 0",
    "X1 0 b x $(model)",
};

constexpr const char* kOutputReading = "abs(imag(i(VS)))/(2*pi*real(frequency))";
constexpr const char* kInputReading = "abs(imag(i(VE)))/(2*pi*real(frequency))";

const check::Figure kFigures[] = {
    // The pair's gain where IC reaches IChfe, in thousands as on the row.
    {.name = nullptr,
     .row = kHfe,
     .condition = "IC = $(IChfe), VCE = 5 V",
     .circuit = kGainSweep,
     .analysis = ".dc VLOG -6 0 0.01",
     .reader = {.kind = check::ReadKind::value_at,
                .expression = "abs(i(VC))/($(ICmax/10)*exp(2.302585092994046*v(lg)))/1000",
                .scale = "abs(i(VC))",
                .level = "$(IChfe)"},
     .moves = {.parameters = "QPWR.BF", .low = 0.1, .high = 1e6, .slope = 1.8}},
    {.name = nullptr,
     .row = kVce,
     .condition = "IC = $(ICsat), IB = IC/250",
     .circuit = kSaturation,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(c)"},
     .moves = {.parameters = "QPWR.RC QPWR.RE", .low = 1e-7, .high = 1e6, .slope = 0.5}},
    {.name = nullptr,
     .row = kCob,
     .condition = "VCB = $(VCB), IE = 0, 1 MHz",
     .circuit = kOutputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kOutputReading},
     .moves = {.parameters = "QPWR.CJC", .low = 1e-18, .high = 1e-3, .slope = 1}},
    {.name = nullptr,
     .row = kCib,
     .condition = "VEB = $(VEB), IC = 0, 1 MHz",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kInputReading},
     .moves = {.parameters = "QPWR.CJE", .low = 1e-18, .high = 1e-3, .slope = 1}},
};

// Type code 2 is PNP.
const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kType, .p_codes = {2}}};

// The curves: the pair's gain over the check's base currents at VCE 5 V;
// VCE with IC and IB = IC / 250 forced; the capacitances over the reverse
// voltage (CIB as the check reads it, the collector held at the emitter's
// potential).
const char* const kGainCurve[] = {
    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(sw))",
    "VC c 0 DC $(P*5)",
    "X1 c b 0 $(model)",
};
const char* const kForcedCurrents[] = {
    "BIC 0 c I = $(P)*pow(10, v(sw))",
    "BIB 0 b I = $(P)*pow(10, v(sw))/250",
    "X1 c b 0 $(model)",
};
const char* const kOutputCapacitanceCopies[] = {"VS# c# 0 DC $(P*@x) AC 1", "X# c# 0 x# $(model)"};
const char* const kInputCapacitanceCopies[] = {"VS# b# 0 DC $(-P*@x) AC 1", "VE# x# 0 DC 0",
                                               "X# 0 b# x# $(model)"};

const check::MarkSpec kDarlingtonGainMarks[] = {
    {.figure = "hFE", .x = "$(IChfe)", .y = "$(hFE*1000)"},
    {.figure = "IH", .x = "$(IH)", .y = "$(hFE*500)", .checked = false},
};
const check::MarkSpec kSaturationMarks[] = {{.figure = "VCE", .x = "$(ICsat)", .y = "$(VCE)"}};

const check::CurveSpec kCurves[] = {
    gain_curve(kGainCurve, kDarlingtonGainMarks),
    forced_current_curve("VCE(sat)(IC)", "IB = IC/250", {"VCE(sat)", "V"}, "$(P)*v(c)",
                         kForcedCurrents, kSaturationMarks, "VCE(sat)"),
    output_capacitance_curve(kOutputCapacitanceCopies, "abs(imag(i(VS#)))/(2*pi*real(frequency))",
                             kOutputCapacitanceMarks),
    input_capacitance_curve(kInputCapacitanceCopies, "abs(imag(i(VE#)))/(2*pi*real(frequency))",
                            kInputCapacitanceMarks),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kDarlington = {
    .kind_name = "DARLINGTON BJT",
    .device_index = 4,
    .help_file = "ZV24DARL.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 31,
    .last_text_row = 5,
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
