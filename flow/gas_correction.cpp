#include "flow/gas_correction.h"

#include <cmath>

namespace flow {

float GasCorrectionFactor(const FlowSettingsRecord& r) {
  const float denominator = r.calTemperature * r.gasConstant * r.referencePressure;
  float factor = 1.0f;
  if (denominator > 0.0f) {
    const float q = r.calPressure * r.referenceTemperature * r.calGasConstant / denominator;
    // An infinite calibration cell would otherwise be written back to the sensor as its factor.
    if (std::isfinite(q)) factor = q;
  }
  return factor * r.gasFactor;
}

}  // namespace flow
