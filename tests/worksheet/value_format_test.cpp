#include "worksheet/value_format.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "worksheet/worksheet.h"

namespace {

TEST(FormatSpiceValue, ScaleTable) {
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
  EXPECT_EQ(worksheet::format_spice_value(1.0 / 0.0), "1.8E+308");
  EXPECT_EQ(worksheet::format_spice_value(0.0 / 0.0), "0");
}

class CellFormat : public testing_support::ProgramTest {};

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
  worksheet::sheet.last_text_row = 3;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    worksheet::sheet.values[5] = c.v;
    worksheet::sheet.entered[5] = 1;
    EXPECT_EQ(worksheet::cell_text(5), c.cell);
    EXPECT_EQ(worksheet::edit_text(5), c.edit);
  }
  worksheet::sheet.entered[5] = 9;
  EXPECT_EQ(worksheet::cell_text(5), "   (NA)  ");
  worksheet::sheet.row_texts[2] = "Si";
  EXPECT_EQ(worksheet::cell_text(2), "Si       ");
  EXPECT_EQ(worksheet::edit_text(2), "Si");
}

TEST(ParseEntryNumber, ReadsAsFarAsANumberGoes) {
  struct Case {
    const char* text;
    double v;
  } const kCases[] = {
      {"1.5", 1.5},    {"  -3", -3}, {"10k", 10}, {"abc", 0},    {"", 0},     {"1e3", 1000},
      {"1E-3x", 1e-3}, {"2e", 2},    {"2e+", 2},  {".5", 0.5},   {".", 0},    {"+7.", 7},
      {"1e999", 0},    {"inf", 0},   {"nan", 0},  {"-1e999", 0}, {"0x10", 0}, {"12.5.3", 12.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(worksheet::parse_entry_number(c.text), c.v);
  }
}

}  // namespace
