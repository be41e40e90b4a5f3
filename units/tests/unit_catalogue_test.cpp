/*
 * Checks the unit catalogue against fixed expectations: label lookup at the table's edges and
 * outside it, the program's own unit texts, decoding of the two unit flag bytes in both rule
 * orders, flow conversion factors and the flow settings labels. Table-driven cases stream the code
 * on failure, so a failing row names itself. The flag cases pair each order with inputs where the
 * orders agree and with inputs where they part.
 */
#include "units/unit_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace flow {
namespace {

// Codes 0 to 53 come from the ordered list, 54 to 116 are reserved, and 117 to 120 are set one by
// one; 39 is the one empty label.
TEST(UnitLabel, TableEdges) {
  EXPECT_EQ(std::string(UnitLabel(0)), " ");
  EXPECT_EQ(std::string(UnitLabel(1)), "C");
  EXPECT_EQ(std::string(UnitLabel(14)), "m3/h");
  EXPECT_EQ(std::string(UnitLabel(31)), "C td at");
  EXPECT_EQ(std::string(UnitLabel(39)), "");
  EXPECT_EQ(std::string(UnitLabel(40)), "mV");
  EXPECT_EQ(std::string(UnitLabel(53)), "kg/min");
  EXPECT_EQ(std::string(UnitLabel(54)), " ");
  EXPECT_EQ(std::string(UnitLabel(116)), " ");
  EXPECT_EQ(std::string(UnitLabel(117)), "t/h");
  EXPECT_EQ(std::string(UnitLabel(120)), "lb");
}

TEST(UnitLabel, EveryReservedCodeIsOneSpace) {
  for (int code = 54; code <= 116; ++code) EXPECT_EQ(std::string(kUnitLabels[code]), " ") << code;
}

// 121 is one past the table; -1 and 255 check both sides of the bound check in UnitLabel.
TEST(UnitLabel, CodesOutsideTheTableDoNotReadPastIt) {
  EXPECT_EQ(std::string(UnitLabel(121)), " ");
  EXPECT_EQ(std::string(UnitLabel(255)), " ");
  EXPECT_EQ(std::string(UnitLabel(-1)), " ");
}

// The units of the program's own texts: degrees for temperatures, and where the sensor names no
// unit (the second model's ambient temperature and analog outputs) the unit the value always has.
TEST(OwnUnitText, DegreesAndTheUnitsTheSensorLeavesUnsaid) {
  const struct {
    int code;
    Measure measure;
    bool names_no_unit;
    const char* text;
  } kCases[] = {
      {unit::kCelsius, Measure::kTemperature, false, "°C"},
      {unit::kFahrenheit, Measure::kTemperature, false, "°F"},
      {unit::kNone, Measure::kTemperature, true, "°C"},
      {unit::kEmpty, Measure::kTemperature, true, "°C"},
      {80, Measure::kTemperature, true, "°C"},   // reserved
      {200, Measure::kTemperature, true, "°C"},  // outside the table
      {unit::kNone, Measure::kAnalogOutput, true, "mA"},
      {unit::kMilliampere, Measure::kAnalogOutput, false, "mA"},
      {unit::kNone, Measure::kOther, true, ""},
      {unit::kMillivolt, Measure::kOther, false, "mV"},
      {unit::kNormMetrePerSecond, Measure::kOther, false, "Nm/s"},
      {34, Measure::kOther, false, "hPa"},
  };
  // Each case also checks NamesNoUnit, since OwnUnitText only falls back to the measure's unit
  // when it is true; code 34 names hPa, so its measure is not used.
  for (const auto& c : kCases) {
    EXPECT_EQ(OwnUnitText(c.code, c.measure), c.text) << c.code;
    EXPECT_EQ(NamesNoUnit(c.code), c.names_no_unit) << c.code;
  }
}

struct FlagCase {
  uint8_t a, b;
  FlowRuleOrder order;
  int velocity, flow, consumption;
};

class UnitFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(UnitFlags, Decode) {
  const FlagCase& c = GetParam();
  UnitCodes u = UnitCodesFromFlags(c.a, c.b, c.order);
  EXPECT_EQ(u.velocity, c.velocity);
  EXPECT_EQ(u.flow, c.flow);
  EXPECT_EQ(u.consumption, c.consumption);
}

constexpr FlowRuleOrder kCat = FlowRuleOrder::kCatalogue;
constexpr FlowRuleOrder kOut = FlowRuleOrder::kOutputUnitsRead;

// Trace of {0x80, 0x01}: t/h and kg/min are both set; catalogue order tests kg/min first and gives
// 53 with kg (47), while the output-unit order tests t/h first and gives 117 with t (119). With no
// flow bit, 0x21 gives m3/h (14) and m3 (24).
INSTANTIATE_TEST_SUITE_P(
    Table, UnitFlags,
    ::testing::Values(
        FlagCase{0x21, 0x00, kCat, 10, 14, 24}, FlagCase{0x21, 0x08, kCat, 12, 19, 27},
        FlagCase{0x03, 0x00, kCat, 11, 18, 26}, FlagCase{0x03, 0x08, kCat, 13, 23, 29},
        FlagCase{0x09, 0x00, kCat, 10, 17, 25}, FlagCase{0x29, 0x00, kCat, 10, 17, 24},
        FlagCase{0x01, 0x48, kCat, 12, 118, 120}, FlagCase{0x05, 0x00, kCat, 10, 15, 24},
        FlagCase{0x11, 0x00, kCat, 10, 16, 25}, FlagCase{0x41, 0x08, kCat, 12, 46, 47},
        FlagCase{0x01, 0x01, kCat, 10, 53, 47}, FlagCase{0x01, 0x02, kCat, 10, 52, 47},
        FlagCase{0x81, 0x00, kCat, 10, 117, 119}, FlagCase{0x83, 0x08, kCat, 13, 117, 119},
        // Unit flags A = 0x10 with Norm: l/min becomes Nl/min, l becomes Nl.
        FlagCase{0x10, 0x08, kOut, 12, 21, 28},
        // Several flow bits: the two orders part.
        FlagCase{0x18, 0x00, kOut, 10, 16, 25}, FlagCase{0x18, 0x00, kCat, 10, 17, 25},
        FlagCase{0x80, 0x01, kOut, 10, 117, 119}, FlagCase{0x80, 0x01, kCat, 10, 53, 47},
        // Flow bits beyond the first are ignored, even the imperial velocity keeps its own rule.
        FlagCase{0x06, 0x00, kOut, 11, 15, 24}));

// Pairs at most one flow bit from A or B (the a && b skip) with bits that pick no flow rule but
// set the velocity, the consumption unit or Norm; the imperial rule is last in both orders, so it
// cannot part them either.
TEST(UnitFlags, BothOrdersAgreeOnEverySingleFlowBit) {
  const uint8_t a_bits[] = {0x00, 0x04, 0x08, 0x10, 0x40, 0x80};
  const uint8_t b_bits[] = {0x00, 0x01, 0x02, 0x40};
  for (uint8_t extra_a : {0x00, 0x01, 0x02, 0x20, 0x23}) {
    for (uint8_t extra_b : {0x00, 0x04, 0x08, 0xB0}) {
      for (uint8_t a : a_bits) {
        for (uint8_t b : b_bits) {
          if (a && b) continue;
          UnitCodes x = UnitCodesFromFlags(a | extra_a, b | extra_b, kCat);
          UnitCodes y = UnitCodesFromFlags(a | extra_a, b | extra_b, kOut);
          EXPECT_EQ(x.velocity, y.velocity);
          EXPECT_EQ(x.flow, y.flow);
          EXPECT_EQ(x.consumption, y.consumption);
        }
      }
    }
  }
}

// Each factor is applied to 100 m3/h; mass codes use density 1.2 kg/m3, e.g. lb/h gives 1.2 ×
// 2.204622621849 × 100 ≈ 264.5547, and code 1, not a flow unit, keeps 100.
TEST(FlowUnitFactor, ConvertsOneHundredCubicMetresPerHour) {
  struct Case {
    int code;
    double density;
    double expected;
  } cases[] = {
      {14, 0, 100.0},      {19, 0, 100.0},      {15, 0, 1.666666},       {20, 0, 1.666666},
      {16, 0, 1666.666},   {21, 0, 1666.666},   {17, 0, 27.7777},        {22, 0, 27.7777},
      {18, 0, 58.8577779}, {23, 0, 58.8577779}, {52, 1.2, 120.0},        {46, 1.2, 0.0333333},
      {53, 1.2, 2.0},      {117, 1.2, 0.12},    {118, 1.2, 264.5547146}, {1, 1.2, 100.0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(100.0 * FlowUnitFactor(c.code, c.density), c.expected, 1e-4) << c.code;
  }
}

// Code 17 with norm and m3 gives Nl/s and Nm3; cfm and the mass units ignore norm and report
// norm_available false; code 10 has no row and gives empty labels.
TEST(FlowSettingsLabels, PlainNormAndConsumptionChoice) {
  struct Case {
    int code;
    bool norm, m3;
    const char* flow;
    const char* consumption;
    bool norm_available;
  } cases[] = {
      {14, false, false, "m3/h", "m3", true},    {14, true, false, "Nm3/h", "Nm3", true},
      {15, true, false, "Nm3/min", "Nm3", true}, {16, false, false, "l/min", "l", true},
      {16, false, true, "l/min", "m3", true},    {16, true, false, "Nl/min", "Nl", true},
      {17, true, true, "Nl/s", "Nm3", true},     {18, true, false, "cfm", "cf", false},
      {46, true, false, "kg/s", "kg", false},    {53, false, false, "kg/min", "kg", false},
      {52, false, false, "kg/h", "kg", false},   {117, true, false, "t/h", "t", false},
      {118, false, true, "lb/h", "lb", false},   {10, false, false, "", "", false},
  };
  for (const Case& c : cases) {
    FlowUnitLabels l = FlowSettingsLabels(c.code, c.norm, c.m3);
    EXPECT_EQ(std::string(l.flow), c.flow) << c.code;
    EXPECT_EQ(std::string(l.consumption), c.consumption) << c.code;
    EXPECT_EQ(l.norm_available, c.norm_available) << c.code;
  }
}

}  // namespace
}  // namespace flow
