#include "flow/steam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flow/gas_density.h"

namespace flow {
namespace {

// Check values published with the formulation (9 significant digits).
TEST(Steam, SaturationTemperatureCheckValues) {
  EXPECT_NEAR(SaturationTemperature(0.1), 372.755919, 5e-7);
  EXPECT_NEAR(SaturationTemperature(1.0), 453.035632, 5e-7);
  EXPECT_NEAR(SaturationTemperature(10.0), 584.149488, 5e-7);
}

TEST(Steam, SpecificVolumeCheckValues) {
  EXPECT_NEAR(SteamSpecificVolume(0.0035, 300.0), 39.4913866, 5e-7);
  EXPECT_NEAR(SteamSpecificVolume(0.0035, 700.0), 92.3015898, 5e-7);
  EXPECT_NEAR(SteamSpecificVolume(30.0, 700.0), 0.00542946619, 5e-12);
}

TEST(Steam, SaturationTemperatureOutsideItsRangeIsNoNumber) {
  for (double p : {0.0, -0.7, 22.1, 100.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(std::isnan(SaturationTemperature(p))) << p;
    EXPECT_FALSE(SteamConditionFulfilled(p, 800.0)) << p;
  }
}

TEST(Steam, ConditionNeedsTenKelvinAboveSaturationLessTen) {
  // Ts(0.7 MPa) is about 438.1 K: steam is trusted from about 428.1 K.
  EXPECT_NEAR(SaturationTemperature(0.7), 438.1, 0.05);
  EXPECT_FALSE(SteamConditionFulfilled(0.7, 423.15));
  EXPECT_FALSE(SteamConditionFulfilled(0.7, SaturationTemperature(0.7) - 10.0));
  EXPECT_TRUE(SteamConditionFulfilled(0.7, SaturationTemperature(0.7) - 9.99));
  EXPECT_TRUE(SteamConditionFulfilled(0.7, 443.15));
  EXPECT_FALSE(SteamConditionFulfilled(0.7, std::nan("")));
}

TEST(Steam, DensityAtProcessConditions) {
  // 6 bar gauge with 1 bar inlet.
  EXPECT_FALSE(SteamDensity(7.0f, 150.0f).fulfilled);
  const SteamDensityResult hot = SteamDensity(7.0f, 170.0f);
  ASSERT_TRUE(hot.fulfilled);
  EXPECT_NEAR(hot.density, 1.0 / SteamSpecificVolume(0.7, 443.15), 1e-5);
  // Superheated steam is denser than the ideal gas would be at the same conditions.
  EXPECT_GT(hot.density, IdealGasDensity(7.0f, 170.0f, 461.526f));
  EXPECT_NEAR(hot.density, 3.612f, 0.001f);

  for (float p : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const SteamDensityResult r = SteamDensity(p, 170.0f);
    EXPECT_FALSE(r.fulfilled) << p;
    EXPECT_EQ(r.density, 0.0f);
  }
}

TEST(HumidAir, DensityAndVapourPressure) {
  EXPECT_NEAR(HumidAirDensity(7.0f, 35.0f, 0.0f), 7.0f * 348.43f / 308.15f, 1e-5f);
  EXPECT_NEAR(HumidAirDensity(7.0f, 35.0f, 0.0f), 7.915f, 0.001f);
  // Magnus over water and over ice meet at 0 C.
  EXPECT_NEAR(SaturationVapourPressure(0.0f), 0.6112f, 1e-6f);
  EXPECT_NEAR(SaturationVapourPressure(0.001f), 0.6112f, 1e-4f);
  EXPECT_NEAR(SaturationVapourPressure(20.0f), 0.6112 * std::exp(17.62 * 20.0 / 263.12), 1e-5);
  EXPECT_NEAR(SaturationVapourPressure(-10.0f), 0.2599f, 1e-3f);
  // Bar at a relative humidity given as a fraction.
  EXPECT_NEAR(PartialVapourPressure(20.0f, 0.5f), 2.3326f * 0.5f / 100.0f, 1e-5f);
  // Wet air is lighter than dry air.
  EXPECT_LT(HumidAirDensity(7.0f, 35.0f, 1.0f), HumidAirDensity(7.0f, 35.0f, 0.0f));
}

TEST(HumidAir, ImpossibleTemperaturesGiveNoVapour) {
  for (float t : {-272.62f, -273.15f, -300.0f, -1e30f}) {
    EXPECT_EQ(SaturationVapourPressure(t), 0.0f) << t;
  }
  EXPECT_TRUE(std::isfinite(SaturationVapourPressure(-272.0f)));
}

}  // namespace
}  // namespace flow
