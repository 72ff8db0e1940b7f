// Reopening a saved model in its worksheet: the rows line a save writes, read
// back into the worksheet of every device kind with the same rows, flags and
// texts and the same listing byte for byte; and the rows lines that are
// refused, whole.
#include "library/reopen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "batch/batch.h"
#include "check/model_check.h"
#include "check/refine.h"
#include "devices/device_table.h"
#include "library/library_index.h"
#include "library/worksheet_record.h"
#include "platform/keys.h"
#include "screens/save_dialogue.h"
#include "test_support.h"
#include "ui/app_config.h"
#include "ui/current_device.h"
#include "worksheet/typed_entries.h"
#include "worksheet/worksheet.h"

namespace {

using worksheet::sheet;

// What the user typed and the program made of it.
struct Rows {
  std::vector<int> entered;
  std::vector<double> values;  // of the entered numeric rows, else 0
  std::vector<std::string> texts;
  std::string manufacturer, note;
  std::vector<std::string> listing;
  std::vector<std::optional<double>> adjusted_from;
  bool operator==(const Rows&) const = default;
};

Rows rows_now(const worksheet::DeviceKind& kind) {
  Rows r;
  for (int k = 0; k <= kind.last_field(); ++k) {
    r.entered.push_back(sheet.entered[k]);
    r.values.push_back(k > kind.last_text_row && sheet.entered[k] != 0 ? sheet.values[k] : 0);
    r.adjusted_from.push_back(sheet.adjusted_from[k]);
  }
  for (int k = 0; k <= kind.last_text_row; ++k) r.texts.push_back(sheet.row_texts[k]);
  r.manufacturer = sheet.last_manufacturer;
  r.note = sheet.last_note;
  r.listing = library::sheet_listing();
  return r;
}

int note_row(const worksheet::DeviceKind& kind) {
  for (int k = kind.last_text_row; k > 1; --k) {
    bool choice = false;
    for (const worksheet::ChoiceRow& c : kind.choices) choice = choice || c.row == k;
    if (!choice) return k;
  }
  return -1;
}

class ReopenTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ui::app_config.library_path = ".";
  }

  // Types the entries into the kind's worksheet, as the worksheet screen
  // stores them.
  void type(int device, const std::vector<worksheet::TypedEntry>& entries) {
    ui::device_index = device;
    const worksheet::TypedRun run =
        worksheet::type_entries(*devices::kind_of(device), device, entries);
    ASSERT_EQ(run.end, worksheet::TypedEnd::done);
  }

  // Saves the worksheet's model into ZV24.LIB, answering the question and
  // the notices with Enter (and a copy found with y).
  void save() {
    con.on_empty = [](platform::MemoryConsole& c) {
      c.push_key(c.line_text(c.where_y()).find("(y/n)? y") != std::string::npos ? 'y'
                                                                                : platform::kEnter);
      return true;
    };
    sheet.worksheet_mode = worksheet::kModeChanged;
    library::save_to_library();
    con.on_empty = nullptr;
    ASSERT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
  }

  // The lines of the last model in ZV24.LIB.
  std::vector<std::string> last_model() const {
    const std::string bytes = folder.read("ZV24.LIB");
    const library::LibraryIndex index = library::index_library(bytes);
    if (index.models.empty()) return {};
    return library::model_lines(bytes, index, index.models.back());
  }

  testing_support::TempFolder folder;
};

// Entries for every row that can take one: a name, a manufacturer and a
// note with blanks, "=", "~" and "%" in them, the last alternative of each
// choice row, and every other numeric row at its default a quarter up.
std::vector<worksheet::TypedEntry> entries_for(const worksheet::DeviceKind& kind, int device) {
  std::vector<worksheet::TypedEntry> entries = {{0, "RT" + std::to_string(device)},
                                                {1, "Tex =In~"}};
  for (const worksheet::ChoiceRow& c : kind.choices)
    entries.push_back({c.row, c.alternatives[c.count() - 1].text});
  entries.push_back({note_row(kind), "50% a=b"});
  for (int k = kind.last_text_row + 1; k <= kind.last_field(); k += 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", sheet.values[k] * 1.25);
    entries.push_back({k, text});
  }
  return entries;
}

TEST_F(ReopenTest, EveryKindReopensWithItsRowsAndSavesBackIdentical) {
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind& kind = *devices::kind_of(device);
    for (const bool other_settings : {false, true}) {
      SCOPED_TRACE(std::string(kind.kind_name) + (other_settings ? ", no summary, date" : ""));
      app::reset_program_state();
      ui::app_config.library_path = ".";
      std::remove("ZV24.LIB");
      sheet.settings.include_specs = !other_settings;
      sheet.settings.date_text = other_settings ? " 03/97" : "";
      type(device, {});  // the defaults, for the entries to start from
      type(device, entries_for(kind, device));
      const Rows typed = rows_now(kind);
      ASSERT_GT(std::count(typed.entered.begin(), typed.entered.end(), 1), 4);
      save();
      const std::string first_save = folder.read("ZV24.LIB");
      const std::vector<std::string> model = last_model();
      ASSERT_GE(model.size(), 2u);
      EXPECT_EQ(model[0], typed.listing[0]);
      EXPECT_TRUE(library::is_rows_line(model[1])) << model[1];

      // Another session, which typed something else into another kind.
      app::reset_program_state();
      ui::app_config.library_path = ".";
      type((device + 1) % devices::kDeviceCount, {{1, "OTHER"}, {note_row(kind), "X"}});
      const library::Reopened reopened = library::reopen_model(model);
      if (reopened.status != library::ReopenStatus::reopened) {
        for (auto& l : model) fprintf(stderr, "SAVED %s\n", l.c_str());
        for (auto& l : library::sheet_listing()) fprintf(stderr, "NOW   %s\n", l.c_str());
        for (int k = 0; k <= kind.last_field(); ++k)
          fprintf(stderr, "row %d typed %d %g %s now %d %g\n", k, typed.entered[k], typed.values[k],
                  k <= kind.last_text_row ? typed.texts[k].c_str() : "", sheet.entered[k],
                  sheet.values[k]);
      }
      ASSERT_EQ(reopened.status, library::ReopenStatus::reopened) << reopened.problem;
      EXPECT_TRUE(reopened.notices.empty());
      EXPECT_EQ(worksheet::current_kind, &kind);
      EXPECT_EQ(sheet.worksheet_device, device);
      EXPECT_EQ(sheet.worksheet_mode, worksheet::kModeSaved);
      const Rows back = rows_now(kind);
      EXPECT_EQ(back.entered, typed.entered);
      EXPECT_EQ(back.values, typed.values);
      EXPECT_EQ(back.texts, typed.texts);
      EXPECT_EQ(back.manufacturer, typed.manufacturer);
      EXPECT_EQ(back.note, typed.note);
      EXPECT_EQ(back.adjusted_from, typed.adjusted_from);
      EXPECT_EQ(back.listing, typed.listing);

      // Saved again over its copy: the library is as it was.
      ui::device_index = device;
      save();
      EXPECT_EQ(folder.read("ZV24.LIB"), first_save);
    }
  }
}

// A value the worksheet replaced comes back with what was typed, and a
// refined listing comes back as the refined listing while its rows stay.
TEST_F(ReopenTest, AnAdjustedRowAndARefinedListingComeBackAsSaved) {
  type(0, {{4, "0"}});  // IF = 0: replaced by its default
  ASSERT_EQ(sheet.adjusted_from[4], 0.0);
  const Rows adjusted = rows_now(*devices::kind_of(0));
  save();
  app::reset_program_state();
  ui::app_config.library_path = ".";
  ASSERT_EQ(library::reopen_model(last_model()).status, library::ReopenStatus::reopened);
  EXPECT_TRUE(rows_now(*devices::kind_of(0)) == adjusted);

  app::reset_program_state();
  ui::app_config.library_path = ".";
  std::remove("ZV24.LIB");
  type(2, {{7, "300"}});
  ASSERT_TRUE(check::refine_current_model()) << check::refined_view.refinement.before.unavailable;
  const std::vector<std::string> refined = library::sheet_listing();
  ASSERT_EQ(refined[1].rfind("* refined:", 0), 0u) << refined[1];
  save();
  const std::string saved = folder.read("ZV24.LIB");
  app::reset_program_state();
  ui::app_config.library_path = ".";
  const library::Reopened reopened = library::reopen_model(last_model());
  EXPECT_EQ(reopened.status, library::ReopenStatus::refined);
  EXPECT_EQ(library::sheet_listing(), refined);
  EXPECT_TRUE(check::refined_view.shown);
  // Saved again, the file is as it was; a row changed, the default listing
  // is back.
  ui::device_index = 2;
  save();
  EXPECT_EQ(folder.read("ZV24.LIB"), saved);
  type(2, {{7, "310"}});
  check::keep_refined_listing();  // as the worksheet screen does after each listing
  EXPECT_FALSE(check::refined_view.shown);
  EXPECT_NE(library::sheet_listing()[1].rfind("* refined:", 0), 0u);
}

// zentravi-gen --reopen: the saved model's listing as it was, one figure
// changed as if typed last into the worksheet, and why it cannot reopen.
TEST_F(ReopenTest, TheBatchCommandReopensASavedModelAndChangesOneFigure) {
  type(2, {{0, "2N3904"}, {1, "Mot"}, {7, "320"}});
  std::string listing;
  for (const std::string& line : library::sheet_listing()) listing += line + "\n";
  save();
  folder.write("OTHER.LIB",
               "**********\r\n*SRC=Q1;Q1;BJTs NPN;Si;\r\n.MODEL Q1 NPN\r\n"
               "**********\r\n*SRC=Q2;Q2;BJTs NPN;Si;\r\n* rows: bjt 7=1 7=2\r\n"
               ".MODEL Q2 NPN\r\n**********\r\n");
  auto run = [](const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, errors;
    const int status = batch::run_batch(args, out, errors);
    if (err != nullptr) *err = errors.str();
    return std::make_pair(status, out.str());
  };
  EXPECT_EQ(run({"--reopen", "ZV24.LIB", "2n3904"}), std::make_pair(0, listing));
  EXPECT_EQ(run({"--reopen", "ZV24.LIB", "2N3904", "hFE=100"}),
            run({"bjt", "name=2N3904", "manufacturer=Mot", "hFE=320", "hFE=100"}));
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } kCases[] = {
      {{"--reopen", "NONE.LIB", "Q1"}, "zentravi-gen: cannot read NONE.LIB: "},
      {{"--reopen", "OTHER.LIB", "Q3"}, "zentravi-gen: no model Q3 in OTHER.LIB\n"},
      {{"--reopen", "OTHER.LIB", "Q1"},
       "zentravi-gen: the worksheet of Q1 is not known: OTHER.LIB:2 has no rows line\n"},
      {{"--reopen", "OTHER.LIB", "Q2"},
       "zentravi-gen: OTHER.LIB:6: the worksheet's rows line cannot be read: row 7 named twice\n"},
      {{"--reopen", "OTHER.LIB"}, "zentravi-gen: no model name given to --reopen"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said);
    std::string err;
    EXPECT_EQ(run(c.args, &err), std::make_pair(2, std::string()));
    EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
  }
}

}  // namespace
