/*
 * Computes the virtual sensor's measured values from its memories and its process settings.
 * AdvanceLive is the clock: it integrates the counters in m3 and, once per measuring cycle, draws
 * new velocity, temperatures and pressure into m.live from the model's seeded generator. The read
 * functions derive everything else on demand from that live state and the current unit codes.
 * ReadSensorChannel maps the sensor's channel numbers onto those quantities per device type, and
 * the byte helpers encode a reading for the service or structured command sets.
 */
#include "sim/model/live_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/device_float.h"
#include "device/memory_map.h"
#include "units/unit_catalogue.h"

namespace sim {

namespace {

using namespace device;

constexpr double kPi = 3.14159265358979;
constexpr double kFeetPerMinutePerMetrePerSecond = 196.850394;
// The noise is refreshed at most this often; between refreshes a value stays put, as a real
// sensor's filtered output does between its measurement cycles.
constexpr uint64_t kMeasureCycleMs = 250;

// xorshift64*: small, fast and the same on every host.
double NextUniform(uint64_t& state) {
  // The three shift steps advance the state in place, so each call moves the caller's generator on
  // by one draw.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const uint64_t r = state * 0x2545F4914F6CDD1Dull;
  // r >> 11 keeps 53 bits, and dividing by 2^53 gives 0 up to just below 1; doubling and
  // subtracting 1 gives the half-open range -1 to 1.
  return static_cast<double>(r >> 11) / 9007199254740992.0 * 2.0 - 1.0;  // -1 .. 1
}

enum class Quantity {
  kNone,
  kSignal,
  kVelocity,
  kFlow,
  kStandardCounter,
  kReverseCounter,
  kMedium,
  kOutput1,
  kOutput2,
  kAmbient,
  kPressure,
  kSignedVelocity,
  kReverseVelocity,
  kReverseFlow,
  kZeroCounter,
  kZeroValue,
};

// Both tables have this many entries; a channel at or past it reads as no quantity.
constexpr int kChannelCount = 19;
using Q = Quantity;

// The sensor's own channel numbering, per device type (4, 5, 6).
constexpr Quantity kMainChannels[kChannelCount] = {
    Q::kSignal,         Q::kVelocity, Q::kFlow,      Q::kStandardCounter,
    Q::kReverseCounter, Q::kMedium,   Q::kOutput1,   Q::kOutput2,
    Q::kAmbient,        Q::kSignal,   Q::kZeroValue, Q::kZeroValue,
    Q::kZeroValue,      Q::kNone,     Q::kNone,      Q::kNone,
    Q::kNone,           Q::kNone,     Q::kNone};
// Used for type 5 only; for example, channel 0 is the pressure on type 5 but the raw signal on
// types 4 and 6.
constexpr Quantity kSecondChannels[kChannelCount] = {
    Q::kPressure,        Q::kVelocity,    Q::kFlow,           Q::kStandardCounter, Q::kMedium,
    Q::kReverseVelocity, Q::kReverseFlow, Q::kReverseCounter, Q::kZeroValue,       Q::kZeroCounter,
    Q::kZeroValue,       Q::kZeroCounter, Q::kOutput1,        Q::kSignedVelocity,  Q::kAmbient,
    Q::kSignal,          Q::kZeroValue,   Q::kZeroValue,      Q::kPressure};

// Any device type other than 5 falls back to the main table, and an out-of-range channel gives
// kNone, which ReadSensorChannel reports as not existing.
Quantity QuantityOf(const SensorModel& m, int channel) {
  if (channel < 0 || channel >= kChannelCount) return Q::kNone;
  return m.device_type == 5 ? kSecondChannels[channel] : kMainChannels[channel];
}

// The lowest set bit of `measurement` chooses the quantity: bit 0 velocity, then bit 1 flow, then
// bit 2 medium temperature; with none set the output sits at 4 mA.
double OutputCurrent(SensorModel& m, uint8_t measurement, const MemoryCell& lo_cell,
                     const MemoryCell& hi_cell) {
  double x;
  if (measurement & 0x01)
    x = std::fabs(VelocityInUnit(m));
  else if (measurement & 0x02)
    x = std::fabs(FlowInUnit(m));
  else if (measurement & 0x04)
    x = m.live.medium_c;
  else
    return 4.0;
  const double lo = CellFloat(m, lo_cell), hi = CellFloat(m, hi_cell);
  // Written as a negation so a NaN span also falls back to 4 mA instead of dividing by it.
  if (!(std::fabs(hi - lo) > 1e-9)) return 4.0;
  // Linear 4 to 20 mA over lo..hi: with lo 0, hi 20 and a velocity of 6, the result is 4 + 16 *
  // 0.3 = 8.8 mA.
  const double ma = 4.0 + 16.0 * (x - lo) / (hi - lo);
  return std::clamp(ma, 3.8, 20.5);  // the output stage's saturation limits
}

// Decimals shown for a flow reading: 3 for kg/s, 2 for kg/min, 1 for every other unit.
uint8_t FlowDecimals(uint8_t flow_code) {
  if (flow_code == flow::unit::kKilogramPerSecond) return 3;
  if (flow_code == flow::unit::kKilogramPerMinute) return 2;
  return 1;
}

bool FlowsForward(const SensorModel& m) {
  return !m.process.reverse_flow;
}

}  // namespace

// The first call only fixes the time origin; velocity stays 0 until the first cycle boundary after
// it is crossed.
void AdvanceLive(SensorModel& m, uint64_t now_ms) {
  LiveState& s = m.live;
  if (!s.started) {
    s.started = true;
    s.origin_ms = now_ms;
    s.last_ms = now_ms;
    return;
  }
  // A clock that stands still or steps back adds no time.
  if (now_ms <= s.last_ms) return;
  // Integrate the counters with the velocity held over the interval, then measure anew once per
  // measuring cycle.
  const uint64_t dt_ms = now_ms - s.last_ms;
  const double area_m2 = CellFloat(m, floatmem::kPipeCrossSection) * 1e-6;
  double profile = CellFloat(m, floatmem::kProfileFactor);
  if (!(profile > 0.3 && profile < 1.2)) profile = 0.82;
  // Uses the velocity from the previous measurement: 6 m/s through 10000 mm2 (0.01 m2) with
  // profile 0.82 over 1000 ms adds 0.0492 m3.
  const double m3 = std::max(0.0, s.velocity_ms) * area_m2 * profile * (dt_ms / 1000.0);
  if (FlowsForward(m))
    s.standard_m3 += m3;
  else
    s.reverse_m3 += m3;
  s.run_ms += dt_ms;
  // With the origin at 0, an advance from 240 ms to 260 ms gives cycles 0 and 1, so one new
  // measurement; a long gap that spans many cycles still yields only one.
  const uint64_t cycles_before = (s.last_ms - s.origin_ms) / kMeasureCycleMs;
  const uint64_t cycles_after = (now_ms - s.origin_ms) / kMeasureCycleMs;
  s.last_ms = now_ms;
  if (cycles_after != cycles_before) {
    const double t = (now_ms - s.origin_ms) / 1000.0;
    const ProcessSettings& p = m.process;
    const double swing = 1.0 + p.swing_fraction * std::sin(2 * kPi * t / p.swing_period_s);
    // The velocity never goes negative; the flow direction comes from the process settings, not
    // from its sign.
    s.velocity_ms = std::max(0.0, p.nominal_velocity_ms * swing + p.noise_ms * NextUniform(s.rng));
    s.medium_c = p.medium_c + 0.4 * std::sin(2 * kPi * t / 600.0) + 0.05 * NextUniform(s.rng);
    s.ambient_c = p.ambient_c + 0.3 * std::sin(2 * kPi * t / 900.0) + 0.05 * NextUniform(s.rng);
    s.pressure_bar = p.pressure_bar + 0.0008 * NextUniform(s.rng);
  }
  // Hours since the last reset and operating hours follow the running time.
  const uint32_t hours = static_cast<uint32_t>(s.run_ms / 3600000);
  // Whole hours only: 5399999 ms of running gives 1.
  WriteU32(&m.runtime[runtime::kHoursSinceReset.address], hours);
  m.runtime[runtime::kFlowDirection.address] = FlowsForward(m) ? 0x01 : 0x00;
}

// Type 6 reads the codes the structured command set stored; types 4 and 5 decode them from the two
// unit flag bytes each time.
void CurrentUnits(SensorModel& m, uint8_t& velocity, uint8_t& flow_code, uint8_t& consumption) {
  if (m.device_type == 6) {
    velocity = m.unit_codes[0];
    flow_code = m.unit_codes[1];
    consumption = m.unit_codes[2];
    return;
  }
  const flow::UnitCodes u =
      flow::UnitCodesFromFlags(CellByte(m, param::kUnitFlagsA), CellByte(m, param::kUnitFlagsB));
  velocity = u.velocity;
  flow_code = u.flow;
  consumption = u.consumption;
}

double ReferenceDensity(SensorModel& m) {
  const double p = CellFloat(m, floatmem::kReferencePressure);
  const double t = CellFloat(m, floatmem::kReferenceTemperature);
  const double r = CellFloat(m, floatmem::kGasConstant);
  // Falls back to 1.293 when a reference value is missing, out of range or NaN. Otherwise, for
  // example, 1013.25, 287.1 and 273.15 give 101325 / 78421.4 = 1.292.
  if (!(t > 1.0 && r > 0.5 && p > 0.0)) return 1.293;
  return p * 100.0 / (r * t);
}

double VelocityInUnit(SensorModel& m) {
  uint8_t vel, fl, co;
  CurrentUnits(m, vel, fl, co);
  double v = m.live.velocity_ms;
  // Only the two feet-per-minute codes convert (6 m/s becomes 1181.1); every other velocity code
  // gets the value in m/s.
  if (vel == flow::unit::kFeetPerMinute || vel == flow::unit::kNormFeetPerMinute)
    v *= kFeetPerMinutePerMetrePerSecond;
  return FlowsForward(m) ? v : -v;
}

double FlowInUnit(SensorModel& m) {
  uint8_t vel, fl, co;
  CurrentUnits(m, vel, fl, co);
  const double area_m2 = CellFloat(m, floatmem::kPipeCrossSection) * 1e-6;
  double profile = CellFloat(m, floatmem::kProfileFactor);
  if (!(profile > 0.3 && profile < 1.2)) profile = 0.82;
  // 6 m/s through 0.01 m2 with profile 0.82 gives 177.12 m3/h before the unit factor.
  const double m3h = m.live.velocity_ms * area_m2 * profile * 3600.0;
  const double f = m3h * flow::FlowUnitFactor(fl, ReferenceDensity(m));
  return FlowsForward(m) ? f : -f;
}

double SensorSignalMv(SensorModel& m) {
  const double u0 = CellDeviceFloat(m, param::kZeroSignalU0);
  const double u1 = CellDeviceFloat(m, param::kUpperSignalU1);
  double vmax = CellFloat(m, floatmem::kMaximumVelocity);
  if (!(vmax > 1.0)) vmax = 80.0;
  // The signal rises with the square root of the velocity's share of vmax: 20 m/s of 80 gives
  // share 0.5, halfway between U0 and U1.
  const double share = std::sqrt(std::clamp(m.live.velocity_ms / vmax, 0.0, 1.0));
  return u0 + (u1 - u0) * share;
}

// The mass units scale by the reference density, so a kilogram counter follows later changes to
// the reference pressure, temperature or gas constant.
double ConsumptionFactor(SensorModel& m, int code) {
  switch (code) {
    case flow::unit::kLitre:
    case flow::unit::kNormLitre:
      return 1000.0;
    case flow::unit::kCubicFeet:
    case flow::unit::kNormCubicFeet:
      return 35.3146667;
    case flow::unit::kKilogram:
      return ReferenceDensity(m);
    case flow::unit::kTonne:
      return ReferenceDensity(m) / 1000.0;
    case flow::unit::kPound:
      return ReferenceDensity(m) * 2.204622621849;
    default:
      return 1.0;
  }
}

namespace {

uint32_t CounterOf(SensorModel& m, double m3) {
  uint8_t vel, fl, co;
  CurrentUnits(m, vel, fl, co);
  const double v = m3 * ConsumptionFactor(m, co);
  // Negative values count as 0; the fraction is dropped and the count wraps at 2^32. For example,
  // 1.2345 m3 in litres reads 1234.
  return static_cast<uint32_t>(std::fmod(std::max(0.0, v), 4294967296.0));
}

// The counters are kept in m3, so a preset value is converted back with the unit in force now; a
// later unit change rescales the reading rather than keeping the raw number.
double M3Of(SensorModel& m, uint32_t value) {
  uint8_t vel, fl, co;
  CurrentUnits(m, vel, fl, co);
  return value / ConsumptionFactor(m, co);
}

}  // namespace

uint32_t StandardCounter(SensorModel& m) {
  return CounterOf(m, m.live.standard_m3);
}

uint32_t ReverseCounter(SensorModel& m) {
  return CounterOf(m, m.live.reverse_m3);
}

void PresetStandardCounter(SensorModel& m, uint32_t value) {
  m.live.standard_m3 = M3Of(m, value);
}

void PresetReverseCounter(SensorModel& m, uint32_t value) {
  m.live.reverse_m3 = M3Of(m, value);
}

ChannelReading ReadSensorChannel(SensorModel& m, int channel) {
  ChannelReading r;
  uint8_t vel, fl, co;
  CurrentUnits(m, vel, fl, co);
  const bool forward = FlowsForward(m);
  // Every channel exists unless it maps to kNone; kZeroValue and kZeroCounter exist and read 0
  // with unit 0 and no decimals.
  r.exists = true;
  switch (QuantityOf(m, channel)) {
    case Q::kNone:
      r.exists = false;
      break;
    case Q::kSignal:
      r.value = static_cast<float>(SensorSignalMv(m));
      r.decimals = 2;
      r.unit = flow::unit::kMillivolt;
      break;
    case Q::kVelocity:
      // Type 5 reports each direction on its own channels; the others report the magnitude and
      // the direction apart.
      r.value =
          static_cast<float>(m.device_type == 5 && !forward ? 0.0 : std::fabs(VelocityInUnit(m)));
      r.decimals = 2;
      r.unit = vel;
      break;
    case Q::kFlow:
      // On type 5 the forward channels read 0 while the flow reverses, and the reverse channels
      // carry the magnitude.
      r.value = static_cast<float>(m.device_type == 5 && !forward ? 0.0 : std::fabs(FlowInUnit(m)));
      r.decimals = FlowDecimals(fl);
      r.unit = fl;
      break;
    case Q::kReverseVelocity:
      r.value = static_cast<float>(forward ? 0.0 : std::fabs(VelocityInUnit(m)));
      r.decimals = 2;
      r.unit = vel;
      break;
    case Q::kReverseFlow:
      r.value = static_cast<float>(forward ? 0.0 : std::fabs(FlowInUnit(m)));
      r.decimals = FlowDecimals(fl);
      r.unit = fl;
      break;
    case Q::kSignedVelocity:
      r.value = static_cast<float>(VelocityInUnit(m));
      r.decimals = 2;
      r.unit = vel;
      break;
    case Q::kStandardCounter:
      r.is_counter = true;
      r.counter = StandardCounter(m);
      r.unit = co;
      break;
    case Q::kReverseCounter:
      r.is_counter = true;
      r.counter = ReverseCounter(m);
      r.unit = co;
      break;
    case Q::kZeroCounter:
      r.is_counter = true;
      break;
    case Q::kMedium:
      r.value = static_cast<float>(m.live.medium_c);
      r.decimals = 1;
      r.unit = flow::unit::kCelsius;
      break;
    case Q::kAmbient:
      r.value = static_cast<float>(m.live.ambient_c);
      r.decimals = 1;
      r.unit = flow::unit::kCelsius;
      break;
    case Q::kOutput1:
      r.value = static_cast<float>(OutputCurrent(m, CellByte(m, param::kOutput1Measurement),
                                                 param::kScaleLow, param::kScaleHigh));
      r.decimals = 1;
      r.unit = flow::unit::kMilliampere;
      break;
    case Q::kOutput2:
      // Only the low three bits select the measurement for output 2.
      r.value = static_cast<float>(OutputCurrent(m, CellByte(m, reg::kOutput2Measurement) & 0x07,
                                                 reg::kOutput2ScaleLow, reg::kOutput2ScaleHigh));
      r.decimals = 1;
      r.unit = flow::unit::kMilliampere;
      break;
    case Q::kPressure: {
      const uint8_t* off = CellBytes(m, reg::kPressureOffset);
      // A first offset byte of 0xFF counts as no offset stored.
      const double offset = off[0] == 0xFF ? 0.0 : CellFloat(m, reg::kPressureOffset);
      r.value = static_cast<float>(m.live.pressure_bar - offset);
      r.decimals = 3;
      r.unit = 38;  // bar
      break;
    }
    case Q::kZeroValue:
      break;
  }
  return r;
}

void ServiceValueBytes(const ChannelReading& r, uint8_t out[4]) {
  if (r.is_counter) {
    WriteU32(out, r.counter);
    return;
  }
  // Counters keep their exact integer; only floats go through the device float packing.
  const DeviceFloatBytes b = PackDeviceFloat(r.value);
  std::memcpy(out, b.data(), 4);
}

void StructuredValueBytes(const ChannelReading& r, uint8_t out[4]) {
  if (r.is_counter)
    WriteU32(out, r.counter);
  else
    WriteFloatLE(out, r.value);
}

}  // namespace sim
