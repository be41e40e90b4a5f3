// The element characteristic, its inverse, the zero point line and the pressure arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibration/calibration_codes.h"
#include "calibration/pressure_arithmetic.h"
#include "calibration/zero_characteristic.h"

namespace calibration {
namespace {

// The lower edge sits between 206.99 and 207, and the upper end holds the value 261.12 from 950
// upward. Every signal below the edge, including zero and negative ones, gives 0. Between the
// edges the polynomial must reproduce the two spot values 500 and 905 to within 2e-3.
TEST(CharacteristicTest, FlatOutsideTheElementsRangeAndThePolynomialInside) {
  struct Case {
    float signal;
    float value;
  };
  const Case kCases[] = {
      {0.0f, 0.0f},        {206.99f, 0.0f},    {-50.0f, 0.0f},
      {950.0f, 261.12f},   {2000.0f, 261.12f}, {500.0f, 10.5661f},  // c0 + c1*500 + ... + c5*500^5
      {905.0f, 191.3588f},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(Characteristic(c.signal), c.value, 2e-3f) << c.signal;
  }
}

// EXPECT_EQ rather than NEAR means the clamped results must be exactly 207 and 950. A tiny
// positive value such as 0.0009 already counts as the lower clamp, and 261.13 is just above the
// characteristic's maximum.
TEST(CharacteristicTest, InverseClampsAtBothEndsOfTheRange) {
  EXPECT_EQ(InverseCharacteristic(0.0f), 207.0f);
  EXPECT_EQ(InverseCharacteristic(0.0009f), 207.0f);
  EXPECT_EQ(InverseCharacteristic(-3.0f), 207.0f);
  EXPECT_EQ(InverseCharacteristic(300.0f), 950.0f);
  EXPECT_EQ(InverseCharacteristic(261.13f), 950.0f);
}

// Round trip for values inside the range: each result must lie within [207, 950] and reproduce y
// to 0.01. The two spot values from the forward test must also lead back to their signals 500 and
// 905 within half a unit.
TEST(CharacteristicTest, InverseFindsTheSignalWithinTheSearchTolerance) {
  for (float y : {0.01f, 1.0f, 10.5661f, 50.0f, 100.0f, 191.3588f, 225.0f, 261.0f}) {
    const float s = InverseCharacteristic(y);
    EXPECT_GE(s, 207.0f) << y;
    EXPECT_LE(s, 950.0f) << y;
    EXPECT_LT(std::fabs(Characteristic(s) - y), 0.01f) << y << " -> " << s;
  }
  EXPECT_NEAR(InverseCharacteristic(10.5661f), 500.0f, 0.5f);
  EXPECT_NEAR(InverseCharacteristic(191.3588f), 905.0f, 0.5f);
}

// The fitted line maps the measured zero signal x onto InverseCharacteristic(v0) and the upper
// signal u1 onto InverseCharacteristic(v1). With x well below u1 and v1 above v0, the slope must
// come out positive.
TEST(ZeroPointLineTest, TakesTheZeroSignalToS0AndTheUpperSignalToS1) {
  const float x = 396.1f, u1 = 905.0f, v0 = 0.0f, v1 = 225.0f;
  const ZeroPointLine line = FitZeroPointLine(x, u1, v0, v1);
  ASSERT_EQ(line.code, kCalibrationOk);
  EXPECT_NEAR(line.slope * x + line.intercept, InverseCharacteristic(v0), 1e-3f);
  EXPECT_NEAR(line.slope * u1 + line.intercept, InverseCharacteristic(v1), 1e-3f);
  EXPECT_GT(line.slope, 0.0f);
}

// The cases fix the order of the checks. A zero signal at or above u1, or a NaN in x or u1, is
// reported as kZeroSignalTooHigh. Only otherwise is a NaN or infinite cell value (v0, v1, or an
// infinite u1) reported as kNoUsableLine.
TEST(ZeroPointLineTest, RefusesAZeroSignalAtOrAboveU1AndDamagedCells) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, u1, v0, v1;
    CalibrationResult code;
  };
  const Case kCases[] = {
      {905.0f, 905.0f, 0.0f, 225.0f, kZeroSignalTooHigh},
      {910.0f, 905.0f, 0.0f, 225.0f, kZeroSignalTooHigh},
      {nan, 905.0f, 0.0f, 225.0f, kZeroSignalTooHigh},
      {350.0f, nan, 0.0f, 225.0f, kZeroSignalTooHigh},
      {350.0f, 905.0f, nan, 225.0f, kNoUsableLine},
      {350.0f, 905.0f, 0.0f, inf, kNoUsableLine},
      {350.0f, inf, 0.0f, 225.0f, kNoUsableLine},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FitZeroPointLine(c.x, c.u1, c.v0, c.v1).code, c.code) << c.x << " " << c.u1;
  }
}

// Kilopascal is multiplied by 10 and megapascal by 10000 to reach 1013 hPa. 14.5 psi comes to
// about 1000 hPa, and unit 0 is converted like bar, by a factor of 1000.
TEST(PressureArithmeticTest, ReadingsInTheirUnitBecomeHectopascal) {
  struct Case {
    float value;
    int unit;
    float hpa;
  };
  const Case kCases[] = {
      {101.3f, kUnitKilopascal, 1013.0f},
      {14.5f, kUnitPsi, 1000.0f},
      {0.1013f, kUnitMegapascal, 1013.0f},
      {1.013f, 38, 1013.0f},  // bar
      {1.013f, 0, 1013.0f},   // no unit: bar
  };
  for (const Case& c : kCases) EXPECT_NEAR(PressureToHpa(c.value, c.unit), c.hpa, 1e-3f) << c.unit;
}

// 600 and 1100 are both accepted, while a tenth beyond either end, and zero, are rejected.
TEST(PressureArithmeticTest, AmbientPressureBoundsAreInclusive) {
  EXPECT_TRUE(AmbientPressureAccepted(600.0));
  EXPECT_TRUE(AmbientPressureAccepted(1100.0));
  EXPECT_TRUE(AmbientPressureAccepted(1013.25));
  EXPECT_FALSE(AmbientPressureAccepted(599.9));
  EXPECT_FALSE(AmbientPressureAccepted(1100.1));
  EXPECT_FALSE(AmbientPressureAccepted(0.0));
}

// The three cases fit the rule: the applied offset minus (ambient − reading)/1000. For example,
// 0.005 − (1013 − 1010)/1000 = 0.002, and −0.010 − (1000 − 1020)/1000 = 0.010.
TEST(PressureArithmeticTest, TheNewOffsetKeepsTheOffsetAlreadyApplied) {
  EXPECT_NEAR(NewPressureOffset(1010.0f, 0.005f, 1013.0f), 0.002f, 1e-6f);
  EXPECT_NEAR(NewPressureOffset(1013.0f, 0.0f, 1013.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(NewPressureOffset(1020.0f, -0.010f, 1000.0f), 0.010f, 1e-6f);
}

}  // namespace
}  // namespace calibration
