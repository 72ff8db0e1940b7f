// The lint of library files: one small library per fault with the exact
// findings it gives, a library of every kind's default model (saved with
// its worksheet) that gives none in any of ngspice's modes, the check of the
// models whose worksheet is known, and the command line's exit statuses.
#include "library/lint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_state.h"
#include "batch/batch.h"
#include "devices/device_table.h"
#include "library/reopen.h"
#include "library/worksheet_record.h"
#include "test_support.h"
#include "worksheet/typed_entries.h"

namespace {

using library::LintFile;

std::vector<std::string> texts(const library::LintReport& report) {
  std::vector<std::string> out;
  for (const library::Finding& f : report.findings) out.push_back(library::finding_text(f));
  return out;
}

// A default model of the kind as a save writes it, with its rows line.
std::string saved_default(int device) {
  app::reset_program_state();
  worksheet::type_entries(*devices::kind_of(device), device, {});
  std::vector<std::string> lines = library::sheet_listing();
  lines.insert(lines.begin() + 1, library::record_lines()[0]);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "**********\r\n";
}

const std::string kSep = "**********\n";

class LintTest : public testing_support::ProgramTest {};

// Faults whose findings are the program's own words, exactly.
TEST_F(LintTest, EachFaultOfASmallLibraryIsFoundAtItsLine) {
  const std::string long_line =
      ".MODEL L1 D (IS=1N RS=0.1 N=1.5 CJO=10P M=0.33 VJ=0.75 TT=5N BV=100 IBV=1U EG=1.11)";
  struct Case {
    const char* name;
    std::vector<LintFile> files;
    std::vector<std::string> findings;
  } kCases[] = {
      {"a name twice in one file, in another case",
       {{"A.LIB", kSep + ".MODEL D1 D (IS=1N)\n" + kSep + ".model d1 d(is=2n)\n" + kSep}},
       {"A.LIB:4: duplicate name d1: also defined at A.LIB:2"}},
      {"a name in two files",
       {{"A.LIB", ".MODEL Q1 NPN (BF=100)\n"},
        {"B.LIB", "* other\n.SUBCKT Q1 1 2\nR1 1 2 1K\n.ENDS Q1\n"}},
       {"B.LIB:2: duplicate name Q1: also defined at A.LIB:1"}},
      {"a .SUBCKT without .ENDS, then a model of its own",
       {{"A.LIB", kSep + ".SUBCKT X1 1 2\nR1 1 2 1K\n" + kSep + ".MODEL D2 D\n" + kSep}},
       {"A.LIB:2: .SUBCKT X1 has no .ENDS"}},
      {"a stray .ENDS", {{"A.LIB", ".MODEL D3 D\n.ENDS\n"}}, {"A.LIB:2: .ENDS without a .SUBCKT"}},
      {"an .ENDS naming another subcircuit",
       {{"A.LIB", ".SUBCKT X2 1 2\nR1 1 2 1K\n.ENDS X3\n"}},
       {"A.LIB:3: .ENDS X3 closes .SUBCKT X2 (line 1)"}},
      {"a statement line longer than 80 characters; a long comment is none",
       {{"A.LIB", "* " + std::string(90, '-') + "\n" + long_line + "\n"}},
       {"A.LIB:2: line of 83 characters; SPICE2 reads 80"}},
      {"characters outside ASCII",
       {{"A.LIB", "* R\xC3\xA9sistance\n.MODEL D4 D\n"}},
       {"A.LIB:1: character outside ASCII (byte 0xC3) in column 4"}},
      {"a *SRC= line naming another model",
       {{"A.LIB", kSep + "*SRC=D5;D5;Diode;Si;\n.MODEL D6 D (IS=1N)\n" + kSep}},
       {"A.LIB:2: *SRC= names D5, the model is D6"}},
      {"a rows line that cannot be read",
       {{"A.LIB", kSep + "*SRC=D7;D7;Diode;Si;\n* rows: diode 44=1\n.MODEL D7 D (IS=1N)\n" + kSep}},
       {"A.LIB:3: the worksheet's rows line cannot be read: row 44: DIODE has no such row"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(library::lint_files(c.files, {})), c.findings);
  }
}

// What ngspice says is its own: the finding names the model and carries
// ngspice's message.
TEST_F(LintTest, AModelNgspiceRefusesOrWarnsAboutIsFound) {
  struct Case {
    const char* name;
    std::string text;
    library::LintOptions options;
    const char* finding_start;
    const char* said;  // in ngspice's message
  } kCases[] = {
      {"a parameter ngspice does not know",
       kSep + ".MODEL D1 D (IS=1N FOO=3)\n" + kSep,
       {},
       "A.LIB:2: ngspice warns about D1: ",
       "unrecognized parameter (foo)"},
      {"a subcircuit using a model the file does not hold",
       ".SUBCKT X4 1 2\nD1 1 2 NOSUCH\n.ENDS\n",
       {},
       "A.LIB:1: ngspice does not load X4: ",
       "nosuch"},
      {"a model that loads in the ps mode only",
       ".MODEL D2 D(IS=1N T_ABS=50)\n",
       {.load = true, .modes = true},
       "A.LIB:1: D2 loads in ngspice's ps mode, not in its default mode: ",
       "t_abs"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const library::LintReport report = library::lint_files({{"A.LIB", c.text}}, c.options);
    ASSERT_EQ(report.unavailable, "");
    const std::vector<std::string> found = texts(report);
    bool seen = false;
    for (const std::string& f : found)
      seen = seen || (f.rfind(c.finding_start, 0) == 0 && f.find(c.said) != std::string::npos);
    EXPECT_TRUE(seen) << testing::PrintToString(found);
  }
  // A model that uses a model of its file loads with it.
  const library::LintReport uses = library::lint_files(
      {{"A.LIB", ".SUBCKT X5 1 2\nD1 1 2 DX\n.ENDS\n.MODEL DX D (IS=1N)\n"}}, {});
  EXPECT_EQ(texts(uses), std::vector<std::string>{});
}

// Every kind's default model, as the program saves it, loads in ngspice's
// default, ps and lt modes without a complaint, and the lint finds nothing.
TEST_F(LintTest, TheDefaultModelOfEveryKindIsCleanInAllThreeModes) {
  std::string text =
      "* ------< SPICE Library ZV24.LIB Created by ZENTRAVI 2.4.3  03/97 >------\r\n"
      "**********\r\n";
  for (int device = 0; device < devices::kDeviceCount; ++device) text += saved_default(device);
  const library::LintReport report =
      library::lint_files({{"ZV24.LIB", text}}, {.load = true, .modes = true});
  EXPECT_EQ(report.unavailable, "");
  EXPECT_EQ(report.models, devices::kDeviceCount);
  EXPECT_EQ(texts(report), std::vector<std::string>{});
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const library::LibraryIndex index = library::index_library(saved_default(device));
    ASSERT_EQ(index.models.size(), 1u);
    const check::LoadSubject subject = library::load_subject(
        saved_default(device), index, index.models[0], library::model_names(index));
    for (const check::Dialect d :
         {check::Dialect::standard, check::Dialect::ps, check::Dialect::lt}) {
      SCOPED_TRACE(std::string(devices::kind_name(device)) + " in " + check::dialect_name(d));
      const check::LoadResult loaded = check::load_model(subject, d);
      EXPECT_TRUE(loaded.loaded) << testing::PrintToString(loaded.messages);
    }
  }
}

// With the check, a model whose worksheet is known is simulated: its lines
// edited by hand are told, and so is a figure the edit moved far off.
TEST_F(LintTest, TheCheckRunsTheModelsWhoseWorksheetIsKnown) {
  std::string edited = saved_default(2);
  const size_t bf = edited.find("BF=");
  ASSERT_NE(bf, std::string::npos);
  edited.replace(bf, edited.find(' ', bf) - bf, "BF=2000");
  const library::LintReport report =
      library::lint_files({{"A.LIB", "**********\r\n" + edited}}, {.load = true, .check = true});
  const std::vector<std::string> found = texts(report);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0], "A.LIB:4: MPSA06: its lines are not what its worksheet gives");
  bool hfe = false;
  for (const std::string& f : found)
    hfe = hfe || f.rfind("A.LIB:4: check of MPSA06: hFE is +", 0) == 0;
  EXPECT_TRUE(hfe) << testing::PrintToString(found);
}

TEST_F(LintTest, TheCommandLineExitsByWhatItFound) {
  testing_support::TempFolder folder;
  folder.write("CLEAN.LIB", saved_default(0));
  folder.write("DUP.LIB", saved_default(0));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } kCases[] = {
      {{"--lint", "CLEAN.LIB"}, 0, ""},
      {{"--lint", "CLEAN.LIB", "DUP.LIB"},
       1,
       "DUP.LIB:3: duplicate name D1N4005: also defined at CLEAN.LIB:3\n"},
      {{"--lint", "CLEAN.LIB", "NONE.LIB"}, 2, ""},
      {{"--lint"}, 2, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::ostringstream out, err;
    EXPECT_EQ(batch::run_batch(c.args, out, err), c.status) << err.str();
    EXPECT_EQ(out.str(), c.out);
  }
}

}  // namespace
