// Running a device generator without the screen, for the subcircuit
// devices' tests: the entries are placed into the worksheet as the screen
// stores them, then one save-regeneration pass builds the listing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "test_support.h"
#include "ui/current_device.h"
#include "ui/screen_kit.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace generator_run {

struct Entry {
  int row;
  double value;  // numeric rows
  int flag = 1;  // 1 entered; for a choice row the code of the alternative
};

// One pass with some rows typed: what the rows show afterwards, fragments
// of the listing and the notices, in order.
struct Case {
  const char* name;
  std::vector<Entry> entries;
  std::vector<std::pair<int, const char*>> rows;  // row, "%.3G" of its value
  std::vector<const char*> fragments;             // each somewhere in the listing
  std::vector<std::string> notices;
};

inline const std::string kAdjusted = worksheet::kAdjustMessage;

class GeneratorTest : public testing_support::ProgramTest {
 protected:
  // The device under test and its generator.
  GeneratorTest(const worksheet::DeviceKind& kind, void (*generator)())
      : kind_(kind), generator_(generator) {}

  void SetUp() override {
    ProgramTest::SetUp();
    notices().clear();
    ui::notice_sink = [](const std::string& text) { notices().push_back(text); };
    ui::device_index = kind_.device_index;
    worksheet::sheet.worksheet_device = kind_.device_index;
  }

  static std::vector<std::string>& notices() {
    static std::vector<std::string> list;
    return list;
  }

  // One pass over the given entries, then the listing.
  void run(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      worksheet::sheet.entered[e.row] = e.flag;
      if (e.row > kind_.last_text_row) worksheet::sheet.values[e.row] = e.value;
    }
    worksheet::sheet.worksheet_mode = worksheet::kModeRegenerate;
    generator_();
  }

  // "%.3G" of a row's value, as the figures are quoted on a data sheet.
  static std::string row(int k) {
    return platform::format_text("%.3G", worksheet::sheet.values[k]);
  }

  static std::vector<std::string> listing_lines() {
    const auto& listing = worksheet::sheet.listing;
    return {listing.lines.begin(), listing.lines.begin() + listing.last_line + 1};
  }

  static std::string listing() {
    std::string all;
    for (const std::string& line : listing_lines()) all += line + "\n";
    return all;
  }

  // No infinity or NaN printed ("%G" writes them as INF and NAN).
  static bool all_finite(const std::string& text) {
    const std::string upper = platform::to_upper(text);
    return upper.find("INF") == std::string::npos && upper.find("NAN") == std::string::npos;
  }

  // Runs every case from a fresh program state and checks what it names.
  void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TearDown();
      SetUp();
      run(c.entries);
      for (auto [k, shown] : c.rows) {
        SCOPED_TRACE(k);
        EXPECT_EQ(row(k), shown);
      }
      const std::string text = listing();
      for (const char* fragment : c.fragments)
        EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
      EXPECT_EQ(notices(), c.notices);
      EXPECT_TRUE(all_finite(text)) << text;
    }
  }

 private:
  const worksheet::DeviceKind& kind_;
  void (*generator_)();
};

}  // namespace generator_run
