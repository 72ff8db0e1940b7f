// A typed value equal to a constant limit is not adjusted: the stored
// (double) value is compared with the limit in double precision, in every
// device. IF typed as 1e-13 gives IM the default 1e-14, exactly its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_state.h"
#include "devices/bjt.h"
#include "devices/diode.h"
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
    const worksheet::DeviceKind& kind;
    std::vector<Entry> entries;
    int checked_row;
    double expected;
  } kCases[] = {
      {"diode IF at 1e-13, IM's default 1e-14", 0, devices::kDiode, {{4, 1e-13}}, 5, 1e-14},
      {"diode IF at its limit", 0, devices::kDiode, {{4, 1e-13}}, 4, 1e-13},
      {"diode IR at 1e-6", 0, devices::kDiode, {{12, 1e-6}}, 12, 1e-6},
      {"diode CJ at 1e-13", 0, devices::kDiode, {{13, 1e-13}}, 13, 1e-13},
      {"diode trr at 1e-13", 0, devices::kDiode, {{15, 1e-13}}, 15, 1e-13},
      // Germanium: half its 0.37 V offset, 0.185 V.
      {"BJT VBE(ON) at half the germanium offset",
       2,
       devices::kBjt,
       {{2, 0, 1}, {12, 0.185}},
       12,
       0.185},
      {"BJT VEBO at 0.1", 2, devices::kBjt, {{5, 0.1}}, 5, 0.1},
      {"BJT VCE(SAT) at 0.04", 2, devices::kBjt, {{10, 0.04}}, 10, 0.04},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app::reset_program_state();
    notices.clear();
    ui::device_index = c.device;
    sheet.worksheet_device = c.device;
    for (const Entry& e : c.entries) {
      sheet.entered[e.row] = e.flag;
      if (e.row > 3) sheet.values[e.row] = e.value;
      sheet.last_entry_row = e.row;
    }
    for (int pass = 0; pass < 6; ++pass) {
      generator_run::regenerate(c.kind, notices);
    }
    EXPECT_EQ(notices, std::vector<std::string>{});
    EXPECT_EQ(sheet.values[c.checked_row], c.expected);
  }
}

}  // namespace
