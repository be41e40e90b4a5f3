#pragma once
// The measured values of the virtual sensor: a flow that swings slowly with a little noise,
// counters that integrate it, temperatures that drift, output currents that follow the scaling,
// the pressure cell of type 5 and the raw sensor signal in mV. All noise comes from the model's
// seeded generator, so the same requests at the same times give the same answers.
#include <cstdint>

#include "sim/model/sensor_model.h"

namespace sim {

// Moves the process on to `now_ms` (milliseconds on any clock that only goes forward).
void AdvanceLive(SensorModel& m, uint64_t now_ms);

// One measured-value channel in the sensor's own numbering for its device type.
struct ChannelReading {
  bool exists = false;
  bool is_counter = false;  // value carried as a 32-bit integer
  float value = 0.0f;       // when not a counter
  uint32_t counter = 0;     // when a counter
  uint8_t decimals = 0;
  uint8_t unit = 0;  // unit catalogue code
  uint8_t status = 0;
};

ChannelReading ReadSensorChannel(SensorModel& m, int channel);

// The four value bytes of a reading as the 'J' 0x02 and '5' commands carry them: counters as
// little-endian integers, everything else as device floats.
void ServiceValueBytes(const ChannelReading& r, uint8_t out[4]);
// The same for the structured channel read: counters as integers, others as IEEE singles.
void StructuredValueBytes(const ChannelReading& r, uint8_t out[4]);

// Derived quantities, also used by the command handlers.
double VelocityInUnit(SensorModel& m);  // in the velocity unit, sign of the flow direction
double FlowInUnit(SensorModel& m);      // in the flow unit, sign of the flow direction
double SensorSignalMv(SensorModel& m);
double ReferenceDensity(SensorModel& m);  // kg/m3 at reference conditions
// Factor from m3 at reference conditions to the consumption unit `code`.
double ConsumptionFactor(SensorModel& m, int code);
uint32_t StandardCounter(SensorModel& m);
uint32_t ReverseCounter(SensorModel& m);
void PresetStandardCounter(SensorModel& m, uint32_t value);
void PresetReverseCounter(SensorModel& m, uint32_t value);
// The unit codes the unit flag bytes select (velocity, flow, consumption).
void CurrentUnits(SensorModel& m, uint8_t& velocity, uint8_t& flow, uint8_t& consumption);

}  // namespace sim
