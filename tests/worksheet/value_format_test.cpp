/*
 * Pins how worksheet numbers turn into text and back: SPICE-style suffix output, worksheet cells
 * with their edit text, and typed entries converted into a row's unit. Nearly every test walks a
 * table of inputs with exact expected results, naming the current case through SCOPED_TRACE so a
 * failure shows which entry broke. The cell test writes to the shared worksheet::sheet and so runs
 * in a fixture, while the others only call functions with arguments. The last test runs over the
 * real device table, so a row added there with a unit the parser does not know fails here.
 */
#include "worksheet/value_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "devices/device_table.h"
#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

// The magnitude picks the suffix and three significant digits follow. M is milli and MEG is 1e6.
// Values from 0.1 up to 1000 carry no suffix, so 0.1 stays "0.1" while 0.0999 becomes "99.9M".
// Below 1e-15 and from 1e10 upwards the text falls back to a plain exponent.
TEST(FormatSpiceValue, ScaleTable) {
  // The suffix is chosen before rounding and not revised afterwards: 999600 is below 1e6, so it
  // scales to 999.6 K, and three digits turn that into "1E+03K", not "1MEG".
  struct Case {
    double x;
    const char* text;
  } const kCases[] = {
      {0, "0"},
      {1.5e-9, "1.5N"},
      {4.7e-6, "4.7U"},
      {2.5e6, "2.5MEG"},
      {12345678, "12.3MEG"},
      {100, "100"},
      {1000, "1K"},
      {0.1, "0.1"},
      {0.05, "50M"},
      {3.3e-13, "330F"},
      {-0.042, "-42M"},
      {-2.46e-16, "-2.46E-16"},
      {1e10, "1E+10"},
      {1e-16, "1E-16"},
      {0.5, "0.5"},
      {0.001, "1M"},
      {1e-15, "1F"},
      {9.99e9, "9.99E+03MEG"},
      {999600, "1E+03K"},
      {0.000999999, "1E+03U"},
      {999.4, "999"},
      {0.0999, "99.9M"},
      {-1e6, "-1MEG"},
      {1e-6, "1U"},
      // A fourth digit of 5: the scaled value is rounded to double first.
      {3145, "3.15K"},
      {4.705e-6, "4.71U"},
      {2.345e-6, "2.35U"},
      {7.125e-6, "7.12U"},
      {1235000, "1.23MEG"},
      {-0.0, "0"},
      // Each range at its lower bound and just below it, the P range too.
      {1e-12, "1P"},
      {5e-12, "5P"},
      {9.99e-10, "999P"},
      {1e-9, "1N"},
      {9.99e-13, "999F"},
      {1e-3, "1M"},
      {9.99e-4, "999U"},
      {1e6, "1MEG"},
      {9.99e5, "999K"},
      {1e3, "1K"},
      {999, "999"},
      {9.99e-16, "9.99E-16"},
      {-4.7e-12, "-4.7P"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(worksheet::format_spice_value(c.x), c.text);
  }
}

TEST(FormatSpiceValue, NonFiniteNeverPrinted) {
  // Infinity comes out as the largest finite double, about 1.798E+308, cut to three digits; NaN
  // comes out as zero.
  EXPECT_EQ(worksheet::format_spice_value(1.0 / 0.0), "1.8E+308");
  EXPECT_EQ(worksheet::format_spice_value(0.0 / 0.0), "0");
}

class CellFormat : public testing_support::ProgramTest {};

// Cell text always fills nine columns here, padding included. Fixed notation with three decimals
// holds for magnitudes strictly between 0.001 and 100000; both limits themselves switch to an
// exponent, and zero has its own form. Edit text keeps digits the cell drops: -0.0011 shows as
// -0.001 but edits as "-0.0011".
TEST_F(CellFormat, NumericCellsAndEditText) {
  struct Case {
    double v;
    const char* cell;
    const char* edit;
  } const kCases[] = {
      {1.5, "    1.500", "1.5"},
      {0.001, " 1.00E-03", "0.001"},
      {100000, " 1.00E+05", "100000"},
      {99999.9, "99999.900", "99999.9"},
      {0, "    0.0  ", "0"},
      {-2, "   -2.000", "-2"},
      {4.7e-6, " 4.70E-06", "4.7e-06"},
      {-0.0011, "   -0.001", "-0.0011"},
  };
  // Rows up to this index hold text and later ones hold numbers, which makes row 5 numeric and row
  // 2 textual below.
  worksheet::sheet.last_text_row = 3;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    worksheet::sheet.values[5] = c.v;
    worksheet::sheet.entered[5] = 1;
    EXPECT_EQ(worksheet::cell_text(5), c.cell);
    EXPECT_EQ(worksheet::edit_text(5), c.edit);
  }
  // The entered code alone decides this: values[5] still holds -0.0011 from the last pass, yet the
  // cell reads (NA).
  worksheet::sheet.entered[5] = 9;
  EXPECT_EQ(worksheet::cell_text(5), "   (NA)  ");
  worksheet::sheet.row_texts[2] = "Si";
  EXPECT_EQ(worksheet::cell_text(2), "Si       ");
  EXPECT_EQ(worksheet::edit_text(2), "Si");
}

// A plain number reads as it always has, in the row's unit.
TEST(RowNumber, PlainNumbersAsTheyStand) {
  // An exponent too large for a double reads as 0 for either sign and is not refused, unlike the
  // suffixed "1e300t" in the next test.
  struct Case {
    const char* text;
    double v;
  } const kCases[] = {
      {"1.5", 1.5}, {"  -3", -3},     {"1e3", 1000},      {".5", 0.5},
      {"+7.", 7},   {"2.5e3 ", 2500}, {"1e999", 0},       {"-1e999", 0},
      {"0", 0},     {"1E-3", 1e-3},   {"4.7e-6", 4.7e-6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(worksheet::row_number(c.text, "V"), c.v);
    EXPECT_EQ(worksheet::row_number(c.text, "mA"), c.v);
  }
}

// A suffix and the row's own unit letters convert into the row's unit;
// anything else is refused (nothing).
TEST(RowNumber, SuffixesAndUnitsOverRowsOfEveryUnit) {
  // Must differ from every genuine result in the table, since the loop tells refusals apart by
  // comparing with it.
  constexpr double kNo = -12345;  // refused
  // Case is ignored and a trailing dot on the unit does not count. A bare m is milli, so "1m" in a
  // uA row is 1e-3 / 1e-6 = 1000, but "10mhz" in a MHz row stays 10. A bare f is femto: "10f" in a
  // pF row gives 0.01. A K row behaves as kilo, so "2k" and "2" both give 2.
  struct Case {
    const char* unit;
    const char* text;
    double v;
  } const kCases[] = {
      {"V", "10V", 10},
      {"V", "10 v", 10},
      {"V", "0.5k", 500},
      {"V", "0.5kV", 500},
      {"V", "1.5mV", 1.5e-3},
      {"V.", "10V", 10},
      {"V", "1.5 mA", kNo},
      {"V", "1,5", kNo},
      {"V", "abc", kNo},
      {"V", "2x", kNo},
      {"V", "", kNo},
      {"V", "10VV", kNo},
      {"V", "1e", kNo},
      {"V", "12.5.3", kNo},
      {"V", "inf", kNo},
      {"A", "1.5mA", 1.5e-3},
      {"A", "2A", 2},
      {"A", "10meg", 1e7},
      {"A.", "500m", 0.5},
      {"mA", "1.5mA", 1.5},
      {"mA", "1.5A", 1500},
      {"mA", "200u", 0.2},
      {"mA", "1.5MA", 1.5},
      {"mA", "1.5V", kNo},
      {"uA", "5nA", 0.005},
      {"uA", "1m", 1000},
      {"pF", "4.7n", 4700},
      {"pF", "4.7nF", 4700},
      {"pF", "10pf", 10},
      {"pF", "10f", 0.01},
      {"pF.", "1uF", 1e6},
      {"ns", "4us", 4000},
      {"ns.", "4ns", 4},
      {"ns", "4s", 4e9},
      {"us", "4ns", 0.004},
      {"us", "4n", 0.004},
      {"us", "0.004us", 0.004},
      {"us", "3ms", 3000},
      {"us", "4nA", kNo},
      {"MHz", "10MHz", 10},
      {"MHz", "10mhz", 10},
      {"MHz", "500k", 0.5},
      {"MHz", "500kHz", 0.5},
      {"MHz", "1.2GHz", 1200},
      {"MHz", "10meg", 10},
      {"MHz", "10Hz", 1e-5},
      {"ohms", "4.7k", 4700},
      {"ohms", "4.7kohm", 4700},
      {"ohms", "10ohms", 10},
      {"ohms", "10meg", 1e7},
      {"ohms", "10 V", kNo},
      {"Kohms", "4.7k", 4.7},
      {"Kohms", "470ohm", 0.47},
      {"Kohms", "1meg", 1000},
      {"K", "2k", 2},
      {"K", "2K", 2},
      {"K", "2", 2},
      {"K", "2meg", 2000},
      {"K", "2V", kNo},
      {"", "4.7k", 4700},
      {"", "10meg", 1e7},
      {"", "2x", kNo},
      {"", "10V", kNo},
      {"mmohs", "2m", 2},
      {"mmhos", "2mmhos", 2},
      {"umhos", "2mmho", 2000},
      {"%", "50%", 50},
      {"V", "1e300t", kNo},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.unit);
    const std::optional<double> v = worksheet::row_number(c.text, c.unit);
    if (c.v == kNo) {
      // The streamed *v is evaluated only when the check fails, which is exactly when v holds a
      // value.
      EXPECT_FALSE(v.has_value()) << *v;
    } else {
      // ASSERT leaves the test on a refusal, so the dereference below never touches an empty
      // optional.
      ASSERT_TRUE(v.has_value());
      // Scaling may leave a rounding difference of a few units in the last place, which this
      // comparison tolerates.
      EXPECT_DOUBLE_EQ(*v, c.v);
    }
  }
  // A value converted from a suffix is the one the row's unit writes.
  EXPECT_EQ(worksheet::row_number("4ns", "us"), 0.004);
  EXPECT_EQ(worksheet::row_number("4.7k", ""), 4700);
}

// The last example uses a larger scale of the same unit, so mA suggests 0.5A and us suggests
// 0.5ms. A row without a unit loses both the unit word and the example that carries it.
TEST(RowNumber, TheNoticeSaysWhatTheRowTakes) {
  struct Case {
    const char* name;
    const char* unit;
    const char* notice;
  } const kCases[] = {
      {"VR", "V", "VR takes volts: a number, optionally with a suffix such as 10, 10V, 0.5k"},
      {"IF", "mA",
       "IF takes milliamperes: a number, optionally with a suffix such as 10, 10mA, 0.5A"},
      {"trr", "us",
       "trr takes microseconds: a number, optionally with a suffix such as 10, 10us, 0.5ms"},
      {"tf", "ns.",
       "tf takes nanoseconds: a number, optionally with a suffix such as 10, 10ns, 0.5us"},
      {"fT", "MHz",
       "fT takes megahertz: a number, optionally with a suffix such as 10, 10MHz, 0.5GHz"},
      {"hFE", "", "hFE takes a number, optionally with a suffix such as 10, 0.5k"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(worksheet::number_notice(c.name, c.unit), c.notice);
  }
}

// Every unit a device row prints converts: a number followed by the unit
// as printed reads as the plain number.
TEST(RowNumber, EveryUnitOfEveryDeviceIsKnown) {
  for (const worksheet::DeviceKind* kind : devices::kDeviceTable) {
    // Text rows have no number to convert, so the walk starts just after them; last_field() is
    // included.
    for (int k = kind->last_text_row + 1; k <= kind->last_field(); ++k) {
      const std::string unit = kind->rows[k].unit;
      SCOPED_TRACE(std::string(kind->kind_name) + " " + kind->rows[k].short_name + " " + unit);
      std::string printed = unit;
      while (!printed.empty() && printed.back() == '.') printed.pop_back();
      // Exact equality: a number in the row's own unit must come back without any rounding from
      // scaling.
      EXPECT_EQ(worksheet::row_number("2.5" + printed, unit), 2.5);
      // "takes a number," appears only in the notice for a row without a unit, since a known unit
      // puts its word in between, as in "takes volts: a number,". The phrase must therefore be
      // missing exactly when the printed unit is not empty.
      EXPECT_EQ(worksheet::number_notice("X", unit).find("takes a number,") == std::string::npos,
                !printed.empty())
          << worksheet::number_notice("X", unit);
    }
  }
}

}  // namespace
