/*
 * Runs the analog output dialog. On opening it fills both measurement lists and, inside a progress
 * window, reads the area, the flow settings and the maximum velocity. It then presents these
 * values and narrows the controls for the device type and channel. Clicks and list changes keep
 * paired check boxes exclusive, and reset the scaling defaults and alarm units when a measurement
 * or routing changes. OK collects a record from the controls, journals before and after snapshots,
 * writes the area's steps in a progress window, and completes the journal entry with the write
 * report. Presenting and writing both start from read_, settings_ and second_model_output2_.
 */
#include "outputs/analog_output_dlg.h"

#include "areas/analog_outputs_area.h"
#include "configuration/area_journal.h"
#include "configuration/sensor_areas.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "flow/settings/flow_settings_io.h"
#include "outputs/messages.h"
#include "outputs/read_progress.h"
#include "outputs/settings/analog_outputs_words.h"
#include "resources/analog_output_ids.h"
#include "resources/dialogs.h"
#include "units/unit_catalogue.h"

namespace outputs {

using namespace res::analog_output;

CScale::CScale(ui::Toolkit& toolkit, device::DeviceContext& device, const AnalogOutputInput& input)
    : ui::Dialog(toolkit, res::AnalogOutputDialog()), device_(device), input_(input) {}

bool CScale::Structured() const {
  return input_.device_type == device::kDeviceTypeStructured;
}

bool CScale::OnInitDialog() {
  // Both lists get the same entries, so a list position means the same measurement for either
  // output; MeasurementChanged and Present work with those positions.
  for (const char* m : kMeasurements) {
    AddItem(kOutput1Measurement, m);
    AddItem(kOutput2Measurement, m);
  }
  device::Result heartbeat = device::kOk;
  device::Result rc = device::kOk;
  // heartbeat and rc are captured by reference, so the outcome of the work inside the progress
  // window can be judged after it closes.
  ReadInProgressWindow(*this, configuration::kAreaAnalogOutputs, [&] {
    // On Bluetooth a heartbeat goes first; elsewhere what waits on the line is dropped.
    heartbeat = device::ReadyLineForReads(device_, input_.channel);
    // ReadAll is skipped when the line could not be readied, leaving rc at kOk so only the
    // heartbeat message is shown.
    if (heartbeat == device::kOk) rc = ReadAll();
  });
  // Each failure ends the dialog with Cancel and its own message: the line could not be readied, a
  // read failed, or Present refused (threshold unreadable or counter threshold out of range).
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
  // Runs after Present, so the structured model's rebuilt output 1 list can keep the selection
  // Present made.
  DisableForDeviceType();
  return true;
}

device::Result CScale::ReadAll() {
  // Every read runs even after one has failed, in this order; the outcome is judged once.
  const device::Result cells = areas::ReadAnalogOutputCells(device_, read_);
  const flow::SettingsResult settings = flow::ReadFlowSettings(device_, settings_);
  const device::Result maximum = device::ReadMaximumVelocity(device_, read_.maximum_velocity);
  // The second model shows no output 2, but bit 7 of that byte is output 1's drive: it is read so
  // that OK writes it back as the sensor has it.
  device::Result second = device::kOk;
  if (input_.device_type == device::kDeviceTypeSecond)
    second = device::ReadCell(device_, device::reg::kOutput2Measurement, &second_model_output2_);
  // Any single failure gives kStepFailed; which read failed is not reported.
  const bool ok = cells == device::kOk && settings == flow::SettingsResult::kOk &&
                  maximum == device::kOk && second == device::kOk;
  return ok ? device::kOk : device::kStepFailed;
}

// Modbus allows only output 1. HART with a non-zero polling address disables output 1, while HART
// at address 0 enables output 2. Other channels enable both. An output these cases do not touch
// keeps the state DisableForDeviceType left it in.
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
  // Only the second and structured models are narrowed. Both lose output 2 and the drive choice,
  // which is fixed at active.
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
  // The structured model also loses the switching output: routing, alarm and pulse stay disabled.
  for (int id : {kRouting, kAlarmOutput, kPulseOutput}) Enable(id, false);
}

// Three check-box groups act as radio groups (drive, alarm direction, pulse divisor): checking one
// clears the others in its group. Passive drive on HART also warns about external power.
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

// A new measurement replaces the output's scaling with defaults. Velocity gives 0.00 to the
// maximum velocity, flow gives 0.00 to the maximum flow in the flow unit, and temperature gives
// -50 to 200. For example, a maximum velocity of 12.5 shows 0.00 and 12.50.
void CScale::MeasurementChanged(int list) {
  const bool first = list == kOutput1Measurement;
  int& remembered = first ? position1_ : position2_;
  const int low = first ? kOutput1Low : kOutput2Low;
  const int high = first ? kOutput1High : kOutput2High;
  const int position = GetCurSel(list);
  // Reselecting the same entry keeps what the user typed.
  if (position == remembered) return;
  remembered = position;
  // The fields' remembered read values are dropped, so the default texts are not taken for the
  // values as read.
  shown_.Forget(low);
  shown_.Forget(high);
  switch (position) {
    case kPositionVelocity:
      SetText(low, "0.00");
      SetText(high, TwoDecimals(read_.maximum_velocity));
      break;
    case kPositionFlow:
      SetText(low, "0.00");
      SetText(high, TwoDecimals(MaximumFlowInFlowUnit(settings_, read_.maximum_velocity,
                                                      input_.device_type)));
      break;
    case kPositionTemperature:
      SetText(low, "-50");
      SetText(high, "200");
      break;
    // A position outside the three entries, such as -1 for none, leaves texts and unit labels
    // untouched, though the position is still remembered.
    default:
      return;
  }
  const std::string unit = UnitOfMeasurement(position);
  SetText(first ? kOutput1LowUnit : kOutput2LowUnit, unit);
  SetText(first ? kOutput1HighUnit : kOutput2HighUnit, unit);
}

void CScale::RoutingChanged() {
  // Only an alarm routing changes units and threshold rules; a pulse counter choice changes
  // nothing here.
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
    // Other sources re-enable hysteresis and Down; the checks stay as they were.
    Enable(kHysteresis, true);
    Enable(kDown, true);
  }
}

void CScale::ChooseAlarm() {
  FillRouting(true);
  SetCurSel(kRouting, 0);
  ShowAlarmControls(true);
  // The units are set as for the flow entry, whatever the first alarm source is.
  SetAlarmUnits(UnitOfRouting(kEntryFlow));
}

void CScale::ChoosePulse() {
  FillRouting(false);
  SetCurSel(kRouting, 0);
  ShowAlarmControls(false);
}

void CScale::OnOK() {
  // The record starts as the read one, so anything Collect leaves alone is written back as read.
  AnalogOutputsRecord record = read_;
  if (!Collect(record)) return;
  const int type = input_.device_type;
  AnalogOutputsRecord before = read_;
  // The before snapshot carries the second model's output 2 byte as read, which read_ counts as 0.
  if (type == device::kDeviceTypeSecond) before.output2 = second_model_output2_;
  // The journal entry is opened before writing and completed with the report, so a stopped or
  // failed write is journaled too.
  const int64_t entry =
      configuration::BeginAreaEntry(journal_, configuration::AnalogOutputsSnapshot(type, before),
                                    configuration::AnalogOutputsSnapshot(type, record));
  const device::WriteReport report =
      WriteInProgressWindow(*this, configuration::kAreaAnalogOutputs, device_, input_.channel,
                            areas::AnalogOutputsSteps(device_, input_.channel, record))
          .report;
  configuration::CompleteAreaEntry(journal_, entry, report);
  // A failure keeps its own text and says, on a line of its own, what was and was not written.
  const std::string what = "\n" + device::WrittenAndNot(report);
  if (report.stopped) {
    // The dialog stays open for another try; the sensor has been taken out of update mode.
    MessageBox(std::string(kMsgSetScale1Failed) + what);
    return;
  }
  // A failure that did not stop the write ends the dialog with Cancel.
  if (!report.ok()) {
    MessageBox(std::string(kMsgWriteEepromFailed) + what);
    EndDialog(ui::kIdCancel);
    return;
  }
  MessageBox(kMsgAnalogOutputsWritten, platform::MbIcon::kInformation);
  EndDialog(ui::kIdOk);
}

}  // namespace outputs
