/*
 * Runs the batch command over fixed argument lists and pins down its listing, messages, JSON,
 * files and exit status. Most tests go through gen(), which calls batch::run_batch in this process
 * with one string stream for the listing and one for the messages, and lines_of() then cuts the
 * text so that lines can be checked by index. Tests of redirections, real exit codes or loaded
 * libraries start the built executable through a shell instead. Expected figures are literal text,
 * so a change in the model's arithmetic or in a column width shows up here. Each run is given its
 * whole argument list, and tests that need a reference listing make it with a further run.
 */
#include "batch/batch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// What one run left behind. The two outputs stay apart because many tests require one of them to
// be empty while the other is not.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// The arguments start at the device or the first option, without a program name in front. Nothing
// passes through a shell, so blanks, quotes, control characters and an empty list reach run_batch
// exactly as written in the test.
Result gen(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = batch::run_batch(args, out, err);
  return Result{status, out.str(), err.str()};
}

// std::getline drops the newline, and a newline at the very end adds no empty last line:
// "a\n\nb\n" gives "a", "", "b". Empty text gives an empty vector, so a caller must know there is
// a line before it uses an index or back().
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Batch, DefaultDiodeListing) {
  Result r = gen({"diode"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Comparing the whole vector also fixes the number of lines and the blank at the end of the
  // first one. Other tests rely on these three lines as the diode's defaults.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "*SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us ",
                                 ".MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U",
                                 "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)",
                             }));
}

TEST(Batch, EntriesAreTypedIntoTheirRows) {
  // Row names in any case and row numbers reach the same rows.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The complete second line of the listing, not just its start: it is compared for equality, so
    // the line must end right after the IBV figure.
    const char* model_line;
  } const kCases[] = {
      {"by short name",
       {"diode", "VL=0.65", "VH=1.2"},
       ".MODEL D1N4005 D (IS=437N RS=10.3M N=2.5 BV=600 IBV=10U"},
      {"by row number",
       {"DIODE", "8=0.65", "10=1.2"},
       ".MODEL D1N4005 D (IS=437N RS=10.3M N=2.5 BV=600 IBV=10U"},
      {"any case", {"Diode", "vl=0.65"}, ".MODEL D1N4005 D (IS=361N RS=42M N=2.45 BV=600 IBV=10U"},
      {"name and choice",
       {"diode", "name=1n914", "type=germanium"},
       ".MODEL 1N914 D (IS=276N RS=84M N=1 BV=100 IBV=10U"},
      {"sign dropped",
       {"diode", "VH=-1.2"},
       ".MODEL D1N4005 D (IS=1.35N RS=19.9M N=1.7 BV=600 IBV=10U"},
      {"a suffix and the unit",
       {"diode", "VL=650mV", "VH=1.2V"},
       ".MODEL D1N4005 D (IS=437N RS=10.3M N=2.5 BV=600 IBV=10U"},
  };
  // The first, second and last cases reach rows 8 and 10 by different spellings and must give one
  // identical line. With VL alone, as in "any case", N is 2.45 instead of 2.5 and RS stays at 42M,
  // which shows that VH really counts in the others.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Result r = gen(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    // Has to be an ASSERT: lines[1] below would read past the end if the listing came out shorter.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.model_line);
  }
}

TEST(Batch, OrderOfEntriesMattersAsOnScreen) {
  // An adjustment returns its row and every row below it to the defaults: a
  // VL typed before the adjusted IF is lost, one typed after it stays.
  Result lost = gen({"diode", "VL=0.65", "IF=0"});
  Result kept = gen({"diode", "IF=0", "VL=0.65"});
  ASSERT_EQ(lost.status, 0) << lost.err;
  ASSERT_EQ(kept.status, 0) << kept.err;
  // N=1.7 is the figure of the untouched default listing, so nothing of VL=0.65 is left. N=2.45 in
  // the other run is what VL=0.65 gives on its own in the test above.
  EXPECT_NE(lost.out.find(" N=1.7 "), std::string::npos) << lost.out;
  EXPECT_NE(kept.out.find(" N=2.45 "), std::string::npos) << kept.out;
}

TEST(Batch, NoticesNameTheRow) {
  Result r = gen({"diode", "IF=0", "VH=0.9"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each notice carries both the row it concerns and the entry that set it off. The run still ends
  // with status 0, since an adjusted or reset row leaves a usable worksheet.
  EXPECT_EQ(lines_of(r.err),
            (std::vector<std::string>{
                "zentravi-gen: row 4 (IF): LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S) "
                "(after IF=0)",
                "zentravi-gen: row 10 (VH): LAST ENTRY CAUSED A PROGRAM ERROR (after VH=0.9)",
            }));
  // The refused VH went back to its computed default.
  EXPECT_NE(r.out.find("RS=42M"), std::string::npos) << r.out;
}

TEST(Batch, AComputationalErrorOnTheLastEntryIsRecomputed) {
  // A VBE(ON) below the ohmic drop makes IS negative; the error puts the row
  // back to its default, and the listing shows the model recomputed with it,
  // as the next key on screen would.
  Result r = gen({"bjt", "--json", "VCE(SAT)=5", "ICsat=0.006", "VBE(ON)=0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  // Exactly one notice: the recomputation that follows the error must not report anything again.
  EXPECT_EQ(j["notices"].size(), 1u);
  EXPECT_EQ(j["notices"][0]["text"], "LAST ENTRY CAUSED COMPUTATIONAL ERROR #1");
  // The rows array is indexed by row number. Both checks are needed: the state must no longer say
  // "entered", and the value must no longer be the typed 0.5.
  EXPECT_EQ(j["rows"][12]["state"], "computed");
  EXPECT_NE(j["rows"][12]["value"].get<double>(), 0.5);
  EXPECT_EQ(j["listing"][1].get<std::string>().find("IS=-"), std::string::npos) << j["listing"][1];
}

TEST(Batch, ARefusedWorksheetNamesTheRowAndItsEntryAndStillGivesItsJson) {
  // The row typed into and the row refused differ here: VGE(th) is row 10, while the refusal falls
  // on row 17, Cres. The entry is therefore reported along with the row, or the user could not
  // tell what to change.
  const Result r = gen({"igbt", "VGE(th)=100000", "--json"});
  EXPECT_EQ(r.status, 1);
  const nlohmann::json j = nlohmann::json::parse(r.out);  // one object, nothing after it
  EXPECT_EQ(j["device"], "IGBT");
  EXPECT_EQ(j["status"], 1);
  // Compares the whole object, so a member added to "refused" has to be added here as well.
  EXPECT_EQ(j["refused"],
            (nlohmann::json{{"row", 17}, {"name", "Cres"}, {"entry", "VGE(th)=100000"}}));
  EXPECT_EQ(j["listing"], nlohmann::json::array()) << "no listing of a worksheet left waiting";
  ASSERT_EQ(j["rows"].size(), 25u);
  EXPECT_EQ(j["rows"][10]["state"], "entered");
  // Guards back() on the next line, which needs at least one notice.
  ASSERT_FALSE(j["notices"].empty());
  EXPECT_EQ(j["notices"].back()["text"], "LAST ENTRY CAUSED A PROGRAM ERROR");
  EXPECT_EQ(lines_of(r.err).back(),
            "zentravi-gen: row 17 (Cres) is refused on every pass after VGE(th)=100000; the "
            "worksheet would wait for another row to change");
  // Without --json: the same message, nothing on standard output.
  const Result text = gen({"igbt", "VGE(th)=100000"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  // Standard error must be the same with and without --json; the option only changes what goes to
  // standard output.
  EXPECT_EQ(text.err, r.err);
}

TEST(Batch, AnArgumentQuotedBackIsCutAfterSixtyBytes) {
  // Far longer than the limit, so a message that quoted it whole would also break the 250 byte
  // bound checked below.
  const std::string long_name(100000, 'x');
  const std::string accents = "\xc3\xa9" + std::string(58, 'e') + "\xc3\xa9\xc3\xa9";  // 62 bytes
  const std::string sixty(60, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The sixty bytes count what is quoted, not the message, and the ellipsis comes on top. In the
    // "option" case the two dashes are part of the quoted text, which leaves room for 58 of the
    // x's; in the "row" case only the name before '=' is quoted. Text of exactly sixty bytes is
    // given back whole, without an ellipsis.
    std::string line;  // the message's start
  } const kCases[] = {
      {"device", {long_name}, "zentravi-gen: unknown device '" + sixty + "\u2026' (one of: "},
      {"row", {"diode", long_name + "=1"}, "zentravi-gen: DIODE has no row '" + sixty + "\u2026'"},
      {"entry", {"diode", long_name}, "zentravi-gen: expected ROW=TEXT, got '" + sixty + "\u2026'"},
      {"option",
       {"diode", "--" + long_name},
       "zentravi-gen: unknown option '--" + std::string(58, 'x') + "\u2026'"},
      // Never in the middle of a character.
      {"UTF-8", {accents}, "zentravi-gen: unknown device '" + accents.substr(0, 60) + "\u2026'"},
      {"just sixty", {sixty}, "zentravi-gen: unknown device '" + sixty + "' (one of: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = gen(c.args);
    EXPECT_EQ(r.status, 2);
    // rfind(text, 0) can only match at position 0, so this tests how the message starts without
    // searching the rest. The same form is used throughout the tests below.
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err.substr(0, 200);
    EXPECT_LT(r.err.size(), 250u);
  }
}

TEST(Batch, RowsTable) {
  Result r = gen({"diode", "--rows", "VL=0.65"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  // Three lines of listing, a blank line with the column header, and rows 0 to 15. Row n therefore
  // stands at index 5 + n: VL, row 8, at 13 and trr, row 15, at 20.
  ASSERT_EQ(lines.size(), 3u + 2u + 16u);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "row  name         value       unit   state");
  EXPECT_EQ(lines[5], "  0  name         D1N4005            computed");
  EXPECT_EQ(lines[7], "  2  type         Si                 computed");
  EXPECT_EQ(lines[9], "  4  IF           1.000       A      computed");
  EXPECT_EQ(lines[13], "  8  VL           0.650       V      entered");
  EXPECT_EQ(lines[20], " 15  trr          3.000       us     computed");
  // A time typed in another scale is converted into the row's unit.
  const std::vector<std::string> converted = lines_of(gen({"diode", "trr=4ns", "--rows"}).out);
  ASSERT_EQ(converted.size(), 3u + 2u + 16u);
  EXPECT_EQ(converted[20], " 15  trr          0.004       us     entered");
}

TEST(Batch, JsonParsesBack) {
  Result r = gen({"diode", "--json", "--no-specs", "--date", "IF=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["device"], "DIODE");
  EXPECT_EQ(j["status"], 0);
  // The member exists only when a row was refused, so a script may test for its presence.
  EXPECT_FALSE(j.contains("refused"));
  ASSERT_EQ(j["rows"].size(), 16u);
  EXPECT_EQ(j["rows"][0]["name"], "name");
  EXPECT_EQ(j["rows"][0]["value"], "D1N4005");
  EXPECT_EQ(j["rows"][4]["name"], "IF");
  EXPECT_EQ(j["rows"][4]["unit"], "A");
  // IF=0 was typed but adjusted, so the row reports the value really used and counts as computed,
  // not entered.
  EXPECT_EQ(j["rows"][4]["value"], 1.0);
  EXPECT_EQ(j["rows"][4]["state"], "computed");
  // "cell" is the text as the worksheet shows it, with its decimals, whereas "value" is a JSON
  // number for numeric rows such as IF above.
  EXPECT_EQ(j["rows"][12]["cell"], "10.000");
  ASSERT_EQ(j["listing"].size(), 3u);
  // No specs; the date is the month/year of today after a blank.
  std::string src = j["listing"][0];
  EXPECT_EQ(src.rfind("*SRC=D1N4005;D1N4005;Diode;Si; ", 0), 0u) << src;
  // Only the length is compared, because the date changes from month to month. 03/97 merely stands
  // for any two digits, slash, two digits and the closing blank.
  EXPECT_EQ(src.size(), std::string("*SRC=D1N4005;D1N4005;Diode;Si; 03/97 ").size()) << src;
  ASSERT_EQ(j["notices"].size(), 1u);
  EXPECT_EQ(j["notices"][0]["row"], 4);
  EXPECT_EQ(j["notices"][0]["name"], "IF");
  EXPECT_EQ(j["notices"][0]["text"], "LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S)");
}

// Arguments are checked before anything is printed, so a wrong one never leaves half a listing
// behind. The limit of 9 characters is met from just above: 0.00000035 and 1.23456e-7 both have
// 10. Row 16 is the first number past the diode's last row, 15.
TEST(Batch, WrongArgumentsExitTwoWithNothingOnStdout) {
  struct Case {
    std::vector<std::string> args;
    // The start of the message is enough; the VZ case ends in a newline and so fixes its message
    // to the last character.
    const char* error;
  } const kCases[] = {
      {{}, "zentravi-gen: no device given"},
      {{"transistor"}, "zentravi-gen: unknown device 'transistor'"},
      {{"diode", "XX=1"}, "zentravi-gen: DIODE has no row 'XX'"},
      {{"diode", "16=1"}, "zentravi-gen: DIODE has no row '16'"},
      {{"diode", "IF"}, "zentravi-gen: expected ROW=TEXT, got 'IF'"},
      {{"diode", "=3"}, "zentravi-gen: expected ROW=TEXT, got '=3'"},
      {{"diode", "--verbose"}, "zentravi-gen: unknown option '--verbose'"},
      {{"diode", "-x"}, "zentravi-gen: unknown option '-x'"},
      {{"diode", "--plot"}, "zentravi-gen: option '--plot' needs a value"},
      // Text a cell cannot take is refused, never typed as keys or cut.
      {{"diode", "name=\x05"}, "zentravi-gen: row name: control characters cannot be typed"},
      {{"diode", "IF=\x13y"}, "zentravi-gen: row IF: control characters cannot be typed"},
      {{"diode", "IF=1\t2"}, "zentravi-gen: row IF: control characters cannot be typed"},
      {{"diode", "note=a\x7f"}, "zentravi-gen: row note: control characters cannot be typed"},
      {{"diode", "trr=0.00000035"}, "zentravi-gen: row trr: at most 9 characters"},
      {{"diode", "IF=1.23456e-7"}, "zentravi-gen: row IF: at most 9 characters"},
      {{"diode", "note=a~b"}, "zentravi-gen: row note: '{', '|', '}' and '~' can only be typed as"},
      {{"diode", "manufacturer=M\xc3\xbcller"}, "zentravi-gen: row manufacturer: ONLY PLAIN ASCII"},
      {{"diode", "name=D 1"}, "zentravi-gen: row name: A NAME CANNOT HOLD A BLANK"},
      {{"diode", "name=Q(1)"}, "zentravi-gen: row name: A NAME CANNOT HOLD A BLANK"},
      {{"diode", "name='Q'"}, "zentravi-gen: row name: A NAME CANNOT HOLD A BLANK"},
      {{"scr", "name=$AB"}, "zentravi-gen: row name: A NAME CANNOT HOLD A BLANK"},
      {{"diode", "note=a;b"}, "zentravi-gen: row note: NO ';' HERE"},
      {{"bjt", "type=si"}, "zentravi-gen: row type: one of GeNPN/GePNP/SiNPN/SiPNP"},
      {{"diode", "type=x"}, "zentravi-gen: row type: one of Ge/Si/GaAs"},
      // A number the row cannot read in its unit: the notice says what it takes.
      {{"zener-diode", "VZ=1,5"},
       "zentravi-gen: row VZ: VZ takes volts: a number, optionally with a suffix such as 10, "
       "10V, 0.5k\n"},
      {{"diode", "IF=1.5mV"}, "zentravi-gen: row IF: IF takes amperes: a number, optionally"},
      {{"diode", "IF=abc"}, "zentravi-gen: row IF: IF takes amperes: a number, optionally"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    Result r = gen(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // One line exactly: the run stops at the wrong argument and adds no usage text or further
    // notices.
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
  }
}

// A row number may be written with up to three digits, leading zeros and
// all; a longer number names no row and is refused, never read past.
TEST(Batch, RowNumbersOfThreeDigitsNameTheirRows) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> same_as;  // the same rows by their short names
  } const kCases[] = {
      {"one digit", {"triac", "4=100"}, {"triac", "VDRM=100"}},
      {"two digits", {"triac", "04=100", "16=5"}, {"triac", "VDRM=100", "IH+=5"}},
      {"three digits", {"triac", "004=100", "016=5"}, {"triac", "VDRM=100", "IH+=5"}},
  };
  // Needed for the last check in the loop. If numbered and named entries were both ignored, their
  // listings would still agree with each other, but they would also equal this one.
  const std::string defaults = gen({"triac"}).out;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = gen(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Result named = gen(c.same_as);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(r.out, named.out);
    EXPECT_NE(r.out, defaults);
  }
  const Result long_number = gen({"triac", "99999999999=1"});
  EXPECT_EQ(long_number.status, 2);
  // The number is quoted back as typed, eleven digits and all, since it is well under the sixty
  // byte limit for quoted text.
  EXPECT_EQ(long_number.err, "zentravi-gen: TRIAC has no row '99999999999'\n");
}

// Every kind answers to its menu name and to the short names a user types.
TEST(Batch, ShortDeviceNames) {
  struct Case {
    const char* name;
    const char* kind;
  } const kCases[] = {
      {"zener", "ZENER DIODE"},
      {"Zener", "ZENER DIODE"},
      {"pbjt", "POWER BJT"},
      {"power-bjt", "POWER BJT"},
      {"darlington", "DARLINGTON BJT"},
      {"darl", "DARLINGTON BJT"},
      {"pmos", "POWER MOSFET"},
      {"pmosfet", "POWER MOSFET"},
      {"power_mosfet", "POWER MOSFET"},
      {"diode", "DIODE"},
      {"bjt", "BJT"},
      {"jfet", "JFET"},
      {"mosfet", "MOSFET"},
      {"igbt", "IGBT"},
      {"scr", "SCR"},
      {"triac", "TRIAC"},
      {"sidac", "SIDAC"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // JSON is asked for because its "device" member holds the full menu name; the plain listing
    // would have to be guessed from the model line.
    Result r = gen({c.name, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["device"], c.kind);
  }
  // --help lists them.
  const std::string help = gen({"--help"}).out;
  // Only kinds with a second name are looked up in the help, each in the form "name or short
  // name".
  for (const char* name :
       {"zener-diode or zener", "power-bjt or pbjt", "darlington or darl", "pmos or pmosfet"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(Batch, DeviceNamesAcceptBlanksHyphensAndUnderscores) {
  // Case, the kind of separator and the number of blanks must not matter: the last spelling has
  // two blanks in a row.
  for (const char* name : {"zener-diode", "ZENER DIODE", "Zener_Diode", "zener  diode"}) {
    SCOPED_TRACE(name);
    Result r = gen({name, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["device"], "ZENER DIODE");
  }
  EXPECT_EQ(nlohmann::json::parse(gen({"BJT", "--json"}).out)["device"], "BJT");
  EXPECT_EQ(gen({"--help"}).status, 0);
  EXPECT_NE(gen({"--help"}).out.find("usage: zentravi-gen DEVICE"), std::string::npos);
}

TEST(Batch, ExecutableSeparatesListingAndNotices) {
  // IF=0 is there to cause a notice. With standard error thrown away, the three lines counted
  // below are the bare listing, so the notice cannot have gone to standard output.
  const std::string command = std::string(ZV_GEN_BINARY) + " diode IF=0 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  // Must stop the test here, since fread and pclose cannot be given a null stream.
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lines_of(out).size(), 3u) << out;
  const std::string bad = std::string(ZV_GEN_BINARY) + " nosuch >/dev/null 2>&1";
  // std::system returns a wait status like pclose, not the exit code itself, so the code has to be
  // taken out with WEXITSTATUS.
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
}

}  // namespace

namespace {

// Each entry is typed into its row directly: no recomputation for reaching
// it, so an adjustment repeated on every pass neither traps the run nor
// floods standard error.
TEST(Batch, EachEntryIsOneRecomputationWhateverTheCursorTravel) {
  struct Case {
    std::vector<std::string> args;
    // Begins with the parenthesis and ends with a blank so that the whole IS figure is matched:
    // "(IS=2M " does not accept 2.5M.
    const char* is;
    std::vector<std::string> notices;
  } const kCases[] = {
      {{"diode", "VM=0.1527", "CJ=18.87", "IL=0.002448", "IM=0.06043"},
       "(IS=2M ",
       {"zentravi-gen: row 8 (VL): LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S) (after "
        "IL=0.002448)"}},
      {{"diode", "type=ge", "VM=2.886", "IF=1"},
       "(IS=5.76E-50 ",
       {"zentravi-gen: row 8 (VL): LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S) (after "
        "VM=2.886)",
        "zentravi-gen: row 8 (VL): LAST ENTRY CAUSED ADJUSTMENT OF UNREALISTIC VALUE(S) (after "
        "IF=1)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.is);
    Result r = gen(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.is), std::string::npos) << r.out;
    // The full list is compared, so a notice repeated during one entry fails the test. In the
    // first case four entries give a single notice, after IL; in the second, VM and IF each
    // recompute the sheet once and each report row 8 once.
    EXPECT_EQ(lines_of(r.err), c.notices);
  }
  // The same entries in another order of rows give the same model as typed
  // one after the other: row travel costs nothing.
  EXPECT_EQ(gen({"diode", "trr=2", "IF=3"}).out, gen({"diode", "IF=3", "trr=2"}).out);
}

TEST(Batch, RowNamesWithoutParentheses) {
  const Result plain = gen({"bjt", "VCEsat=0.3", "vbeon=0.7"});
  const Result quoted = gen({"bjt", "VCE(SAT)=0.3", "VBE(ON)=0.7"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, quoted.out);
  // Rules out that both spellings were accepted but had no effect, which would make the two
  // listings equal as well.
  EXPECT_NE(plain.out, gen({"bjt"}).out);
}

TEST(Batch, VersionHelpAndTheEndOfOptions) {
  for (const char* flag : {"--version", "-V"}) {
    SCOPED_TRACE(flag);
    Result r = gen({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ZENTRAVI 2.4.3\n");
  }
  EXPECT_EQ(gen({"-h"}).out, gen({"--help"}).out);
  // After "--" nothing is an option.
  Result r = gen({"diode", "--", "--rows"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("zentravi-gen: expected ROW=TEXT, got '--rows'", 0), 0u) << r.err;
  // Options may stand anywhere before it.
  EXPECT_EQ(gen({"--no-specs", "diode", "IF=2"}).out, gen({"diode", "IF=2", "--no-specs"}).out);
}

TEST(Batch, HelpForADeviceListsItsRows) {
  Result r = gen({"--help", "bjt"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  // Three lines of heading and rows 0 to 19, so row n is at index 3 + n and VCE(SAT), row 10, at
  // 13.
  ASSERT_EQ(lines.size(), 3u + 20u) << r.out;
  EXPECT_EQ(lines[0], "BJT rows (zentravi-gen bjt ROW=TEXT ...):");
  EXPECT_EQ(lines[2], "row  name         unit   default     label");
  EXPECT_EQ(lines[3], "  0  name                MPSA06      .MODEL Name (MPSA06)");
  EXPECT_EQ(lines[13],
            " 10  VCE(SAT)     V      0.140       Collector Saturation Voltage, VCE(SAT)");
}

TEST(Batch, AFailedWriteIsAnError) {
  // The first lets the program open its output but fails the write for want of space; the second
  // starts it with standard output closed. Both have to end in the same message and status.
  for (const char* redirect : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    // The order of the redirections matters: 2>&1 first ties standard error to the pipe read
    // below, and only then is standard output sent elsewhere. The other way round the message
    // would follow standard output and be lost.
    const std::string command = std::string(ZV_GEN_BINARY) + " diode 2>&1 " + redirect;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) err.append(buf, n);
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err.rfind("zentravi-gen: cannot write the output", 0), 0u) << err;
  }
}

// Each exit status, with the last line it writes to standard error; the
// status of each way a run can end, so that a script can tell them apart.
TEST(Batch, ExitStatusSaysHowTheRunEnded) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* error;           // the start of the last line on standard error; nullptr: none
    bool output_broken = false;  // standard output cannot be written
  } const kCases[] = {
      {"0: done", {"diode", "IF=2"}, 0, nullptr},
      {"0: done, and the check passed", {"diode", "--check"}, 0, nullptr},
      {"1: a row refused on every pass",
       {"igbt", "VGE(th)=100000"},
       1,
       "zentravi-gen: row 17 (Cres) is refused on every pass"},
      {"1: the output cannot be written",
       {"diode"},
       1,
       "zentravi-gen: cannot write the output",
       true},
      {"2: a wrong device", {"nosuch"}, 2, "zentravi-gen: unknown device 'nosuch'"},
      {"2: a wrong row", {"diode", "XX=1"}, 2, "zentravi-gen: DIODE has no row 'XX'"},
      {"2: a wrong argument", {"diode", "--nosuch"}, 2, "zentravi-gen: unknown option"},
      {"3: the check failed, a figure without a value",
       {"jfet", "mode=E", "--check"},
       3,
       "zentravi-gen: the model check failed"},
      {"4: refinement left a figure outside 2 %",
       {"bjt", "ts=0.001", "--refine"},
       4,
       "zentravi-gen: refinement left figures outside 2 %: ts ("},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    // A stream with badbit set refuses every write, which imitates a broken standard output inside
    // this process. It must be set before the run, and that is why this test calls run_batch
    // itself instead of gen().
    if (c.output_broken) out.setstate(std::ios::badbit);
    const int status = batch::run_batch(c.args, out, err);
    EXPECT_EQ(status, c.status) << err.str();
    const std::vector<std::string> errors = lines_of(err.str());
    if (c.error == nullptr) {
      EXPECT_EQ(err.str(), "");
    } else {
      ASSERT_FALSE(errors.empty());
      // Only the last line is compared, because notices about rows may come before it, as they do
      // for the refused IGBT worksheet.
      EXPECT_EQ(errors.back().rfind(c.error, 0), 0u) << err.str();
    }
  }
}

// --check: the listing, then the model check's table; the executable, with
// ngspice loaded into it, ends with status 0 when every figure simulates.
TEST(Batch, CheckPrintsTheTableAfterTheListing) {
  const std::string command = std::string(ZV_GEN_BINARY) + " bjt --check 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;
  const std::vector<std::string> lines = lines_of(out);
  // Four lines of listing, a blank, title and column header, seven figures and at least two
  // closing lines. The figures start at index 7, so ts, the fifth, is at 11.
  ASSERT_GE(lines.size(), 4u + 1 + 2 + 7 + 2) << out;
  EXPECT_EQ(lines[1].rfind(".MODEL MPSA06 NPN (", 0), 0u) << out;
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "BJT MPSA06 simulated in ngspice, figure by figure:");
  EXPECT_EQ(lines[6],
            "Figure   Condition                      Data sheet  Simulated Unit   Error %");
  // The blank after each name makes the match cover the whole first column, and the order of the
  // figures is part of what is tested.
  const char* const kFigures[] = {"hFE ", "VCE(SAT) ", "VBE(ON) ", "fT ", "ts ", "COB ", "CIB "};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[7 + i].rfind(kFigures[i], 0), 0u) << lines[7 + i];
  // The data sheet's values are the worksheet's own: nothing was typed.
  EXPECT_NE(lines[11].find("(0.2965)"), std::string::npos) << lines[11];
  // A figure beyond 10 % is reported here, yet the run above ended with status 0: without
  // --tolerance the check only fails when a figure cannot be simulated.
  EXPECT_EQ(lines.back(),
            "Does not meet its data sheet: 7 of 7 figures simulated; 1 beyond 10 %: ts");

  // With --rows the check comes after the rows table.
  Result rows = gen({"diode", "--rows", "--check"});
  ASSERT_EQ(rows.status, 0) << rows.err;
  EXPECT_LT(rows.out.find("row  name"), rows.out.find("DIODE D1N4005 simulated in ngspice"));
}

// --tolerance: the check marks the figures beyond it, and one beyond it
// fails the check (exit 3); a typed value stands plain in the table, a
// typed value the worksheet adjusted beside the one it used.
TEST(Batch, ToleranceFailsTheCheckForAFigureBeyondIt) {
  Result tight = gen({"diode", "VM=0.75", "trr=0", "--tolerance", "5"});
  EXPECT_EQ(tight.status, 3) << tight.err;
  EXPECT_NE(tight.err.find("zentravi-gen: 1 figure beyond the tolerance of 5 %: IR\n"),
            std::string::npos)
      << tight.err;
  const std::vector<std::string> lines = lines_of(tight.out);
  // Gives the first line with this start, or an empty string, in which case the checks on it fail.
  // The blank in "trr " matters: it picks the table row and not the "trr: typed" remark.
  const auto line_of = [&](const std::string& start) {
    for (const std::string& line : lines)
      if (line.rfind(start, 0) == 0) return line;
    return std::string();
  };
  // Plain means typed and used as typed. VL was never typed and trr was typed but adjusted from 0
  // to 3, so both stand in parentheses as the worksheet's own values.
  EXPECT_NE(line_of("VM ").find(" 0.75 "), std::string::npos) << tight.out;
  EXPECT_NE(line_of("VL ").find(" (0.6448) "), std::string::npos) << tight.out;
  EXPECT_NE(line_of("trr ").find(" (3) "), std::string::npos) << tight.out;
  EXPECT_EQ(line_of("trr: "), "trr: typed 0 us; the worksheet adjusted it and used 3 us")
      << tight.out;
  EXPECT_EQ(line_of("* "), "* more than 5 % from the data sheet");
  EXPECT_EQ(lines.back(),
            "Does not meet its data sheet: 7 of 7 figures simulated; 1 beyond 5 %: IR");

  // The percent sign is optional. At 100 % even the default diode's IR passes, although it
  // simulates more than 90 % low, as RefineInJsonHasBothListingsAndBothChecks shows.
  Result loose = gen({"diode", "--tolerance", "100%", "--json"});
  EXPECT_EQ(loose.status, 0) << loose.err;
  const nlohmann::json j = nlohmann::json::parse(loose.out);
  EXPECT_EQ(j["tolerance_percent"], 100);
  EXPECT_EQ(j["beyond_tolerance"], nlohmann::json::array());
  EXPECT_EQ(j["check"][0]["typed"], false);

  for (const char* wrong : {"0", "-5", "x", "5 V"}) {
    SCOPED_TRACE(wrong);
    Result r = gen({"diode", "--tolerance", wrong});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("zentravi-gen: --tolerance takes a percentage above 0", 0), 0u) << r.err;
  }
  // As the last argument the option has no value to take, which is a wrong argument and not a
  // failed check.
  EXPECT_EQ(gen({"diode", "--tolerance"}).status, 2);
}

TEST(Batch, CheckInJson) {
  Result r = gen({"diode", "VL=0.65", "--check", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_TRUE(j.contains("check"));
  ASSERT_EQ(j["check"].size(), 7u) << r.out;
  const nlohmann::json& vl = j["check"][1];
  EXPECT_EQ(vl["figure"], "VL");
  EXPECT_EQ(vl["condition"], "IF = 10 mA");
  EXPECT_EQ(vl["unit"], "V");
  EXPECT_DOUBLE_EQ(vl["datasheet"].get<double>(), 0.65);
  // Within 1 % of the typed value: 0.0065 is a hundredth of 0.65.
  EXPECT_NEAR(vl["simulated"].get<double>(), 0.65, 0.0065);
  // The error is signed and relative to the data sheet: a simulated 0.6565 would give (0.6565 /
  // 0.65 - 1) * 100 = 1. The narrow bound demands that JSON carries the figures in full precision,
  // not rounded as in the table.
  EXPECT_NEAR(vl["error_percent"].get<double>(), (vl["simulated"].get<double>() / 0.65 - 1) * 100,
              1e-9);
  EXPECT_EQ(vl["status"], "simulated");
  // The member is present but null when there is no problem, so a reader need not test for it
  // first.
  EXPECT_TRUE(vl["problem"].is_null());
  EXPECT_EQ(j["check_messages"], nlohmann::json::array());
  EXPECT_EQ(j["check_failed"], false);
  // Without --check there is no check member.
  EXPECT_FALSE(nlohmann::json::parse(gen({"diode", "--json"}).out).contains("check"));
  // The help names the option and its status.
  const Result help = gen({"--help"});
  EXPECT_NE(help.out.find("--check"), std::string::npos);
  EXPECT_NE(help.out.find("3 the model check failed"), std::string::npos) << help.out;
}

// --refine: the refined listing (the default one with the moved values and
// its comment line), with --check the refined model's table; status 4 when
// a figure stays outside 2 %, after the listing all the same.
TEST(Batch, RefinePrintsTheRefinedListing) {
  const Result plain = gen({"bjt"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::vector<std::string> defaults = lines_of(plain.out);

  const Result r = gen({"bjt", "--refine", "--check"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  // One line more than in CheckPrintsTheTableAfterTheListing, because the comment line is inserted
  // after the first. Everything below moves down by one: the title to index 6 and the figures to
  // 8.
  ASSERT_GE(lines.size(), 5u + 1 + 2 + 7 + 2) << r.out;
  EXPECT_EQ(lines[0], defaults[0]);
  EXPECT_EQ(lines[1], "* refined: BF IS TR, all figures within 2 %");
  EXPECT_EQ(lines[2].rfind(".MODEL MPSA06 NPN (IS=367F NF=1 BF=246 VAF=161", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], defaults[2]);  // nothing moved on it
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "BJT MPSA06 simulated in ngspice, figure by figure:");
  const char* const kFigures[] = {"hFE ", "VCE(SAT) ", "VBE(ON) ", "fT ", "ts ", "COB ", "CIB "};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(kFigures[i]);
    const std::string& row = lines[8 + i];
    EXPECT_EQ(row.rfind(kFigures[i], 0), 0u) << row;
    // The error is the last column, so everything after the last blank of the row is the number,
    // with its sign.
    const double error = std::stod(row.substr(row.find_last_of(' ') + 1));
    EXPECT_LE(std::abs(error), 2.0) << row;
  }
  EXPECT_EQ(lines.back(), "Meets its data sheet: 7 of 7 figures simulated; none beyond 10 %");
  // The default listing is the same as ever without --refine.
  EXPECT_EQ(lines_of(gen({"bjt"}).out), defaults);

  // A storage time out of TR's reach: the rest is refined, status 4.
  const Result out_of_reach = gen({"bjt", "ts=0.001", "--refine"});
  EXPECT_EQ(out_of_reach.status, 4) << out_of_reach.err;
  // TR is missing from the moved values, unlike in the run above, because it could not bring ts
  // within reach and is left alone. The listing is on standard output in spite of status 4.
  EXPECT_EQ(lines_of(out_of_reach.out)[1], "* refined: BF IS, ts outside 2 %") << out_of_reach.out;
  EXPECT_EQ(out_of_reach.err.rfind("zentravi-gen: refinement left figures outside 2 %: ts (", 0),
            0u)
      << out_of_reach.err;

  const Result help = gen({"--help"});
  EXPECT_NE(help.out.find("--refine"), std::string::npos);
  EXPECT_NE(help.out.find("; 4 after --refine"), std::string::npos) << help.out;
}

TEST(Batch, RefineInJsonHasBothListingsAndBothChecks) {
  // --check is not given: with --refine the JSON holds the check of both models anyway.
  const Result r = gen({"diode", "--refine", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  const std::vector<std::string> defaults = lines_of(gen({"diode"}).out);
  EXPECT_EQ(j["listing"].get<std::vector<std::string>>(), defaults);
  const std::vector<std::string> refined = j["refined_listing"].get<std::vector<std::string>>();
  // The additional line is the "* refined:" comment at index 1, which pushes the model line to
  // index 2.
  ASSERT_EQ(refined.size(), defaults.size() + 1);
  EXPECT_EQ(refined[1], "* refined: BV, all figures within 2 %");
  EXPECT_EQ(refined[2].rfind(".MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=599.6", 0), 0u)
      << refined[2];
  ASSERT_EQ(j["check"].size(), 7u);
  ASSERT_EQ(j["refined_check"].size(), 7u);
  EXPECT_EQ(j["check"][4]["figure"], "IR");
  // The default model misses IR by more than 90 %, and moving BV from 600 to 599.6 is enough to
  // bring it within 2 %. The later checks on "moved" and "figures" describe this one step.
  EXPECT_LT(j["check"][4]["error_percent"].get<double>(), -90);
  EXPECT_LE(std::abs(j["refined_check"][4]["error_percent"].get<double>()), 2.0);
  EXPECT_EQ(j["refined_check_failed"], false);
  EXPECT_EQ(j["refined_check_messages"], nlohmann::json::array());
  const nlohmann::json& refinement = j["refinement"];
  EXPECT_EQ(refinement["within"], true);
  ASSERT_EQ(refinement["moved"].size(), 1u);
  EXPECT_EQ(refinement["moved"][0]["parameter"], "BV");
  // A string, not a number: the value is given as it is written in the listing.
  EXPECT_EQ(refinement["moved"][0]["from"], "600");
  ASSERT_EQ(refinement["figures"].size(), 7u);
  EXPECT_EQ(refinement["figures"][4]["figure"], "IR");
  EXPECT_EQ(refinement["figures"][4]["parameters"], "BV");
  EXPECT_TRUE(refinement["figures"][4]["why"].is_null());
}

}  // namespace

namespace {

// The batch command never draws on a terminal: it neither links nor loads
// the curses libraries.
// --plot and --curves: the curves of both models in their files, beside the
// listing on standard output; a file that cannot be written is an error of
// its own.
TEST(Batch, PlotAndCurvesWriteTheirFiles) {
  // Has to come before the run: the files are named without a folder and are read back through
  // this object.
  testing_support::TempFolder folder;
  Result r = gen({"bjt", "--refine", "--plot", "b.svg", "--curves", "b.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("*SRC=MPSA06;", 0), 0u) << r.out;
  const std::string svg = folder.read("b.svg");
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  // One sample of each thing the drawing needs: the title, a curve with its condition, the last
  // capacitance and the dashed stroke.
  for (const char* part : {">BJT MPSA06<", "hFE(IC), VCE = 5 V", "CIB(VEB)", "stroke-dasharray"})
    EXPECT_NE(svg.find(part), std::string::npos) << part;
  const std::vector<std::string> csv = lines_of(folder.read("b.csv"));
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv[0], "curve,series,IC (A),hFE");
  bool refined = false;
  // Looks for at least one row of the refined series. The header alone would also be there if only
  // the default model had been written.
  for (const std::string& line : csv) refined = refined || line.rfind("hFE(IC),refined,", 0) == 0;
  EXPECT_TRUE(refined);

  r = gen({"diode", "--curves", "no/such/folder/d.csv"});
  // A failed curves file does not hold back the listing, which is checked below; the status alone
  // tells a script that something is missing.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zentravi-gen: cannot write no/such/folder/d.csv\n");
  EXPECT_EQ(r.out.rfind("*SRC=D1N4005;", 0), 0u) << r.out;
}

TEST(Batch, NoCursesLibraryIsLoaded) {
  const std::string command = "ldd " + std::string(ZV_GEN_BINARY) + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  // Shows that ldd really listed the libraries. Without it the two checks below would pass on an
  // error message or on empty output.
  ASSERT_NE(out.find("libc.so"), std::string::npos) << out;
  EXPECT_EQ(out.find("curses"), std::string::npos) << out;
  // Looked for separately because ncurses may keep its terminal part in a library of its own,
  // whose name does not contain "curses".
  EXPECT_EQ(out.find("tinfo"), std::string::npos) << out;
}

}  // namespace
