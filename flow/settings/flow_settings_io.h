#pragma once
// Reading and writing the sensor's flow settings record. The service models keep the fields in
// named memory cells; the structured model supplies and takes them through its command set.
#include <cstdint>

#include "device/device_context.h"
#include "flow/flow_at_velocity.h"
#include "flow/flow_settings_record.h"

namespace flow {

// Results of the flow settings read and write. The structured model gives one code per step, so
// that a failure can be traced to the request that failed; the service models give kStepFailed
// for any failing step. The numbers are the ones messages show ("code N"); no device type has a
// number of its own (it once shared 22 with the filter grade step).
enum class [[nodiscard]] SettingsResult : int32_t{
    kOk = 0,
    kStepFailed = 11,
    kFlowUnitFailed = 15,
    kVelocityUnitFailed = 16,
    kConsumptionUnitFailed = 17,
    kReferenceTemperatureFailed = 18,
    kReferencePressureFailed = 19,
    kGasConstantFailed = 20,
    kPipeDiameterFailed = 21,
    kFilterGradeFailed = 22,
    kOverPressureFailed = 23,
    kUserSlopeFailed = 24,
    kTemperatureCompensationFailed = 25,
    kTemperatureCoefficientFailed = 26,
    kCalibrationGasFailed = 27,
    kCalibrationConditionsFailed = 28,
    // No supported device type has been identified.
    kNoDeviceType = 29,
};
namespace flow_io {
using enum SettingsResult;
}  // namespace flow_io

constexpr int32_t Code(SettingsResult r) {
  return static_cast<int32_t>(r);
}

// Reads the record from the identified sensor: kOk, kStepFailed (service models: the first
// failing read ends it), a step's code (structured model) or kNoDeviceType. Fields
// a read does not supply are left as they were. The structured model keeps unit codes rather than
// flag bytes: the flag bytes are derived from them, so the record reads the same for every model.
SettingsResult ReadFlowSettings(device::DeviceContext& ctx, FlowSettingsRecord& record);

// Works out the values the service models store beside the settings (gas_correction,
// flow_per_velocity, mass_factor) from the record, as the write does.
void DeriveStoredValues(FlowSettingsRecord& record);

// Writes the record (and stores the values it derives: gas_correction, flow_per_velocity,
// mass_factor; on the structured model reference_temperature is left in kelvin). kOk, a failure
// code as above.
SettingsResult WriteFlowSettings(device::DeviceContext& ctx, FlowSettingsRecord& record);

// The unit flag bytes that name a flow unit code and consumption unit code, as the flow
// settings set them; `flags_b` keeps its bits other than the unit bits.
void UnitFlagsFromCodes(int flow_code, int consumption_code, uint8_t& flags_a, uint8_t& flags_b);

}  // namespace flow
