/*
 * Turns typed entries into a finished worksheet model, and holds a check report against its
 * tolerances. The first function works through the program's globals: it leaves the sheet filled
 * in, and a test then takes its subject from that sheet, so it has to run before the check. The
 * second simulates nothing; it prints the finished report and walks its figures, looking up by
 * name the tolerance and the formula limit for each.
 */
#include "check/check_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "devices/device_table.h"
#include "screens/worksheet_screen.h"
#include "ui/current_device.h"
#include "viewer/text_viewer.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace check_support {

std::vector<std::string> build_model(int device, const std::vector<Typed>& entries) {
  std::vector<worksheet::TypedEntry> typed;
  for (const Typed& t : entries) typed.push_back({t.row, t.text});
  // Device, window mode, current row and listing settings are shared state, so they are set before
  // the first entry is typed; a model built earlier would otherwise leave its own behind.
  ui::device_index = device;
  viewer::view_state.lower_window_mode = viewer::WindowMode::listing;
  worksheet::sheet.current_field = 0;
  worksheet::take_listing_settings();
  const worksheet::TypedRun run = worksheet::type_entries(*devices::kind_of(device), device, typed);
  std::vector<std::string> notices;
  for (const worksheet::EntryNotice& n : run.notices) notices.push_back(n.notice.text());
  return notices;
}

void expect_figures(const char* model, const check::CheckReport& report,
                    std::span<const Tolerance> tolerances, std::span<const FormulaLimit> limits) {
  // Printed ahead of the assertions, so the numbers are there even when an ASSERT leaves the
  // function early.
  std::string table;
  for (const std::string& line : check::check_table(report)) table += "  " + line + "\n";
  std::printf("%s\n%s\n", model, table.c_str());
  ASSERT_EQ(report.unavailable, "");
  EXPECT_EQ(report.messages, std::vector<std::string>{}) << table;
  EXPECT_FALSE(report.figures.empty());
  for (const check::FigureResult& f : report.figures) {
    SCOPED_TRACE(f.figure);
    const Tolerance* tolerance = nullptr;
    for (const Tolerance& t : tolerances)
      if (f.figure == t.figure) tolerance = &t;
    ASSERT_NE(tolerance, nullptr) << "no tolerance for figure " << f.figure;
    ASSERT_EQ(f.status, check::FigureStatus::simulated) << f.problem << "\n" << table;
    ASSERT_TRUE(f.error_percent.has_value());
    const FormulaLimit* limit = nullptr;
    for (const FormulaLimit& l : limits)
      if (std::strcmp(l.model, model) == 0 && f.figure == l.figure) limit = &l;
    if (limit != nullptr) {
      std::printf("  %s not checked (%+.2f %%): %s\n", f.figure.c_str(), *f.error_percent,
                  limit->reason);
      // A limit that no longer holds would hide a figure: it must go.
      EXPECT_GT(std::fabs(*f.error_percent), tolerance->percent)
          << "the formula limit is not needed";
      continue;
    }
    EXPECT_LE(std::fabs(*f.error_percent), tolerance->percent)
        << "data sheet " << f.datasheet << ", simulated " << *f.simulated << " " << f.unit;
  }
}

}  // namespace check_support
