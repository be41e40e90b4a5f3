// The analog output dialog's controls: the record read shown in them, and the record to write
// collected from them (an untouched field goes back exactly as the sensor had it).
#include <cmath>
#include <cstdio>
#include <optional>

#include "areas/analog_outputs_area.h"
#include "device/device_float.h"
#include "device/memory_access.h"
#include "outputs/analog_output_dlg.h"
#include "outputs/messages.h"
#include "outputs/settings/analog_outputs_words.h"
#include "resources/analog_output_ids.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"
#include "units/unit_catalogue.h"

namespace outputs {

using namespace res::analog_output;

namespace {

constexpr char kCelsius[] = "C";

// What the typed values can be. Velocity and flow scale in the sensor's own units, which reach
// large numbers in litres per minute; a temperature cannot lie below absolute zero.
constexpr double kMaxMagnitude = 1.0e9;
constexpr double kLowestTemperature = -273.15;
constexpr double kHighestTemperature = 1000.0;

// A hysteresis shown as a whole number: the fraction cut off, far-out values held at the ends.
int64_t TruncateForDisplay(float value) {
  if (!std::isfinite(value)) return 0;
  // Clamps to the int32 range, e.g. 3.0e9 gives 2147483647, -7.8 gives -7 (the cast cuts toward
  // zero) and NaN gives 0.
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int64_t>(value);
}

}  // namespace

// 64 bytes holds any float printed this way; snprintf cuts off anything longer.
std::string CScale::TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Positions other than velocity, flow and temperature give an empty unit, which clears the labels.
std::string CScale::UnitOfMeasurement(int position) const {
  switch (position) {
    case kPositionVelocity:
      return flow::UnitLabel(input_.units.velocity);
    case kPositionFlow:
      return flow::UnitLabel(input_.units.flow);
    case kPositionTemperature:
      return kCelsius;
    default:
      return "";
  }
}

// Both counters share the consumption unit; an entry not listed gives an empty label.
std::string CScale::UnitOfRouting(const std::string& entry) const {
  if (entry == kEntryFlow) return flow::UnitLabel(input_.units.flow);
  if (entry == kEntryStandardCounter || entry == kEntryReverseCounter) {
    return flow::UnitLabel(input_.units.consumption);
  }
  if (entry == kEntryTemperature) return kCelsius;
  if (entry == kEntryVelocity) return flow::UnitLabel(input_.units.velocity);
  return "";
}

void CScale::SetAlarmUnits(const std::string& unit) {
  SetText(kThresholdUnit, unit);
  SetText(kHysteresisUnit, unit);
}

void CScale::FillRouting(bool alarm_list) {
  ClearList(kRouting);
  if (alarm_list) {
    for (const RoutingEntry& e : kAlarmSources) AddItem(kRouting, e.text);
  } else {
    for (const RoutingEntry& e : kPulseCounters) AddItem(kRouting, e.text);
  }
}

// An empty text stands for no selection, which RoutingChanged and CounterAlarmShown treat as no
// routing.
std::string CScale::RoutingShown() const {
  const int sel = GetCurSel(kRouting);
  if (sel < 0 || sel >= ItemCount(kRouting)) return "";
  return ItemText(kRouting, sel);
}

bool CScale::CounterAlarmShown() const {
  const std::string entry = RoutingShown();
  return IsChecked(kAlarmOutput) &&
         (entry == kEntryStandardCounter || entry == kEntryReverseCounter);
}

void CScale::ShowAlarmControls(bool alarm) {
  for (int id : {kPulsePerUnit, kPulsePer10, kPulsePer100}) Enable(id, !alarm);
  for (int id : {kUp, kDown, kThreshold, kHysteresis}) Enable(id, alarm);
  Show(kThresholdUnit, alarm);
  Show(kHysteresisUnit, alarm);
}

// Fills every control from read_ and decides the alarm or pulse mode. It returns false when the
// dialog must close: the alarm threshold could not be read, or a counter threshold lies outside
// kMinCounterThreshold to kMaxCounterThreshold. Each shown value is remembered with its text, so
// Collect can write untouched fields back unchanged.
bool CScale::Present() {
  const Readings& r = read_;
  // The structured model has no hysteresis cell: it shows 0.
  const float hysteresis = Structured() ? 0.0f : device::UnpackDeviceFloat(r.hysteresis.data());
  ShowScaling(kOutput1Low, r.low1);
  ShowScaling(kOutput1High, r.high1);
  ShowScaling(kOutput2Low, r.low2);
  ShowScaling(kOutput2High, r.high2);

  // The remembered positions are what MeasurementChanged compares against, so reselecting the read
  // measurement keeps the read scaling.
  position1_ = FirstSetBit(r.measurement1, 3);
  position2_ = FirstSetBit(r.output2, 3);
  SetCurSel(kOutput1Measurement, position1_);
  SetCurSel(kOutput2Measurement, position2_);
  SetText(kOutput1LowUnit, UnitOfMeasurement(position1_));
  SetText(kOutput1HighUnit, UnitOfMeasurement(position1_));
  SetText(kOutput2LowUnit, UnitOfMeasurement(position2_));
  SetText(kOutput2HighUnit, UnitOfMeasurement(position2_));

  // The drive bit is in the output 2 byte, which is why the second model's byte is read even
  // though it has no output 2.
  const bool passive = r.output2 & kOutput1Passive;
  SetCheck(kPassiveCurrent, passive);
  SetCheck(kActiveCurrent, !passive);

  // The routing list as the routing byte describes it.
  ClearList(kRouting);
  // A pulse routing lists the counters, kRouteNoList leaves the list empty, and anything else
  // lists the alarm sources.
  if (r.routing & kRoutePulse) {
    FillRouting(false);
  } else if (!(r.routing & kRouteNoList)) {
    FillRouting(true);
  }
  const int source = FirstSetBit(r.routing, 5);
  if (source >= 0 && source < ItemCount(kRouting)) SetCurSel(kRouting, source);
  if (source >= 0) SetAlarmUnits(UnitOfRouting(kAlarmSources[source].text));

  const bool up = r.routing & kRouteUp;
  SetCheck(kUp, up);
  SetCheck(kDown, !up);

  SetCheck(kAlarmOutput, false);
  SetCheck(kPulseOutput, false);
  // With kFlagsNoMode set, neither mode is checked.
  if (!(r.flags & kFlagsNoMode)) {
    if (r.routing & kRoutePulse) {
      SetCheck(kPulseOutput, true);
      // In pulse mode the selection comes from the reverse-counter flag instead: 1 for the reverse
      // counter, 0 for the standard one.
      SetCurSel(kRouting, (r.flags & kFlagsReverseCounter) ? 1 : 0);
    } else {
      SetCheck(kAlarmOutput, true);
    }
  }

  // The 10 flag wins over the 100 flag; neither flag means one pulse per unit.
  SetCheck(kPulsePer10, r.flags & kFlagsPer10);
  SetCheck(kPulsePer100, !(r.flags & kFlagsPer10) && (r.flags & kFlagsPer100));
  SetCheck(kPulsePerUnit, !(r.flags & (kFlagsPer10 | kFlagsPer100)));

  ShowAlarmControls(IsChecked(kAlarmOutput));

  // The threshold cell holds a whole number of units for a counter and a device float otherwise.
  // (The structured model has none.)
  if (CounterAlarmShown() || !Structured()) {
    ui::BusyScope busy(*this);
    if (areas::ReadAlarmThreshold(device_, read_) != device::kOk) return false;
  }
  if (CounterAlarmShown()) {
    Enable(kDown, false);
    Enable(kHysteresis, false);
    // The four bytes are taken as a signed count, so a very large unsigned value comes out
    // negative and fails the range check.
    const int32_t threshold = static_cast<int32_t>(device::ReadU32(read_.threshold.data()));
    if (threshold < kMinCounterThreshold || threshold > kMaxCounterThreshold) {
      MessageBox(kMsgIllegalThreshold);
      return false;
    }
    SetText(kThreshold, std::to_string(threshold));
    SetText(kHysteresis, std::to_string(TruncateForDisplay(hysteresis)));
    // Recording that the threshold was read as a count lets Collect reuse the bytes only while a
    // counter is still shown.
    threshold_read_as_counter_ = true;
    threshold_bytes_ = read_.threshold;
    shown_.Remember(kThreshold, GetText(kThreshold), threshold);
  } else {
    float threshold = 0.0f;
    // On the structured model the threshold shows 0.00 and is not remembered, so Collect checks
    // its text as typed.
    if (!Structured()) {
      threshold = device::UnpackDeviceFloat(read_.threshold.data());
      threshold_read_as_counter_ = false;
      threshold_bytes_ = read_.threshold;
      shown_.Remember(kThreshold, TwoDecimals(threshold), threshold);
    }
    SetText(kThreshold, TwoDecimals(threshold));
    SetText(kHysteresis, TwoDecimals(hysteresis));
  }
  // The structured model's hysteresis is not remembered either; its shown 0.00 is parsed like a
  // typed value.
  if (!Structured()) {
    hysteresis_bytes_ = r.hysteresis;
    shown_.Remember(kHysteresis, GetText(kHysteresis), hysteresis);
  }

  // Channel rules run last, after every value is shown.
  ApplyChannelRules();
  return true;
}

void CScale::ShowScaling(int edit, float value) {
  const std::string text = TwoDecimals(value);
  SetText(edit, text);
  // The remembered text is exactly the shown one, so an untouched field compares as unchanged in
  // ScalingValue.
  shown_.Remember(edit, text, value);
}

bool CScale::ScalingValue(int edit, int list, int unit_label, const char* name, float& value) {
  const std::string text = GetText(edit);
  // An untouched field returns the float as read, not its rounded text: a read 3.14159 shown as
  // 3.14 is written back as 3.14159.
  if (const std::optional<double> read = shown_.Unchanged(edit, text)) {
    value = static_cast<float>(*read);
    return true;
  }
  const std::string unit = GetText(unit_label);
  // Velocity and flow allow from -1e9 to 1e9 in the label's unit; temperature narrows this to
  // -273.15 to 1000.
  ui::NumberRange range{name, -kMaxMagnitude, kMaxMagnitude, unit.c_str()};
  if (GetCurSel(list) == kPositionTemperature) {
    range.lo = kLowestTemperature;
    range.hi = kHighestTemperature;
  }
  const std::optional<double> typed = ui::NumberInRange(text, range);
  if (!typed) {
    MessageBox(ui::RangeMessage(range));
    return false;
  }
  value = static_cast<float>(*typed);
  return true;
}

bool CScale::DeviceFloatField(int edit, int unit_label, const char* name, CellBytes& cell) {
  const std::string unit = GetText(unit_label);
  const ui::NumberRange range{name, -kMaxMagnitude, kMaxMagnitude, unit.c_str()};
  // There is no unchanged check here; Collect compares against the stored bytes before calling.
  const std::optional<double> n = ui::NumberInRange(GetText(edit), range);
  if (!n) {
    MessageBox(ui::RangeMessage(range));
    return false;
  }
  cell = device::PackDeviceFloat(static_cast<float>(*n));
  return true;
}

// Fills c in a fixed order: threshold, hysteresis, output 1 scaling, then output 2 scaling on the
// main model only. It stops at the first refusal, after that field's message, so nothing is
// written. The mode and routing bits are applied last by ApplyOutputControls.
bool CScale::Collect(AnalogOutputsRecord& c) {
  // Threshold and hysteresis: the cells as read while their texts are unchanged (and the
  // threshold still means what it meant when it was read); every changed text is checked.
  const bool counter_alarm = CounterAlarmShown();
  const std::string threshold_text = GetText(kThreshold);
  // If the threshold was read as a float but a counter is now shown, or the reverse, the same text
  // means something else, so it is checked anew.
  if (shown_.Unchanged(kThreshold, threshold_text) && counter_alarm == threshold_read_as_counter_) {
    c.threshold = threshold_bytes_;
  } else if (counter_alarm) {
    const std::optional<int64_t> n = ui::StrictInteger(threshold_text);
    if (!n || *n < kMinCounterThreshold || *n > kMaxCounterThreshold) {
      const std::string unit = GetText(kThresholdUnit);
      MessageBox(ui::WithRangeLine(kMsgThresholdOutOfRange,
                                   {"Threshold", static_cast<double>(kMinCounterThreshold),
                                    static_cast<double>(kMaxCounterThreshold), unit.c_str()}));
      return false;
    }
    // Stored as a 32-bit whole number, the form Present reads back with ReadU32.
    device::WriteU32(c.threshold.data(), static_cast<uint32_t>(*n));
  } else if (!DeviceFloatField(kThreshold, kThresholdUnit, "Threshold", c.threshold)) {
    return false;
  }
  if (shown_.Unchanged(kHysteresis, GetText(kHysteresis))) {
    c.hysteresis = hysteresis_bytes_;
  } else if (!DeviceFloatField(kHysteresis, kHysteresisUnit, "Hysteresis", c.hysteresis)) {
    return false;
  }

  // Output 2 is scaled on the main model only; elsewhere its fields are not used.
  const bool scales_output2 = input_.device_type == device::kDeviceTypeMain;
  if (!ScalingValue(kOutput1Low, kOutput1Measurement, kOutput1LowUnit, "Output 1 at 4 mA",
                    c.low1) ||
      !ScalingValue(kOutput1High, kOutput1Measurement, kOutput1HighUnit, "Output 1 at 20 mA",
                    c.high1)) {
    return false;
  }
  if (scales_output2 && (!ScalingValue(kOutput2Low, kOutput2Measurement, kOutput2LowUnit,
                                       "Output 2 at 4 mA", c.low2) ||
                         !ScalingValue(kOutput2High, kOutput2Measurement, kOutput2HighUnit,
                                       "Output 2 at 20 mA", c.high2))) {
    return false;
  }

  // The gain of a stage is undefined for equal ends; refuse before anything is written.
  if (c.low1 == c.high1 || (scales_output2 && c.low2 == c.high2)) {
    MessageBox(kMsgEqualScaling);
    return false;
  }

  OutputControls shown;
  shown.measurement1 = GetCurSel(kOutput1Measurement);
  shown.measurement2 = GetCurSel(kOutput2Measurement);
  shown.passive = IsChecked(kPassiveCurrent);
  shown.alarm = IsChecked(kAlarmOutput);
  shown.routing_entry = RoutingShown();
  shown.routing_position = GetCurSel(kRouting);
  shown.up = IsChecked(kUp);
  // 10 takes precedence over 100, as in Present.
  shown.pulses_per = IsChecked(kPulsePer10) ? 10 : IsChecked(kPulsePer100) ? 100 : 1;
  ApplyOutputControls(shown, read_, input_.device_type == device::kDeviceTypeSecond,
                      second_model_output2_, c);
  return true;
}

}  // namespace outputs
