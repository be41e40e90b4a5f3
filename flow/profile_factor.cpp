/*
 * Maps an inner pipe diameter to a profile factor in one of two ways, chosen by device type. The
 * second model uses a piecewise polynomial fit; every other type interpolates linearly over a
 * 69-point table whose diameters rise. Both paths clamp outside their ranges to fixed end values.
 * ProfileFactor first turns NaN into 0, so such input falls to the low clamp: 0.3 on the second
 * model, 0.5 from the table.
 */
#include "flow/profile_factor.h"

#include <cmath>

#include "device/device_type.h"

namespace flow {

const ProfilePoint kProfileTable[kProfilePointCount] = {
    {6.0f, 0.5f},     {10.0f, 0.575f},  {13.6f, 0.64f},   {15.0f, 0.66f},   {16.1f, 0.671f},
    {19.6f, 0.707f},  {19.7f, 0.708f},  {20.0f, 0.709f},  {21.7f, 0.722f},  {25.0f, 0.746f},
    {25.5f, 0.748f},  {26.0f, 0.75f},   {27.3f, 0.756f},  {27.8f, 0.758f},  {28.5f, 0.761f},
    {30.0f, 0.767f},  {32.8f, 0.776f},  {36.0f, 0.784f},  {36.1f, 0.784f},  {39.3f, 0.792f},
    {40.0f, 0.793f},  {41.0f, 0.795f},  {41.9f, 0.797f},  {43.1f, 0.8f},    {44.3f, 0.802f},
    {45.8f, 0.804f},  {50.0f, 0.81f},   {51.2f, 0.811f},  {53.1f, 0.812f},  {54.5f, 0.813f},
    {55.1f, 0.815f},  {56.3f, 0.816f},  {57.5f, 0.818f},  {60.0f, 0.82f},   {64.2f, 0.823f},
    {68.9f, 0.825f},  {70.0f, 0.826f},  {70.3f, 0.827f},  {71.1f, 0.827f},  {74.5f, 0.828f},
    {76.1f, 0.829f},  {80.0f, 0.83f},   {82.5f, 0.831f},  {84.9f, 0.831f},  {90.0f, 0.832f},
    {100.0f, 0.833f}, {100.3f, 0.833f}, {100.8f, 0.833f}, {102.2f, 0.833f}, {107.1f, 0.834f},
    {110.0f, 0.834f}, {110.3f, 0.834f}, {125.0f, 0.835f}, {130.0f, 0.835f}, {133.7f, 0.835f},
    {150.0f, 0.836f}, {159.3f, 0.836f}, {160.0f, 0.836f}, {162.3f, 0.836f}, {164.0f, 0.836f},
    {165.3f, 0.836f}, {182.5f, 0.837f}, {190.0f, 0.837f}, {195.0f, 0.837f}, {200.0f, 0.838f},
    {206.0f, 0.838f}, {220.0f, 0.838f}, {250.0f, 0.839f}, {300.0f, 0.84f},
};

namespace {

// Clamps to 0.3 below 16.5 mm and to 0.867 from 200.1 mm. In between it uses a cubic up to 54.1 mm
// and a quintic above, both in Horner form and evaluated in double. At 20 mm the cubic gives about
// 0.386.
float SecondModelProfileFactor(float d) {
  if (d < 16.5f) return 0.3f;
  if (d >= 200.1f) return 0.867f;
  const double x = d;
  if (d < 54.1f) {
    constexpr double c0 = -2.53713432564927e-06;
    constexpr double c1 = -8.76629635842446e-05;
    constexpr double c2 = 0.0302087047627204;
    constexpr double c3 = -0.163243613193116;
    return static_cast<float>(((c0 * x + c1) * x + c2) * x + c3);
  }
  constexpr double e0 = 1.12716885048755e-11;
  constexpr double e1 = -8.36553579523834e-09;
  constexpr double e2 = 2.43729849317456e-06;
  constexpr double e3 = -0.000347781770359531;
  constexpr double e4 = 0.0243048064905227;
  constexpr double e5 = 0.19684587009737;
  return static_cast<float>(((((e0 * x + e1) * x + e2) * x + e3) * x + e4) * x + e5);
}

float TableProfileFactor(float d) {
  const ProfilePoint& first = kProfileTable[0];
  const ProfilePoint& last = kProfileTable[kProfilePointCount - 1];
  if (d < first.diameter_mm) return first.factor;
  if (d >= last.diameter_mm) return last.factor;
  // Relies on the rising diameters: the first point larger than d closes its segment. For 12 mm
  // that is 13.6 (0.64) after 10 (0.575), which gives 0.575 + 2 × 0.065 / 3.6 ≈ 0.611.
  for (int j = 1; j < kProfilePointCount; ++j) {
    const ProfilePoint& lo = kProfileTable[j - 1];
    const ProfilePoint& hi = kProfileTable[j];
    if (d < hi.diameter_mm) {
      return lo.factor +
             (d - lo.diameter_mm) * (hi.factor - lo.factor) / (hi.diameter_mm - lo.diameter_mm);
    }
  }
  return last.factor;
}

}  // namespace

float ProfileFactor(float diameter_mm, int device_type) {
  // Untyped text reads as 0; a NaN would otherwise pass every comparison and reach the curves.
  const float d = std::isnan(diameter_mm) ? 0.0f : diameter_mm;
  if (device_type == device::kDeviceTypeSecond) return SecondModelProfileFactor(d);
  return TableProfileFactor(d);
}

}  // namespace flow
