#pragma once
// The maximum and minimum flow the sensor can measure in the chosen pipe, gas, conditions and
// unit, as the flow settings show them in 1005 and 1012 with the status line 1113.
#include <cstdint>
#include <string>

#include "flow/flow_at_velocity.h"

namespace flow {

// Flow-type byte of the second model (parameter memory 5).
namespace flow_type_bits {
inline constexpr uint8_t kFlow = 0x04;
inline constexpr uint8_t kDryAirFlow = 0x08;
inline constexpr uint8_t kFreeAirDelivery = 0x10;
inline constexpr uint8_t kActualFlow = 0x20;
inline constexpr uint8_t kSteam = 0x80;
// Bits 0, 1 and 6 belong to other functions and travel through unchanged.
inline constexpr uint8_t kOtherFunctions = 0x43;
}  // namespace flow_type_bits

enum class FlowType { kNone, kFlow, kDryAirFlow, kFreeAirDelivery, kActualFlow };

// The flow type a flow-type byte names; with several bits set the lowest counts.
FlowType FlowTypeFromByte(uint8_t flow_type_byte);

inline constexpr const char* kSteamConditionMessage = "Not fulfill steam condition !";

// Position of "Steam" in the second model's gas list; "Air" is at 0 in every list.
inline constexpr int kSteamListPosition = 12;
inline constexpr int kAirListPosition = 0;

// The lowest velocity the other models measure, m/s.
inline constexpr double kMinimumVelocityOtherModels = 0.3;

enum class FlowLimitStatus {
  kOk,
  kSteamConditionNotFulfilled,
  // A list position outside the gas list, or conditions that give no finite flow (a zero
  // pressure, temperature or maximum velocity): nothing is shown and nothing is stored.
  kNoResult,
};

// Only a kOk result goes into the record's maximum_flow and minimum_flow.
struct FlowLimits {
  FlowLimitStatus status = FlowLimitStatus::kNoResult;
  // -1 when there is no result, so the rescaling of an analog output refuses it.
  double maximum = -1.0;
  double minimum = -1.0;
  int decimals = 1;
  std::string maximum_text;       // 1005; empty without a result
  std::string minimum_text;       // 1012; empty without a result
  std::string status_text = " ";  // 1113
};

// Decimals the limits are shown with in a flow unit: 3 for kg/s and t/h, 2 for kg/min, else 1.
int FlowLimitDecimals(int flow_unit_code);

std::string FormatFlowLimit(double value, int decimals);

// `maximum_velocity` is the sensor's (float memory 120); `cut_off` is used by the second model
// only. The other models show standard flow whatever `flow_type` says.
FlowLimits ComputeFlowLimits(const FlowInputs& in, FlowType flow_type, float maximum_velocity,
                             float cut_off);

}  // namespace flow
