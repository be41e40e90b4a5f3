/*
 * Checks the flow-limit computation against values rebuilt by hand. It covers pipe area and
 * diameter conversion, and FlowAtVelocity's standard, actual, dry and free-air-delivery flows per
 * flow unit and sensor model. It also covers the cut-off's minimum velocity, display decimals,
 * decoding of the flow-type byte, and the statuses and texts of ComputeFlowLimits. Every test
 * starts from AirInputs, where the velocity factor is 1, and changes only the fields under test,
 * so most expectations reduce to VolumeFlow times a simple ratio.
 */
#include "flow/flow_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/device_type.h"
#include "flow/flow_at_velocity.h"
#include "flow/gas_density.h"
#include "flow/profile_factor.h"
#include "units/unit_catalogue.h"

namespace flow {
namespace {

constexpr int kMain = device::kDeviceTypeMain;
constexpr int kSecond = device::kDeviceTypeSecond;
constexpr int kStructured = device::kDeviceTypeStructured;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 50 mm pipe of air at the conditions the sensor was calibrated at: the velocity factor is 1.
FlowInputs AirInputs(int device_type) {
  FlowInputs in;
  in.device_type = device_type;
  in.list_position = 0;
  in.flow_unit_code = unit::kCubicMetrePerHour;
  in.diameter_mm = 50.0f;
  in.area_mm2 = PipeAreaFromDiameter(50.0f);
  in.gas_constant = 287.0f;
  in.t_ref_kelvin = 293.15f;
  in.p_ref_hpa = 1000.0f;
  in.cal_gas_constant = 287.0f;
  in.cal_temperature = 293.15f;
  in.cal_pressure = 1000.0f;
  in.process_rh = 0.0f;
  in.process_t_celsius = 20.0f;
  // Process temperature equals the reference temperature, so only pressure separates standard from
  // actual flow: 7 bar against a 1000 hPa reference makes actual flow one seventh of standard.
  in.process_p_bar = 7.0f;
  in.inlet_rh = 0.0f;
  in.inlet_t_celsius = 20.0f;
  in.inlet_p_bar = 1.0f;
  return in;
}

// m3/h through the pipe at velocity v with profile factor pf.
double VolumeFlow(double v, const FlowInputs& in, double pf) {
  // 1 mm2 is 1e-6 m2 and an hour is 3600 s, which gives the 0.0036; for v 30, the 50 mm area of
  // about 1963.5 mm2 and pf 0.81, the result is about 171.8 m3/h.
  return v * in.area_mm2 * 0.0036 * pf;
}

TEST(PipeArea, DiameterAndAreaRoundTrip) {
  // The expectation is built with 3.14156 and a quarter of the squared diameter, so
  // EXPECT_FLOAT_EQ holds only while the computation uses the same product.
  EXPECT_FLOAT_EQ(PipeAreaFromDiameter(50.0f), 50.0f * 50.0f * 3.14156f * 0.25f);
  EXPECT_NEAR(PipeDiameterFromArea(PipeAreaFromDiameter(53.1f)), 53.1f, 1e-4f);
  // Zero, negative and NaN areas yield diameter 0, not NaN.
  EXPECT_EQ(PipeDiameterFromArea(0.0f), 0.0f);
  EXPECT_EQ(PipeDiameterFromArea(-5.0f), 0.0f);
  EXPECT_EQ(PipeDiameterFromArea(kNaN), 0.0f);
}

TEST(FlowAtVelocity, ListPositionOutsideTheListGivesNoResult) {
  FlowInputs in = AirInputs(kMain);
  // Only positions 0 to 13 give a result: 14 and above and any negative position give an empty
  // optional, while 13 still gives one.
  for (int position : {14, 15, 255, -1, -100}) {
    in.list_position = position;
    EXPECT_FALSE(FlowAtVelocity(10.0f, 1.2f, 1.0f, in, 0.81f).has_value()) << position;
  }
  in.list_position = 13;
  EXPECT_TRUE(FlowAtVelocity(10.0f, 1.2f, 1.0f, in, 0.81f).has_value());
}

TEST(FlowAtVelocity, StandardFlowInEveryFlowUnit) {
  const struct {
    int code;
    double factor;
  } cases[] = {
      {14, 1.0},         {19, 1.0},         {15, 0.01666666}, {20, 0.01666666},
      {16, 16.66666},    {21, 16.66666},    {17, 0.277777},   {22, 0.277777},
      {18, 0.588577779}, {23, 0.588577779}, {10, 1.0},        {0, 1.0},
  };
  // Codes come in pairs that share one factor on the m3/h flow, and codes 10 and 0 keep factor 1;
  // v_standard stays 30 in every unit because the velocity factor is 1.
  FlowInputs in = AirInputs(kMain);
  const double m3h = VolumeFlow(30.0, in, 0.81);
  for (const auto& c : cases) {
    in.flow_unit_code = c.code;
    const auto f = FlowAtVelocity(30.0f, 1.2f, 1.0f, in, 0.81f);
    ASSERT_TRUE(f.has_value());
    EXPECT_NEAR(f->standard, m3h * c.factor, m3h * c.factor * 1e-6) << c.code;
    EXPECT_FLOAT_EQ(f->v_standard, 30.0f) << c.code;
  }
}

TEST(FlowAtVelocity, MassFlowUsesTheDensityOfEachForm) {
  const struct {
    int code;
    double time_factor;
  } cases[] = {
      {46, 1.0 / 3600.0}, {52, 1.0}, {53, 1.0 / 60.0}, {117, 1.0 / 1000.0}, {118, 2.204622621849}};
  for (int type : {kMain, kSecond}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " code " << c.code);
      FlowInputs in = AirInputs(type);
      in.flow_unit_code = c.code;
      // Densities of 8 and 1.19 differ enough that using the wrong one for any form would break
      // the 1e-5 tolerance.
      const float rho1 = 8.0f;
      const float rho2 = 1.19f;
      const auto f = FlowAtVelocity(30.0f, rho1, rho2, in, 0.81f);
      ASSERT_TRUE(f.has_value());
      const double qs = VolumeFlow(30.0, in, 0.81) * c.time_factor;
      // Actual volume is standard volume times process over reference temperature and reference
      // over process pressure; with 20 C on both sides and 7 bar against 1000 hPa, this is qs / 7.
      const double qa = qs * 293.15 * 1000.0 / 1000.0 / 293.15 / 7.0;
      EXPECT_NEAR(f->actual, qa * rho1, qa * rho1 * 1e-5);
      // The second model's standard mass flow is its actual mass flow.
      const double standard = type == kSecond ? qa * rho1 : qs * rho1;
      EXPECT_NEAR(f->standard, standard, standard * 1e-5);
      EXPECT_NEAR(f->dry, qs * rho2, qs * rho2 * 1e-5);
      // 348.43 is 1e5 / 287, so 1 bar at 293.15 K gives about 1.1886 kg/m3 for the inlet air.
      const double rho_inlet = 1.0 * 348.43 / 293.15;
      EXPECT_NEAR(f->free_air, qs * rho_inlet, qs * rho_inlet * 1e-5);
    }
  }
}

TEST(FlowAtVelocity, ActualDryAndFreeAirDelivery) {
  FlowInputs in = AirInputs(kSecond);
  in.process_t_celsius = 35.0f;
  in.process_rh = 0.5f;
  in.inlet_t_celsius = 25.0f;
  in.inlet_rh = 0.4f;
  const auto f = FlowAtVelocity(20.0f, 1.0f, 1.0f, in, 0.8f);
  ASSERT_TRUE(f.has_value());
  const double qs = VolumeFlow(20.0, in, 0.8);
  // The partial vapour pressures are in bar and are subtracted directly from the 7 bar process and
  // 1 bar inlet pressures below.
  const double w = PartialVapourPressure(35.0f, 0.5f);
  const double win = PartialVapourPressure(25.0f, 0.4f);
  // Makes humidity large enough to separate dry flow from standard flow, so the dry expectations
  // cannot pass by coincidence.
  EXPECT_GT(w, 0.02);
  EXPECT_NEAR(f->standard, qs, qs * 1e-6);
  EXPECT_NEAR(f->actual, qs * 308.15 / 293.15 / 7.0, qs * 1e-6);
  EXPECT_NEAR(f->v_actual, 20.0 * 308.15 / 293.15 / 7.0, 1e-5);
  EXPECT_NEAR(f->dry, (7.0 - w) * qs / 7.0, qs * 1e-6);
  EXPECT_NEAR(f->v_dry, (7.0 - w) * 20.0 / 7.0, 1e-5);
  // Dry flow times the 1 bar inlet pressure over its dry part 1 - win, times inlet over reference
  // temperature, 298.15 / 293.15.
  const double fad = (7.0 - w) * qs / (1.0 - win) * 1.0 / 7.0 * 298.15 / 293.15;
  EXPECT_NEAR(f->free_air, fad, fad * 1e-5);
  EXPECT_NEAR(f->v_free_air, fad / qs * 20.0, 1e-4);
}

TEST(FlowAtVelocity, FreeAirDeliveryOfDryAirAtReferenceConditionsIsTheStandardFlow) {
  FlowInputs in = AirInputs(kSecond);
  // Dry inlet air at 20 C and 1 bar equals the reference, so every correction ratio is 1.
  const auto f = FlowAtVelocity(12.0f, 1.0f, 1.0f, in, 0.8f);
  ASSERT_TRUE(f.has_value());
  EXPECT_NEAR(f->free_air, f->standard, f->standard * 1e-6);
  EXPECT_NEAR(f->dry, f->standard, f->standard * 1e-6);
}

TEST(FlowAtVelocity, VelocityFactorByModelAndGas) {
  // Calibrated at 20 C and 1000 hPa for air, referred to 0 C and 1013.25 hPa.
  FlowInputs in = AirInputs(kMain);
  in.t_ref_kelvin = 273.15f;
  in.p_ref_hpa = 1013.25f;
  // About 0.9196; the main and structured models further multiply by 287 over the gas constant and
  // a per-position factor, which is absent at position 13.
  const double conditions = 1000.0 * 273.15 / (293.15 * 1013.25);
  const struct {
    int type;
    int position;
    float r;
    double expected_k;
  } cases[] = {
      {kMain, 0, 287.0f, conditions},
      {kMain, 2, 208.0f, conditions * 287.0 / 208.0 * 1.308},
      {kStructured, 2, 208.0f, conditions * 287.0 / 208.0 * 1.275},
      {kMain, 6, 518.3f, conditions * 287.0 / 518.3 * 1.22},
      {kStructured, 7, 188.9f, conditions * 287.0 / 188.9 * 0.285},
      {kStructured, 13, 400.0f, conditions * 287.0 / 400.0},
      // The second model corrects for the conditions only: its calibration is per gas.
      {kSecond, 3, 188.9f, conditions},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " position " << c.position);
    in.device_type = c.type;
    in.list_position = c.position;
    in.gas_constant = c.r;
    const auto f = FlowAtVelocity(10.0f, 1.0f, 1.0f, in, 0.8f);
    ASSERT_TRUE(f.has_value());
    // Example: the main model at position 0 expects 10 times 0.9196, about 9.196.
    EXPECT_NEAR(f->v_standard, 10.0 * c.expected_k, 1e-5);
  }
}

TEST(MinimumVelocity, CutOffAtItsReferenceConditionsIsTheCutOff) {
  FlowInputs in = AirInputs(kSecond);
  in.process_t_celsius = 23.0f;
  in.process_p_bar = 7.0f;
  // At 23 C and 7 bar the minimum velocity equals the cut-off; four times the pressure doubles it,
  // and a negative pressure gives NaN.
  EXPECT_NEAR(MinimumVelocityFromCutOff(20.0f, in), 20.0f, 1e-5f);
  in.process_p_bar = 28.0f;
  EXPECT_NEAR(MinimumVelocityFromCutOff(20.0f, in), 40.0f, 1e-4f);
  in.process_p_bar = -1.0f;
  EXPECT_TRUE(std::isnan(MinimumVelocityFromCutOff(20.0f, in)));
}

TEST(FlowLimitDecimals, ByFlowUnit) {
  const struct {
    int code;
    int decimals;
    const char* text;
  } cases[] = {{117, 3, "12.346"}, {46, 3, "12.346"}, {53, 2, "12.35"}, {14, 1, "12.3"},
               {52, 1, "12.3"},    {118, 1, "12.3"},  {18, 1, "12.3"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FlowLimitDecimals(c.code), c.decimals) << c.code;
    // 12.3456 is rounded to the decimals: three for codes 117 and 46, two for 53, one otherwise.
    EXPECT_EQ(FormatFlowLimit(12.3456, FlowLimitDecimals(c.code)), c.text) << c.code;
  }
}

TEST(FlowTypeFromByte, LowestFlowTypeBitCounts) {
  EXPECT_EQ(FlowTypeFromByte(0xC4), FlowType::kFlow);
  // 0x18 sets both 0x08 and 0x10 and gives dry air flow, while 0x10 alone gives free air delivery,
  // so the lower set bit wins; 0x43 sets none of the bits the other cases map.
  EXPECT_EQ(FlowTypeFromByte(0x18), FlowType::kDryAirFlow);
  EXPECT_EQ(FlowTypeFromByte(0x10), FlowType::kFreeAirDelivery);
  EXPECT_EQ(FlowTypeFromByte(0xA0), FlowType::kActualFlow);
  EXPECT_EQ(FlowTypeFromByte(0x43), FlowType::kNone);
}

TEST(ComputeFlowLimits, OtherModelsMinimumIsThreeTenthsOfAMetrePerSecond) {
  for (int type : {kMain, kStructured}) {
    FlowInputs in = AirInputs(type);
    // The cut-off argument is 0 here; these models take the flow at 0.3 m/s as minimum, a 0.3/90
    // share of the maximum, compared exactly.
    const FlowLimits r = ComputeFlowLimits(in, FlowType::kNone, 90.0f, 0.0f);
    ASSERT_EQ(r.status, FlowLimitStatus::kOk);
    const double expected = VolumeFlow(90.0, in, ProfileFactor(50.0f, type));
    EXPECT_NEAR(r.maximum, expected, expected * 1e-6);
    EXPECT_EQ(r.minimum, r.maximum * 0.3 / 90.0);
    EXPECT_EQ(r.maximum_text, FormatFlowLimit(r.maximum, 1));
    EXPECT_EQ(r.minimum_text, FormatFlowLimit(r.minimum, 1));
    EXPECT_EQ(r.status_text, " ");
  }
}

TEST(ComputeFlowLimits, OtherModelsShowStandardFlowWhateverTheFlowType) {
  FlowInputs in = AirInputs(kMain);
  in.process_t_celsius = 80.0f;
  // Hot saturated process air would change actual, dry and free-air flows, so equal maxima show
  // that the flow type is ignored.
  in.process_rh = 1.0f;
  const FlowLimits standard = ComputeFlowLimits(in, FlowType::kFlow, 90.0f, 0.0f);
  for (FlowType t : {FlowType::kActualFlow, FlowType::kDryAirFlow, FlowType::kFreeAirDelivery}) {
    EXPECT_EQ(ComputeFlowLimits(in, t, 90.0f, 0.0f).maximum, standard.maximum);
  }
}

TEST(ComputeFlowLimits, OtherModelsMassFlowAtReferenceDensity) {
  FlowInputs in = AirInputs(kMain);
  in.flow_unit_code = unit::kKilogramPerHour;
  const FlowLimits r = ComputeFlowLimits(in, FlowType::kFlow, 90.0f, 0.0f);
  ASSERT_EQ(r.status, FlowLimitStatus::kOk);
  // 1000 hPa times 100, over 293.15 K and 287, is about 1.1886 kg/m3.
  const double rho = 1000.0 * 100.0 / 293.15 / 287.0;
  const double expected = VolumeFlow(90.0, in, ProfileFactor(50.0f, kMain)) * rho;
  EXPECT_NEAR(r.maximum, expected, expected * 1e-5);
}

TEST(ComputeFlowLimits, SecondModelChoosesTheFormByFlowType) {
  FlowInputs in = AirInputs(kSecond);
  in.process_t_celsius = 35.0f;
  in.process_rh = 0.6f;
  const float pf = ProfileFactor(50.0f, kSecond);
  const auto f = FlowAtVelocity(92.0f, 1.0f, 1.0f, in, pf);
  ASSERT_TRUE(f.has_value());
  const struct {
    FlowType type;
    float expected;
  } cases[] = {{FlowType::kFlow, f->standard},
               {FlowType::kNone, f->standard},
               {FlowType::kDryAirFlow, f->dry},
               {FlowType::kActualFlow, f->actual},
               {FlowType::kFreeAirDelivery, f->free_air}};
  for (const auto& c : cases) {
    // kNone falls back to standard flow; each form must equal, as a float, what FlowAtVelocity
    // gives at the same velocity and profile factor.
    const FlowLimits r = ComputeFlowLimits(in, c.type, 92.0f, 20.0f);
    ASSERT_EQ(r.status, FlowLimitStatus::kOk);
    EXPECT_FLOAT_EQ(static_cast<float>(r.maximum), c.expected);
  }
}

TEST(ComputeFlowLimits, SecondModelMinimumFollowsTheCutOff) {
  FlowInputs in = AirInputs(kSecond);
  in.process_t_celsius = 23.0f;  // the cut-off's own reference conditions
  const FlowLimits r = ComputeFlowLimits(in, FlowType::kFlow, 92.0f, 20.0f);
  ASSERT_EQ(r.status, FlowLimitStatus::kOk);
  // The maximum scaled by cut-off over maximum velocity, 20/92.
  EXPECT_NEAR(r.minimum, r.maximum * 20.0 / 92.0, r.maximum * 1e-5);
}

TEST(ComputeFlowLimits, SecondModelAirMassFlowUsesHumidAirDensity) {
  FlowInputs in = AirInputs(kSecond);
  in.process_t_celsius = 35.0f;
  in.flow_unit_code = unit::kKilogramPerHour;
  const FlowLimits r = ComputeFlowLimits(in, FlowType::kFlow, 92.0f, 20.0f);
  ASSERT_EQ(r.status, FlowLimitStatus::kOk);
  const auto volume = FlowAtVelocity(92.0f, 1.0f, 1.0f, in, ProfileFactor(50.0f, kSecond));
  // 7.915 kg/m3 is 7e5 Pa over 287 times 308.15 K, the process density at rh 0, applied to the
  // actual volume flow.
  EXPECT_NEAR(r.maximum, volume->actual * 7.915, volume->actual * 7.915 * 1e-3);
}

TEST(ComputeFlowLimits, SteamCondition) {
  FlowInputs in = AirInputs(kSecond);
  in.list_position = kSteamListPosition;
  in.gas_constant = 461.5f;
  in.flow_unit_code = unit::kTonnePerHour;
  in.process_p_bar = 7.0f;  // 6 bar gauge, 1 bar inlet
  in.process_t_celsius = 150.0f;
  // Saturation at 7 bar is near 438 K, so the threshold is about 428 K; 150 C, or 423.15 K, lies
  // below it.
  FlowLimits r = ComputeFlowLimits(in, FlowType::kActualFlow, 92.0f, 20.0f);
  EXPECT_EQ(r.status, FlowLimitStatus::kSteamConditionNotFulfilled);
  EXPECT_EQ(r.status_text, "Not fulfill steam condition !");
  EXPECT_EQ(r.maximum, -1.0);
  EXPECT_EQ(r.maximum_text, "");
  EXPECT_EQ(r.minimum_text, "");

  in.process_t_celsius = 170.0f;
  r = ComputeFlowLimits(in, FlowType::kActualFlow, 92.0f, 20.0f);
  ASSERT_EQ(r.status, FlowLimitStatus::kOk);
  EXPECT_EQ(r.status_text, " ");
  EXPECT_EQ(r.decimals, 3);
  const auto volume = FlowAtVelocity(92.0f, 1.0f, 1.0f, in, ProfileFactor(50.0f, kSecond));
  // 3.612 kg/m3 is the steam density expected at 7 bar and 170 C, checked to 1e-3 against the
  // actual volume flow.
  EXPECT_NEAR(r.maximum, volume->actual * 3.612, volume->actual * 3.612 * 1e-3);
  EXPECT_GT(r.maximum, r.minimum);
}

TEST(ComputeFlowLimits, ConditionsWithoutAFiniteFlowShowNothing) {
  struct Case {
    const char* what;
    int type;
    void (*change)(FlowInputs&);
    float maximum_velocity;
  };
  const Case cases[] = {
      {"list position 14", kSecond, [](FlowInputs& in) { in.list_position = 14; }, 92.0f},
      {"no selection", kMain, [](FlowInputs& in) { in.list_position = -1; }, 90.0f},
      {"reference pressure 0", kMain, [](FlowInputs& in) { in.p_ref_hpa = 0.0f; }, 90.0f},
      {"calibration temperature 0", kStructured, [](FlowInputs& in) { in.cal_temperature = 0.0f; },
       90.0f},
      {"maximum velocity 0", kMain, [](FlowInputs&) {}, 0.0f},
      {"maximum velocity NaN", kMain, [](FlowInputs&) {}, kNaN},
      {"gas constant NaN", kMain, [](FlowInputs& in) { in.gas_constant = kNaN; }, 90.0f},
      {"reference pressure 0", kSecond, [](FlowInputs& in) { in.p_ref_hpa = 0.0f; }, 92.0f},
      {"process pressure below vacuum", kSecond, [](FlowInputs& in) { in.process_p_bar = -1.0f; },
       92.0f},
      {"calibration gas constant 0", kSecond, [](FlowInputs& in) { in.cal_gas_constant = 0.0f; },
       92.0f},
      {"steam at no pressure", kSecond,
       [](FlowInputs& in) {
         in.list_position = kSteamListPosition;
         in.process_p_bar = 0.0f;
         in.process_t_celsius = 300.0f;
       },
       92.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowInputs in = AirInputs(c.type);
    // Each case lacks a finite flow: for example, zero reference pressure divides the conditions
    // ratio by zero, and steam at zero pressure has no saturation temperature.
    c.change(in);
    const FlowLimits r = ComputeFlowLimits(in, FlowType::kFlow, c.maximum_velocity, 20.0f);
    EXPECT_NE(r.status, FlowLimitStatus::kOk);
    // Every such case reports maximum -1 with empty texts, whatever non-OK status it gives.
    EXPECT_EQ(r.maximum, -1.0);
    EXPECT_EQ(r.maximum_text, "");
    EXPECT_EQ(r.minimum_text, "");
  }
}

}  // namespace
}  // namespace flow
