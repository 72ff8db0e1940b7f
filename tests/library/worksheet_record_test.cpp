// The rows line a save writes after the "*SRC=" line: what it says of a
// worksheet, texts of any kind read back as they were, and the lines that
// are refused, whole, with the reason.
#include "library/worksheet_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_state.h"
#include "devices/device_table.h"
#include "library/reopen.h"
#include "test_support.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;
using worksheet::TypedEntry;

// These are device numbers, not row numbers: they go to devices::kind_of and to type_entries, and
// the rows lines below spell the same kinds as diode, bjt and jfet.
constexpr int kDiode = 0, kBjt = 2, kJfet = 5;

// The fixture adds no state of its own. The tests work on the global worksheet, so their loops
// reset the program between cases.
class WorksheetRecordTest : public testing_support::ProgramTest {};

// The mark after a row number tells where its content came from: "=" for a row entered in this
// worksheet, "~" for a manufacturer or note carried from another kind, ":" for a typed figure the
// worksheet replaced. A 0 typed into diode row 4 therefore gives 4:0, not 4=0.
TEST_F(WorksheetRecordTest, TheRowsLineHoldsTheEnteredRowsAndWhatTheListingTookFromElsewhere) {
  struct Case {
    const char* name;
    // The last device typed is the one recorded; earlier ones only leave texts to carry. IR and
    // fast typed into the diode, then 320 into BJT row 7, give 1~IR 3~fast 7=320.
    std::vector<std::pair<int, std::vector<TypedEntry>>> typed;  // device, entries, in turn
    bool include_specs;
    const char* date_text;
    // Compared in full, so it also fixes the stored forms: germanium becomes Ge, 300ns becomes 0.3
    // and a blank becomes %20.
    const char* rows_line;
  } kCases[] = {
      {"nothing typed", {{kDiode, {}}}, true, "", "* rows: diode"},
      {"a text with a blank, a choice, a number",
       {{kDiode, {{1, "Tex In"}, {2, "germanium"}, {4, "0.5"}}}},
       true,
       "",
       "* rows: diode 1=Tex%20In 2=Ge 4=0.5"},
      {"a number typed with a suffix, as the row holds it",
       {{kDiode, {{15, "300ns"}}}},
       true,
       "",
       "* rows: diode 15=0.3"},
      {"the settings of the *SRC= line",
       {{kBjt, {}}},
       false,
       " 03/97",
       "* rows: bjt specs=0 date=03/97"},
      {"a manufacturer and a note carried from the diode",
       {{kDiode, {{1, "IR"}, {3, "fast"}}}, {kBjt, {{7, "320"}}}},
       true,
       "",
       "* rows: bjt 1~IR 3~fast 7=320"},
      {"a value the worksheet replaced", {{kDiode, {{4, "0"}}}}, true, "", "* rows: diode 4:0"},
      {"IDSS kept while the JFET is an enhancement device",
       {{kJfet, {{8, "0.004"}, {3, "E"}}}},
       true,
       "",
       "* rows: jfet 3=Enh 8=0.004"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without the reset, a manufacturer or note from an earlier case could turn up as a carried
    // row in a later one.
    app::reset_program_state();
    for (const auto& [device, entries] : c.typed) {
      // Only settings that differ from the plain case reach the line: false adds specs=0 and "
      // 03/97" adds date=03/97 without its blank, while true and an empty date add nothing.
      sheet.settings.include_specs = c.include_specs;
      sheet.settings.date_text = c.date_text;
      worksheet::type_entries(*devices::kind_of(device), device, entries);
    }
    const std::vector<std::string> lines = library::record_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.rows_line);
  }
}

// With no kind open the result is an empty vector, not a line without rows; a bare "* rows: diode"
// means that the kind was opened and nothing typed. Code that takes element 0 needs an open
// worksheet.
TEST_F(WorksheetRecordTest, NoRowsLineForAListingThatIsNoWorksheets) {
  EXPECT_EQ(library::record_lines(), std::vector<std::string>{});  // no kind opened yet
}

// Each text is chosen to break a careless encoding: "=~:" holds the row marks, outer blanks would
// be lost when the line is split, and "50%25" must not come back as "50%", so the percent sign has
// to be encoded too.
TEST_F(WorksheetRecordTest, AnyTextAndTheLineLaidOutByHandReadBack) {
  for (const std::string text : {"a b", "%", "=~:", " lead", "trail ", "", "50%25"}) {
    SCOPED_TRACE(text);
    app::reset_program_state();
    worksheet::type_entries(*devices::kind_of(kDiode), kDiode, {{3, text}});
    // Checked first, so that a later difference can only come from writing or reading the record.
    ASSERT_EQ(sheet.row_texts[3], text);
    const library::RecordRead read = library::read_record(library::record_lines()[0]);
    ASSERT_TRUE(read.record) << read.problem;
    // An empty text still counts as an entered row, so it too must give one row.
    ASSERT_EQ(read.record->rows.size(), 1u);
    EXPECT_EQ(read.record->rows[0].text, text);
  }
  // Blanks and tabs may separate the items in any number, and a setting may follow a row.
  const library::RecordRead spaced = library::read_record("* rows:  bjt\t7=320  specs=0 ");
  ASSERT_TRUE(spaced.record) << spaced.problem;
  EXPECT_EQ(spaced.record->kind, devices::kind_of(kBjt));
  EXPECT_FALSE(spaced.record->include_specs);
  EXPECT_EQ(spaced.record->rows[0].value, 320);
}

// A rows line that does not read is refused with the reason, and reopening
// the model leaves the worksheet exactly as it was.
TEST_F(WorksheetRecordTest, AMalformedRowsLineIsRefusedAndNothingOfItApplied) {
  // Sound items before the bad one, such as specs=0 or 1=TI, must not be applied either. A
  // repeated row is found even with another between, and texts are checked after decoding: Q%201
  // is refused for the blank in "Q 1".
  struct Case {
    const char* line;
    const char* problem;
  } kCases[] = {
      {"* rows:", "no device kind"},
      {"* rows: transistor 7=1", "unknown device kind 'transistor'"},
      {"* rows: bjt colour=red", "unknown setting 'colour=red'"},
      {"* rows: bjt specs=2", "specs is 0 or 1, not '2'"},
      {"* rows: bjt specs=0 specs=1", "setting 'specs' given twice"},
      {"* rows: bjt date=", "date '' is no month/year"},
      {"* rows: mosfet form=vdmos", "no model form 'vdmos' for MOSFET"},
      {"* rows: bjt 7=320 20=1", "row 20: BJT has no such row"},
      {"* rows: bjt 7=1 1=TI 7=2", "row 7 named twice"},
      {"* rows: bjt 7", "'7': a row is its number, then =, ~ or : and its text"},
      {"* rows: bjt 1=TI 7=abc", "row 7: 'abc' is not a number"},
      {"* rows: bjt 7=1e999", "row 7: '1e999' is not a number"},
      {"* rows: bjt 7=", "row 7: '' is not a number"},
      {"* rows: bjt 2=SiQ", "row 2: 'SiQ' names none of GeNPN/GePNP/SiNPN/SiPNP"},
      {"* rows: bjt 4~80", "row 4: only the manufacturer and the note are carried (~)"},
      {"* rows: bjt 1:5", "row 1: only a numeric row keeps a replaced value (:)"},
      {"* rows: bjt 0=Q%201",
       "row 0: A NAME CANNOT HOLD A BLANK OR ANY OF  = ( ) , ; ' \" { } $ * @ \\ ^"},
      {"* rows: bjt 1=abcdefghij", "row 1: more than 9 characters"},
      {"* rows: bjt 1=a%2", "'1=a%2': a % is followed by two hex digits"},
      {"* rows: bjt 3=a;b", "row 3: NO ';' HERE: IT SEPARATES THE FIELDS OF THE *SRC= LINE"},
      {"* rows: bjt 1=%C3%A9", "row 1: ONLY PLAIN ASCII CHARACTERS CAN BE STORED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    app::reset_program_state();
    // The open worksheet is a diode with a text and a number entered, while the refused lines name
    // other kinds or none, so a partly applied line would show.
    worksheet::type_entries(*devices::kind_of(kDiode), kDiode, {{1, "TI"}, {4, "2"}});
    const worksheet::Worksheet before = sheet;
    // The rows line stands second, right after the "*SRC=" line, where a save puts it.
    const std::vector<std::string> model = {"*SRC=MPSA06;MPSA06;BJTs NPN;Si; 80V 0.5A 219Mhz ",
                                            c.line, ".MODEL MPSA06 NPN (IS=50.8F)"};
    const library::Reopened reopened = library::reopen_model(model);
    EXPECT_EQ(reopened.status, library::ReopenStatus::refused);
    EXPECT_EQ(reopened.problem, c.problem);
    // The current kind lies outside the copied worksheet, so it needs its own check.
    EXPECT_EQ(worksheet::current_kind, devices::kind_of(kDiode));
    EXPECT_EQ(sheet.worksheet_device, before.worksheet_device);
    EXPECT_EQ(sheet.entered, before.entered);
    EXPECT_EQ(sheet.values, before.values);
    EXPECT_EQ(sheet.row_texts, before.row_texts);
    EXPECT_EQ(sheet.last_manufacturer, before.last_manufacturer);
    EXPECT_EQ(sheet.settings.include_specs, before.settings.include_specs);
    EXPECT_EQ(sheet.listing.lines, before.listing.lines);
  }
}

}  // namespace
