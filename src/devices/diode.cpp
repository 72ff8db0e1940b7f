#include "devices/diode.h"

#include "check/curve.h"
#include "check/figure.h"
#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/value_format.h"

namespace devices {

DiodeFit diode_fit;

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

const worksheet::RowSpec kRows[] = {
    {".MODEL Name (D1N4005)", "", "Affects:", "name"},
    {"MANUFACTURER (IR, Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Type (Ge/Si/GaAs)", "", "IS, N", "type"},
    {"NOTE (user, LED, ufast, etc.)", "", "", "note"},
    {"Rated Forward Current, IF", "A", "All Parameters", "IF"},
    {"Medium Current (IF/10), IM", "A", "IS", "IM"},
    {"Voltage at IM, VM", "V", "IS", "VM"},
    {"Low Current (IF/100), IL", "A", "N", "IL"},
    {"Voltage at IL, VL", "V", "N", "VL"},
    {"High Current (10 * IF), IH", "A", "RS", "IH"},
    {"Voltage at IH, VH", "V", "RS", "VH"},
    {"DC Blocking Voltage, VR", "V", "BV", "VR"},
    {"Maximum Reverse Current, IR", "uA", "IBV", "IR"},
    {"Junction Capacitance, CJ", "pF", "CJO", "CJ"},
    {"at Voltage (near 1 volt), VJ", "V", "CJO", "VJ"},
    {"Reverse Recovery Time, trr", "us", "TT   (End of Input)", "trr"},
};

// Row 2: the material by the first two letters of the typed text.
const worksheet::ChoiceRow kChoices[] = {
    {2, {{"SI", 1}, {"GE", 2}, {"GA", 3}}},
};

enum Row {
  kName = 0,
  kType = 2,
  kNote = 3,
  kIF = 4,
  kIM = 5,
  kVM = 6,
  kIL = 7,
  kVL = 8,
  kIH = 9,
  kVH = 10,
  kVR = 11,
  kIR = 12,
  kCJ = 13,
  kVJ = 14,
  kTrr = 15,
};

// Fixed model constants.
constexpr long double kThermalVoltage = 0.0259L;       // V
constexpr long double kInverseThermalVoltage = 38.6L;  // 1/V, a fixed number of its own
constexpr double kModelVJ = 0.75;                      // junction potential printed in the model
constexpr double kModelM = 0.333;                      // grading coefficient

// The material and what depends on it.
struct Material {
  const char* text;
  long double vm;           // V at IM
  long double n;            // emission coefficient
  long double rs_times_if;  // series resistance estimate times IF, ohm A
  long double vr;           // blocking voltage
};
constexpr Material kSilicon = {"Si", 0.8L, 1.7L, 0.042L, 600};
constexpr Material kGermanium = {"Ge", 0.34L, 1, 0.084L, 100};
constexpr Material kGalliumArsenide = {"GaAs", 2.1L, 2.4L, 0.084L, 9};

const Material& material_of(int code) {
  if (code == 2) return kGermanium;
  if (code == 3) return kGalliumArsenide;
  return kSilicon;  // 0 (not entered) and 1
}

// Model parameters of the last pass, in SI units; N and RS live in diode_fit.
struct DiodeModel {
  long double is = 0;
  long double bv = 0;
  long double ibv = 0;
  long double cjo = 0;
  long double tt = 0;
};
DiodeModel model;

worksheet::PassResult pass() {
  DiodeFit& fit = diode_fit;

  // Text rows and the material.
  worksheet::default_part_name("D1N4005");
  worksheet::carry_manufacturer();
  const Material& material = material_of(sheet.entered[kType]);
  sheet.row_texts[kType] = material.text;
  row_value(kVM, material.vm);
  if (!is_entered(kVL)) fit.n = material.n;
  worksheet::carry_note(kNote);

  // Forward points. A stored value is compared with a constant limit in the
  // precision it is stored in (double), so a typed value equal to the limit
  // passes; limits that are formulas stay in long double.
  long double i_f = row_value(kIF, 1);
  if (i_f < 1e-13) i_f = adjusted(kIF, 1);

  long double im = row_value(kIM, 0.1L * i_f);
  if (im > i_f) im = adjusted(kIM, i_f);
  if (im < 1e-14) im = adjusted(kIM, 0.1L * i_f);

  long double vm = sheet.values[kVM];
  if (vm > 4.1) vm = adjusted(kVM, 4);
  if (vm < 0.1) vm = adjusted(kVM, 0.34L);

  long double il = row_value(kIL, 0.1L * im);
  if (il > 0.61L * im) il = adjusted(kIL, 0.6L * im);
  if (il < 1e-15) il = adjusted(kIL, 0.1L * im);

  if (!is_entered(kVH)) fit.rs = checked_div(material.rs_times_if, i_f);

  const long double vl_computed =
      vm - (im - il) * fit.rs - kThermalVoltage * fit.n * checked_log(checked_div(im, il));
  long double vl = row_value(kVL, vl_computed);
  if (vl > 0.96L * vm) vl = adjusted(kVL, 0.95L * vm);
  if (vl < 0.5L * vl_computed) vl = adjusted(kVL, vl_computed);

  long double ih = row_value(kIH, 10 * i_f);
  if (ih <= i_f) ih = adjusted(kIH, 10 * i_f);

  const long double vh_computed =
      vm + (ih - im) * fit.rs + kThermalVoltage * fit.n * checked_log(checked_div(ih, im));
  long double vh = row_value(kVH, vh_computed);
  if (vh <= vm) vh = adjusted(kVH, vh_computed);

  // The fit: RS from VH, N from VL, IS from VM.
  if (is_entered(kVH))
    fit.rs =
        checked_div(vh - vm - kThermalVoltage * fit.n * checked_log(checked_div(ih, im)), ih - im);
  if (fit.rs <= 0) {
    // VH lies below what the junction alone gives at IH.
    worksheet::reject_entry(kVH);
    return worksheet::PassResult::restart;
  }
  if (is_entered(kVL))
    fit.n = checked_div(((vm - vl) - (im - il) * fit.rs) * kInverseThermalVoltage,
                        checked_log(checked_div(im, il)));
  // A VL that leaves N at 0 is reported as a singularity and goes on with
  // 38.6 / N = 0, so IS = IM and the model stays printable.
  model.is =
      checked_div(im, checked_exp(checked_div(kInverseThermalVoltage, fit.n) * (vm - im * fit.rs)));

  // Reverse side.
  long double vr = row_value(kVR, material.vr);
  if (vr < vm) vr = adjusted(kVR, vm);

  long double ir = row_value(kIR, 10);
  if (ir < 1e-6) ir = adjusted(kIR, 10);

  model.ibv = 1e-6L * ir;
  model.bv = vr - fit.rs * model.ibv;

  // Capacitance, carried back from VJ to zero bias.
  long double cj = row_value(kCJ, 31 * i_f + 1);
  if (cj < 1e-13) cj = adjusted(kCJ, 1);

  const long double vj = row_value(kVJ, 1);
  model.cjo = 1e-12L * cj * checked_pow(1 + checked_div(vj, kModelVJ), kModelM);

  long double trr = row_value(kTrr, 3);
  if (trr < 1e-13) trr = adjusted(kTrr, 1);
  model.tt = 1.44e-6L * trr;

  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  if (sheet.settings.include_specs)
    sheet.spec_text = platform::format_text(" %.0fV %.3GA %.3Gus", sheet.values[kVR],
                                            sheet.values[kIF], sheet.values[kTrr]);
  else
    sheet.spec_text.clear();

  const std::string& name = sheet.row_texts[kName];
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line("Diode", sheet.row_texts[kType]);
  lines[1] = platform::format_text(".MODEL %s D (IS=%s RS=%s N=%s BV=%s IBV=%s", name.c_str(),
                                   spice(model.is).c_str(), spice(diode_fit.rs).c_str(),
                                   spice(diode_fit.n).c_str(), spice(model.bv).c_str(),
                                   spice(model.ibv).c_str());
  lines[2] = platform::format_text("+ CJO=%s VJ=%.3G M=%.3G TT=%s)", spice(model.cjo).c_str(),
                                   kModelVJ, kModelM, spice(model.tt).c_str());
  sheet.listing.last_line = 2;
}

// The model check: each figure's test circuit, with the diode's anode on
// node a (or its cathode on node k).
const char* const kForwardAtIM[] = {"I1 0 a DC $(IM)", "D1 a 0 $(model)"};
const char* const kForwardAtIL[] = {"I1 0 a DC $(IL)", "D1 a 0 $(model)"};
const char* const kForwardAtIH[] = {"I1 0 a DC $(IH)", "D1 a 0 $(model)"};
// The reverse current IR drawn out of the anode: the voltage at IR, since
// ngspice may set a small IBV aside and the current at VR would then say
// nothing about it.
const char* const kReverseAtIR[] = {"I1 a 0 DC $(IR)", "D1 a 0 $(model)"};
// Reverse biased at VR: the current, against IR.
const char* const kReverseAtVR[] = {"V1 k 0 DC $(VR)", "D1 0 k $(model)"};
// Reverse biased at VJ, a 1 V AC signal: C = |Im(I)| / (2 pi f).
const char* const kCapacitanceAtVJ[] = {"V1 k 0 DC $(VJ) AC 1", "D1 0 k $(model)"};
// A forward current IM, stepped to -IM at t = trr within trr / 1000: the
// voltage stays forward until the stored charge is gone, which the
// charge-control diode does after TT ln 2.
const char* const kRecovery[] = {
    "I1 0 a PWL(0 $(IM) $(trr) $(IM) $(trr*1.001) $(-IM))",
    "D1 a 0 $(model)",
};

// Each figure's lever is the parameter its row's Affects column names, with
// bounds that keep the diode physical; the slopes say how the figure follows
// it (VM falls by N VT per unit of ln IS, the reverse current at VR by a
// factor of e per N VT of BV).
const check::Figure kFigures[] = {
    {.name = nullptr,
     .row = kVM,
     .condition = "IF = $(IM)",
     .circuit = kForwardAtIM,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "IS", .low = 1e-30, .high = 1, .slope = -0.05}},
    {.name = nullptr,
     .row = kVL,
     .condition = "IF = $(IL)",
     .circuit = kForwardAtIL,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "N", .low = 0.5, .high = 10, .slope = -0.2}},
    {.name = nullptr,
     .row = kVH,
     .condition = "IF = $(IH)",
     .circuit = kForwardAtIH,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "RS", .low = 1e-6, .high = 1e6, .slope = 0.3}},
    {.name = nullptr,
     .row = kVR,
     .condition = "IR = $(IR)",
     .circuit = kReverseAtIR,
     .analysis = ".op",
     .reader = {.expression = "-v(a)"},
     .moves = {.parameters = "BV", .low = 0.1, .high = 1e6, .slope = 1}},
    // The current at VR, against IR: ngspice sets an IBV below IS BV / VT
    // aside and starts the breakdown at BV itself with IS, so BV places it.
    {.name = nullptr,
     .row = kIR,
     .condition = "VR = $(VR)",
     .circuit = kReverseAtVR,
     .analysis = ".op",
     .reader = {.expression = "-i(V1)"},
     .moves = {.parameters = "BV", .low = 0.1, .high = 1e6, .slope = -1e4}},
    {.name = nullptr,
     .row = kCJ,
     .condition = "VR = $(VJ), 1 MHz",
     .circuit = kCapacitanceAtVJ,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(V1)))/(2*pi*real(frequency))"},
     .moves = {.parameters = "CJO", .low = 1e-18, .high = 1e-3, .slope = 1}},
    // Storage time from the drive current's zero crossing to the anode's.
    {.name = nullptr,
     .row = kTrr,
     .condition = "IF = IR = $(IM), storage",
     .circuit = kRecovery,
     .analysis = ".tran $(trr/200) $(trr*3) 0 $(trr/200)",
     .reader = {.kind = check::ReadKind::delay,
                .expression = "v(a)",
                .scale = "time",
                .level = "0",
                .edge = check::Edge::falling,
                .after = "$(trr*1.0005)"},
     .moves = {.parameters = "TT", .low = 1e-15, .high = 1, .slope = 1}},
};

const check::FigureSet kFigureSet = {.figures = kFigures, .polarity = {}};

// The curves: the forward voltage over the decades around the three forward
// figures (a current forced into the anode), the reverse current up to VR,
// and the capacitance from VR / 1000 to VR at 1 MHz.
const char* const kForwardSweep[] = {"BI 0 a I = pow(10, v(sw))", "D1 a 0 $(model)"};
const check::MarkSpec kForwardMarks[] = {
    {.figure = "VL", .x = "$(IL)", .y = "$(VL)"},
    {.figure = "VM", .x = "$(IM)", .y = "$(VM)"},
    {.figure = "VH", .x = "$(IH)", .y = "$(VH)"},
};
// The cathode on the swept source, the anode grounded.
const char* const kReverseSweep[] = {"D1 0 sw $(model)"};
const check::MarkSpec kReverseMarks[] = {{.figure = "IR", .x = "$(VR)", .y = "$(IR)"}};
const char* const kCapacitanceCopies[] = {"V# k# 0 DC $(@x) AC 1", "D# 0 k# $(model)"};
const check::MarkSpec kCapacitanceMarks[] = {{.figure = "CJ", .x = "$(VJ)", .y = "$(CJ)"}};

const check::CurveSpec kCurves[] = {
    {.name = "VF(IF)",
     .condition = "",
     .x = {"IF", "A", check::AxisScale::logarithmic},
     .y = {"VF", "V"},
     .circuit = kForwardSweep,
     .samples = {.from = "$(IL/10)", .to = "$(IH*2)", .count = 61, .logarithmic = true},
     .y_value = "v(a)",
     .marks = kForwardMarks,
     .point_figure = "VF",
     .point_condition = "IF"},
    {.name = "IR(VR)",
     .condition = "",
     .x = {"VR", "V"},
     .y = {"IR", "A", check::AxisScale::logarithmic},
     .circuit = kReverseSweep,
     .samples = {.from = "$(VR/50)", .to = "$(VR)", .count = 50},
     .y_value = "-i(VSW)",
     .marks = kReverseMarks,
     .point_figure = "IR",
     .point_condition = "VR"},
    check::capacitance_curve(
        "C(VR)", "1 MHz", {"VR", "V", check::AxisScale::logarithmic}, "C", kCapacitanceCopies,
        {.from = "$(VR/1000)", .to = "$(VR)", .count = 25, .logarithmic = true},
        "abs(imag(i(V#)))/(2*pi*real(frequency))", kCapacitanceMarks, nullptr, "CJ"),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

const worksheet::DeviceKind kDiode = {
    .kind_name = "DIODE",
    .device_index = 0,
    .help_file = "ZV24DIOD.TXT",
    .subcircuit_mode = 0,
    .help_start_line = 27,
    .last_text_row = 3,
    .separator_line = 18,
    .silent_passes = 5,
    .cell_width = 14,
    .rows = kRows,
    .choices = kChoices,
    .pass = pass,
    .build_output = build_output,
    .figures = &kFigureSet,
    .curves = &kCurveSet,
};

}  // namespace devices
