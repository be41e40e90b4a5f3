#pragma once
// The analog outputs with the switching output (alarm or pulse) as a plain record: the cells the
// "Analogue output / Alarm" dialog reads when it opens and writes on OK, the bits of their bytes,
// and the arithmetic of an output stage's scaling. No I/O: areas/analog_outputs_area reads and
// writes them.
#include <array>
#include <cstdint>

#include "flow/flow_settings_record.h"

namespace outputs {

// Output measurement bytes (output 1: bank 0 address 24; output 2: bank 8 address 62).
inline constexpr uint8_t kMeasureVelocity = 0x01;
inline constexpr uint8_t kMeasureFlow = 0x02;
inline constexpr uint8_t kMeasureTemperature = 0x04;
// In the output 2 byte: analog output 1 drives the loop passively.
inline constexpr uint8_t kOutput1Passive = 0x80;
// The measurement bits of output 2's byte, and the bits no control shows (kept as read).
inline constexpr uint8_t kOutput2MeasurementBits = 0x07;
inline constexpr uint8_t kOutput2UnshownBits = 0x78;

// Routing byte of the switching output (bank 8 address 95).
inline constexpr uint8_t kRouteFlow = 0x01;
inline constexpr uint8_t kRouteStandardCounter = 0x02;
inline constexpr uint8_t kRouteReverseCounter = 0x04;
inline constexpr uint8_t kRouteTemperature = 0x08;
inline constexpr uint8_t kRouteVelocity = 0x10;
inline constexpr uint8_t kRouteUp = 0x20;
inline constexpr uint8_t kRouteNoList = 0x40;  // with kRoutePulse clear: the list stays empty
inline constexpr uint8_t kRoutePulse = 0x80;

// Switching-output flags (bank 0 address 4); other bits travel through unchanged.
inline constexpr uint8_t kFlagsNoMode = 0x02;
inline constexpr uint8_t kFlagsReverseCounter = 0x04;
inline constexpr uint8_t kFlagsPer100 = 0x20;
inline constexpr uint8_t kFlagsPer10 = 0x40;

// A threshold on a counter is a whole number of consumption units in this range.
inline constexpr int64_t kMinCounterThreshold = 1;
inline constexpr int64_t kMaxCounterThreshold = 1999999999;

// The output stage's gain and offset for a scaling, and the converter codes for 4 mA and 20 mA.
struct OutputStage {
  float gain = 0.0f;
  float offset = 0.0f;
  uint16_t code_4ma = 0;
  uint16_t code_20ma = 0;
};

// The stage for the values `lo` at 4 mA and `hi` at 20 mA from the calibration currents I1, I2
// (mA) and the converter values D1, D2 that produced them. False when the gain is undefined
// (equal values at 4 and 20 mA, equal calibration currents) or a result is not a usable number;
// nothing may be written then.
bool ComputeOutputStage(float lo, float hi, float i1, float i2, float d1, float d2,
                        OutputStage& out);

// The area's cells. On the service models every field is a cell as read (the threshold and
// hysteresis as their bytes, so that a device float or a count goes back unchanged); the
// structured model keeps output 1 (measurement code, values at 4 and 20 mA) and the pulse divider.
struct AnalogOutputsRecord {
  float low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  uint8_t measurement1 = 0;
  uint8_t output2 = 0;  // output 2's measurement byte with kOutput1Passive
  uint8_t flags = 0;    // switching-output flags
  uint8_t routing = 0;
  std::array<uint8_t, 4> threshold{};   // a count on a counter alarm, a device float otherwise
  std::array<uint8_t, 4> hysteresis{};  // device float
  uint8_t structured_code = 0;          // structured model: output 1's measurement code
  uint8_t pulse_divider = 1;            // structured model: the output factor as read
};

// The position of the first set bit among the lowest `count` bits; -1 when none is set.
int FirstSetBit(uint8_t byte, int count);

// The flow at `maximum_velocity` (m/s) in the pipe and conditions of `record`, in the flow unit
// its unit flags name: the default 20 mA value of an output that carries flow.
float MaximumFlowInFlowUnit(const flow::FlowSettingsRecord& record, float maximum_velocity,
                            int device_type);

}  // namespace outputs
