// Numbers as SPICE text and as worksheet cells.
#pragma once

#include <string>

namespace worksheet {

// A model parameter in SPICE notation with a scale suffix, "%.3G" digits.
// format_spice_value(4.7e-6) -> "4.7U"; 2.5e6 -> "2.5MEG"; 0.05 -> "50M";
// 0.5 -> "0.5"; 999600 -> "1E+03K"; -2.46e-16 -> "-2.46E-16"; 0 -> "0".
// A non-finite argument is written as the largest finite value (or 0 for NaN).
std::string format_spice_value(double x);
// The same with that many significant digits (1 to 17):
// format_spice_value(599.6153, 7) -> "599.6153"; (1.2345e-9, 5) -> "1.2345N".
std::string format_spice_value(double x, int digits);

// A model parameter worked out in extended precision: rounded to double as
// it is stored, then written by format_spice_value.
std::string spice(long double x);

// The 9-column value cell of row k: "   (NA)  ", "%-9s" of a text row,
// "%9.3f", "    0.0  " or "%9.2E".
std::string cell_text(int k);

// The text the field editor starts from on row k: the row text, or "%g".
std::string edit_text(int k);

// Reads a typed number: blanks, sign, digits with a point, exponent; reading
// stops at the first character that does not fit. A text without a number,
// or one whose value is not a finite double ("1e999"), gives 0.
// parse_entry_number("10k") -> 10; parse_entry_number("abc") -> 0
double parse_entry_number(const std::string& text);

}  // namespace worksheet
