// Running a device generator without the screen, for the devices' tests:
// the entries are placed into the worksheet as the screen stores them, then
// the passes of one recomputation run and the listing is built, with the
// notices the worksheet would show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "screens/worksheet_screen.h"
#include "test_support.h"
#include "ui/current_device.h"
#include "worksheet/generator.h"
#include "worksheet/worksheet.h"

namespace generator_run {

// The texts of the notices the worksheet would show of those recorded
// (each once per recomputation), added to `shown` in order.
inline void add_shown(const std::vector<worksheet::Notice>& recorded,
                      std::vector<std::string>& shown) {
  for (const worksheet::Notice& notice : recorded)
    if (worksheet::first_showing(notice)) shown.push_back(notice.text());
}

struct Recomputed {
  // The listing was built; false when a refusal came back in the pass run
  // again after it (the worksheet would then wait for the user to change a
  // row above).
  bool listed = true;
  // A computational error: the worksheet's next key reloads and recomputes.
  bool reload_asked = false;
};

// One recomputation as the generator makes it: the silent passes, then the
// pass that builds the listing (from the program's settings). A refusal runs
// the pass once more.
inline Recomputed recompute(const worksheet::DeviceKind& kind, int silent_passes,
                            std::vector<std::string>& shown) {
  Recomputed result;
  worksheet::apply_kind(kind);
  worksheet::begin_recomputation();
  bool retried = false;
  for (;;) {
    worksheet::begin_pass();
    const worksheet::PassRecord pass = worksheet::run_pass(kind);
    for (const worksheet::Notice& n : pass.notices)
      if (n.kind == worksheet::NoticeKind::math_error) result.reload_asked = true;
    add_shown(pass.notices, shown);
    if (pass.refused) {
      if (retried) {
        result.listed = false;
        return result;
      }
      retried = true;
      continue;
    }
    retried = false;
    if (silent_passes > 0) {
      --silent_passes;
      continue;
    }
    worksheet::take_listing_settings();
    const std::vector<worksheet::Notice> built = worksheet::build_listing(kind);
    for (const worksheet::Notice& n : built)
      if (n.kind == worksheet::NoticeKind::math_error) result.reload_asked = true;
    add_shown(built, shown);
    return result;
  }
}

// A save regeneration: one pass (run again after a refusal), then the
// listing.
inline Recomputed regenerate(const worksheet::DeviceKind& kind, std::vector<std::string>& shown) {
  worksheet::sheet.worksheet_mode = worksheet::kModeRegenerate;
  return recompute(kind, 0, shown);
}

struct Entry {
  int row;
  double value;                // numeric rows
  int flag = 1;                // 1 entered; a choice row's code; 0 back to its default
  const char* text = nullptr;  // text rows
};

// Puts the entries into the worksheet as the screen stores them: each row's
// flag, a text row's text, a numeric row's value. With `as_handled` each
// entry's row becomes the row handled last, as on the screen (a
// computational error returns it to its default).
inline void place(const worksheet::DeviceKind& kind, const std::vector<Entry>& entries,
                  bool as_handled = false) {
  worksheet::Worksheet& sheet = worksheet::sheet;
  for (const Entry& e : entries) {
    sheet.entered[e.row] = e.flag;
    if (e.text != nullptr) sheet.row_texts[e.row] = e.text;
    if (e.row > kind.last_text_row) sheet.values[e.row] = e.value;
    if (as_handled) sheet.last_entry_row = e.row;
  }
}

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
  // The device under test.
  explicit GeneratorTest(const worksheet::DeviceKind& kind) : kind_(kind) {}

  void SetUp() override {
    ProgramTest::SetUp();
    notices().clear();
    ui::device_index = kind_.device_index;
    worksheet::sheet.worksheet_device = kind_.device_index;
  }

  static std::vector<std::string>& notices() {
    static std::vector<std::string> list;
    return list;
  }

  // One pass over the given entries, then the listing.
  void run(const std::vector<Entry>& entries) {
    place(kind_, entries);
    regenerate(kind_, notices());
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
};

}  // namespace generator_run
