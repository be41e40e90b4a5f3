/*
 * Checks ProfileFactor(d, device_type) through parameterized cases. The second model follows a
 * curve that is clamped to 0.3 at low diameters and to 0.867 above 200. The other types
 * interpolate kProfileTable and are clamped to 0.5 and 0.84. Zero, negative and NaN diameters give
 * the low clamp, and infinity gives the high one. Two more tests check that each table point gives
 * back its own factor and that the result never falls as the diameter grows.
 */
#include "flow/profile_factor.h"

#include <gtest/gtest.h>

#include <limits>

#include "device/device_type.h"

namespace flow {
namespace {

constexpr int kMain = device::kDeviceTypeMain;
constexpr int kSecond = device::kDeviceTypeSecond;
constexpr int kStructured = device::kDeviceTypeStructured;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One parameterized case; a tolerance of 0 demands an exact result.
struct Case {
  float d;
  int device_type;
  float expected;
  float tolerance;
};

class ProfileFactorTable : public ::testing::TestWithParam<Case> {};

TEST_P(ProfileFactorTable, Value) {
  const Case& c = GetParam();
  EXPECT_NEAR(ProfileFactor(c.d, c.device_type), c.expected, c.tolerance)
      << "d " << c.d << " type " << c.device_type;
}

// The cases sit on both sides of 16.5, 54.1 and 200 mm, and include out-of-range inputs.
INSTANTIATE_TEST_SUITE_P(
    SecondModelCurve, ProfileFactorTable,
    ::testing::Values(Case{16.4f, kSecond, 0.3f, 0.0f}, Case{16.5f, kSecond, 0.29994f, 5e-6f},
                      Case{54.09f, kSecond, 0.81276f, 5e-5f}, Case{54.1f, kSecond, 0.81333f, 5e-6f},
                      Case{200.0f, kSecond, 0.86702f, 5e-5f}, Case{200.1f, kSecond, 0.867f, 0.0f},
                      Case{1000.0f, kSecond, 0.867f, 0.0f}, Case{0.0f, kSecond, 0.3f, 0.0f},
                      Case{-50.0f, kSecond, 0.3f, 0.0f}, Case{kNaN, kSecond, 0.3f, 0.0f},
                      Case{kInf, kSecond, 0.867f, 0.0f}));

INSTANTIATE_TEST_SUITE_P(
    InterpolatedTable, ProfileFactorTable,
    ::testing::Values(Case{5.0f, kMain, 0.5f, 0.0f}, Case{6.0f, kMain, 0.5f, 0.0f},
                      Case{12.0f, kMain, 0.575f + (2.0f / 3.6f) * 0.065f, 1e-6f},
                      Case{12.0f, kStructured, 0.61111f, 1e-5f}, Case{20.0f, kMain, 0.709f, 1e-6f},
                      Case{36.05f, kMain, 0.784f, 1e-6f}, Case{299.0f, kMain, 0.83998f, 1e-5f},
                      Case{300.0f, kMain, 0.84f, 0.0f}, Case{400.0f, kMain, 0.84f, 0.0f},
                      Case{0.0f, kMain, 0.5f, 0.0f}, Case{-10.0f, kMain, 0.5f, 0.0f},
                      Case{kNaN, kMain, 0.5f, 0.0f}, Case{kInf, kMain, 0.84f, 0.0f},
                      Case{-kInf, kMain, 0.5f, 0.0f}));

// Each table point's own diameter must give its factor exactly.
TEST(ProfileFactor, EveryTablePointGivesItsOwnFactor) {
  for (const ProfilePoint& p : kProfileTable) {
    EXPECT_FLOAT_EQ(ProfileFactor(p.diameter_mm, kMain), p.factor) << p.diameter_mm;
  }
}

TEST(ProfileFactor, TableRisesWithTheDiameter) {
  // Diameters must rise strictly and factors must never fall, so interpolation between neighbours
  // never decreases.
  for (int j = 1; j < kProfilePointCount; ++j) {
    EXPECT_LT(kProfileTable[j - 1].diameter_mm, kProfileTable[j].diameter_mm) << j;
    EXPECT_LE(kProfileTable[j - 1].factor, kProfileTable[j].factor) << j;
  }
  float previous = 0.0f;
  // Sweeps 0 to 320 mm in 0.05 mm steps, past the 300 mm clamp, and checks that no step lowers the
  // factor.
  for (float d = 0.0f; d < 320.0f; d += 0.05f) {
    const float f = ProfileFactor(d, kMain);
    EXPECT_GE(f, previous) << d;
    previous = f;
  }
}

}  // namespace
}  // namespace flow
