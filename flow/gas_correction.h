#pragma once
// The correction the sensor applies to its flow for the reference conditions and the gas, against
// the conditions and gas it was calibrated with.
#include "flow/flow_settings_record.h"

namespace flow {

// gas_correction = cal_pressure * reference_temperature * cal_gas_constant
//                 / (cal_temperature * gas_constant * reference_pressure) * gas_factor.
// Without a usable calibration (denominator not positive, or a quotient that is not a finite
// number) the conditions part counts as 1, so the sensor keeps measuring with the gas factor alone.
float GasCorrectionFactor(const FlowSettingsRecord& record);

}  // namespace flow
