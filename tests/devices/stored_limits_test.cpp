// A typed value equal to a constant limit is not adjusted: the stored
// (double) value is compared with the limit in double precision, in every
// device. Where the double of the figure lies below its decimal value (0.7,
// 0.299, 1e-6, 0.185) a comparison in long double would adjust it. IF typed
// as 1e-13 gives IM the default 1e-14, exactly its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_state.h"
#include "devices/device_table.h"
#include "devices/generator_run.h"
#include "test_support.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

std::vector<std::string> notices;

class StoredLimitsTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    notices.clear();
  }
};

TEST_F(StoredLimitsTest, AValueEqualToItsLimitIsKept) {
  struct Entry {
    int row;
    double value;
    int flag = 1;
  };
  struct Case {
    const char* name;
    int device;
    std::vector<Entry> entries;
    int checked_row;
    double expected;
  } kCases[] = {
      {"diode IF at 1e-13, IM's default 1e-14", 0, {{4, 1e-13}}, 5, 1e-14},
      {"diode IF at its limit", 0, {{4, 1e-13}}, 4, 1e-13},
      {"diode IR at 1e-6", 0, {{12, 1e-6}}, 12, 1e-6},
      {"diode CJ at 1e-13", 0, {{13, 1e-13}}, 13, 1e-13},
      {"diode trr at 1e-13", 0, {{15, 1e-13}}, 15, 1e-13},
      {"zener VF at 0.1", 1, {{8, 0.1}}, 8, 0.1},
      // Germanium: half its 0.37 V offset, 0.185 V.
      {"BJT VBE(ON) at half the germanium offset", 2, {{2, 0, 1}, {12, 0.185}}, 12, 0.185},
      {"BJT VEBO at 0.1", 2, {{5, 0.1}}, 5, 0.1},
      {"BJT VCE(SAT) at 0.04", 2, {{10, 0.04}}, 10, 0.04},
      {"power BJT VEBO at 0.1", 3, {{5, 0.1}}, 5, 0.1},
      {"power BJT VCE at 0.01", 3, {{10, 0.01}}, 10, 0.01},
      {"Darlington VCE at 0.7", 4, {{12, 0.7}}, 12, 0.7},
      {"JFET IDSS at 0.01 x ID", 5, {{8, 0.0002}}, 8, 0.0002},
      {"MOSFET rDS(on) at 1e-6", 6, {{8, 1e-6}}, 8, 1e-6},
      {"power MOSFET tf at 0.07", 7, {{16, 0.07}}, 16, 0.07},
      {"power MOSFET VSD at 0.1", 7, {{18, 0.1}}, 18, 0.1},
      {"IGBT Rgen at 0.01", 8, {{20, 0.01}}, 20, 0.01},
      {"IGBT I2/I1 at 0.5", 8, {{23, 0.5}}, 23, 0.5},
      {"SCR VGT at 0.1", 9, {{12, 0.1}}, 12, 0.1},
      {"TRIAC VGT2 at 0.299", 10, {{11, 0.299}}, 11, 0.299},
      {"TRIAC dv/dt at 0.01", 10, {{20, 0.01}}, 20, 0.01},
      {"SIDAC IBO at 1e-6", 11, {{4, 1e-6}}, 4, 1e-6},
      {"SIDAC VTM at 0.9", 11, {{6, 0.9}}, 6, 0.9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app::reset_program_state();
    notices.clear();
    ui::device_index = c.device;
    sheet.worksheet_device = c.device;
    const worksheet::DeviceKind& kind = *devices::kind_of(c.device);
    for (const Entry& e : c.entries) {
      sheet.entered[e.row] = e.flag;
      if (e.row > kind.last_text_row) sheet.values[e.row] = e.value;
      sheet.last_entry_row = e.row;
    }
    for (int pass = 0; pass < 6; ++pass) {
      generator_run::regenerate(kind, notices);
    }
    EXPECT_EQ(notices, std::vector<std::string>{});
    EXPECT_EQ(sheet.values[c.checked_row], c.expected);
  }
}

}  // namespace
