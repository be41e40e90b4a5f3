/*
 * Tests GasCorrectionFactor. By the expected values, it multiplies gas_factor by calibration
 * pressure, reference temperature and calibration gas constant over calibration temperature, gas
 * constant and reference pressure, and it returns gas_factor alone when those inputs are unusable.
 */
#include "flow/gas_correction.h"

#include <gtest/gtest.h>

#include <limits>

namespace flow {
namespace {

// Air calibrated at 293.15 K and referred to 273.15 K at equal pressure, so the factor is
// 273.15/293.15, about 0.9318.
FlowSettingsRecord Calibrated() {
  FlowSettingsRecord r;
  r.cal_temperature = 293.15f;
  r.cal_pressure = 1013.25f;
  r.cal_gas_constant = 287.0f;
  r.reference_temperature = 273.15f;
  r.reference_pressure = 1013.25f;
  r.gas_constant = 287.0f;
  r.gas_factor = 1.0f;
  return r;
}

TEST(GasCorrectionFactor, ConditionsAndGasFactor) {
  FlowSettingsRecord r = Calibrated();
  EXPECT_FLOAT_EQ(GasCorrectionFactor(r), 273.15f / 293.15f);

  r.gas_constant = 188.9f;
  r.gas_factor = 0.659f;
  EXPECT_FLOAT_EQ(GasCorrectionFactor(r),
                  1013.25f * 273.15f * 287.0f / (293.15f * 188.9f * 1013.25f) * 0.659f);

  r = Calibrated();
  r.reference_temperature = 293.15f;
  r.reference_pressure = 1000.0f;
  // Equal temperatures and gases leave only 1013.25/1000.
  EXPECT_FLOAT_EQ(GasCorrectionFactor(r), 1.01325f);
}

TEST(GasCorrectionFactor, NoUsableCalibrationLeavesTheGasFactor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    // A pointer to member lets each case spoil one field of an otherwise valid record.
    float FlowSettingsRecord::*field;
    float value;
  } cases[] = {
      {"cal_temperature 0", &FlowSettingsRecord::cal_temperature, 0.0f},
      {"cal_temperature negative", &FlowSettingsRecord::cal_temperature, -1.0f},
      {"gas_constant 0", &FlowSettingsRecord::gas_constant, 0.0f},
      {"reference_pressure 0", &FlowSettingsRecord::reference_pressure, 0.0f},
      {"reference_pressure negative", &FlowSettingsRecord::reference_pressure, -1013.0f},
      {"cal_temperature NaN", &FlowSettingsRecord::cal_temperature, nan},
      {"cal_pressure NaN", &FlowSettingsRecord::cal_pressure, nan},
      {"cal_pressure infinite", &FlowSettingsRecord::cal_pressure, inf},
      {"cal_gas_constant NaN", &FlowSettingsRecord::cal_gas_constant, nan},
  };
  for (const auto& c : cases) {
    FlowSettingsRecord r = Calibrated();
    r.gas_factor = 0.659f;
    r.*c.field = c.value;
    // Non-positive, NaN or infinite inputs leave the gas factor 0.659 unchanged, even an infinite
    // calibration pressure in the numerator.
    EXPECT_EQ(GasCorrectionFactor(r), 0.659f) << c.what;
  }
}

TEST(GasCorrectionFactor, ZeroCalibrationPressureIsAZeroFactor) {
  FlowSettingsRecord r = Calibrated();
  r.cal_pressure = 0.0f;
  // Zero calibration pressure is finite and sits in the numerator, so it is not rejected and the
  // product is 0.
  EXPECT_EQ(GasCorrectionFactor(r), 0.0f);
}

}  // namespace
}  // namespace flow
