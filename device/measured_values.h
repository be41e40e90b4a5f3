#pragma once
// Measured values by program channel, consumption counters, the unit selection, the flow
// direction, the analog output scale and the reads of the main window's poll.
#include <bit>
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"

namespace device {

struct ChannelValue {
  // An IEEE single, or the 32-bit counter of the counter channels.
  uint32_t bits = 0;
  int32_t decimals = 0;  // 0 to 5
  int32_t unit = 0;      // unit catalogue code
  int32_t status = 0;
  float AsFloat() const { return std::bit_cast<float>(bits); }
  uint32_t AsCounter() const { return bits; }
};

struct CounterValue {
  uint32_t value = 0;
  uint8_t status = 0;
  uint16_t unit_word = 0;  // low byte: unit code
};

// Program channels.
namespace channel {
inline constexpr int kSensorOutput = 0;  // pressure on the second model
inline constexpr int kVelocity = 1;
inline constexpr int kFlow = 2;
inline constexpr int kCounterStandard = 3;
inline constexpr int kCounterReverse = 4;
inline constexpr int kMediumTemperature = 5;
inline constexpr int kAnalogOutput1 = 6;
inline constexpr int kAnalogOutput2 = 7;
inline constexpr int kAmbientTemperature = 8;
inline constexpr int kZeroCalibrationStructured = 9;
inline constexpr int kVelocityReverse = 13;  // second model only
inline constexpr int kFlowReverse = 14;      // second model only
inline constexpr int kPressure = 18;         // second model only
}  // namespace channel

// The sensor channel the second model serves a program channel on; -1 when it has none.
int SecondModelSensorChannel(int program_channel);

Result ReadChannel(DeviceContext& ctx, int program_channel, ChannelValue& out);
// True when `code`, the result of one exchange with the sensor (a command or the Bluetooth
// heartbeat), says that nothing came back at all, rather than a refusal or a damaged reply.
bool NothingCameBack(Result code);
// Selector 3: standard counter, 4: reverse counter.
Result ReadConsumption(DeviceContext& ctx, int selector, CounterValue& out);
// The quick reads of the zero-flow calibration: 0 sensor signal (mV), 1 velocity, 2 flow,
// 3 standard counter.
Result ReadQuickValue(DeviceContext& ctx, int selector, ChannelValue& out);
// Reads the unit flags (or the structured units), updates the unit selection and gives the
// unit of the analog output (not set for the structured model).
Result ReadOutputUnits(DeviceContext& ctx, int& output_unit);
void GetUnitSelection(const DeviceContext& ctx, int& velocity, int& flow, int& consumption);
// ReadOutputUnits and then ReadFlowDirection; the result of the first.
Result RefreshOutputUnits(DeviceContext& ctx);
// Bit 0 set: standard direction. Main model only.
Result ReadFlowDirection(DeviceContext& ctx, uint8_t& direction);
// The measured values at 4 mA and at 20 mA of analog output 1.
Result ReadScale(DeviceContext& ctx, float& low, float& high);

// The main window's poll: velocity and flow, with the second model's reverse direction shown
// negated, and both consumption counters (the structured model has only the standard one).
// `first_unanswered` (may be null) is set when the sensor sent nothing at all to the first
// request; the read then ends there.
Result ReadPollVelocityAndFlow(DeviceContext& ctx, ChannelValue& velocity, ChannelValue& flow,
                               bool* first_unanswered = nullptr);
Result ReadPollCounters(DeviceContext& ctx, CounterValue& standard, CounterValue& reverse);

}  // namespace device
