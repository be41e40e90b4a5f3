#pragma once
// The profile factor of the pipe: the mean velocity over the cross-section divided by the
// velocity the sensor sees at its tip, by inner pipe diameter.

namespace flow {

// d in mm. The second model has its own fitted curve; the others interpolate a table. Diameters
// that are not numbers count as the smallest pipe.
float ProfileFactor(float diameter_mm, int device_type);

struct ProfilePoint {
  float diameter_mm;
  float factor;
};

inline constexpr int kProfilePointCount = 69;
extern const ProfilePoint kProfileTable[kProfilePointCount];

}  // namespace flow
