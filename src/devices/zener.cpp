#include "devices/zener.h"

#include "check/curve.h"
#include "check/figure.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_exp;
using platform::checked_log;
using platform::checked_pow;
using worksheet::adjust_entry;
using worksheet::adjusted;
using worksheet::is_entered;
using worksheet::row_value;
using worksheet::sheet;

// The unit "ohms" fills the last four columns of the 15-column cell.
const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (D1N4733)", "", "Affects:", "name"},
    {"MANUFACTURER (IR, Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"NOTE (user, DO-41, glass, etc.)", "", "", "note"},
    {"Rated Power Dissipation, PD", "W", "All Parameters", "PD"},
    {"Zener Voltage, VZ", "V", "VZ,IS,N(DR),RS(DR)", "VZ"},
    {"at Zener Test Current, IZT", "mA", "N(DR)", "IZT"},
    {"Zener Impedance at IZT, ZZT", "ohms", "RS(DR), N(DR)", "ZZT"},
    {"Rated Forward Current, IF", "A", "VF", "IF"},
    {"Voltage at IF, VF", "V", "RS(DF)", "VF"},
    {"Junction Capacitance, CJ", "pF", "CJO", "CJ"},
    {"at Voltage, VJ", "V", "CJO", "VJ"},
    {"Reverse Recovery Time, trr", "us", "TT", "trr"},
};

enum Row {
  kName = 0,
  kNote = 2,
  kPD = 3,
  kVZ = 4,
  kIZT = 5,
  kZZT = 6,
  kIF = 7,
  kVF = 8,
  kCJ = 9,
  kVJ = 10,
  kTrr = 11,
};

// Fixed model constants.
constexpr long double kThermalVoltage = 0.0259L;          // V
constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt, a number of its own
constexpr long double kForwardN = 1.1L;                   // emission coefficient of DF
constexpr long double kGrading = 0.33L;                   // M of DF
constexpr double kHighVoltage = 10.1;  // above it: junction potential 1 V, the other CJ default

// What one pass works out, kept only until the output is built (SI units).
struct ZenerModel {
  long double is_df = 0, rs_df = 0;
  long double potential = 0.75L;  // junction potential of DF
  long double cjo = 0, tt = 0;
  long double is_dr = 0, rs_dr = 0, n_dr = 0;
  long double source = 0;  // the voltage of VZ, V
};
ZenerModel model;

worksheet::PassResult pass() {
  model = ZenerModel{};

  worksheet::default_part_name("D1N4733");
  worksheet::carry_manufacturer();
  worksheet::carry_note(kNote);

  double pd = row_value(kPD, 1);
  if (pd < 1e-13) pd = adjusted(kPD, 1);

  double vz = row_value(kVZ, 5.1L);
  if (vz < 1) vz = adjusted(kVZ, 5.1L);

  // IZT is in milliamperes; IZTA is the same current in amperes.
  double izt = row_value(kIZT, checked_div(250.0L * pd, vz));
  if (izt < checked_div(0.01L * pd, vz)) izt = adjusted(kIZT, checked_div(250.0L * pd, vz));
  const long double izta = 0.001L * izt;

  // The impedance rises with VZ as VZ ^ 1.7 above the low-voltage knee;
  // below 6.5 V the tunnelling region gives the falling curve.
  const long double vz_power = checked_pow(vz, 1.7L);
  const long double zzt_default =
      vz < 6.5 ? checked_div(45, (static_cast<long double>(vz) * vz + 9) * pd)
               : checked_div(0.035L * vz_power, pd);
  double zzt = row_value(kZZT, zzt_default);
  if (zzt < checked_div(1e-5L * vz_power, pd))
    zzt = adjusted(kZZT, checked_div(0.035L * vz_power, pd));
  if (zzt > checked_div(0.8L * vz, izta)) zzt = adjusted(kZZT, checked_div(0.1L * vz, izta));

  double i_f = row_value(kIF, 0.2L * pd);
  if (i_f < 0.01L * pd) i_f = adjusted(kIF, 0.2L * pd);

  // The forward diode: typical IS and RS for the power rating, and the
  // junction's share of the forward voltage at IF.
  model.is_df = checked_div(4.12e-10L * pd, vz);
  model.rs_df = checked_div(0.62L, pd);
  const long double vdf =
      kThermalVoltage * kForwardN * checked_log(checked_div(i_f, model.is_df) + 1);

  double vf = row_value(kVF, i_f * model.rs_df + vdf);
  if (vf < 0.1) vf = adjusted(kVF, 0.814L);
  if (is_entered(kVF) || is_entered(kIF)) model.rs_df = checked_div(vf - vdf, i_f);
  if (model.rs_df < 0) {
    // VF lies below the junction's own voltage at IF: no series resistance,
    // and IS is raised so that the junction alone gives VF.
    model.rs_df = 0;
    model.is_df =
        checked_div(i_f, checked_exp(checked_div(kReciprocalThermalVoltage, kForwardN) * vf));
  }

  // The reverse diode: RS takes 23 % of ZZT, the junction's small-signal
  // resistance N * 0.0259 / IZTA the rest, N at most 3.
  model.is_dr = 0.0002L * model.is_df;
  model.rs_dr = 0.23L * zzt;
  model.n_dr = (zzt - model.rs_dr) * kReciprocalThermalVoltage * izta;
  if (model.n_dr > 3) {
    model.n_dr = 3;
    model.rs_dr = zzt - checked_div(kThermalVoltage * 3, izta);
  }

  // The source takes what DR does not drop at IZT.
  model.source = vz - model.rs_dr * izta -
                 kThermalVoltage * model.n_dr * checked_log(checked_div(izta, model.is_dr) + 1);
  if (model.source < 0) model.source = 0;

  const long double cj_default =
      vz > kHighVoltage ? checked_div(950.0L * pd, vz) + 15 : 2180.0L * pd * checked_pow(vz, -1.5L);
  const double cj = row_value(kCJ, cj_default);
  const double vj = row_value(kVJ, 0);
  model.potential = vz > kHighVoltage ? 1.0L : 0.75L;
  model.cjo = 1e-12L * cj * checked_pow(1 + checked_div(vj, model.potential), kGrading);

  const double trr = row_value(kTrr, 0.0348L);
  model.tt = 1.44e-6L * trr;
  return worksheet::PassResult::done;
}

using worksheet::spice;

// A number printed with a printf conversion of its own, finite.
double printed(long double x) { return platform::to_stored(x); }

void build_output() {
  using platform::format_text;
  const double vz = sheet.values[kVZ];
  sheet.spec_text =
      sheet.settings.include_specs ? format_text(" %.3GV %.2GW", vz, sheet.values[kPD]) : "";
  const char* voltage_class = vz > 50 ? ">50V" : vz > 10 ? "10V-50V" : "<=10V";
  const char* name = sheet.row_texts[kName].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line("Diode", std::string("Zener ") + voltage_class);
  lines[1] = "*SYM=HZEN";
  lines[2] = format_text(".SUBCKT %-8s 1 2", name);
  lines[3] = "*    TERMINALS:  A K";
  lines[4] = "D1 1 2  DF";
  lines[5] = "DZ 3 1  DR";
  lines[6] = format_text("VZ 2 3  %.4G", printed(model.source));
  lines[7] = format_text(".MODEL DF D (IS=%s RS=%s N=%.3G CJO=%s VJ=%.3G M=%.3G TT=%s)",
                         spice(model.is_df).c_str(), spice(model.rs_df).c_str(), printed(kForwardN),
                         spice(model.cjo).c_str(), printed(model.potential), printed(kGrading),
                         spice(model.tt).c_str());
  lines[8] = format_text(".MODEL DR D (IS=%s RS=%s N=%.3G)", spice(model.is_dr).c_str(),
                         spice(model.rs_dr).c_str(), printed(model.n_dr));
  lines[9] = ".ENDS ";
  sheet.listing.last_line = 9;
}

// The model check: each figure's test circuit, the subcircuit's anode on
// node a (or grounded) and its cathode on node k.
// The zener current IZT drawn through the cathode into the reverse branch.
const char* const kReverseAtIZT[] = {"I1 0 k DC $(IZT)", "X1 0 k $(model)"};
// The same bias with a 1 A AC current on top: the AC voltage is the
// small-signal impedance.
const char* const kImpedanceAtIZT[] = {"I1 0 k DC $(IZT) AC 1", "X1 0 k $(model)"};
const char* const kForwardAtIF[] = {"I1 0 a DC $(IF)", "X1 a 0 $(model)"};
// Reverse biased at VJ, below the breakdown, a 1 V AC signal:
// C = |Im(I)| / (2 pi f).
const char* const kCapacitanceAtVJ[] = {"V1 k 0 DC $(VJ) AC 1", "X1 0 k $(model)"};

const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVZ,
     .condition = "IZ = $(IZT)",
     .circuit = kReverseAtIZT,
     .analysis = ".op",
     .reader = {.expression = "v(k)"},
     .moves = {.parameters = "value(VZ)", .low = 1e-3, .high = 1e4, .slope = 0.8}},
    {.name = nullptr,
     .row = kZZT,
     .condition = "IZ = $(IZT), 1 kHz",
     .circuit = kImpedanceAtIZT,
     .analysis = ".ac lin 1 1k 1k",
     .reader = {.expression = "abs(v(k))"},
     .moves = {.parameters = "DR.RS", .low = 1e-6, .high = 1e6, .slope = 0.8}},
    {.name = nullptr,
     .row = kVF,
     .condition = "IF = $(IF)",
     .circuit = kForwardAtIF,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "DF.RS", .low = 1e-6, .high = 1e6, .slope = 0.3}},
    {.name = nullptr,
     .row = kCJ,
     .condition = "VR = $(VJ), 1 MHz",
     .circuit = kCapacitanceAtVJ,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(V1)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "DF.CJO", .low = 1e-16, .high = 1e-3, .slope = 1}},
};

const check::FigureSet kFigureSet = {.figures = kFigures, .polarity = {}};

// The curves: the zener voltage over the reverse current from IZT / 100 to
// the current PD / VZ that the rating allows, the forward voltage over three
// decades below 2 x IF, and the capacitance from 0 to 0.8 x VZ at 1 MHz.
const char* const kReverseSweep[] = {"BI 0 k I = pow(10, v(sw))", "X1 0 k $(model)"};
const char* const kForwardSweep[] = {"BI 0 a I = pow(10, v(sw))", "X1 a 0 $(model)"};
const char* const kCapacitanceCopies[] = {"V# k# 0 DC $(@x) AC 1", "X# 0 k# $(model)"};
const check::MarkSpec kZenerMarks[] = {{.figure = "VZ", .x = "$(IZT)", .y = "$(VZ)"}};
const check::MarkSpec kForwardMarks[] = {{.figure = "VF", .x = "$(IF)", .y = "$(VF)"}};
const check::MarkSpec kCapacitanceMarks[] = {{.figure = "CJ", .x = "$(VJ)", .y = "$(CJ)"}};

const check::CurveSpec kCurves[] = {
    {.name = "VZ(IZ)",
     .condition = "",
     .x = {"IZ", "A", check::AxisScale::logarithmic},
     .y = {"VZ", "V"},
     .circuit = kReverseSweep,
     .samples = {.from = "$(IZT/100)", .to = "$(PD/VZ)", .count = 61, .logarithmic = true},
     .y_value = "v(k)",
     .marks = kZenerMarks,
     .point_figure = "VZ",
     .point_condition = "IZ"},
    {.name = "VF(IF)",
     .condition = "",
     .x = {"IF", "A", check::AxisScale::logarithmic},
     .y = {"VF", "V"},
     .circuit = kForwardSweep,
     .samples = {.from = "$(IF/1000)", .to = "$(IF*2)", .count = 61, .logarithmic = true},
     .y_value = "v(a)",
     .marks = kForwardMarks,
     .point_figure = "VF",
     .point_condition = "IF"},
    check::capacitance_curve("C(VR)", "1 MHz", {"VR", "V"}, "C", kCapacitanceCopies,
                             {.from = "0", .to = "$(VZ*0.8)", .count = 21},
                             "abs(imag(i(V#)))/(2*pi*real(frequency))", kCapacitanceMarks, nullptr,
                             "CJ"),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kZener = {
    .kind_name = "ZENER DIODE",
    .device_index = 1,
    .help_file = "ZV24ZENR.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 24,
    .last_text_row = 2,
    .separator_line = 15,
    .silent_passes = 0,
    .cell_width = 15,
    .rows = kRows,
    .pass = pass,
    .build_output = build_output,
    .figures = &kFigureSet,
    .curves = &kCurveSet,
};

}  // namespace devices
