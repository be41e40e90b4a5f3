#include "outputs/analog_output_dlg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "configuration/area_journal.h"
#include "configuration/sensor_areas.h"
#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "flow/flow_at_velocity.h"
#include "flow/profile_factor.h"
#include "flow/settings/flow_settings_io.h"
#include "outputs/read_progress.h"
#include "outputs/settings/analog_outputs_words.h"
#include "resources/analog_output_ids.h"
#include "resources/dialogs.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"
#include "units/unit_catalogue.h"

namespace outputs {

using namespace res::analog_output;
using device::MemoryCell;

namespace {

constexpr char kMsgReadScalingFailed[] = "Read scaling failed !";
constexpr char kMsgReadScale1Failed[] = "Read for Scale-1 failed !";
constexpr char kMsgReadScale2Failed[] = "Read for Scale-2 failed !";
constexpr char kMsgIllegalThreshold[] = "Illigal Threshold value !";
constexpr char kMsgThresholdOutOfRange[] = "Input threshold is out of the range !";
constexpr char kMsgSetScale1Failed[] = "set scale1 failed !";
// Our own: a successful write is confirmed as the flow settings' is.
constexpr char kMsgAnalogOutputsWritten[] =
    "The analog output settings were written to the sensor.";
constexpr char kMsgWriteEepromFailed[] = "Write Eeprom for scale failed !";
constexpr char kMsgExternalPower[] =
    "please check if the external power source is connected to analog output1 ";
// Equal values at 4 mA and 20 mA leave the output stage's gain undefined.
constexpr char kMsgEqualScaling[] = "The values at 4 mA and 20 mA must not be equal !";

constexpr char kCelsius[] = "C";

// What the typed values can be. Velocity and flow scale in the sensor's own units, which reach
// large numbers in litres per minute; a temperature cannot lie below absolute zero.
constexpr double kMaxMagnitude = 1.0e9;
constexpr double kLowestTemperature = -273.15;
constexpr double kHighestTemperature = 1000.0;

constexpr uint8_t kSourceBits = 0x1F;

// Unit-flag conversions of a flow in m3/h into the flow unit the sensor shows.
constexpr float kToCubicMetrePerMinute = 0.01666f;
constexpr float kToLitrePerSecond = 0.27777f;
constexpr float kToLitrePerMinute = 16.666f;
constexpr float kToCubicFeetPerMinute = 0.5885f;

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormatInt(int64_t value) {
  return std::to_string(value);
}

// A hysteresis shown as a whole number: the fraction cut off, far-out values held at the ends.
int64_t TruncateForDisplay(float value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int64_t>(value);
}

}  // namespace

// --- arithmetic -------------------------------------------------------------------------------

float MaximumFlowInFlowUnit(const flow::FlowSettingsRecord& r, float maximum_velocity,
                            int device_type) {
  const float area = r.pipe_area;
  const float diameter = flow::PipeDiameterFromArea(area);
  const float q = maximum_velocity * area * flow::ProfileFactor(diameter, device_type) * 3600.0f *
                  (r.cal_pressure / r.reference_pressure) *
                  (r.reference_temperature / r.cal_temperature) *
                  (r.cal_gas_constant / r.gas_constant) / 1000000.0f;
  const float rho = r.reference_pressure * 100.0f / r.reference_temperature / r.gas_constant;
  namespace fa = flow::flags_a;
  namespace fb = flow::flags_b;
  const uint8_t a = r.unit_flags_a;
  const uint8_t b = r.unit_flags_b;
  if (a & fa::kCubicMetrePerMinute) return q * kToCubicMetrePerMinute;
  if (a & fa::kLitrePerSecond) return q * kToLitrePerSecond;
  if (a & fa::kLitrePerMinute) return q * kToLitrePerMinute;
  if (a & fa::kKilogramPerSecond) return q * rho / 3600.0f;
  if (a & fa::kImperial) return q * kToCubicFeetPerMinute;
  if (a & fa::kTonnePerHour) {
    return q * static_cast<float>(flow::FlowUnitFactor(flow::unit::kTonnePerHour, rho));
  }
  if (b & fb::kKilogramPerMinute) return q * rho / 60.0f;
  if (b & fb::kKilogramPerHour) return q * rho;
  if (b & fb::kPoundPerHour) {
    return q * static_cast<float>(flow::FlowUnitFactor(flow::unit::kPoundPerHour, rho));
  }
  return q;
}

// --- the dialog --------------------------------------------------------------------------------

CScale::CScale(ui::Toolkit& toolkit, device::DeviceContext& device, const AnalogOutputInput& input)
    : ui::Dialog(toolkit, res::AnalogOutputDialog()), device_(device), input_(input) {}

bool CScale::Structured() const {
  return input_.device_type == device::kDeviceTypeStructured;
}

bool CScale::OnInitDialog() {
  for (const char* m : kMeasurements) {
    AddItem(kOutput1Measurement, m);
    AddItem(kOutput2Measurement, m);
  }
  device::Result heartbeat = device::kOk;
  device::Result rc = device::kOk;
  ReadInProgressWindow(*this, configuration::kAreaAnalogOutputs, [&] {
    if (input_.channel == transport::kModeBluetooth) {
      heartbeat = device::SendHeartbeat(device_);
    } else {
      transport::DrainInput(device_.transport);
    }
    if (heartbeat == device::kOk) rc = ReadAll();
  });
  if (heartbeat != device::kOk) {
    MessageBox(kMsgReadScalingFailed);
    EndDialog(ui::kIdCancel);
    return true;
  }
  if (rc != device::kOk) {
    MessageBox(kMsgReadScale1Failed);
    EndDialog(ui::kIdCancel);
    return true;
  }
  if (!Present()) {
    MessageBox(kMsgReadScale2Failed);
    EndDialog(ui::kIdCancel);
    return true;
  }
  DisableForDeviceType();
  return true;
}

device::Result CScale::ReadAll() {
  // Every read runs even after one has failed, in this order; the outcome is judged once.
  const device::Result cells = ReadAnalogOutputCells(device_, read_);
  const flow::SettingsResult settings = flow::ReadFlowSettings(device_, settings_);
  const device::Result maximum = device::ReadMaximumVelocity(device_, read_.maximum_velocity);
  // The second model shows no output 2, but bit 7 of that byte is output 1's drive: it is read so
  // that OK writes it back as the sensor has it.
  device::Result second = device::kOk;
  if (input_.device_type == device::kDeviceTypeSecond)
    second = device::ReadCell(device_, device::reg::kOutput2Measurement, &second_model_output2_);
  const bool ok = cells == device::kOk && settings == flow::SettingsResult::kOk &&
                  maximum == device::kOk && second == device::kOk;
  return ok ? device::kOk : device::kStepFailed;
}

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

bool CScale::Present() {
  const Readings& r = read_;
  // The structured model has no hysteresis cell: it shows 0.
  const float hysteresis = Structured() ? 0.0f : device::UnpackDeviceFloat(r.hysteresis.data());
  ShowScaling(kOutput1Low, r.low1);
  ShowScaling(kOutput1High, r.high1);
  ShowScaling(kOutput2Low, r.low2);
  ShowScaling(kOutput2High, r.high2);

  position1_ = FirstSetBit(r.measurement1, 3);
  position2_ = FirstSetBit(r.output2, 3);
  SetCurSel(kOutput1Measurement, position1_);
  SetCurSel(kOutput2Measurement, position2_);
  SetText(kOutput1LowUnit, UnitOfMeasurement(position1_));
  SetText(kOutput1HighUnit, UnitOfMeasurement(position1_));
  SetText(kOutput2LowUnit, UnitOfMeasurement(position2_));
  SetText(kOutput2HighUnit, UnitOfMeasurement(position2_));

  const bool passive = r.output2 & kOutput1Passive;
  SetCheck(kPassiveCurrent, passive);
  SetCheck(kActiveCurrent, !passive);

  // The routing list as the routing byte describes it.
  ClearList(kRouting);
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
  if (!(r.flags & kFlagsNoMode)) {
    if (r.routing & kRoutePulse) {
      SetCheck(kPulseOutput, true);
      SetCurSel(kRouting, (r.flags & kFlagsReverseCounter) ? 1 : 0);
    } else {
      SetCheck(kAlarmOutput, true);
    }
  }

  SetCheck(kPulsePer10, r.flags & kFlagsPer10);
  SetCheck(kPulsePer100, !(r.flags & kFlagsPer10) && (r.flags & kFlagsPer100));
  SetCheck(kPulsePerUnit, !(r.flags & (kFlagsPer10 | kFlagsPer100)));

  ShowAlarmControls(IsChecked(kAlarmOutput));

  // The threshold cell holds a whole number of units for a counter and a device float otherwise.
  if (CounterAlarmShown()) {
    Enable(kDown, false);
    Enable(kHysteresis, false);
    device::Result rc;
    {
      ui::BusyScope busy(*this);
      rc = ReadAlarmThreshold(device_, read_);
    }
    if (rc != device::kOk) return false;
    const int32_t threshold = static_cast<int32_t>(device::ReadU32(read_.threshold.data()));
    if (threshold < kMinCounterThreshold || threshold > kMaxCounterThreshold) {
      MessageBox(kMsgIllegalThreshold);
      return false;
    }
    SetText(kThreshold, FormatInt(threshold));
    SetText(kHysteresis, FormatInt(TruncateForDisplay(hysteresis)));
    threshold_read_as_counter_ = true;
    threshold_bytes_ = read_.threshold;
    shown_.Remember(kThreshold, GetText(kThreshold), threshold);
  } else {
    float threshold = 0.0f;
    if (!Structured()) {
      device::Result rc;
      {
        ui::BusyScope busy(*this);
        rc = ReadAlarmThreshold(device_, read_);
      }
      if (rc != device::kOk) return false;
      threshold = device::UnpackDeviceFloat(read_.threshold.data());
      threshold_read_as_counter_ = false;
      threshold_bytes_ = read_.threshold;
      shown_.Remember(kThreshold, Format("%.2f", threshold), threshold);
    }
    SetText(kThreshold, Format("%.2f", threshold));
    SetText(kHysteresis, Format("%.2f", hysteresis));
  }
  if (!Structured()) {
    hysteresis_bytes_ = r.hysteresis;
    shown_.Remember(kHysteresis, GetText(kHysteresis), hysteresis);
  }

  ApplyChannelRules();
  return true;
}

void CScale::ApplyChannelRules() {
  auto enable_output = [this](int list, int low, int high, bool on) {
    Enable(list, on);
    Enable(low, on);
    Enable(high, on);
  };
  switch (input_.channel) {
    case transport::kModeModbus:
      enable_output(kOutput2Measurement, kOutput2Low, kOutput2High, false);
      enable_output(kOutput1Measurement, kOutput1Low, kOutput1High, true);
      break;
    case transport::kModeHart:
      if (input_.hart_polling_address != 0) {
        enable_output(kOutput1Measurement, kOutput1Low, kOutput1High, false);
      } else {
        enable_output(kOutput2Measurement, kOutput2Low, kOutput2High, true);
      }
      break;
    default:
      enable_output(kOutput1Measurement, kOutput1Low, kOutput1High, true);
      enable_output(kOutput2Measurement, kOutput2Low, kOutput2High, true);
      break;
  }
}

void CScale::DisableForDeviceType() {
  if (input_.device_type != device::kDeviceTypeSecond && !Structured()) return;
  for (int id : {kOutput2Measurement, kOutput2Low, kOutput2High, kActiveCurrent, kPassiveCurrent}) {
    Enable(id, false);
  }
  SetCheck(kActiveCurrent, true);
  SetCheck(kPassiveCurrent, false);
  if (!Structured()) return;
  // The structured model's output 1 has no temperature entry; a sensor reporting temperature
  // shows no selection and keeps its measurement unless the user picks another.
  const int sel = GetCurSel(kOutput1Measurement);
  ClearList(kOutput1Measurement);
  AddItem(kOutput1Measurement, kMeasurements[kPositionVelocity]);
  AddItem(kOutput1Measurement, kMeasurements[kPositionFlow]);
  if (sel == kPositionVelocity || sel == kPositionFlow) SetCurSel(kOutput1Measurement, sel);
  for (int id : {kRouting, kAlarmOutput, kPulseOutput}) Enable(id, false);
}

void CScale::OnClicked(int id) {
  switch (id) {
    case kActiveCurrent:
      SetCheck(kPassiveCurrent, false);
      break;
    case kPassiveCurrent:
      SetCheck(kActiveCurrent, false);
      if (input_.channel == transport::kModeHart) MessageBox(kMsgExternalPower);
      break;
    case kUp:
      SetCheck(kDown, false);
      break;
    case kDown:
      SetCheck(kUp, false);
      break;
    case kPulsePerUnit:
    case kPulsePer10:
    case kPulsePer100:
      for (int other : {kPulsePerUnit, kPulsePer10, kPulsePer100}) {
        if (other != id) SetCheck(other, false);
      }
      break;
    case kAlarmOutput:
      ChooseAlarm();
      break;
    case kPulseOutput:
      ChoosePulse();
      break;
    default:
      break;
  }
}

void CScale::OnSelChange(int id) {
  if (id == kOutput1Measurement || id == kOutput2Measurement) {
    MeasurementChanged(id);
  } else if (id == kRouting) {
    RoutingChanged();
  }
}

void CScale::MeasurementChanged(int list) {
  const bool first = list == kOutput1Measurement;
  int& remembered = first ? position1_ : position2_;
  const int low = first ? kOutput1Low : kOutput2Low;
  const int high = first ? kOutput1High : kOutput2High;
  const int position = GetCurSel(list);
  if (position == remembered) return;
  remembered = position;
  shown_.Forget(low);
  shown_.Forget(high);
  switch (position) {
    case kPositionVelocity:
      SetText(low, "0.00");
      SetText(high, Format("%.2f", read_.maximum_velocity));
      break;
    case kPositionFlow:
      SetText(low, "0.00");
      SetText(high, Format("%.2f", MaximumFlowInFlowUnit(settings_, read_.maximum_velocity,
                                                         input_.device_type)));
      break;
    case kPositionTemperature:
      SetText(low, "-50");
      SetText(high, "200");
      break;
    default:
      return;
  }
  const std::string unit = UnitOfMeasurement(position);
  SetText(first ? kOutput1LowUnit : kOutput2LowUnit, unit);
  SetText(first ? kOutput1HighUnit : kOutput2HighUnit, unit);
}

void CScale::RoutingChanged() {
  if (!IsChecked(kAlarmOutput)) return;
  const std::string entry = RoutingShown();
  if (entry.empty()) return;
  SetAlarmUnits(UnitOfRouting(entry));
  if (entry == kEntryStandardCounter || entry == kEntryReverseCounter) {
    // A counter alarm switches when the count passes the threshold upwards.
    SetText(kHysteresis, "0");
    shown_.Forget(kHysteresis);
    Enable(kHysteresis, false);
    SetCheck(kDown, false);
    Enable(kDown, false);
    SetCheck(kUp, true);
  } else {
    Enable(kHysteresis, true);
    Enable(kDown, true);
  }
}

void CScale::ChooseAlarm() {
  FillRouting(true);
  SetCurSel(kRouting, 0);
  ShowAlarmControls(true);
  SetAlarmUnits(UnitOfRouting(kEntryFlow));
}

void CScale::ChoosePulse() {
  FillRouting(false);
  SetCurSel(kRouting, 0);
  ShowAlarmControls(false);
}

void CScale::ShowScaling(int edit, float value) {
  const std::string text = Format("%.2f", value);
  SetText(edit, text);
  shown_.Remember(edit, text, value);
}

bool CScale::ScalingValue(int edit, int list, int unit_label, const char* name, float& value) {
  const std::string text = GetText(edit);
  if (const std::optional<double> read = shown_.Unchanged(edit, text)) {
    value = static_cast<float>(*read);
    return true;
  }
  const std::string unit = GetText(unit_label);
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

bool CScale::Collect(Choice& c) {
  using device::PackDeviceFloat;
  // Threshold and hysteresis: the cells as read while their texts are unchanged (and the
  // threshold still means what it meant when it was read); every changed text is checked.
  const bool counter_alarm = CounterAlarmShown();
  const std::string threshold_text = GetText(kThreshold);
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
    device::WriteU32(c.threshold.data(), static_cast<uint32_t>(*n));
  } else {
    const std::string unit = GetText(kThresholdUnit);
    const ui::NumberRange range{"Threshold", -kMaxMagnitude, kMaxMagnitude, unit.c_str()};
    const std::optional<double> n = ui::NumberInRange(threshold_text, range);
    if (!n) {
      MessageBox(ui::RangeMessage(range));
      return false;
    }
    c.threshold = PackDeviceFloat(static_cast<float>(*n));
  }
  const std::string hysteresis_text = GetText(kHysteresis);
  if (shown_.Unchanged(kHysteresis, hysteresis_text)) {
    c.hysteresis = hysteresis_bytes_;
  } else {
    const std::string unit = GetText(kHysteresisUnit);
    const ui::NumberRange range{"Hysteresis", -kMaxMagnitude, kMaxMagnitude, unit.c_str()};
    const std::optional<double> n = ui::NumberInRange(hysteresis_text, range);
    if (!n) {
      MessageBox(ui::RangeMessage(range));
      return false;
    }
    c.hysteresis = PackDeviceFloat(static_cast<float>(*n));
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

  // An output whose list shows nothing keeps the measurement the sensor has.
  const int sel1 = GetCurSel(kOutput1Measurement);
  c.measurement1 = sel1 >= 0 && sel1 < 3 ? kMeasurementBits[sel1] : read_.measurement1;
  // Output 2's byte: what the dialog shows is taken from it, every other bit goes back as read.
  const int sel2 = GetCurSel(kOutput2Measurement);
  if (input_.device_type == device::kDeviceTypeSecond) {
    c.output2 = second_model_output2_;  // none of its controls can be changed
  } else {
    const uint8_t shown =
        sel2 >= 0 && sel2 < 3 ? kMeasurementBits[sel2] : read_.output2 & kOutput2MeasurementBits;
    c.output2 = static_cast<uint8_t>((read_.output2 & kOutput2UnshownBits) | shown);
    if (IsChecked(kPassiveCurrent)) c.output2 |= kOutput1Passive;
  }

  const int routing_sel = GetCurSel(kRouting);
  if (IsChecked(kAlarmOutput)) {
    c.routing = 0;
    const std::string entry = RoutingShown();
    for (const RoutingEntry& e : kAlarmSources) {
      if (entry == e.text) c.routing = e.bit;
    }
    if (IsChecked(kUp)) c.routing |= kRouteUp;
  } else {
    c.routing = kRoutePulse;
  }

  c.flags = read_.flags & ~kFlagsNoMode;
  if (c.routing == kRoutePulse && routing_sel >= 0) {
    if (routing_sel == 0) {
      c.flags &= ~kFlagsReverseCounter;
    } else {
      c.flags |= kFlagsReverseCounter;
    }
  }
  c.flags &= ~(kFlagsPer10 | kFlagsPer100);
  if (IsChecked(kPulsePer10)) {
    c.flags |= kFlagsPer10;
  } else if (IsChecked(kPulsePer100)) {
    c.flags |= kFlagsPer100;
  }
  return true;
}

void CScale::OnOK() {
  Choice c;
  if (!Collect(c)) return;
  AnalogOutputsRecord record = read_;
  record.flags = c.flags;
  record.measurement1 = c.measurement1;
  record.output2 = c.output2;
  record.threshold = c.threshold;
  record.hysteresis = c.hysteresis;
  record.routing = c.routing;
  record.low1 = c.low1;
  record.high1 = c.high1;
  record.low2 = c.low2;
  record.high2 = c.high2;
  const int type = input_.device_type;
  AnalogOutputsRecord before = read_;
  if (type == device::kDeviceTypeSecond) before.output2 = second_model_output2_;
  const int64_t entry =
      configuration::BeginAreaEntry(journal_, configuration::AnalogOutputsSnapshot(type, before),
                                    configuration::AnalogOutputsSnapshot(type, record));
  device::WriteReport report;
  {
    ui::BusyScope busy(*this);
    report = WriteAnalogOutputs(device_, input_.channel, record);
  }
  configuration::CompleteAreaEntry(journal_, entry, report);
  // A failure keeps its own text and says, on a line of its own, what was and was not written.
  const std::string what = "\n" + device::WrittenAndNot(report);
  if (report.stopped) {
    // The dialog stays open for another try; the sensor has been taken out of update mode.
    MessageBox(std::string(kMsgSetScale1Failed) + what);
    return;
  }
  if (!report.ok()) {
    MessageBox(std::string(kMsgWriteEepromFailed) + what);
    EndDialog(ui::kIdCancel);
    return;
  }
  MessageBox(kMsgAnalogOutputsWritten, platform::MbIcon::kInformation);
  EndDialog(ui::kIdOk);
}

}  // namespace outputs
