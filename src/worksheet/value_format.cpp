#include "worksheet/value_format.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/checked_math.h"
#include "platform/text.h"
#include "worksheet/worksheet.h"

namespace worksheet {

namespace {

struct ScaleRow {
  double lower_bound;
  double factor;
  const char* suffix;
};

// Searched from the top; the first row whose bound the magnitude reaches.
constexpr ScaleRow kScale[] = {
    {1e6, 1e-6, "MEG"}, {1e3, 1e-3, "K"}, {0.1, 1.0, ""},     {1e-3, 1e3, "M"},
    {1e-6, 1e6, "U"},   {1e-9, 1e9, "N"}, {1e-12, 1e12, "P"}, {1e-15, 1e15, "F"},
};

}  // namespace

std::string format_spice_value(double x) { return format_spice_value(x, 3); }

std::string format_spice_value(double x, int digits) {
  digits = digits < 1 ? 1 : digits > 17 ? 17 : digits;
  if (std::isnan(x)) x = 0;
  if (std::isinf(x)) x = x > 0 ? DBL_MAX : -DBL_MAX;
  if (x == 0) x = 0;  // a negative zero has no sign either
  const char* sign = "";
  if (x < 0) {
    sign = "-";
    x = -x;
  }
  if (x >= 1e10 || x < 1e-15) return platform::format_text("%s%.*G", sign, digits, x);
  for (const ScaleRow& row : kScale) {
    if (x >= row.lower_bound) {
      // The product is formed in extended precision and, like every value
      // handed on, rounded to double before its digits are printed.
      const double scaled = static_cast<double>(static_cast<long double>(x) * row.factor);
      return platform::format_text("%s%.*G%s", sign, digits, scaled, row.suffix);
    }
  }
  return platform::format_text("%s%.*G", sign, digits, x);  // not reached
}

namespace {

std::string numeric_cell(double v) {
  const double m = std::fabs(v);
  if (m > 0.001 && m < 100000) return platform::format_text("%9.3f", v);
  if (v == 0) return "    0.0  ";
  return platform::format_text("%9.2E", v);
}

// The form shows every cell at every key, mostly unchanged: the text of a
// numeric cell is kept with the value it was made from. A cache only; the
// text depends on the value alone.
struct NumericCell {
  bool made = false;
  double value = 0;
  std::string text;
};
std::array<NumericCell, kMaxRows> numeric_cells;

}  // namespace

std::string spice(long double x) { return format_spice_value(platform::to_stored(x)); }

std::string cell_text(int k) {
  if (sheet.entered[k] >= kNotApplicable) return "   (NA)  ";
  if (k <= sheet.last_text_row) return platform::format_text("%-9s", sheet.row_texts[k].c_str());
  const double v = sheet.values[k];
  if (k < 0 || k >= kMaxRows) return numeric_cell(v);
  NumericCell& cell = numeric_cells[k];
  // Compared bit for bit: 0 and -0 print differently.
  if (!cell.made || std::memcmp(&cell.value, &v, sizeof v) != 0) {
    cell.made = true;
    cell.value = v;
    cell.text = numeric_cell(v);
  }
  return cell.text;
}

std::string edit_text(int k) {
  if (k <= sheet.last_text_row) return sheet.row_texts[k];
  return platform::format_text("%g", sheet.values[k]);
}

namespace {

// A plain number at the start of the text: blanks, sign, digits with a
// point, exponent. `length` is how far it read, 0 when there is no number.
struct PlainNumber {
  double value = 0;
  size_t length = 0;
};

PlainNumber read_plain_number(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digit = [&](size_t p) { return p < n && text[p] >= '0' && text[p] <= '9'; };
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa_digits = 0;
  while (digit(i)) ++i, ++mantissa_digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (digit(i)) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return {};
  size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      end = j;
    }
  }
  const std::string number(text.substr(start, end - start));
  const double v = std::strtod(number.c_str(), nullptr);
  return {std::isfinite(v) ? v : 0, end};
}

// A row's unit as its label prints it: the power of ten it stands for, the
// letters of the unit without that scale (and another spelling of them),
// and what the notice calls it.
struct RowUnit {
  const char* printed;
  int exponent;
  const char* letters;
  const char* other_spelling;
  const char* quantity;  // nullptr: a plain number
};

constexpr RowUnit kRowUnits[] = {
    {"", 0, "", nullptr, nullptr},
    {"V", 0, "V", nullptr, "volts"},
    {"A", 0, "A", nullptr, "amperes"},
    {"mA", -3, "A", nullptr, "milliamperes"},
    {"uA", -6, "A", nullptr, "microamperes"},
    {"pF", -12, "F", nullptr, "picofarads"},
    {"nH", -9, "H", nullptr, "nanohenries"},
    {"ns", -9, "s", nullptr, "nanoseconds"},
    {"us", -6, "s", nullptr, "microseconds"},
    {"MHz", 6, "Hz", nullptr, "megahertz"},
    {"W", 0, "W", nullptr, "watts"},
    {"ohms", 0, "ohms", "ohm", "ohms"},
    {"Kohms", 3, "ohms", "ohm", "kilohms"},
    {"S", 0, "S", nullptr, "siemens"},
    {"mhos", 0, "mhos", "mho", "mhos"},
    {"mmhos", -3, "mhos", "mho", "millimhos"},
    {"mmohs", -3, "mhos", "mho", "millimhos"},  // as a label prints millimhos
    {"umhos", -6, "mhos", "mho", "micromhos"},
    {"Vdc", 0, "V", "Vdc", "volts"},
    {"V/us", 0, "V/us", nullptr, "volts per microsecond"},
    {"KV/us", 3, "V/us", nullptr, "kilovolts per microsecond"},
    {"K", 3, "", nullptr, "thousands"},  // a gain in thousands
    {"%", 0, "%", nullptr, "percent"},
};

// The unit of a label without the full stop some labels end it with.
std::string_view unit_without_stop(std::string_view unit) {
  while (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
  return unit;
}

const RowUnit& row_unit(std::string_view unit) {
  unit = unit_without_stop(unit);
  for (const RowUnit& u : kRowUnits)
    if (unit == u.printed) return u;
  return kRowUnits[0];
}

struct Suffix {
  const char* text;
  int exponent;
};

// In the order they are tried: "meg" before "m".
constexpr Suffix kSuffixes[] = {{"meg", 6}, {"f", -15}, {"p", -12}, {"n", -9}, {"u", -6},
                                {"m", -3},  {"k", 3},   {"g", 9},   {"t", 12}};

// The unit's letters without their scale, in either spelling; "" when the
// unit has none.
bool unit_letters(std::string_view rest, const RowUnit& unit) {
  if (rest.empty()) return true;
  if (unit.letters[0] != '\0' && platform::equals_nocase(rest, unit.letters)) return true;
  return unit.other_spelling != nullptr && platform::equals_nocase(rest, unit.other_spelling);
}

// The suffix's letters for a power of ten ("" for none), as the examples
// of a notice write them.
const char* suffix_text(int exponent) {
  switch (exponent) {
    case 0:
      return "";
    case 6:
      return "meg";
    case 9:
      return "G";
    case 12:
      return "T";
    default:
      break;
  }
  for (const Suffix& s : kSuffixes)
    if (s.exponent == exponent) return s.text;
  return "";
}

}  // namespace

std::optional<double> row_number(std::string_view text, std::string_view unit) {
  const PlainNumber number = read_plain_number(text);
  if (number.length == 0) return std::nullopt;
  std::string_view rest = text.substr(number.length);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  // The row's unit as printed wins over reading its first letter as a
  // suffix: "10MHz" in a MHz row is 10, not 10 millihertz.
  const std::string_view printed = unit_without_stop(unit);
  if (rest.empty() || (!printed.empty() && platform::equals_nocase(rest, printed)))
    return number.value;
  // A suffix comes before the unit's letters, as SPICE reads them: "10f"
  // in a pF row is 10 femtofarads.
  const RowUnit& row = row_unit(unit);
  int exponent = 0;
  bool read = false;
  for (const Suffix& s : kSuffixes) {
    if (platform::starts_with_nocase(rest, s.text) &&
        unit_letters(rest.substr(std::strlen(s.text)), row)) {
      exponent = s.exponent;
      read = true;
      break;
    }
  }
  if (!read && !unit_letters(rest, row)) return std::nullopt;
  const long double value =
      static_cast<long double>(number.value) * std::pow(10.0L, exponent - row.exponent);
  if (!std::isfinite(value) || std::fabs(value) > DBL_MAX) return std::nullopt;
  return static_cast<double>(value);
}

std::string number_notice(std::string_view name, std::string_view unit) {
  const RowUnit& row = row_unit(unit);
  const std::string who(name);
  if (row.quantity == nullptr)
    return who + " takes a number, optionally with a suffix such as 10, 0.5k";
  // The third example is half the next larger unit: 0.5k beside volts,
  // 0.5us beside nanoseconds.
  const std::string larger = row.exponent == 0
                                 ? std::string("0.5k")
                                 : std::string("0.5") + suffix_text(row.exponent + 3) + row.letters;
  return who + " takes " + row.quantity + ": a number, optionally with a suffix such as 10, 10" +
         std::string(unit_without_stop(unit)) + ", " + larger;
}

}  // namespace worksheet
