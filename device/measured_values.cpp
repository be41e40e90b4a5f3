/*
 * Reads the sensor's measured values, counters, units, output scale and flow direction, choosing
 * the exchange by ctx.device_type. There are three paths: the main model, the second model and the
 * structured model. On the first two, a program channel becomes a sensor channel (the same number,
 * or the second-model table). It is read with ReadChannelValue and decoded as a counter or a
 * device float. Its decimals and unit come from a fixed unit word or from ReadChannelUnit. The
 * structured model returns value, decimals, unit and status in one structured exchange.
 * ReadOutputUnits writes ctx.units, which the quick reads take their units from, and the two poll
 * functions combine these reads.
 */
#include "device/measured_values.h"

#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/structured_transaction.h"
#include "transport/codes.h"
#include "units/unit_catalogue.h"

namespace device {
namespace {

// Unit words the sensor is not asked for: temperatures in C and currents in mA, one decimal.
constexpr uint16_t kUnitWordCelsius = 0x0101;
constexpr uint16_t kUnitWordMilliampere = 0x012C;

// Counter channels carry a 32-bit integer instead of a device float. Numbers are sensor channels:
// 3 and 4 on the main model, otherwise 3, 7, 9 and 11. So second-model program channel 4, which
// maps to sensor 7, reads as a counter.
bool IsCounterChannel(int type, int sensor_channel) {
  if (type == kDeviceTypeMain) return sensor_channel == 3 || sensor_channel == 4;
  return sensor_channel == 3 || sensor_channel == 7 || sensor_channel == 9 || sensor_channel == 11;
}

// Sensor channels whose unit word is known, so ReadChannelUnit is skipped; -1 means ask the
// sensor. The high byte becomes the decimals and the low byte the unit code, as split at the end
// of ReadChannelNoting.
int FixedUnitWord(int sensor_channel) {
  switch (sensor_channel) {
    case 4:
    case 5:
    case 8:
    case 14:
      return kUnitWordCelsius;
    case 6:
    case 7:
    case 12:
      return kUnitWordMilliampere;
    default:
      return -1;
  }
}

// The structured read of one channel: value, decimals, unit, status.
Result ReadStructuredChannel(DeviceContext& ctx, int channel, uint8_t data[7]) {
  // One channel, count 1. Reply bytes 0 to 3 are the value (read with ReadU32), then decimals,
  // unit and status at 4, 5 and 6.
  return StructuredTransaction(ctx, MakeReadChannelsRequest(static_cast<uint8_t>(channel), 1), data,
                               7);
}

Result ReadParameterByte(DeviceContext& ctx, const MemoryCell& cell, uint8_t& out) {
  return ReadParameters(ctx, cell.address, 1, &out);
}

}  // namespace

bool NothingCameBack(Result code) {
  // Service commands turn a silent receive into kNoReply; the heartbeat and the structured set
  // pass the transport's own code on, and a Bluetooth link that stayed silent through its
  // reconnects is lost.
  return code == kNoReply || code == kTransportNoReply || code == kBluetoothLost;
}

int SecondModelSensorChannel(int program_channel) {
  // Indexed by program channel 0 to 14. Program channels 5 and 12 both land on sensor 4, 6 and 7
  // both on sensor 12, and the reverse channels 13 and 14 on sensors 5 and 6.
  static constexpr int kMap[15] = {0, 1, 2, 3, 7, 4, 12, 12, 14, 15, 16, 17, 4, 5, 6};
  // Pressure is tested before the range check because 18 lies outside the table.
  if (program_channel == channel::kPressure) return 18;
  if (program_channel < 0 || program_channel > 14) return -1;
  return kMap[program_channel];
}

namespace {

// ReadChannel; `first_unanswered` is set when its first exchange got nothing back.
Result ReadChannelNoting(DeviceContext& ctx, int c, ChannelValue& out, bool& first_unanswered) {
  const int type = ctx.device_type;
  // On the main model, program and sensor channel numbers are the same.
  int sensor_channel = c;
  switch (type) {
    case kDeviceTypeMain:
      if (c < 0 || c > 12) return kOutOfRange;
      break;
    case kDeviceTypeSecond:
      sensor_channel = SecondModelSensorChannel(c);
      if (sensor_channel < 0) return kOutOfRange;
      break;
    case kDeviceTypeStructured: {
      if (c < 0 || c > 12) return kOutOfRange;
      uint8_t data[7];
      Result code = ReadStructuredChannel(ctx, c, data);
      // Set before the code check, so the caller learns of silence even though the failure is
      // returned.
      first_unanswered = NothingCameBack(code);
      if (code != kOk) return code;
      out.bits = ReadU32(data);
      out.decimals = data[4];
      out.unit = data[5];
      out.status = data[6];
      return kOk;
    }
    default:
      return kNoDeviceType;
  }

  uint8_t value[4];
  uint8_t status = 0;
  Result code = ReadChannelValue(ctx, static_cast<uint8_t>(sensor_channel), value, status);
  first_unanswered = NothingCameBack(code);
  if (code != kOk) return code;
  out.bits = IsCounterChannel(type, sensor_channel) ? ReadU32(value) : UnpackDeviceFloatBits(value);
  out.status = status;

  int unit_word = 0;
  // Fixed words and ReadChannelUnit apply to every main-model channel but only to second-model
  // sensor channels up to 5. Higher second-model channels keep unit word 0, which gives decimals 0
  // and unit 0. Example: second-model program channel 4 goes to sensor 7, a counter, with unit 0.
  if (type == kDeviceTypeMain || sensor_channel <= 5) {
    unit_word = FixedUnitWord(sensor_channel);
    if (unit_word < 0) {
      uint16_t word = 0;
      code = ReadChannelUnit(ctx, static_cast<uint8_t>(sensor_channel), word);
      // On a unit-read failure, out.bits and out.status are already written.
      if (code != kOk) return code;
      unit_word = word;
    }
  }
  out.decimals = (unit_word >> 8) & 0xFF;
  out.unit = unit_word & 0xFF;
  return kOk;
}

}  // namespace

// The public form, which discards the silence flag.
Result ReadChannel(DeviceContext& ctx, int c, ChannelValue& out) {
  bool first_unanswered = false;
  return ReadChannelNoting(ctx, c, out, first_unanswered);
}

Result ReadConsumption(DeviceContext& ctx, int selector, CounterValue& out) {
  int sensor_channel = selector;
  switch (ctx.device_type) {
    case kDeviceTypeMain:
      if (selector != 3 && selector != 4) return kBadCounterSelector;
      break;
    case kDeviceTypeSecond:
      // Selector 4 maps to sensor channel 7; any other selector passes through unchecked except
      // for the range test below.
      sensor_channel = selector == 4 ? 7 : selector;
      break;
    case kDeviceTypeStructured: {
      uint8_t data[7];
      // Any selector other than 3 reads channel 4. unit_word gets only the unit byte; the decimals
      // byte data[4] is not kept.
      Result code = ReadStructuredChannel(ctx, selector == 3 ? 3 : 4, data);
      if (code != kOk) return code;
      out.value = ReadU32(data);
      out.status = data[6];
      out.unit_word = data[5];
      return kOk;
    }
    default:
      // An unidentified sensor is read as the main model, without the selector check.
      break;
  }
  // Keeps the narrowing to uint8_t from wrapping, e.g. 260 would otherwise become channel 4.
  if (sensor_channel < 0 || sensor_channel > 255) return kOutOfRange;
  uint8_t value[4];
  uint8_t status = 0;
  Result code = ReadChannelValue(ctx, static_cast<uint8_t>(sensor_channel), value, status);
  if (code != kOk) return code;
  out.value = ReadU32(value);
  out.status = status;
  uint16_t word = 0;
  code = ReadChannelUnit(ctx, static_cast<uint8_t>(sensor_channel), word);
  // value and status are already set when the unit read fails, and that failure code is returned.
  if (code == kOk) out.unit_word = word;
  return code;
}

Result ReadQuickValue(DeviceContext& ctx, int k, ChannelValue& out) {
  if (k < 0 || k > 3) return kOutOfRange;
  uint8_t value[4];
  Result code = ReadChannelQuick(ctx, static_cast<uint8_t>(k), value);
  if (code != kOk) return code;
  ChannelValue v;
  switch (k) {
    case 0:
      v.bits = UnpackDeviceFloatBits(value);
      v.decimals = 2;
      v.unit = flow::unit::kMillivolt;
      break;
    case 1:
      v.bits = UnpackDeviceFloatBits(value);
      v.decimals = 1;
      v.unit = ctx.units.velocity;
      break;
    case 2:
      v.bits = UnpackDeviceFloatBits(value);
      v.unit = ctx.units.flow;
      // kg/s shows 3 decimals, kg/min 2, and every other flow unit 1.
      v.decimals = v.unit == flow::unit::kKilogramPerSecond   ? 3
                   : v.unit == flow::unit::kKilogramPerMinute ? 2
                                                              : 1;
      break;
    case 3:
      // The counter arrives as an integer; it is converted to float and its bits stored, so
      // AsFloat works on every quick value.
      v.bits = std::bit_cast<uint32_t>(static_cast<float>(ReadU32(value)));
      v.decimals = 0;
      v.unit = ctx.units.consumption;
      break;
  }
  // Quick reads carry no status. out is assigned only on success.
  v.status = 0;
  out = v;
  return kOk;
}

Result ReadOutputUnits(DeviceContext& ctx, int& output_unit) {
  switch (ctx.device_type) {
    case kDeviceTypeStructured: {
      // All three structured reads are attempted even if one fails, and each unit is stored only
      // when its own read succeeded. output_unit is not touched on this path.
      uint8_t flow_unit[4] = {}, velocity[4] = {}, consumption[4] = {};
      const Result a = StructuredRead(ctx, structured::kReadFlowUnit, flow_unit, 4);
      const Result b = StructuredRead(ctx, structured::kReadVelocityUnit, velocity, 4);
      const Result c = StructuredRead(ctx, structured::kReadConsumptionUnit, consumption, 4);
      if (a == kOk) ctx.units.flow = flow_unit[0];
      if (b == kOk) ctx.units.velocity = velocity[0];
      if (c == kOk) ctx.units.consumption = consumption[0];
      FirstFailure result;
      result.Add(a);
      result.Add(b);
      result.Add(c);
      return result.result();
    }
    case kDeviceTypeMain:
    case kDeviceTypeSecond: {
      uint8_t flags_a = 0, flags_b = 0, output_flags = 0;
      // Three reads, one after the other, in this order.
      FirstFailure code;
      code.Add(ReadParameterByte(ctx, param::kUnitFlagsA, flags_a));
      code.Add(ReadParameterByte(ctx, param::kUnitFlagsB, flags_b));
      code.Add(ReadParameterByte(ctx, param::kOutput1Measurement, output_flags));
      // ctx.units is overwritten from the flag bytes whatever the three read codes were.
      const flow::UnitCodes u =
          flow::UnitCodesFromFlags(flags_a, flags_b, flow::FlowRuleOrder::kOutputUnitsRead);
      ctx.units.velocity = u.velocity;
      ctx.units.flow = u.flow;
      ctx.units.consumption = u.consumption;
      // Bit 0 of the output-1 measurement byte: set gives the velocity unit, clear gives the flow
      // unit.
      output_unit = (output_flags & 0x01) ? u.velocity : u.flow;
      return code.result();
    }
    default:
      return kNoDeviceType;
  }
}

void GetUnitSelection(const DeviceContext& ctx, int& velocity, int& flow, int& consumption) {
  velocity = ctx.units.velocity;
  flow = ctx.units.flow;
  consumption = ctx.units.consumption;
}

Result RefreshOutputUnits(DeviceContext& ctx) {
  int output_unit = 0;
  // Units are read first, then the direction. Only the units' code is returned, so a direction
  // failure, or kNoDeviceType on a non-main sensor, never reaches the caller.
  const Result code = ReadOutputUnits(ctx, output_unit);
  uint8_t direction = 0;
  // The direction is refreshed where it can be; the units decide the result.
  (void)ReadFlowDirection(ctx, direction);
  return code;
}

Result ReadFlowDirection(DeviceContext& ctx, uint8_t& direction) {
  if (ctx.device_type != kDeviceTypeMain) return kNoDeviceType;
  return ReadRuntime(ctx, runtime::kFlowDirection.address, 1, &direction);
}

Result ReadScale(DeviceContext& ctx, float& low, float& high) {
  switch (ctx.device_type) {
    case kDeviceTypeMain:
    case kDeviceTypeSecond: {
      uint8_t lo[4], hi[4], measurement = 0;
      // The reads short-circuit: the first failure skips the rest and becomes kStepFailed,
      // dropping the exchange's own code. low and high stay untouched on failure.
      if (ReadParameters(ctx, param::kScaleLow.address, 4, lo) != kOk ||
          ReadParameters(ctx, param::kScaleHigh.address, 4, hi) != kOk ||
          ReadParameters(ctx, param::kOutput1Measurement.address, 1, &measurement) != kOk) {
        return kStepFailed;
      }
      low = ReadFloatLE(lo);
      high = ReadFloatLE(hi);
      return kOk;
    }
    case kDeviceTypeStructured: {
      uint8_t data[9];
      Result code = StructuredRead(ctx, structured::kReadScale, data, 9);
      if (code != kOk) return code;
      // Reply byte 0 is skipped; the 4 mA value is at bytes 1 to 4 and the 20 mA value at 5 to 8.
      low = ReadFloatLE(data + 1);
      high = ReadFloatLE(data + 5);
      return kOk;
    }
    default:
      return kNoDeviceType;
  }
}

Result ReadPollVelocityAndFlow(DeviceContext& ctx, ChannelValue& velocity, ChannelValue& flow,
                               bool* first_unanswered) {
  bool unanswered = false;
  // Every type but the second, the structured one included, reads forward velocity and flow; an
  // unidentified type gets kNoDeviceType from both.
  if (ctx.device_type != kDeviceTypeSecond) {
    const Result code = ReadChannelNoting(ctx, channel::kVelocity, velocity, unanswered);
    if (first_unanswered) *first_unanswered = unanswered;
    // Silence on the velocity request skips the flow request, so a silent sensor costs one
    // exchange.
    if (unanswered) return code;
    FirstFailure result;
    result.Add(code);
    result.Add(ReadChannel(ctx, channel::kFlow, flow));
    return result.result();
  }
  // The second model reports direction by the sign of its sensor channel 13.
  uint8_t value[4];
  uint8_t status = 0;
  Result code = ReadChannelValue(ctx, 13, value, status);
  if (first_unanswered) *first_unanswered = NothingCameBack(code);
  if (code != kOk) return code;
  // Only a strictly positive reading selects the forward channels; zero, a negative value or NaN
  // selects the reverse channels.
  if (UnpackDeviceFloat(value) > 0.0f) {
    FirstFailure result;
    result.Add(ReadChannel(ctx, channel::kVelocity, velocity));
    result.Add(ReadChannel(ctx, channel::kFlow, flow));
    return result.result();
  }
  // Only values that were read are negated; a failed read leaves the shown value as it was.
  const Result velocity_code = ReadChannel(ctx, channel::kVelocityReverse, velocity);
  // Flipping the top bit negates the IEEE single, e.g. 2.5 becomes -2.5.
  if (velocity_code == kOk) velocity.bits ^= 0x80000000u;
  const Result flow_code = ReadChannel(ctx, channel::kFlowReverse, flow);
  if (flow_code == kOk) flow.bits ^= 0x80000000u;
  FirstFailure result;
  result.Add(velocity_code);
  result.Add(flow_code);
  return result.result();
}

Result ReadPollCounters(DeviceContext& ctx, CounterValue& standard, CounterValue& reverse) {
  if (ctx.device_type == kDeviceTypeMain || ctx.device_type == kDeviceTypeSecond) {
    FirstFailure result;
    result.Add(ReadConsumption(ctx, 3, standard));
    result.Add(ReadConsumption(ctx, 4, reverse));
    return result.result();
  }
  // Structured and unidentified sensors read only the standard counter, and reverse is left as it
  // was. unit_word gets the unit code alone, and the decimals are dropped.
  ChannelValue v;
  Result code = ReadChannel(ctx, channel::kCounterStandard, v);
  if (code == kOk) {
    standard.value = v.bits;
    standard.status = static_cast<uint8_t>(v.status);
    standard.unit_word = static_cast<uint16_t>(v.unit);
  }
  return code;
}

}  // namespace device
