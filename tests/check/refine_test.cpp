// Refinement: every lever of the device table names a parameter of its
// device's default listing; the listing text is read and written as SPICE
// writes numbers; the diode and the BJT, at their defaults and typed, come
// out with every figure within 2 % while the default listing stays as it
// was; a figure out of its parameter's reach is reported and left alone
// while the others are still refined; refining again from the moves
// proves the same model in one check.
#include "check/refine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check/check_support.h"
#include "devices/device_table.h"
#include "platform/checked_math.h"
#include "test_support.h"
#include "worksheet/value_format.h"
#include "worksheet/worksheet.h"

namespace {

using check_support::Typed;

constexpr int kDiode = 0;
constexpr int kBjt = 2;
constexpr int kMosfet = 6;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> sheet_listing() {
  std::vector<std::string> lines;
  for (int i = 0; i <= worksheet::sheet.listing.last_line; ++i)
    lines.push_back(worksheet::sheet.listing.lines[i]);
  return lines;
}

class RefineTest : public testing_support::ProgramTest {};

TEST(RefineText, SpiceNumbersReadAsSpiceWritesThem) {
  struct Case {
    const char* text;
    double value;
  } kCases[] = {
      {"1.42N", 1.42e-9}, {"2.5MEG", 2.5e6}, {"1E+03K", 1e6},          {"42M", 0.042},
      {"10", 10},         {"10UF", 1e-5},    {"-2.46E-16", -2.46e-16}, {"0.5", 0.5},
      {"3.3p", 3.3e-12},  {"4.7k", 4700},    {"1mil", 25.4e-6},        {"599.6153", 599.6153},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> v = check::parse_spice_number(c.text);
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(*v, c.value, std::fabs(c.value) * 1e-12);
  }
  EXPECT_FALSE(check::parse_spice_number("DSUB").has_value());
  EXPECT_FALSE(check::parse_spice_number("").has_value());
  // More digits where a value needs them; three are the listing's own.
  EXPECT_EQ(worksheet::format_spice_value(599.61527, 7), "599.6153");
  EXPECT_EQ(worksheet::format_spice_value(1.23456e-9, 5), "1.2346N");
  EXPECT_EQ(worksheet::format_spice_value(1.23456e-9, 3),
            worksheet::format_spice_value(1.23456e-9));
}

TEST(RefineText, ParametersAreFoundByNameModelOrElement) {
  const std::vector<std::string> listing = {
      "*SRC=X;X;IS=9 in a comment",
      ".SUBCKT X 1 2 3",
      "RGK 6 5    112",
      "RS  40  3  3M",
      "VZ 2 3  3.691",
      "VFB 14 0 DC 0",
      ".MODEL ZF   D (IS=3.2F IBV=100U BV=300)",
      ".MODEL DSUB D (IS=12P N=1 RS=40M",
      "+ BV=80 IBV=.001)",
      ".MODEL Q NPN (BF=100 VBF=7)",
      ".ENDS",
  };
  struct Case {
    const char* reference;
    int line;  // -1: not found
    const char* text;
  } kCases[] = {
      {"IS", 6, "3.2F"},          // the first, comments passed over
      {"is", 6, "3.2F"},          // names in any case
      {"DSUB.BV", 8, "80"},       // in a continuation line of its model
      {"DSUB.IS", 7, "12P"},      //
      {"ZF.BV", 6, "300"},        //
      {"DSUB.TT", -1, ""},        // its model has none
      {"NOSUCH.BV", -1, ""},      //
      {"value(RGK)", 2, "112"},   // an element's value
      {"value(rs)", 3, "3M"},     // not the RS= of a model
      {"RS", 7, "40M"},           // and the other way round
      {"BF", 9, "100"},           // not the end of VBF=
      {"VBF", 9, "7"},            //
      {"value(VZ)", 4, "3.691"},  // a source given by a number
      {"value(VFB)", -1, ""},     // not one given as DC
      {"value(Q1)", -1, ""},      // no transistor
      {"TT", -1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reference);
    const std::optional<check::ParameterSpot> spot = check::find_parameter(listing, c.reference);
    if (c.line < 0) {
      EXPECT_FALSE(spot.has_value());
      continue;
    }
    ASSERT_TRUE(spot.has_value());
    EXPECT_EQ(spot->line, static_cast<size_t>(c.line));
    EXPECT_EQ(listing[spot->line].substr(spot->begin, spot->length), c.text);
  }
}

// Every lever of every device with figures names parameters of its
// device's default listing, with bounds that hold a positive range and a
// slope that gives the first step a direction.
TEST_F(RefineTest, EveryLeverNamesAParameterOfItsDefaultListing) {
  int levers = 0;
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind* kind = devices::kDeviceTable[device];
    if (kind == nullptr || kind->figures == nullptr) continue;
    SCOPED_TRACE(devices::kind_name(device));
    SetUp();
    check_support::build_model(device, {});
    const std::vector<std::string> listing = sheet_listing();
    for (const check::Figure& f : kind->figures->figures) {
      if (f.moves.parameters == nullptr) continue;
      SCOPED_TRACE(f.name != nullptr ? f.name : kind->rows[f.row].short_name);
      ++levers;
      EXPECT_GT(f.moves.low, 0);
      EXPECT_GT(f.moves.high, f.moves.low);
      EXPECT_NE(f.moves.slope, 0);
      std::string words = f.moves.parameters;
      size_t start = 0;
      while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::string reference = words.substr(start, end - start);
        start = end + 1;
        if (reference.empty()) continue;
        const std::optional<check::ParameterSpot> spot = check::find_parameter(listing, reference);
        ASSERT_TRUE(spot.has_value()) << reference << " in\n" << joined(listing);
        EXPECT_TRUE(check::parse_spice_number(listing[spot->line].substr(spot->begin, spot->length))
                        .has_value())
            << reference;
      }
    }
  }
  EXPECT_GE(levers, 14);  // the diode's seven and the BJT's seven at least
}

struct Case {
  const char* name;
  int device;
  std::vector<Typed> entries;
};

const Case kCases[] = {
    {"diode defaults", kDiode, {}},
    {"germanium diode", kDiode, {{2, "ge"}}},
    {"diode VL 0.65, VH 1.2, IR 50", kDiode, {{8, "0.65"}, {10, "1.2"}, {12, "50"}}},
    {"BJT defaults", kBjt, {}},
    {"silicon PNP, VCE(SAT) 0.3 V, ts 1 us", kBjt, {{2, "sipnp"}, {10, "0.3"}, {15, "1"}}},
    {"typed NPN",
     kBjt,
     {{4, "40"},
      {5, "6"},
      {6, "0.6"},
      {7, "250"},
      {8, "0.5"},
      {9, "0.1"},
      {11, "0.5"},
      {10, "0.5"},
      {13, "0.02"},
      {12, "0.8"},
      {14, "300"},
      {15, "0.2"},
      {16, "8"},
      {17, "10"},
      {19, "0.5"},
      {18, "25"}}},
};

// The refined listing is the default one with the moved values and one
// comment line after the *SRC= line: put the old values back and take the
// comment out, and the default listing is there byte for byte.
void expect_only_moves(const check::Refinement& r) {
  ASSERT_EQ(r.listing.size(), r.default_listing.size() + 1) << joined(r.listing);
  EXPECT_EQ(r.listing[0], r.default_listing[0]);
  EXPECT_EQ(r.listing[1], check::refined_comment(r));
  std::vector<std::string> back = r.listing;
  back.erase(back.begin() + 1);
  for (const check::Move& m : r.moves) {
    const std::optional<check::ParameterSpot> spot = check::find_parameter(back, m.reference);
    ASSERT_TRUE(spot.has_value()) << m.reference;
    EXPECT_EQ(back[spot->line].substr(spot->begin, spot->length), m.to);
    back[spot->line].replace(spot->begin, spot->length, m.from);
  }
  EXPECT_EQ(back, r.default_listing);
}

TEST_F(RefineTest, DefaultsAndTypedModelsComeWithinTwoPercent) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(check_support::build_model(c.device, c.entries), std::vector<std::string>{});
    const worksheet::DeviceKind& kind = *devices::kDeviceTable[c.device];
    const std::vector<std::string> default_listing = sheet_listing();
    const check::Refinement r = check::refine(check::subject_of_sheet(kind));
    const std::string table = joined(check::refinement_table(r));
    std::printf("%s\n%s%s\n", c.name, joined(r.listing).c_str(), table.c_str());
    ASSERT_EQ(r.before.unavailable, "");
    EXPECT_FALSE(check::refinement_failed(r)) << joined(check::check_table(r.after));
    EXPECT_TRUE(r.within) << table;
    for (const check::FigureResult& f : r.after.figures) {
      SCOPED_TRACE(f.figure);
      ASSERT_TRUE(f.error_percent.has_value());
      EXPECT_LE(std::fabs(*f.error_percent), 2.0) << table;
    }
    EXPECT_EQ(r.after.listing, r.listing);
    EXPECT_EQ(r.default_listing, default_listing);
    expect_only_moves(r);
    EXPECT_NE(r.listing[1].find("all figures within 2 %"), std::string::npos) << r.listing[1];
    // The worksheet's listing is the default one, untouched.
    EXPECT_EQ(sheet_listing(), default_listing);
    // The moves, proven again from where they ended, in one check.
    const check::Refinement again = check::refine(check::subject_of_sheet(kind), &r.moves);
    EXPECT_EQ(again.listing, r.listing);
    EXPECT_EQ(again.simulations, static_cast<int>(2 * r.before.figures.size()));
  }
}

// Every device whose figures move parameters: refinement of its default
// model runs without a complaint from ngspice, changes nothing but the moved
// values (and adds its comment line), and loses no figure: one within 2 %
// before is within 2 % after.
TEST_F(RefineTest, EveryDeviceWithLeversRefinesItsDefaults) {
  int refined = 0;
  for (int device = 0; device < devices::kDeviceCount; ++device) {
    const worksheet::DeviceKind* kind = devices::kDeviceTable[device];
    if (kind == nullptr || kind->figures == nullptr) continue;
    bool levers = false;
    for (const check::Figure& f : kind->figures->figures) levers = levers || f.moves.parameters;
    if (!levers) continue;
    SCOPED_TRACE(devices::kind_name(device));
    SetUp();
    check_support::build_model(device, {});
    const std::vector<std::string> default_listing = sheet_listing();
    const check::Refinement r = check::refine(check::subject_of_sheet(*kind));
    const std::string table = joined(check::refinement_table(r));
    std::printf("%s\n%s\n", devices::kind_name(device), table.c_str());
    ASSERT_EQ(r.before.unavailable, "");
    EXPECT_FALSE(check::refinement_failed(r)) << joined(check::check_table(r.after));
    EXPECT_EQ(r.default_listing, default_listing);
    EXPECT_EQ(sheet_listing(), default_listing);
    expect_only_moves(r);
    ASSERT_EQ(r.outcomes.size(), r.before.figures.size());
    for (const check::FigureOutcome& o : r.outcomes) {
      SCOPED_TRACE(o.figure);
      if (o.before_percent && std::fabs(*o.before_percent) <= 2.0) {
        EXPECT_TRUE(o.within) << table;
      }
      if (!o.within) {
        EXPECT_NE(o.why, "") << table;
      }
    }
    ++refined;
  }
  EXPECT_GE(refined, 2);
}

// A storage time far below what TR can give, and a diode leakage below the
// IS the forward figures need: the figure is reported out of reach, its
// parameter keeps its default value, and every other figure is refined.
TEST_F(RefineTest, AFigureOutOfReachIsReportedAndTheRestRefined) {
  struct Unreachable {
    const char* name;
    int device;
    std::vector<Typed> entries;
    std::vector<const char*> outside;  // the figures left outside 2 %
    const char* kept;                  // the parameter left at its default
    const char* why;                   // in the reason
  } kUnreachable[] = {
      {"BJT ts 1 ns", kBjt, {{15, "0.001"}}, {"ts"}, "TR", "out of reach: TR at its lower bound"},
      {"germanium diode IR 1 nA",
       kDiode,
       {{2, "ge"}, {12, "0.001"}},
       {"VR", "IR"},
       "BV",
       "moving BV does not change it"},
  };
  for (const Unreachable& c : kUnreachable) {
    SCOPED_TRACE(c.name);
    SetUp();
    check_support::build_model(c.device, c.entries);
    const check::Refinement r =
        check::refine(check::subject_of_sheet(*devices::kDeviceTable[c.device]));
    const std::string table = joined(check::refinement_table(r));
    std::printf("%s\n%s%s\n", c.name, joined(r.listing).c_str(), table.c_str());
    EXPECT_FALSE(r.within);
    EXPECT_FALSE(check::refinement_failed(r)) << table;
    std::vector<std::string> outside;
    for (const check::FigureOutcome& o : r.outcomes) {
      if (o.within) continue;
      outside.push_back(o.figure);
      if (o.figure == c.outside.back()) {
        EXPECT_NE(o.why.find(c.why), std::string::npos) << o.why;
      }
    }
    EXPECT_EQ(outside, std::vector<std::string>(c.outside.begin(), c.outside.end())) << table;
    for (const check::Move& m : r.moves) EXPECT_NE(m.name, c.kept) << table;
    for (const check::FigureResult& f : r.after.figures) {
      bool listed = false;
      for (const char* o : c.outside) listed = listed || f.figure == o;
      if (!listed) {
        EXPECT_LE(std::fabs(f.error_percent.value_or(100)), 2.0) << f.figure;
      }
    }
    std::string comment = "";
    for (const char* o : c.outside) comment += std::string(comment.empty() ? "" : " ") + o;
    EXPECT_NE(r.listing[1].find(", " + comment + " outside 2 %"), std::string::npos)
        << r.listing[1];
    expect_only_moves(r);
  }
}

// Every number of a listing: finite, and 0 or a normal double (nothing an
// overflow or an underflow left behind).
void expect_representable_numbers(const std::vector<std::string>& listing) {
  for (const std::string& line : listing) {
    if (line.empty() || line[0] == '*') continue;
    std::string text = line;
    for (char& c : text)
      if (c == '(' || c == ')' || c == '=') c = ' ';
    size_t i = 0;
    while (i < text.size()) {
      const size_t begin = text.find_first_not_of(' ', i);
      if (begin == std::string::npos) break;
      const size_t end = std::min(text.find(' ', begin), text.size());
      const std::string token = text.substr(begin, end - begin);
      i = end;
      std::string lower = token;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_TRUE(lower.find("inf") == std::string::npos && lower.find("nan") == std::string::npos)
          << line;
      const std::optional<double> v = check::parse_spice_number(token);
      if (!v) continue;
      EXPECT_TRUE(*v == 0 || std::fabs(*v) >= DBL_MIN) << token << " in " << line;
    }
  }
}

// Figures that take a quarter of a second each (the reader waits), all read
// at IM against rows they do not meet there, each with a lever that pulls
// against the other's: refinement never settles them, and only its time
// limit ends it.
check::Reading slow_forward_voltage(const check::Subject&, const check::Simulator& sim) {
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  check::Reading r;
  const std::vector<double> v = sim.values("v(a)");
  if (v.empty()) r.problem = "no v(a)";
  if (!v.empty()) r.value = v[0];
  return r;
}
const char* const kForwardAtIM[] = {"I1 0 a DC $(IM)", "D1 a 0 $(model)"};
constexpr check::Figure restless(const char* name, int row, check::Lever lever) {
  return {.name = name,
          .row = row,
          .condition = "",
          .circuit = kForwardAtIM,
          .analysis = ".op",
          .reader = {.kind = check::ReadKind::custom, .custom = slow_forward_voltage},
          .moves = lever};
}
const check::Figure kRestlessFigures[] = {
    restless("low", 8, {.parameters = "IS", .low = 1e-30, .high = 1, .slope = -0.05}),
    restless("high", 10, {.parameters = "N", .low = 0.1, .high = 20, .slope = 1}),
};
const check::FigureSet kRestlessSet = {.figures = kRestlessFigures, .polarity = {}};

TEST_F(RefineTest, AWholeRefinementEndsWithinItsLimitAndSaysSo) {
  check_support::build_model(kDiode, {});
  worksheet::DeviceKind kind = *devices::kDeviceTable[kDiode];
  kind.figures = &kRestlessSet;
  check::refine_settings.time_limit_ms = 3000;
  const auto started = std::chrono::steady_clock::now();
  const check::Refinement r = check::refine(check::subject_of_sheet(kind));
  const auto took = std::chrono::steady_clock::now() - started;
  const std::string table = joined(check::refinement_table(r));
  EXPECT_LT(took, std::chrono::milliseconds(3000 + 500)) << table;
  EXPECT_EQ(r.out_of_time, "the refinement's time limit of 3 s") << table;
  EXPECT_TRUE(contains(table, "Not every figure done within the refinement's time limit of 3 s."))
      << table;
  EXPECT_FALSE(r.within);
  bool named = false;
  for (const check::FigureOutcome& o : r.outcomes)
    named = named || o.why.find("the refinement's time limit of 3 s") != std::string::npos;
  EXPECT_TRUE(named) << table;
  expect_only_moves(r);

  check::refine_settings = check::RefineSettings{};
  const check::Refinement next =
      check::refine(check::subject_of_sheet(*devices::kDeviceTable[kDiode]));
  EXPECT_TRUE(next.within) << joined(check::refinement_table(next));
}

// Entries that gave parameters near or below the smallest double: the
// batch command's refinement ends in order (no crash, status 0 or 4), and
// every number of its listing can be read back.
TEST(RefineBatch, ExtremeEntriesEndInOrderWithRepresentableNumbers) {
  const char* const kInputs[] = {
      "zener-diode CJ=1e-300",  "bjt COB=1e-300",       "bjt CIB=1e-300",
      "power-bjt COB=1e-300",   "power-bjt CIB=1e-300", "darlington-bjt COB=1e-300",
      "mosfet 'ID(yfs)=1e300'",
  };
  for (const char* input : kInputs) {
    SCOPED_TRACE(input);
    const testing_support::CommandRun run =
        testing_support::run_command(std::string(ZV_GEN_BINARY) + " " + input + " --refine 2>&1");
    EXPECT_TRUE(run.status == 0 || run.status == 4) << run.status << "\n" << run.out;
    std::vector<std::string> listing;
    for (const std::string& line : lines_of(run.out))
      if (line.rfind("zentravi-gen:", 0) != 0) listing.push_back(line);
    ASSERT_FALSE(listing.empty());
    expect_representable_numbers(listing);
  }
}

int math_errors = 0;
void count_math_error(int) { ++math_errors; }

// F7 on listings whose parameters lie near the ends of the double range:
// refinement reaches no math error (whose notice belongs to an entry), a
// lever beyond the range it moves in is out of reach, and every number of
// the refined listing can be read back.
TEST_F(RefineTest, ParametersAtTheEndsOfTheRangeAreOutOfReachWithoutMathErrors) {
  struct Case {
    const char* name;
    int device;
    std::vector<std::pair<const char*, const char*>> replaced;  // parameter, its value text
    const char* figure;                                         // left outside the target
    const char* why;                                            // the start of its reason
  } const kCases[] = {
      {"MOSFET KP and LAMBDA 1E-306",
       kMosfet,
       {{"KP", "2.25E-306"}, {"LAMBDA", "5E-306"}},
       "yfs",
       "ID does not reach"},
      {"BJT CJC below the doubles",
       kBjt,
       {{"CJC", "2.37E-312"}},
       "COB",
       "out of reach: CJC = 2.37E-312 lies beyond the range"},
      {"diode RS at 1E+305", kDiode, {{"RS", "1E+305"}}, "VH", "out of reach: RS = 1E+305"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    check_support::build_model(c.device, {});
    std::vector<std::string> listing = sheet_listing();
    for (const auto& [parameter, text] : c.replaced) {
      const std::optional<check::ParameterSpot> spot = check::find_parameter(listing, parameter);
      ASSERT_TRUE(spot.has_value()) << parameter;
      listing[spot->line].replace(spot->begin, spot->length, text);
    }
    for (size_t i = 0; i < listing.size(); ++i) worksheet::sheet.listing.lines[i] = listing[i];
    math_errors = 0;
    platform::set_math_error_hook(count_math_error);
    ASSERT_TRUE(check::refine_current_model());
    EXPECT_EQ(math_errors, 0);
    const check::Refinement& r = check::refined_view.refinement;
    const std::string table = joined(check::refinement_table(r));
    bool reported = false;
    for (const check::FigureOutcome& o : r.outcomes)
      if (o.figure == c.figure) reported = !o.within && o.why.find(c.why) == 0;
    EXPECT_TRUE(reported) << table;
    // What refinement wrote can be read back; what it could not move stays.
    std::vector<std::string> written;
    for (const check::Move& m : r.moves) written.push_back("X=" + m.to);
    expect_representable_numbers(written);
    expect_only_moves(r);
  }
}

// Without ngspice nothing is simulated: the refinement says why and its
// listing is the default one.
TEST_F(RefineTest, WithoutNgspiceTheListingStaysTheDefault) {
  check::check_settings.library_name = "libno-such-ngspice.so.0";
  check_support::build_model(kDiode, {});
  const std::vector<std::string> listing = sheet_listing();
  const check::Refinement r =
      check::refine(check::subject_of_sheet(*devices::kDeviceTable[kDiode]));
  EXPECT_NE(r.before.unavailable.find("libngspice0"), std::string::npos) << r.before.unavailable;
  EXPECT_EQ(r.listing, listing);
  EXPECT_TRUE(r.moves.empty());
  EXPECT_FALSE(r.within);
  EXPECT_TRUE(check::refinement_failed(r));
}

}  // namespace
