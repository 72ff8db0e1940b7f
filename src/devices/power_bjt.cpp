#include "devices/power_bjt.h"

#include "platform/checked_math.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using platform::checked_div;
using platform::checked_exp;
using platform::checked_pow;
using platform::checked_sqrt;
using worksheet::adjust_entry;
using worksheet::row_value;
using worksheet::sheet;

// Rows 8 and 9 show "50%": labels are printed as text, so one percent sign.
const worksheet::RowSpec kRows[20] = {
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
    {2, {{"GEN", 1}, {"GEP", 2}, {"SIN", 3}, {"SIP", 4}}, 4},
    {},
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

// Row k is out of range: the notice, then the pass goes on with v.
double adjusted(int k, long double v) {
  adjust_entry(k, platform::to_stored(v));
  return sheet.values[k];
}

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

std::string spice(long double x) { return worksheet::format_spice_value(platform::to_stored(x)); }

void build_output() {
  using platform::format_text;
  const shell::AppConfig& config = shell::app_config;
  sheet.spec_text = config.include_specs ? format_text(" %.0fV %.3GA %.3GMhz", sheet.values[kVceo],
                                                       sheet.values[kIcMax], sheet.values[kFt])
                                         : "";
  const char* name = sheet.row_texts[kName].c_str();
  const char* polarity = fit.pnp ? "PNP" : "NPN";
  auto& lines = sheet.listing.lines;
  lines[0] = format_text("*SRC=%s;%s;BJTs %s;Power;%s%s%s %s", name, name, polarity,
                         sheet.last_manufacturer.c_str(), sheet.spec_text.c_str(),
                         config.date_text.c_str(), sheet.last_note.c_str());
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

}  // namespace

const worksheet::DeviceKind kPowerBjt = {
    .device_index = 3,
    .help_file = "ZV24PBJT.TXT",
    .subcircuit_mode = 1,
    .help_start_line = 30,
    .last_text_row = 3,
    .last_field = 19,
    .separator_line = 18,
    .silent_passes = 0,
    .cell_width = 15,
    .rows = kRows,
    .choices = kChoices,
    .pass = pass,
    .build_output = build_output,
};

void gen_power_bjt() { worksheet::run_generator(kPowerBjt); }

}  // namespace devices
