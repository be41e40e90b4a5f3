/*
 * Turns the analog outputs record into the report lines the dialog would show, and turns the
 * dialog's control states back into record bytes. DescribeAnalogOutputs picks the structured or
 * bit-flag layout by device type and takes each measurement or alarm source from the lowest set
 * bit. ApplyOutputControls rebuilds only measurement1, output2, routing and flags, carrying every
 * unshown bit over from the read record.
 */
#include "outputs/settings/analog_outputs_words.h"

#include <cstdio>

#include "device/device_float.h"
#include "device/device_type.h"

namespace outputs {
namespace {

// Seven significant digits: the value as a settings file keeps it.
std::string Number(double v, const std::string& unit) {
  char text[32];
  // %.7g drops trailing zeros: 12.5 with unit m/s gives "12.5 m/s", and 1234567.8 gives "1234568".
  // An empty unit adds no space.
  std::snprintf(text, sizeof text, "%.7g", v);
  return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}

std::string MeasurementName(int position) {
  // The -1 from FirstSetBit reads as "none".
  if (position < 0 || position >= static_cast<int>(kMeasurements.size())) return "none";
  return kMeasurements[static_cast<size_t>(position)];
}

std::string MeasurementUnit(int position, const flow::UnitCodes& units) {
  switch (position) {
    case kPositionVelocity:
      return flow::UnitLabel(units.velocity);
    case kPositionFlow:
      return flow::UnitLabel(units.flow);
    case kPositionTemperature:
      return "°C";
    default:
      return "";
  }
}

std::string AlarmSourceUnit(int source, const flow::UnitCodes& units) {
  // source is a routing bit position in kAlarmSources order, so 1 and 2, the counters, take the
  // consumption unit.
  switch (source) {
    case 0:
      return flow::UnitLabel(units.flow);
    case 1:
    case 2:
      return flow::UnitLabel(units.consumption);
    case 3:
      return "°C";
    case 4:
      return flow::UnitLabel(units.velocity);
    default:
      return "";
  }
}

std::string PulseText(int per, const flow::UnitCodes& units) {
  const std::string unit = flow::UnitLabel(units.consumption);
  // A divider of 10 gives "1 pulse per 10 " followed by the unit.
  return per == 1 ? "1 pulse per " + unit : "1 pulse per " + std::to_string(per) + " " + unit;
}

void Scaling(std::vector<OutputLine>& out, int output, int position, float low, float high,
             const flow::UnitCodes& units) {
  const std::string n = std::to_string(output);
  const std::string unit = MeasurementUnit(position, units);
  out.push_back({"Output " + n + " at 4 mA", Number(low, unit), {"output" + n + "_at_4mA"}});
  out.push_back({"Output " + n + " at 20 mA", Number(high, unit), {"output" + n + "_at_20mA"}});
}

}  // namespace

std::vector<OutputLine> DescribeAnalogOutputs(int device_type, const AnalogOutputsRecord& r,
                                              const flow::UnitCodes& units) {
  std::vector<OutputLine> out;
  if (device_type == device::kDeviceTypeStructured) {
    // Output 1 only, driven actively; the code names the measurement (1 velocity, 2 flow, ...).
    const int position =
        r.structured_code >= 1 && r.structured_code <= 3 ? r.structured_code - 1 : -1;
    const std::string name =
        position >= 0 ? MeasurementName(position) : "code " + std::to_string(r.structured_code);
    out.push_back({"Output 1", name + ", 4–20 mA, active", {"output1_measurement_code"}});
    Scaling(out, 1, position, r.low1, r.high1, units);
    out.push_back({"Pulse output", PulseText(r.pulse_divider, units), {"pulse_divider"}});
    return out;
  }
  const int position1 = FirstSetBit(r.measurement1, 3);
  const char* drive = (r.output2 & kOutput1Passive) ? "passive" : "active";
  // Output 1's drive is a bit of output 2's byte.
  out.push_back({"Output 1",
                 MeasurementName(position1) + ", 4–20 mA, " + drive,
                 {"output1_measurement", "output2_measurement"}});
  Scaling(out, 1, position1, r.low1, r.high1, units);
  // Output 2's measurement uses only output2's low three bits, so the passive bit does not disturb
  // it.
  if (device_type == device::kDeviceTypeMain) {
    const int position2 = FirstSetBit(r.output2, 3);
    out.push_back({"Output 2", MeasurementName(position2) + ", 4–20 mA", {"output2_measurement"}});
    Scaling(out, 2, position2, r.low2, r.high2, units);
  }
  const bool pulse = r.routing & kRoutePulse;
  const int source = FirstSetBit(r.routing, 5);
  const std::string unit = AlarmSourceUnit(source, units);
  // kFlagsNoMode is checked before kRoutePulse, so the output reads off even when the pulse bit is
  // set.
  if (r.flags & kFlagsNoMode) {
    out.push_back({"Alarm / Pulse", "off", {"switching_output_flags"}});
  } else if (pulse) {
    // In pulse mode, the counter named comes from the flags byte, not the routing bits.
    // kFlagsPer10 is tested first, so with both per-bits set the line says 10.
    const bool reverse = r.flags & kFlagsReverseCounter;
    const int per = (r.flags & kFlagsPer10) ? 10 : (r.flags & kFlagsPer100) ? 100 : 1;
    out.push_back({"Alarm / Pulse", "Pulse output", {"switching_output_flags"}});
    out.push_back({"Routing",
                   reverse ? kEntryReverseCounter : kEntryStandardCounter,
                   {"alarm_pulse_routing"}});
    out.push_back({"Pulses", PulseText(per, units), {"switching_output_flags"}});
  } else {
    out.push_back({"Alarm / Pulse", "Alarm output", {"switching_output_flags"}});
    out.push_back({"Routing",
                   source >= 0 ? kAlarmSources[static_cast<size_t>(source)].text : "none",
                   {"alarm_pulse_routing"}});
    out.push_back({"Direction", (r.routing & kRouteUp) ? "Up" : "Down", {"alarm_pulse_routing"}});
  }
  // The threshold and hysteresis are kept also while the output is off or gives pulses (the
  // dialog shows them greyed). A counter alarm's threshold is a whole number of consumption
  // units, any other a device float.
  const bool counter_alarm = !(r.flags & kFlagsNoMode) && !pulse &&
                             (r.routing & (kRouteStandardCounter | kRouteReverseCounter)) &&
                             !(r.routing & kRouteFlow);
  // A counter alarm needs a counter bit with the flow bit clear. Routing 0x02 prints a 32-bit
  // count in the consumption unit, while 0x03 unpacks a device float in the flow unit.
  const std::string threshold =
      counter_alarm ? std::to_string(device::ReadU32(r.threshold.data())) + " " + unit
                    : Number(device::UnpackDeviceFloat(r.threshold.data()), unit);
  const bool alarm = !(r.flags & kFlagsNoMode) && !pulse;
  const std::string unused = alarm ? "" : " (not in use)";
  out.push_back({"Threshold" + unused, threshold, {"alarm_threshold"}});
  out.push_back({"Hysteresis" + unused,
                 Number(device::UnpackDeviceFloat(r.hysteresis.data()), unit),
                 {"hysteresis"}});
  return out;
}

void ApplyOutputControls(const OutputControls& c, const AnalogOutputsRecord& read,
                         bool second_model, uint8_t second_model_output2,
                         AnalogOutputsRecord& out) {
  auto bits_of = [](int position, uint8_t otherwise) {
    // Positions 0 to 2 map to one measurement bit; -1 keeps the value passed in.
    return position >= 0 && position < 3 ? kMeasurementBits[position] : otherwise;
  };
  out.measurement1 = bits_of(c.measurement1, read.measurement1);
  if (second_model) {
    out.output2 = second_model_output2;
  } else {
    // What the dialog shows is taken from the byte, every other bit goes back as read.
    const uint8_t shown = bits_of(c.measurement2, read.output2 & kOutput2MeasurementBits);
    // Example: read output2 0xC9 keeps 0x48 unshown and measurement 0x01. Position 1 gives 0x4A,
    // and passive makes it 0xCA. The passive bit lies outside both masks, so it is cleared unless
    // c.passive.
    out.output2 = static_cast<uint8_t>((read.output2 & kOutput2UnshownBits) | shown);
    if (c.passive) out.output2 |= kOutput1Passive;
  }
  if (c.alarm) {
    out.routing = 0;
    for (const RoutingEntry& e : kAlarmSources) {
      // Text matching no entry leaves no source bit, only a possible Up.
      if (c.routing_entry == e.text) out.routing = e.bit;
    }
    if (c.up) out.routing |= kRouteUp;
  } else {
    // Pulse mode drops the source and direction bits.
    out.routing = kRoutePulse;
  }
  // Clearing kFlagsNoMode leaves the output in alarm or pulse mode after any write.
  out.flags = static_cast<uint8_t>(read.flags & ~kFlagsNoMode);
  // The reverse-counter bit changes only in pulse mode with an entry shown: position 0 standard,
  // any other reverse.
  if (out.routing == kRoutePulse && c.routing_position >= 0) {
    if (c.routing_position == 0) {
      out.flags &= ~kFlagsReverseCounter;
    } else {
      out.flags |= kFlagsReverseCounter;
    }
  }
  // pulses_per other than 10 or 100 leaves both bits clear, one pulse per unit. threshold and
  // hysteresis are never assigned here.
  out.flags &= ~(kFlagsPer10 | kFlagsPer100);
  if (c.pulses_per == 10) {
    out.flags |= kFlagsPer10;
  } else if (c.pulses_per == 100) {
    out.flags |= kFlagsPer100;
  }
}

}  // namespace outputs
