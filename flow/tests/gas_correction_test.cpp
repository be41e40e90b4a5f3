#include "flow/gas_correction.h"

#include <gtest/gtest.h>

#include <limits>

namespace flow {
namespace {

FlowSettingsRecord Calibrated() {
  FlowSettingsRecord r;
  r.calTemperature = 293.15f;
  r.calPressure = 1013.25f;
  r.calGasConstant = 287.0f;
  r.referenceTemperature = 273.15f;
  r.referencePressure = 1013.25f;
  r.gasConstant = 287.0f;
  r.gasFactor = 1.0f;
  return r;
}

TEST(GasCorrectionFactor, ConditionsAndGasFactor) {
  FlowSettingsRecord r = Calibrated();
  EXPECT_FLOAT_EQ(GasCorrectionFactor(r), 273.15f / 293.15f);

  r.gasConstant = 188.9f;
  r.gasFactor = 0.659f;
  EXPECT_FLOAT_EQ(GasCorrectionFactor(r),
                  1013.25f * 273.15f * 287.0f / (293.15f * 188.9f * 1013.25f) * 0.659f);

  r = Calibrated();
  r.referenceTemperature = 293.15f;
  r.referencePressure = 1000.0f;
  EXPECT_FLOAT_EQ(GasCorrectionFactor(r), 1.01325f);
}

TEST(GasCorrectionFactor, NoUsableCalibrationLeavesTheGasFactor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float FlowSettingsRecord::*field;
    float value;
  } cases[] = {
      {"calTemperature 0", &FlowSettingsRecord::calTemperature, 0.0f},
      {"calTemperature negative", &FlowSettingsRecord::calTemperature, -1.0f},
      {"gasConstant 0", &FlowSettingsRecord::gasConstant, 0.0f},
      {"referencePressure 0", &FlowSettingsRecord::referencePressure, 0.0f},
      {"referencePressure negative", &FlowSettingsRecord::referencePressure, -1013.0f},
      {"calTemperature NaN", &FlowSettingsRecord::calTemperature, nan},
      {"calPressure NaN", &FlowSettingsRecord::calPressure, nan},
      {"calPressure infinite", &FlowSettingsRecord::calPressure, inf},
      {"calGasConstant NaN", &FlowSettingsRecord::calGasConstant, nan},
  };
  for (const auto& c : cases) {
    FlowSettingsRecord r = Calibrated();
    r.gasFactor = 0.659f;
    r.*c.field = c.value;
    EXPECT_EQ(GasCorrectionFactor(r), 0.659f) << c.what;
  }
}

TEST(GasCorrectionFactor, ZeroCalibrationPressureIsAZeroFactor) {
  FlowSettingsRecord r = Calibrated();
  r.calPressure = 0.0f;
  EXPECT_EQ(GasCorrectionFactor(r), 0.0f);
}

}  // namespace
}  // namespace flow
