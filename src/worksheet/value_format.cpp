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

double parse_entry_number(const std::string& text) {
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
  if (mantissa_digits == 0) return 0;
  size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      end = j;
    }
  }
  std::string number = text.substr(start, end - start);
  double v = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(v)) return 0;
  return v;
}

}  // namespace worksheet
