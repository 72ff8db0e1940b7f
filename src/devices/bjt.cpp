#include "devices/bjt.h"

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

using worksheet::adjust_entry;
using worksheet::adjusted;
using worksheet::row_value;
using worksheet::sheet;

// Rows 8 and 9 show "50%": labels are printed as text, so one percent sign.
const worksheet::RowSpec kRows[] = {
    {".MODEL Name (MPSA06)", "", "Affects:", "name"},
    {"MANUFACTURER (Mot, TI, etc.)", "", nullptr, "manufacturer"},
    {"Type (GeNPN/GePNP/SiNPN/SiPNP)", "", "IS, ISE", "type"},
    {"NOTE (user, LoLimit, fast, etc.)", "", "", "note"},
    {"Max. Collector-Emitter Voltage, VCEO", "V", "VAF", "VCEO"},
    {"Max. Emitter-Base Voltage, VEBO", "V", "VAR", "VEBO"},
    {"Max. Continuous Collector Current, ICmax", "A", "All Parameters", "ICmax"},
    {"Peak Current Gain, hFE", "", "BF", "hFE"},
    {"High Current 50% HFE Point,  IH", "A", "IKF", "IH"},
    {"Low Current 50% HFE Point,  IL", "mA", "ISE", "IL"},
    {"Collector Saturation Voltage, VCE(SAT)", "V", "RE, RC, RB", "VCE(SAT)"},
    {"(near ICmax) at IC", "A", "RE, RC, RB", "ICsat"},
    {"Base-Emitter On Voltage, VBE(ON)", "V", "IS, ISE", "VBE(ON)"},
    {"(at IB = IC/10 near ICmax/25) at IC", "A", "IS, ISE", "ICon"},
    {"Max. Gain-Bandwidth Product,  fT", "MHz", "TF", "fT"},
    {"Storage Time at I(fTmax),  ts", "us", "TR", "ts"},
    {"Output Capacitance, COB", "pF", "CJC", "COB"},
    {"(near working voltage) at VCB", "V", "CJC", "VCB"},
    {"Input Capacitance, CIB", "pF", "CJE", "CIB"},
    {"at Test Voltage (near 1 V), VEB", "V", "CJE", "VEB"},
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
constexpr long double kVJC = 0.3L;
constexpr long double kMJC = 0.3L;
constexpr long double kVJE = 1.1L;
constexpr long double kMJE = 0.5L;
constexpr long double kReciprocalThermalVoltage = 38.6L;  // per volt

// Rows by index.
enum Row {
  kType = 2,
  kNote = 3,
  kVceo = 4,
  kVebo = 5,
  kIcMax = 6,
  kHfe = 7,
  kIh = 8,
  kIl = 9,
  kVceSat = 10,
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
struct BjtFit {
  bool pnp = false;
  bool germanium = false;
  long double vbe0 = 0.65L;            // base-emitter offset of the material, V
  double vceo = 0, icmax = 0, ft = 0;  // for the summary
  long double is = 0, bf = 0, vaf = 0, ikf = 0, ise = 0;
  long double var = 0, ikr = 0, re = 0, rb = 0, rc = 0;
  long double cje = 0, cjc = 0, tf = 0, tr = 0;
};

BjtFit fit;

void text_rows() {
  worksheet::default_part_name("MPSA06");
  worksheet::carry_manufacturer();
  switch (sheet.entered[kType]) {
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
  const int code = sheet.entered[kType];
  fit.pnp = code == 2 || code == 4;
  fit.germanium = code == 1 || code == 2;
  fit.vbe0 = fit.germanium ? 0.37L : 0.65L;
  worksheet::carry_note(kNote);
}

worksheet::PassResult pass() {
  using platform::checked_div;
  using platform::checked_exp;
  using platform::checked_pow;
  using platform::checked_sqrt;

  fit = BjtFit{};
  text_rows();

  // Ratings: the Early voltages follow the breakdown voltages.
  double vceo = row_value(kVceo, 80);
  if (vceo < 1e-13) vceo = adjusted(kVceo, 1);
  fit.vaf = 18 * checked_sqrt(vceo);

  double vebo = row_value(kVebo, 4);
  if (vebo < 0.1) vebo = adjusted(kVebo, 1);
  fit.var = 4 * vebo;

  double icmax = row_value(kIcMax, 0.5L);
  if (icmax < 1e-13) icmax = adjusted(kIcMax, 0.5);

  // The gain curve: peak gain and the two half-gain currents.
  double hfe =
      row_value(kHfe, checked_div(744, checked_pow(static_cast<long double>(vceo) * icmax, 0.33L)));
  if (hfe < 0.01) hfe = adjusted(kHfe, 1);

  double ih = row_value(kIh, 0.6L * icmax);
  if (ih < 0.01L * icmax) ih = adjusted(kIh, platform::to_stored(0.6L * icmax));
  fit.ikf = ih;
  fit.ikr = 1.5L * ih;

  // Row 9 is in milliamperes; its limits compare the stored numbers as they are.
  double il = row_value(kIl, ih);
  if (il > 11.0L * ih) il = adjusted(kIl, platform::to_stored(10.0L * ih));
  if (il < 0.001L * ih) il = adjusted(kIl, platform::to_stored(0.1L * ih));
  fit.bf = hfe * (1 + checked_div(0.6L * il * kNF, ih * kNE));

  // Saturation: the three ohmic resistances (row 11 before row 10).
  double icsat = row_value(kIcSat, icmax);
  if (icsat < 0.01L * icmax) icsat = adjusted(kIcSat, icmax);
  double vcesat = row_value(kVceSat, checked_div(0.14L * icsat, icmax));
  if (vcesat < 0.04) vcesat = adjusted(kVceSat, 0.14);
  const long double rsat = checked_div(vcesat - 0.037L, icsat);
  fit.re = 0.5L * rsat;
  fit.rc = 0.2L * rsat;
  fit.rb = 2 * rsat;

  // The on-voltage fixes IS (row 13 before row 12). The ohmic drop is that
  // of a base current of ICon / 10 through RB and of ICon through RE.
  double icon = row_value(kIcOn, 0.04L * icmax);
  if (icon < 0.0004L * icmax) icon = adjusted(kIcOn, platform::to_stored(0.04L * icmax));
  const long double ohmic_drop = (0.1L * fit.rb + fit.re) * icon;
  double vbeon = row_value(kVbeOn, ohmic_drop + fit.vbe0);
  // Half the material's offset is a constant limit: compared as stored.
  if (vbeon < static_cast<double>(0.5L * fit.vbe0))
    vbeon = adjusted(kVbeOn, platform::to_stored(fit.vbe0));
  const long double intrinsic_vbe = vbeon - ohmic_drop;
  // An on-voltage equal to the ohmic drop leaves nothing for the junction:
  // the denominator is zero and checked_div reports it as a singularity.
  fit.is =
      checked_div(0.2L * icon, checked_exp(intrinsic_vbe * kReciprocalThermalVoltage / kNF) - 1);

  // The leakage that equals the ideal base current at the low half-gain
  // point (IL in amperes). A negative IS (an on-voltage below the ohmic
  // drop) makes the power function report a domain error.
  if (fit.is != 0) {
    const long double ratio = checked_div(0.001L * il, fit.is);
    const long double leak = checked_pow(ratio, 1 - kNF / kNE);
    if (leak != 0) fit.ise = (fit.is / hfe) * leak;  // never a negative zero
  }

  // Transit times.
  double ft = row_value(kFt, checked_div(fit.pnp ? 115 : 155, checked_sqrt(icmax)));
  if (ft < 0.01) ft = adjusted(kFt, 0.1);
  fit.tf = checked_div(1.59e-7L, ft);
  double ts = row_value(kTs, checked_div(65, ft));
  fit.tr = 1.7e-6L * ts;

  // Capacitances, carried back to zero bias.
  double cob = row_value(kCob, (fit.pnp ? 32 : 14) * static_cast<long double>(icmax) + 1);
  double vcb = row_value(kVcb, 5);
  fit.cjc = 1e-12L * cob * checked_pow(1 + vcb / kVJC, kMJC);
  double veb = row_value(kVeb, 1);
  const long double cje_factor = checked_pow(1 + veb / kVJE, kMJE);
  double cib = row_value(kCib, checked_div(3.1e12L * fit.cjc, cje_factor));
  fit.cje = 1e-12L * cib * cje_factor;

  fit.vceo = vceo;
  fit.icmax = icmax;
  fit.ft = ft;
  return worksheet::PassResult::done;
}

using worksheet::spice;

void build_output() {
  using platform::format_text;
  sheet.spec_text = sheet.settings.include_specs
                        ? format_text(" %.0fV %.3GA %.3GMhz", fit.vceo, fit.icmax, fit.ft)
                        : "";
  const char* name = sheet.row_texts[0].c_str();
  const char* polarity = fit.pnp ? "PNP" : "NPN";
  auto& lines = sheet.listing.lines;
  lines[0] = worksheet::source_line(std::string("BJTs ") + polarity, fit.germanium ? "Ge" : "Si");
  lines[1] = format_text(".MODEL %s %s (IS=%s NF=%.2G BF=%s VAF=%s IKF=%s ISE=%s NE=%.2G", name,
                         polarity, spice(fit.is).c_str(), static_cast<double>(kNF),
                         spice(fit.bf).c_str(), spice(fit.vaf).c_str(), spice(fit.ikf).c_str(),
                         spice(fit.ise).c_str(), static_cast<double>(kNE));
  lines[2] =
      format_text("+ BR=%s NR=%.2G VAR=%s IKR=%s RE=%s RB=%s RC=%s XTB=1.5", spice(kBR).c_str(),
                  static_cast<double>(kNR), spice(fit.var).c_str(), spice(fit.ikr).c_str(),
                  spice(fit.re).c_str(), spice(fit.rb).c_str(), spice(fit.rc).c_str());
  lines[3] = format_text("+ CJE=%s VJE=%s MJE=%s CJC=%s VJC=%s MJC=%s TF=%s TR=%s)",
                         spice(fit.cje).c_str(), spice(kVJE).c_str(), spice(kMJE).c_str(),
                         spice(fit.cjc).c_str(), spice(kVJC).c_str(), spice(kMJC).c_str(),
                         spice(fit.tf).c_str(), spice(fit.tr).c_str());
  sheet.listing.last_line = 3;
}

// The model check. Nodes: c collector, b base, x the emitter where it is not
// grounded; every bias carries $(P), so a PNP is biased the other way.

// The gain curve: the base current spread evenly over six decades below
// ICmax / 10 (the swept voltage is its decimal logarithm), so that even the
// smallest base current is large against the simulator's minimum junction
// conductances; VCE 5 V.
const char* const kGainSweep[] = {
    "VLOG lg 0 DC 0",
    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(lg))",
    "VC c 0 DC $(P*5)",
    "Q1 c b 0 $(model)",
};
// Base and collector currents forced by current sources, IB = IC / 10.
const char* const kSaturation[] = {
    "IB 0 b DC $(P*ICsat/10)",
    "IC 0 c DC $(P*ICsat)",
    "Q1 c b 0 $(model)",
};
const char* const kOnVoltage[] = {
    "IB 0 b DC $(P*ICon/10)",
    "IC 0 c DC $(P*ICon)",
    "Q1 c b 0 $(model)",
};
// The gain sweep's bias with a 1 A AC base current on top: the AC
// collector current is the small-signal current gain.
const char* const kTransition[] = {
    "VLOG lg 0 DC 0",    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(lg))",
    "IAC 0 b DC 0 AC 1", "VC c 0 DC $(P*5)",
    "Q1 c b 0 $(model)",
};
// Collector-base reverse biased at VCB with the emitter open (IE = 0), and
// emitter-base at VEB with the collector open (IC = 0); 1 V AC.
const char* const kOutputCapacitance[] = {"VS c 0 DC $(P*VCB) AC 1", "Q1 c 0 x $(model)"};
const char* const kInputCapacitance[] = {"VS x 0 DC $(P*VEB) AC 1", "Q1 c 0 x $(model)"};

// Storage time: saturated at the collector current where fT is highest
// ($(@fT), found by the fT figure before it) with IB1 = IC / 10, then the
// base current stepped to -IB2 = -IC / 10 at ts / 10 within ts / 1000. The
// collector current comes from a current source through VM (which measures
// it); once the transistor leaves saturation, clamp diodes to +-5 V take
// the collector's current, and diodes to +-3 V catch the base, whichever
// the polarity. The storage time lasts until the collector current has
// fallen to 90 %.
const char* const kStorage[] = {
    "IB 0 b PWL(0 $(P*@fT/10) $(ts/10) $(P*@fT/10) $(ts*0.101) $(-P*@fT/10))",
    "DB1 lo b DCLAMP",
    "DB2 b hi DCLAMP",
    "VLO lo 0 DC -3",
    "VHI hi 0 DC 3",
    "ICC 0 c DC $(P*@fT)",
    "DC1 c chi DCLAMP",
    "DC2 clo c DCLAMP",
    "VCHI chi 0 DC 5",
    "VCLO clo 0 DC -5",
    "VM c cq DC 0",
    "Q1 cq b 0 $(model)",
    ".model DCLAMP D",
};

bool has_storage_time(const check::Subject& subject) { return subject.values[kTs] > 0; }

constexpr const char* kCapacitance = "abs(imag(i(VS)))/(2*pi*real(frequency))";

// fT where it is highest (the reader the bipolar transistors share).
check::Reading transition_frequency(const check::Subject& subject, const check::Simulator& sim) {
  return devices::transition_frequency(subject, sim, kIcMax);
}

// Each figure's lever is the parameter its row's Affects column names (for
// VCE(SAT) RC and RE together, RB being the base's), kept within physical
// bounds; the slopes say how the figure follows it (VBE(ON) falls by VT per
// unit of ln IS).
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
     .moves = {.parameters = "BF", .low = 0.1, .high = 1e6, .slope = 0.9}},
    {.name = nullptr,
     .row = kVceSat,
     .condition = "IC = $(ICsat), IB = IC/10",
     .circuit = kSaturation,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(c)"},
     .moves = {.parameters = "RC RE", .low = 1e-6, .high = 1e6, .slope = 0.7}},
    {.name = nullptr,
     .row = kVbeOn,
     .condition = "IC = $(ICon), IB = IC/10",
     .circuit = kOnVoltage,
     .analysis = ".op",
     .reader = {.expression = "$(P)*v(b)"},
     .moves = {.parameters = "IS", .low = 1e-30, .high = 1e-2, .slope = -0.04}},
    {.name = nullptr,
     .row = kFt,
     .condition = "VCE = 5 V, highest at $(@)",
     .circuit = kTransition,
     .analysis = nullptr,
     .reader = {.kind = check::ReadKind::custom, .where_unit = "A", .custom = transition_frequency},
     .moves = {.parameters = "TF", .low = 1e-15, .high = 1e-3, .slope = -0.9}},
    {.name = nullptr,
     .row = kTs,
     .condition = "IC = $(@fT), IB1=IB2=IC/10",
     .circuit = kStorage,
     .analysis = ".tran $(ts/25) $(ts*20.1) 0 $(ts/25)",
     .reader = {.kind = check::ReadKind::delay,
                .expression = "$(P)*i(VM)",
                .scale = "time",
                .level = "$(@fT*0.9)",
                .edge = check::Edge::falling,
                .after = "$(ts*0.1005)"},
     .applies = has_storage_time,
     .moves = {.parameters = "TR", .low = 1e-12, .high = 1e-2, .slope = 0.9}},
    {.name = nullptr,
     .row = kCob,
     .condition = "VCB = $(VCB), IE = 0",
     .circuit = kOutputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kCapacitance},
     .moves = {.parameters = "CJC", .low = 1e-18, .high = 1e-3, .slope = 1}},
    {.name = nullptr,
     .row = kCib,
     .condition = "VEB = $(VEB), IC = 0",
     .circuit = kInputCapacitance,
     .analysis = ".ac lin 1 1meg 1meg",
     .reader = {.expression = kCapacitance},
     .moves = {.parameters = "CJE", .low = 1e-18, .high = 1e-3, .slope = 1}},
};

// Types 2 (GePNP) and 4 (SiPNP) are PNP.
const check::FigureSet kFigureSet = {.figures = kFigures,
                                     .polarity = {.row = kType, .p_codes = {2, 4}}};

// The curves. The gain over the base currents of the check's gain sweep
// (six decades below ICmax / 10) at VCE 5 V; VCE(SAT) and VBE with IC and
// IB = IC / 10 forced from ICmax / 10000 up; fT at collector currents from
// ICmax down four decades; the capacitances over the reverse voltage.
const char* const kGainCurve[] = {
    "BIB 0 b I = $(P*ICmax/10)*pow(10, v(sw))",
    "VC c 0 DC $(P*5)",
    "Q1 c b 0 $(model)",
};
const char* const kForcedCurrents[] = {
    "BIC 0 c I = $(P)*pow(10, v(sw))",
    "BIB 0 b I = $(P)*pow(10, v(sw))/10",
    "Q1 c b 0 $(model)",
};
// Each copy biased by its emitter current (its base on ground through
// LB#), its collector 5 V above the emitter (see transition_frequency_curve).
const char* const kTransitionCopies[] = {
    "IE# x# 0 DC $(P*@x)", "CE# x# 0 1",          "LB# b# 0 1e6",         "IAC# 0 b# DC 0 AC 1",
    "EC# y# 0 x# 0 1",     "VC# c# y# DC $(P*5)", "Q# c# b# x# $(model)",
};
const char* const kOutputCapacitanceCopies[] = {"VS# c# 0 DC $(P*@x) AC 1", "Q# c# 0 x# $(model)"};
const char* const kInputCapacitanceCopies[] = {"VS# x# 0 DC $(P*@x) AC 1", "Q# c# 0 x# $(model)"};
constexpr const char* kCopyCapacitance = "abs(imag(i(VS#)))/(2*pi*real(frequency))";

const check::MarkSpec kSaturationMarks[] = {
    {.figure = "VCE(SAT)", .x = "$(ICsat)", .y = "$(VCESAT)"}};
const check::MarkSpec kOnVoltageMarks[] = {{.figure = "VBE(ON)", .x = "$(ICon)", .y = "$(VBEON)"}};

const check::CurveSpec kCurves[] = {
    gain_curve(kGainCurve, kGainMarks),
    forced_current_curve("VCE(sat)(IC)", "IB = IC/10",
                         {"VCE(sat)", "V", check::AxisScale::logarithmic}, "$(P)*v(c)",
                         kForcedCurrents, kSaturationMarks, "VCE(sat)"),
    forced_current_curve("VBE(IC)", "IB = IC/10", {"VBE", "V"}, "$(P)*v(b)", kForcedCurrents,
                         kOnVoltageMarks, "VBE(sat)"),
    transition_curve(kTransitionCopies, kTransitionMarks),
    output_capacitance_curve(kOutputCapacitanceCopies, kCopyCapacitance, kOutputCapacitanceMarks),
    input_capacitance_curve(kInputCapacitanceCopies, kCopyCapacitance, kInputCapacitanceMarks),
};

const check::CurveSet kCurveSet = {.curves = kCurves};

}  // namespace

// Device 2, its help file, model form, help from line 30, text rows 0-3,
// rows 0-19, separator on line 18, no silent passes, 15-column value cell,
// the model check's figures and the curves.
const worksheet::DeviceKind kBjt = {
    .kind_name = "BJT",
    .device_index = 2,
    .help_file = "ZV24BJT.TXT",
    .subcircuit_mode = 0,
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
