// Every device's help file, walked through the device table: plain lines
// the viewer shows whole, and line k + 5 about row k, opening with the row's
// own symbol so that a line moved to another row is seen at once.
#include <gtest/gtest.h>

#include <string>

#include "devices/device_table.h"
#include "test_support.h"

namespace {

// The names of the text rows are words, not symbols printed on a data sheet.
bool is_symbol(const std::string& name) {
  return name != "name" && name != "manufacturer" && name != "note" && name != "type" &&
         name != "channel" && name != "mode";
}

TEST(HelpFiles, LineKPlusFiveSpeaksOfRowK) {
  for (const worksheet::DeviceKind* entry : devices::kDeviceTable) {
    SCOPED_TRACE(entry->kind_name);
    const worksheet::DeviceKind& kind = *entry;
    const testing_support::ShippedHelp help = testing_support::shipped_help(kind.help_file);
    ASSERT_FALSE(help.lines.empty()) << kind.help_file;
    testing_support::expect_plain_help_lines(help);
    ASSERT_GT(static_cast<int>(help.lines.size()), kind.help_start_line) << kind.help_file;
    for (int k = 0; k <= kind.last_field(); ++k) {
      const std::string name = kind.rows[k].short_name;
      if (!is_symbol(name)) continue;
      SCOPED_TRACE(name);
      ASSERT_LT(k + 5, static_cast<int>(help.lines.size()));
      EXPECT_EQ(help.lines[k + 5].rfind(name + ":", 0), 0u) << help.lines[k + 5];
    }
    // The section on the model or subcircuit opens where F1 in the listing
    // window takes the user: a title line underlined on the next.
    const std::string& title = help.lines[kind.help_start_line];
    EXPECT_FALSE(title.empty());
    const std::string& rule = help.lines[kind.help_start_line + 1];
    EXPECT_EQ(rule.find_first_not_of("-="), std::string::npos) << title << "\n" << rule;
  }
}

}  // namespace
