#include "devices/sidac.h"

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
using platform::checked_log;
using platform::checked_pow;
using platform::to_stored;
using worksheet::adjusted;
using worksheet::is_entered;
using worksheet::row_value;
using worksheet::sheet;

// The worksheet keeps the sign of every number typed here, so each lower
// limit also catches a negative figure.
const worksheet::RowSpec kRows[] = {
    {".SUBCKT Name (P3000AA)", "", "AFFECTS:", "name"},
    {"MANUFACTURER (Mot, Teccor, etc.)", "", nullptr, "manufacturer"},
    {"NOTE (user, fast, TO-220, etc.)", "", "", "note"},
    {"Breakover Voltage, VS/VBO", "V", "BV(DZ)", "VBO"},
    {"Breakover Current, IS/IBO", "mA", "IBV(DZ)", "IBO"},
    {"Holding Current, IH", "mA", "RH,RH2", "IH"},
    {"Maximum On-State Voltage, VTM", "V", "RT2", "VTM"},
    {"at Current, ITM", "A", "RT2", "ITM"},
    {"Off-State Capacitance, CO", "pF", "CJC, CJE", "CO"},
    {"at Test Voltage, VCO", "Vdc", "CJC, CJE", "VCO"},
    {"Critical Rise of Off-State Voltage, dv/dt", "KV/us", "CJC, CJE", "dv/dt"},
};

enum Row {
  kNote = 2,
  kVbo = 3,
  kIbo = 4,
  kIh = 5,
  kVtm = 6,
  kItm = 7,
  kCo = 8,
  kVco = 9,
  kDvdt = 10,
};

constexpr long double kThermalVoltage = 0.0259L;          // V
constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt, a number of its own
constexpr long double kTfn = 1.7e-6L;                     // s
constexpr long double kTfp = 15 * 1.7e-6L;                // s

// What one pass works out, kept only until the output is built.
struct SidacFit {
  double vbo = 0, itm = 0;  // as held
  long double ibo_a = 0;
  long double is = 0;                   // saturation current of every junction, A
  long double rf = 0, rh = 0, rt2 = 0;  // ohm
  long double cj = 0, cje = 0;          // F
};

SidacFit fit;

worksheet::PassResult pass() {
  fit = SidacFit{};
  worksheet::default_part_name("P3000AA");
  worksheet::carry_manufacturer();
  worksheet::carry_note(kNote);

  // Breakover point: the leakage resistor carries IBO at VBO.
  double vbo = row_value(kVbo, 300);
  if (vbo < 4.0) vbo = adjusted(kVbo, 300);
  double ibo = row_value(kIbo, 0.01L);
  if (ibo < 1e-6) ibo = adjusted(kIbo, 0.01L);
  fit.ibo_a = 0.001L * ibo;
  fit.rf = checked_div(vbo, fit.ibo_a);

  // The holding current must lie above the breakover current.
  double ih = row_value(kIh, 150);
  const long double least_ih = 999 * fit.ibo_a;
  if (ih < static_cast<double>(least_ih)) ih = adjusted(kIh, 100000 * fit.ibo_a);
  const long double ih_a = 0.001L * ih;

  // On state: the junction voltage VG, the saturation current that carries
  // 20 times IH at VG, and the slope resistance from MT2.
  double vtm = row_value(kVtm, 6);
  if (vtm < 0.9) vtm = adjusted(kVtm, 1.2L);
  const long double vg = vtm >= 1.5 ? 0.75L : 0.68L * vtm;
  fit.is = checked_div(20 * ih_a, checked_exp(kReciprocalThermalVoltage * vg) - 1);
  double itm = row_value(kItm, 1);
  if (itm < 0.001) itm = adjusted(kItm, 1);
  const long double ln = checked_log(checked_div(itm, fit.is) + 1);
  fit.rh = checked_div(0.028L * ln, ih_a);
  fit.rt2 = checked_div(vtm - kThermalVoltage * ln, itm);
  if (fit.rt2 < 0.0009L) fit.rt2 = 0.001L;

  // Half the off-state capacitance, carried back to zero bias.
  double co = row_value(kCo, 30);
  if (co < 1.0) co = adjusted(kCo, 30);
  double vco = row_value(kVco, 0);
  if (vco < 0.0) vco = adjusted(kVco, 0);
  fit.cj = 5e-13L * co * checked_pow(1 + vco / 0.3L, 0.3L);
  double dvdt = row_value(kDvdt, 10);
  if (dvdt < 0.001) dvdt = adjusted(kDvdt, 10);
  // Without a typed CO, a typed dv/dt sets the capacitance instead: at the
  // critical rise its charging current is 0.67 times IH. The row is in
  // KV/us, the formula wants V/us.
  if (!is_entered(kCo) && is_entered(kDvdt)) fit.cj = checked_div(6.7e-7L * ih_a, 1000.0L * dvdt);
  fit.cje = 5 * fit.cj;

  fit.vbo = vbo;
  fit.itm = itm;
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text =
      sheet.settings.include_specs ? format_text(" %.0fV %.0fA", fit.vbo, fit.itm) : "";
  const char* name = sheet.row_texts[0].c_str();
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line("SIDAC", "");
  lines[1] = "*SYM=SIDAC";
  lines[2] = format_text(".SUBCKT %-8s  1  2", name);
  lines[3] = "*     TERMINALS: MT2 MT1";
  lines[4] = "QN1  5 4 2  NOUT";
  lines[5] = "QN2  8 6 7  NOUT";
  lines[6] = "QP1  6 8 2  POUT";
  lines[7] = "QP2  4 5 7  POUT";
  lines[8] = "DF  4 3  DZ";
  lines[9] = "DR  6 3  DZ";
  lines[10] = "RF  4 6  " + spice(fit.rf);
  lines[11] = "RT2 1 7  " + spice(fit.rt2);
  const std::string rh = spice(fit.rh);
  lines[12] = "RH  7 6  " + rh;
  lines[13] = "RH2 4 2  " + rh;
  const std::string is = spice(fit.is);
  lines[14] = format_text(".MODEL DZ   D (IS=%s N=1.5 IBV=%s BV=%s)", is.c_str(),
                          spice(fit.ibo_a).c_str(), spice(fit.vbo - 1.2L).c_str());
  lines[15] = format_text(".MODEL POUT PNP (IS=%s BF=5 CJE=%s TF=%s)", is.c_str(),
                          spice(fit.cje).c_str(), spice(kTfp).c_str());
  lines[16] = format_text(".MODEL NOUT NPN (IS=%s BF=20 CJE=%s CJC=%s TF=%s)", is.c_str(),
                          spice(fit.cje).c_str(), spice(fit.cj).c_str(), spice(kTfn).c_str());
  lines[17] = ".ENDS";
  sheet.listing.last_line = 17;
}

// The model check. The subcircuit is used as X1 a 0: MT2 a, MT1 on ground.
// The bench: a supply VS at node s, of either sign, feeds MT2 through
// RL = 0.1 x VBO / IH: with the supply at 1.2 x VBO and the device at its
// breakover voltage, RL carries twice IH, and once on the device carries
// about twelve times IH.

// The supply rises slowly from 0.9 x VBO to 1.2 x VBO (about 0.001 V/us,
// so that the off-state capacitance carries next to nothing): the largest
// voltage across the device is its breakover voltage.
const char* const kBreakoverPlus[] = {
    "VS s 0 PWL(0 0 10m $(0.9*VBO) 110m $(1.2*VBO))",
    "RL s a $(0.1*VBO/IH)",
    "X1 a 0 $(model)",
};
const char* const kBreakoverMinus[] = {
    "VS s 0 PWL(0 0 10m $(-0.9*VBO) 110m $(-1.2*VBO))",
    "RL s a $(0.1*VBO/IH)",
    "X1 a 0 $(model)",
};
// Switched on by a supply rising to 1.2 x VBO within 10 ms; the supply then
// falls to 0.48 x VBO (about five times IH through RL) and then slowly,
// over 200 ms, to 0.
constexpr double kSupplyFalls = 15e-3;
const char* const kHolding[] = {
    "VS s 0 PWL(0 0 10m $(1.2*VBO) 15m $(1.2*VBO) 16m $(0.48*VBO) 216m 0)",
    "RL s a $(0.1*VBO/IH)",
    "X1 a 0 $(model)",
};
// ITM forced through the device: the only state that carries it is on.
const char* const kOnState[] = {"I1 0 a DC $(ITM)", "X1 a 0 $(model)"};
// Biased at VCO with a 1 V AC signal: C = |Im(I)| / (2 pi f).
const char* const kCapacitance[] = {"VS a 0 DC $(VCO) AC 1", "X1 a 0 $(model)"};

check::Reading holding(const check::Subject&, const check::Simulator& sim) {
  return holding_current(sim, 1, kSupplyFalls);
}

const check::Figure kFigures[] = {
    {.name = "VBO+",
     .row = kVbo,
     .condition = "MT2+, peak at $(@)",
     .circuit = kBreakoverPlus,
     .analysis = ".tran 100u 110m 0 100u",
     .reader = {.kind = check::ReadKind::maximum,
                .expression = "v(a)",
                .where = "-i(VS)",
                .where_unit = "A"},
     .moves = {.parameters = "DZ.BV", .low = 0.1, .high = 1e5, .slope = 1}},
    {.name = "VBO-",
     .row = kVbo,
     .condition = "MT2-, peak at $(@)",
     .circuit = kBreakoverMinus,
     .analysis = ".tran 100u 110m 0 100u",
     .reader = {.kind = check::ReadKind::maximum,
                .expression = "-v(a)",
                .where = "i(VS)",
                .where_unit = "A"},
     .moves = {.parameters = "DZ.BV", .low = 0.1, .high = 1e5, .slope = 1}},
    {.name = nullptr,
     .row = kIh,
     .condition = "supply falling, RL 0.1 VBO/IH",
     .circuit = kHolding,
     .analysis = ".tran 200u 216m 0 200u",
     .reader = {.kind = check::ReadKind::custom, .custom = holding},
     .moves = {.parameters = "value(RH) value(RH2)", .low = 1e-3, .high = 1e9, .slope = -0.9}},
    {.name = nullptr,
     .row = kVtm,
     .condition = "IT = $(ITM)",
     .circuit = kOnState,
     .analysis = ".op",
     .reader = {.expression = "v(a)"},
     .moves = {.parameters = "value(RT2)", .low = 1e-6, .high = 1e6, .slope = 0.3}},
    {.name = nullptr,
     .row = kCo,
     .condition = "VD = $(VCO) V, 1 MHz",
     .circuit = kCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = "abs(imag(i(VS)))/(2*pi*real(frequency))"},
     .moves =
         {.parameters = "NOUT.CJC NOUT.CJE POUT.CJE", .low = 1e-16, .high = 1e-3, .slope = 0.9}},
};

const check::FigureSet kFigureSet = {.figures = kFigures, .polarity = {}};

// The curves, MT2 positive and negative (magnitudes). The characteristic
// with the MT2 current forced from IBO / 100 up to 2 x ITM: the blocking
// state up to the breakover, then the on-state. The on-state alone, the
// current forced down from 2 x ITM, ending where the device drops out into
// its blocking state. The off-state capacitance at 1 MHz from 0 to 0.8 x
// VBO.
const char* const kQuadrantFamily[] = {"BI# 0 a# I = $(@level)*pow(10, v(sw))", "X# a# 0 $(model)"};
const char* const kCapacitanceCopies[] = {"VS# a# 0 DC $(@x) AC 1", "X# a# 0 $(model)"};

const check::MarkSpec kBreakoverMarks[] = {
    {.figure = "VBO+", .x = nullptr, .y = "$(VBO)", .level = "1"},
    {.figure = "VBO-", .x = nullptr, .y = "$(VBO)", .level = "-1"},
    {.figure = "IBO", .x = "$(IBO)", .y = "$(VBO)", .level = "1", .checked = false},
};
const check::MarkSpec kOnStateMarks[] = {
    {.figure = "VTM", .x = "$(ITM)", .y = "$(VTM)", .level = "1"}};
const check::MarkSpec kCapacitanceMarks[] = {{.figure = "CO", .x = "$(VCO)", .y = "$(CO)"}};

const check::CurveSpec kCurves[] = {
    breakover_curve("V(I)", "", kQuadrantFamily, "$(IBO/100)", "$(@level)*v(a#)", kDirections,
                    kBreakoverMarks),
    on_state_curve("", kQuadrantFamily, "$(@level)*v(a#)", kDirections, kOnStateMarks, "$(VBO/4)"),
    check::capacitance_curve("C(V)", "1 MHz", {"VD", "V"}, "C", kCapacitanceCopies,
                             {.from = "0", .to = "$(VBO*0.8)", .count = 21},
                             "abs(imag(i(VS#)))/(2*pi*real(frequency))", kCapacitanceMarks, nullptr,
                             "CO"),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

// Device 11, its help file, subcircuit form, help from line 21, text rows
// 0-2, rows 0-10, separator on line 15, no silent passes, 16-column cell,
// the model check's figures and the curves.
const worksheet::DeviceKind kSidac = {
    .kind_name = "SIDAC",
    .device_index = 11,
    .help_file = "ZV24SID.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 21,
    .last_text_row = 2,
    .separator_line = 15,
    .silent_passes = 0,
    .cell_width = 16,
    .rows = kRows,
    .pass = pass,
    .build_output = build_output,
    .keeps_every_sign = true,
    .figures = &kFigureSet,
    .curves = &kCurveSet,
};

}  // namespace devices
