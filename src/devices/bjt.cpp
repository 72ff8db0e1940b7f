#include "devices/bjt.h"

#include "platform/checked_math.h"
#include "platform/text.h"
#include "shell/app_config.h"
#include "worksheet/value_format.h"

namespace devices {

namespace {

using worksheet::adjust_entry;
using worksheet::row_value;
using worksheet::sheet;

// Rows 8 and 9 show "50%": labels are printed as text, so one percent sign.
const worksheet::RowSpec kRows[20] = {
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
    {2, {{"GEN", 1}, {"GEP", 2}, {"SIN", 3}, {"SIP", 4}}, 4},
    {},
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

// Replaces row k by v (with the adjustment notice); the pass goes on with v.
double adjusted(int k, double v) {
  adjust_entry(k, v);
  return sheet.values[k];
}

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
  if (vbeon < static_cast<double>(0.5L * fit.vbe0)) vbeon = adjusted(kVbeOn, platform::to_stored(fit.vbe0));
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

std::string spice(long double x) { return worksheet::format_spice_value(platform::to_stored(x)); }

void build_output() {
  using platform::format_text;
  const shell::AppConfig& config = shell::app_config;
  sheet.spec_text =
      config.include_specs ? format_text(" %.0fV %.3GA %.3GMhz", fit.vceo, fit.icmax, fit.ft) : "";
  const char* name = sheet.row_texts[0].c_str();
  const char* polarity = fit.pnp ? "PNP" : "NPN";
  auto& lines = sheet.listing.lines;
  lines[0] =
      format_text("*SRC=%s;%s;BJTs %s;%s;%s%s%s %s", name, name, polarity,
                  fit.germanium ? "Ge" : "Si", sheet.last_manufacturer.c_str(),
                  sheet.spec_text.c_str(), config.date_text.c_str(), sheet.last_note.c_str());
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

}  // namespace

// Device 2, its help file, model form, help from line 30, text rows 0-3,
// rows 0-19, separator on line 18, no silent passes, 15-column value cell.
const worksheet::DeviceKind kBjt = {
    2, "ZV24BJT.TXT", 0, 30, 3, 19, 18, 0, 15, kRows, kChoices, pass, build_output,
};

void gen_bjt() { worksheet::run_generator(kBjt); }

}  // namespace devices
