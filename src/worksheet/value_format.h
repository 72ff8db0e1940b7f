// Numbers as SPICE text and as worksheet cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// A number typed into a row whose label prints `unit` ("V", "mA", "us",
// "Kohms", "pF.", "" for none), in that unit. A plain number (blanks, sign,
// digits with a point, exponent) is taken as it stands, in the row's unit;
// one that is not a finite double ("1e999") gives 0. After the number, and
// blanks, may come the row's unit as printed (any case), or a scale suffix
// (f p n u m k meg g t, any case, "meg" before "m") and the unit's letters
// without their scale, or either alone: the value is converted into the
// row's unit. Anything else after the number, or no number, gives nothing.
// row_number("4ns", "us") -> 0.004; ("4.7k", "") -> 4700; ("10V", "V") -> 10;
// ("1.5mA", "A") -> 0.0015; ("1.5A", "mA") -> 1500; ("10MHz", "MHz") -> 10;
// ("1.5mA", "V"), ("1,5", "V"), ("abc", "V"), ("2x", "") -> nothing
std::optional<double> row_number(std::string_view text, std::string_view unit);

// What a numeric row named `name` takes, for a text row_number refuses:
// number_notice("VR", "V") ->
// "VR takes volts: a number, optionally with a suffix such as 10, 10V, 0.5k"
std::string number_notice(std::string_view name, std::string_view unit);

}  // namespace worksheet
