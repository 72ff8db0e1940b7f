// The model check's arithmetic on texts and vectors: placeholders, units,
// crossings, maxima and the polarity of a device.
#include "check/figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/bjt.h"
#include "devices/diode.h"

namespace {

using check::Subject;

// The default silicon NPN figures in the units of the BJT's rows.
Subject bjt_subject(bool pnp) {
  // Values are stored by row number in the row's own unit, not in SI: IL is 0.3 because its row is
  // in mA. VCB gets no value here, which the division by zero case relies on.
  Subject s;
  s.kind = &devices::kBjt;
  s.model_name = "Q2N1";
  s.p_device = pnp;
  s.values[6] = 0.5;    // ICmax, A
  s.values[9] = 0.3;    // IL, mA
  s.values[10] = 0.14;  // VCE(SAT), V
  s.values[11] = 0.5;   // ICsat, A
  s.values[14] = 219;   // fT, MHz
  s.values[16] = 8;     // COB, pF
  return s;
}

// A row's value is scaled to SI before it is used, so IL = 0.3 mA becomes 0.0003. P stands for 1,
// or -1 for a P device: $( -P * ICmax ) on the PNP gives -(-1) * 0.5 = 0.5.
TEST(CheckPlaceholders, ExpandForTheSimulator) {
  struct Case {
    const char* name;
    bool pnp;
    const char* text;
    const char* expected;  // nullptr: a problem is reported
  } const kCases[] = {
      {"row in SI, model name", false, "Q1 c b 0 $(model) ; $(ICsat)", "Q1 c b 0 Q2N1 ; 0.5"},
      {"milliamperes", false, "$(IL)", "0.0003"},
      {"picofarads and megahertz", false, "$(COB) $(fT)", "8e-12 219000000"},
      {"name without parentheses", false, "$(VCESAT)", "0.14"},
      {"product with polarity", false, "$(P*ICsat/10)", "0.05"},
      {"polarity of a PNP", true, "DC $(P*5) $(P)", "DC -5 -1"},
      {"leading minus, blanks", true, "$( -P * ICmax )", "0.5"},
      {"no placeholder", false, "R1 a 0 1k", "R1 a 0 1k"},
      {"unknown row", false, "$(IQ)", nullptr},
      {"parentheses kept in the name", false, "$(VCE(SAT))", nullptr},
      {"unclosed", false, "$(ICsat", nullptr},
      {"division by zero", false, "$(ICsat/VCB)", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const check::Expansion e = check::expand(c.text, bjt_subject(c.pnp));
    // Only the presence of a problem is checked, so its wording may change freely.
    if (c.expected == nullptr) {
      EXPECT_NE(e.problem, "");
    } else {
      EXPECT_EQ(e.problem, "");
      EXPECT_EQ(e.text, c.expected);
    }
  }
}

TEST(CheckPlaceholders, ConditionsShowValuesWithTheirUnits) {
  const Subject s = bjt_subject(true);
  EXPECT_EQ(check::expand_condition("IC = $(ICsat), IB = $(ICsat/10)", s, {}, ""),
            "IC = 500 mA, IB = 50 mA");
  EXPECT_EQ(check::expand_condition("$(IL) $(COB) $(fT)", s, {}, ""), "300 uA 8 pF 219 MHz");
  EXPECT_EQ(check::expand_condition("peak at $(@)", s, 0.0213, "A"), "peak at 21.3 mA");
  // A clause whose point is not there is left out: the figure failed, or
  // the one it takes its point from did.
  EXPECT_EQ(check::expand_condition("gate open, peak at $(@)", s, {}, "A"), "gate open");
  EXPECT_EQ(check::expand_condition("VCE = $(@), IC = $(ICsat)", s, NAN, "V"), "IC = 500 mA");
  EXPECT_EQ(check::expand_condition("IC = $(@fT), IB1=IB2=IC/10", s, {}, ""), "IB1=IB2=IC/10");
  Subject after_ft = s;
  after_ft.points.push_back({"fT", 0.5, "A"});
  EXPECT_EQ(check::expand_condition("IC = $(@fT), IB1=IB2=IC/10", after_ft, {}, ""),
            "IC = 500 mA, IB1=IB2=IC/10");
  // Magnitudes: a PNP's condition reads as the data sheet writes it.
  EXPECT_EQ(check::expand_condition("VCE = $(P*5)", s, {}, ""), "VCE = -5");
}

// Values are cut to three significant digits, so 286.4 reads 286. The prefix has to suit the
// rounded number: 0.9999 A rounds up to 1 A, not to 1000 mA. Below femto no smaller prefix is
// used, hence 0.003 fF.
TEST(CheckPlaceholders, Engineering) {
  struct Case {
    double value;
    const char* unit;
    const char* expected;
  } const kCases[] = {
      {0.1, "A", "100 mA"}, {2.19e8, "Hz", "219 MHz"}, {5, "V", "5 V"},
      {286.4, "", "286"},   {1e-5, "A", "10 uA"},      {4.25e-11, "F", "42.5 pF"},
      {0.9999, "A", "1 A"}, {-0.5, "V", "-500 mV"},    {0, "V", "0 V"},
      {NAN, "V", "?"},      {3e-18, "F", "0.003 fF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(check::engineering(c.value, c.unit), c.expected);
  }
}

// The last argument of crossing is where the search starts; -1 lies before the first point, so the
// whole curve counts. Positions are interpolated linearly between points: v falls from 0.5 at 1 to
// -0.5 at 2 and so meets 0 at 1.5.
TEST(CheckReadings, CrossingsValuesAndMaxima) {
  const std::vector<double> t = {0, 1, 2, 3, 4};
  const std::vector<double> v = {1, 0.5, -0.5, 0.5, -1};
  EXPECT_DOUBLE_EQ(*check::crossing(t, v, 0, check::Edge::either, -1), 1.5);
  EXPECT_DOUBLE_EQ(*check::crossing(t, v, 0, check::Edge::rising, -1), 2.5);
  // Starting at 2 skips the fall at 1.5. The next one runs from 0.5 at 3 to -1 at 4 and meets 0
  // after 0.5 / 1.5, a third of the step.
  EXPECT_DOUBLE_EQ(*check::crossing(t, v, 0, check::Edge::falling, 2), 3 + 1.0 / 3);
  EXPECT_FALSE(check::crossing(t, v, 5, check::Edge::either, -1).has_value());
  // The start lies inside the last segment but past its crossing at 3.33, so that crossing must
  // not be reported.
  EXPECT_FALSE(check::crossing(t, v, 0, check::Edge::falling, 3.4).has_value());
  EXPECT_DOUBLE_EQ(*check::value_at(t, v, 0.5), 0.75);
  // Beyond the last point there is no value; the curve is not extended.
  EXPECT_FALSE(check::value_at(t, v, 4.5).has_value());
  // A falling scale (a sweep from high to low) is read the same way.
  EXPECT_DOUBLE_EQ(*check::value_at({3, 2, 1}, {30, 20, 10}, 1.5), 15);
  // Of two equal maxima the first one counts.
  EXPECT_EQ(*check::index_of_maximum({1, 3, 2, 3}), 1u);
  EXPECT_FALSE(check::index_of_maximum({}).has_value());
}

TEST(CheckUnits, RowUnitsInSi) {
  EXPECT_DOUBLE_EQ(check::si_factor("mA"), 1e-3);
  EXPECT_DOUBLE_EQ(check::si_factor("Kohms"), 1e3);
  EXPECT_DOUBLE_EQ(check::si_factor(""), 1);
  EXPECT_STREQ(check::si_unit("us"), "s");
  EXPECT_STREQ(check::si_unit("pF"), "F");
  EXPECT_STREQ(check::si_unit(""), "");
  // Units printed with a full stop, and the conductances and inductance of
  // the power devices' and field-effect transistors' rows.
  struct Case {
    const char* unit;
    double factor;
    const char* si;
  };
  // A closing full stop is ignored, so a lone one acts like an empty unit. A unit that is not
  // known leaves the value unscaled and has an empty SI name instead of failing.
  const Case kCases[] = {
      {"pF.", 1e-12, "F"},  {"V.", 1, "V"},       {"ns.", 1e-9, "s"},   {"nH.", 1e-9, "H"},
      {"mhos", 1, "S"},     {"mmhos", 1e-3, "S"}, {"mmohs", 1e-3, "S"}, {"S.", 1, "S"},
      {"umhos", 1e-6, "S"}, {"ohms", 1, "ohm"},   {"furlongs", 1, ""},  {".", 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.unit);
    EXPECT_DOUBLE_EQ(check::si_factor(c.unit), c.factor);
    EXPECT_STREQ(check::si_unit(c.unit), c.si);
  }
}

TEST(CheckPolarity, ChoiceCodesMakeAPDevice) {
  check::Polarity bjt{.row = 2, .p_codes = {2, 4}};
  std::array<int, worksheet::kMaxRows> entered{};
  for (int code : {0, 1, 3}) {
    entered[2] = code;
    EXPECT_FALSE(check::is_p_device(bjt, entered)) << code;
  }
  for (int code : {2, 4}) {
    entered[2] = code;
    EXPECT_TRUE(check::is_p_device(bjt, entered)) << code;
  }
  // Row 2 still holds 4 from the loop above, a P code for the BJT, so this shows that a default
  // Polarity makes no P device whatever was entered there.
  EXPECT_FALSE(check::is_p_device(check::Polarity{}, entered));
}

}  // namespace
