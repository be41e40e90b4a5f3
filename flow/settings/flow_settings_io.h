#pragma once
// Reading and writing the sensor's flow settings record. The service models keep the fields in
// named memory cells; the structured model supplies and takes them through its command set.
#include "device/device_context.h"
#include "flow/flow_at_velocity.h"
#include "flow/flow_settings_record.h"

namespace flow {

// Result codes of the structured model's steps, one per step so a failure can be traced to the
// request that failed. The service models give device::kStepFailed for any failing step.
namespace flow_io {
inline constexpr int kFlowUnitFailed = 15;
inline constexpr int kVelocityUnitFailed = 16;
inline constexpr int kConsumptionUnitFailed = 17;
inline constexpr int kReferenceTemperatureFailed = 18;
inline constexpr int kReferencePressureFailed = 19;
inline constexpr int kGasConstantFailed = 20;
inline constexpr int kPipeDiameterFailed = 21;
inline constexpr int kFilterGradeFailed = 22;
inline constexpr int kOverPressureFailed = 23;
inline constexpr int kUserSlopeFailed = 24;
inline constexpr int kTemperatureCompensationFailed = 25;
inline constexpr int kTemperatureCoefficientFailed = 26;
inline constexpr int kCalibrationGasFailed = 27;
inline constexpr int kCalibrationConditionsFailed = 28;
}  // namespace flow_io

// Reads the record from the identified sensor: 0, device::kStepFailed (service models: the
// first failing read ends it), a flow_io code (structured model) or device::kNoDeviceType. Fields
// a read does not supply are left as they were. The structured model keeps unit codes rather than
// flag bytes: the flag bytes are derived from them, so the record reads the same for every model.
int ReadFlowSettings(device::DeviceContext& ctx, FlowSettingsRecord& record);

// Works out the values the service models store beside the settings (gas_correction,
// flow_per_velocity, mass_factor) from the record, as the write does.
void DeriveStoredValues(FlowSettingsRecord& record);

// Writes the record (and stores the values it derives: gas_correction, flow_per_velocity,
// mass_factor; on the structured model reference_temperature is left in kelvin). 0, a failure code
// as above.
int WriteFlowSettings(device::DeviceContext& ctx, FlowSettingsRecord& record);

// The unit flag bytes that name a flow unit code and consumption unit code, as the flow
// settings set them; `flags_b` keeps its bits other than the unit bits.
void UnitFlagsFromCodes(int flow_code, int consumption_code, uint8_t& flags_a, uint8_t& flags_b);

}  // namespace flow
