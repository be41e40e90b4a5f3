#include "flow/gas_correction.h"

#include <cmath>

namespace flow {

float GasCorrectionFactor(const FlowSettingsRecord& r) {
  const float denominator = r.cal_temperature * r.gas_constant * r.reference_pressure;
  float factor = 1.0f;
  if (denominator > 0.0f) {
    const float q = r.cal_pressure * r.reference_temperature * r.cal_gas_constant / denominator;
    // An infinite calibration cell would otherwise be written back to the sensor as its factor.
    if (std::isfinite(q)) factor = q;
  }
  return factor * r.gas_factor;
}

}  // namespace flow
