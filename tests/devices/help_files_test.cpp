// Every device's help file, walked through the device table: plain lines
// the viewer shows whole, and line k + 5 about row k, opening with the row's
// own symbol (a text row's line with a word of its own) so that a line
// moved to another row is seen at once; then the section on the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/device_table.h"
#include "test_support.h"

namespace {

// The names of the text rows are words, not symbols printed on a data sheet.
bool is_symbol(const std::string& name) {
  return name != "name" && name != "manufacturer" && name != "note" && name != "type" &&
         name != "channel" && name != "mode";
}

// What each device's help file says beyond its rows' symbols: a word on the
// line of each text row, and the title of the section on the model, where F1
// in the listing window opens.
struct HelpText {
  const char* kind_name;
  std::vector<const char*> text_rows;  // a word on line k + 5, for each text row k
  const char* title;
};
const HelpText kHelpTexts[] = {
    {"DIODE", {"Name", "Manufacturer", "GaAs", "note"}, "HOW THE DIODE MODEL IS WORKED OUT"},
    {"ZENER DIODE", {"Name", "Manufacturer", "note"}, "HOW THE ZENER SUBCIRCUIT IS WORKED OUT"},
    {"BJT", {"Name", "Manufacturer", "SiPNP", "note"}, "HOW THE BJT MODEL IS WORKED OUT"},
    {"POWER BJT",
     {"Name", "Manufacturer", "SiPNP", "note"},
     "HOW THE POWER BJT SUBCIRCUIT IS WORKED OUT"},
    {"DARLINGTON BJT",
     {"Name", "Manufacturer", "PNP", "note", "D1", "D2"},
     "HOW THE DARLINGTON SUBCIRCUIT IS WORKED OUT"},
    {"JFET",
     {"Name", "Manufacturer", "PJF", "depletion", "note"},
     "HOW THE JFET MODEL IS WORKED OUT"},
    {"MOSFET",
     {"Name", "Manufacturer", "PMOS", "depletion", "note"},
     "HOW THE MOSFET MODEL IS WORKED OUT"},
    {"POWER MOSFET",
     {"Name", "Manufacturer", "N or P", "Enh or Depl", "note"},
     "HOW THE POWER MOSFET SUBCIRCUIT IS WORKED OUT"},
    {"IGBT", {"Name", "Manufacturer", "N or P", "note"}, "HOW THE IGBT SUBCIRCUIT IS WORKED OUT"},
    {"SCR", {"Name", "Manufacturer", "note"}, "HOW THE SCR SUBCIRCUIT IS WORKED OUT"},
    {"TRIAC", {"Name", "Manufacturer", "note"}, "HOW THE TRIAC SUBCIRCUIT IS WORKED OUT"},
    {"SIDAC", {"Name", "Manufacturer", "note"}, "HOW THE SIDAC SUBCIRCUIT IS WORKED OUT"},
};

TEST(HelpFiles, LineKPlusFiveSpeaksOfRowK) {
  for (const worksheet::DeviceKind* entry : devices::kDeviceTable) {
    SCOPED_TRACE(entry->kind_name);
    const worksheet::DeviceKind& kind = *entry;
    const HelpText* text = nullptr;
    for (const HelpText& t : kHelpTexts)
      if (std::string(t.kind_name) == kind.kind_name) text = &t;
    ASSERT_NE(text, nullptr) << "no help text for the device in the table";
    ASSERT_EQ(static_cast<int>(text->text_rows.size()), kind.last_text_row + 1);

    const testing_support::ShippedHelp help = testing_support::shipped_help(kind.help_file);
    ASSERT_FALSE(help.lines.empty()) << kind.help_file;
    testing_support::expect_plain_help_lines(help);
    ASSERT_GT(static_cast<int>(help.lines.size()), kind.help_start_line + 10) << kind.help_file;
    for (int k = 0; k <= kind.last_field(); ++k) {
      const std::string name = kind.rows[k].short_name;
      SCOPED_TRACE(name);
      ASSERT_LT(k + 5, static_cast<int>(help.lines.size()));
      const std::string& line = help.lines[k + 5];
      if (k <= kind.last_text_row) {
        EXPECT_NE(line.find(text->text_rows[k]), std::string::npos) << line;
      }
      if (is_symbol(name)) {
        EXPECT_EQ(line.rfind(name + ": ", 0), 0u) << line;
      }
    }
    // The section on the model or subcircuit opens where F1 in the listing
    // window takes the user: a title line underlined on the next.
    EXPECT_EQ(help.lines[kind.help_start_line], text->title);
    const std::string& rule = help.lines[kind.help_start_line + 1];
    EXPECT_EQ(rule.find_first_not_of("-="), std::string::npos) << text->title << "\n" << rule;
  }
}

}  // namespace
