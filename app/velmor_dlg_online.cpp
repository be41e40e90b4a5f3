// The main window once connected: the system information, and the online values polled every
// two seconds while the user has switched them on.
#include <cstdio>
#include <cstring>

#include "app/system_info_format.h"
#include "app/velmor_dlg.h"
#include "device/device_name.h"
#include "device/measured_values.h"
#include "device/memory_map.h"
#include "device/service_commands.h"
#include "recording/count_text.h"
#include "resources/main_window_ids.h"
#include "resources/strings.h"
#include "transport/countdown.h"
#include "ui/busy_scope.h"
#include "units/unit_catalogue.h"

namespace app {

using namespace res::main_window;

namespace {

// Poll timer period; OnTimer skips the first tick, so the first poll comes two periods after On.
constexpr int kPollPeriodMs = 2000;
// Number of failed polls in a row that switch polling off: the first failure is only counted, the
// second stops polling.
constexpr int kFailuresToStop = 2;
// Wait after a Bluetooth reconnect attempt in RestoreBluetooth, made whether or not the attempt
// succeeded.
constexpr int kRestoreSettleMs = 1500;

// Fields that ClearOnlineValues blanks; ClearWindow also blanks the unit and system information
// lists below.
constexpr int kOnlineValueFields[] = {kFlow,        kVelocity,    kConsumption, kReverseConsumption,
                                      kMediumTemp,  kAmbientTemp, kAnalogOut1,  kAnalogOut2,
                                      kSensorOutput};
constexpr int kUnitFields[] = {
    kFlowUnit,        kVelocityUnit,   kConsumptionUnit, kReverseConsumptionUnit, kMediumTempUnit,
    kAmbientTempUnit, kAnalogOut1Unit, kAnalogOut2Unit,  kSensorOutputUnit};
constexpr int kSystemInfoFields[] = {
    kMainSwVersion,  kProductionDate,  kSerialNo,       kItemNo,          kMainId,
    kOptionId,       kOptionSwVersion, kMainHwVersion,  kOptionHwVersion, kOperatingHours,
    kSinceLastReset, kMaxAmbientTemp,  kMinAmbientTemp, kMaxMediumTemp,   kMinMediumTemp,
    kLastCalDate,    kErrorCode,       kDeviceName,     kOptionBoardType};

// Formats one double into a 64-byte buffer; snprintf cuts longer output, so the result never
// exceeds 63 characters.
std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The long long twin of Format: callers pass %lld, %llx or %llu, some with zero padding, e.g. 42
// with "%04llx" gives "002a".
std::string FormatInt(const char* format, long long v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

// --- system information ------------------------------------------------------------------------

void CVelmorDlg::ShowSystemInformation() {
  // Fills the system information fields from info_ and sets enables from the option module and the
  // device type; Connect and the flow settings dialog call it, and it ends by showing the units
  // and refreshing.
  const device::DeviceInfo& d = info_;
  const uint16_t option = d.option_identifier;
  // These enables only switch buttons on; the device-type branch below can switch them off again
  // for particular options.
  if (option != device::kOptionAnalog) Enable(kCommSetting, true);
  if (option == device::kOptionModbusAnalogPivot || option == device::kOptionMBusAnalogPivot)
    Enable(kAnalogOutput, true);
  SetCheck(kCalibration2D, d.two_direction & 0x01);

  // The main software version is the text from byte 1 of identification: at most 5 bytes, ending
  // at the first zero byte within them.
  SetText(kMainSwVersion,
          std::string(reinterpret_cast<const char*>(d.identification) + 1,
                      strnlen(reinterpret_cast<const char*>(d.identification) + 1, 5)));
  SetText(kProductionDate, FormatDayDate(d.production_date));
  SetText(kSerialNo, FormatInt("%lld", d.serial_number));
  // Item number padded to eight digits: 1234 shows as "00001234".
  SetText(kItemNo, FormatInt("%08lld", d.item_number));
  SetText(kMainId, FormatInt("%04llx", d.main_identifier));
  SetText(kOptionId, FormatInt("%04llx", option));
  // Stored in tenths: 23 shows as "2.3".
  SetText(kOptionSwVersion, Format("%.1f", d.option_software_version / 10.0));
  SetText(kMainHwVersion, Format("%.2f", HardwareVersion(d.main_hardware_version)));
  SetText(kOptionHwVersion, Format("%.1f", HardwareVersion(d.option_hardware_version)));
  SetText(kOperatingHours, FormatInt("%llu", d.operating_hours));
  SetText(kSinceLastReset, FormatInt("%llu", d.hours_since_reset));
  SetText(kMaxAmbientTemp, Format("%4.1f", d.max_ambient_temperature));
  SetText(kMinAmbientTemp, Format("%4.1f", d.min_ambient_temperature));
  // For a structured sensor, the medium temperature fields are left as they are.
  if (device_type_ != device::kDeviceTypeStructured) {
    SetText(kMaxMediumTemp, Format("%4.1f", d.max_medium_temperature));
    SetText(kMinMediumTemp, Format("%4.1f", d.min_medium_temperature));
  }
  SetText(kLastCalDate, FormatDayDate(d.last_calibration_date));
  SetText(kErrorCode, FormatErrorCode(d.error_code));

  if (device_type_ == device::kDeviceTypeSecond || device_type_ == device::kDeviceTypeStructured) {
    Enable(kDisplay, false);
    if (device_type_ == device::kDeviceTypeSecond) SetText(kVelocityCaption, "Actual velocity:");
    if (option == device::kOptionAnalog || option == device::kOptionAnalogPivot)
      Enable(kCommSetting, false);
    if (option == device::kOptionModbus || option == device::kOptionMBus)
      Enable(kAnalogOutput, false);
  } else {
    SetText(kVelocityCaption, "Standard velocity:");
    if (option == device::kOptionAnalog) Enable(kCommSetting, false);
  }
  std::string board = OptionBoardName(device_type_, option);
  // An empty board name leaves the field's previous text.
  if (!board.empty()) SetText(kOptionBoardType, board);

  std::string name = device::DeviceNameText(d.device_name, ctx_.device.code_page);
  SetText(kDeviceName, name);
  char banner[128];
  // The banner buffer holds 128 bytes, so a long name is cut. Bluetooth names the paired entry
  // from bt_name_, the other channels use the sensor's device name, and an unknown mode gives an
  // empty banner.
  switch (channel_mode_) {
    case transport::kModeServiceKit:
      std::snprintf(banner, sizeof banner, "Connected to %s via service kit", name.c_str());
      break;
    case transport::kModeBluetooth: {
      const std::string bt = connection::NameEntryShortText(bt_name_, ctx_.device.code_page);
      std::snprintf(banner, sizeof banner, "Connected to %s via bluetooth", bt.c_str());
      break;
    }
    case transport::kModeHart:
      std::snprintf(banner, sizeof banner, "Connected to %s via Hart", name.c_str());
      break;
    case transport::kModeModbus:
      std::snprintf(banner, sizeof banner, "Connected to %s via MODBUS", name.c_str());
      break;
    default:
      banner[0] = 0;
  }
  SetText(kBanner, banner);
  // A fresh banner replaces any saved one, so a later successful poll does not put an older banner
  // back.
  sensor_lost_banner_.clear();
  if (channel_mode_ != transport::kModeServiceKit) Enable(kSetName, false);
  ShowUnits();
  Refresh();
}

// Flow, velocity and consumption units come from ctx_.device.units, which the flow settings dialog
// updates; the rest come from info_, and reverse consumption shares the consumption unit.
void CVelmorDlg::ShowUnits() {
  const device::UnitSelection& u = ctx_.device.units;
  SetText(kFlowUnit, flow::UnitLabel(u.flow));
  SetText(kVelocityUnit, flow::UnitLabel(u.velocity));
  SetText(kConsumptionUnit, flow::UnitLabel(u.consumption));
  SetText(kReverseConsumptionUnit, flow::UnitLabel(u.consumption));
  SetText(kMediumTempUnit, flow::UnitLabel(info_.medium_temperature.unit));
  SetText(kAmbientTempUnit, flow::UnitLabel(info_.ambient_temperature.unit));
  SetText(kAnalogOut1Unit, flow::UnitLabel(info_.analog_output1.unit));
  SetText(kAnalogOut2Unit, flow::UnitLabel(info_.analog_output2.unit));
  SetText(kSensorOutputUnit, flow::UnitLabel(info_.sensor_output.unit));
  SetText(kSensorOutputCaption,
          device_type_ == device::kDeviceTypeSecond ? "Pressure:" : "Sensor output:");
  uint8_t direction = 0;
  // The direction is read from the sensor. When the read fails, the two check boxes keep their
  // state; otherwise bit 0 set means standard direction.
  if (device::ReadFlowDirection(ctx_.device, direction) == device::kOk) {
    SetCheck(kStandardDirection, direction & 0x01);
    SetCheck(kReverseDirection, !(direction & 0x01));
  }
}

void CVelmorDlg::ClearOnlineValues() {
  for (int id : kOnlineValueFields) SetText(id, "");
}

void CVelmorDlg::ClearWindow() {
  ClearOnlineValues();
  for (int id : kUnitFields) SetText(id, "");
  for (int id : kSystemInfoFields) SetText(id, "");
  ShowNotConnectedBanner();
  // The 2D flag belongs to the sensor that has gone, like the other check boxes.
  for (int id : {kExApproved, kCalibration2D, kStandardDirection, kReverseDirection}) {
    SetCheck(id, false);
  }
  Enable(kClear, false);
  Enable(kSetName, false);
}

// --- polling ------------------------------------------------------------------------------------

void CVelmorDlg::OnOnOff() {
  if (polling_) {
    SwitchPollingOff();
  } else {
    SwitchPollingOn();
  }
}

void CVelmorDlg::SwitchPollingOn() {
  // polling_ is set before UpdateReportControls so that Print goes off. The counters are reset
  // before the timer starts, so the first tick is skipped and no old failures count.
  polling_ = true;
  ClearOnlineValues();
  Refresh();
  ui::WaitCursorScope busy(*this);
  SetText(kOnOff, "Off");
  UpdateReportControls();
  for (int id : {kZeroFlowCal, kDisplay, kAnalogOutput, kFlowSettings, kZeroPressureCal, kClear,
                 kSetName, kConnect, kCommSetting}) {
    Enable(id, false);
  }
  EnableSettingsFileCommands();
  failure_count_ = 0;
  skip_count_ = 0;
  poll_in_progress_ = false;
  poll_active_ = true;
  // The line is made ready for polling before the timer can fire.
  device::ReadyLineForPolling(ctx_.device, channel_mode_);
  SetTimer(kPollTimer, kPollPeriodMs);
  if (trend_) trend_->SetSetup(TrendSetupNow());
}

void CVelmorDlg::SwitchPollingOff() {
  // A recording needs the poll: it ends here with its file complete.
  if (recorder_.running()) {
    StopRecording("Recording stopped with the polling: " +
                  recording::CountText(recorder_.rows(), "row", "rows") + " in " +
                  recorder_.path());
  }
  // With polling_ false, Print can come back; with poll_active_ false, OnTimer ignores poll ticks
  // and Poll stops showing values.
  polling_ = false;
  SetText(kOnOff, "On");
  UpdateReportControls();
  poll_active_ = false;
  {
    ui::WaitCursorScope busy(*this);
    // Lets a poll that is waiting for the sensor finish before the timer goes. A program asked
    // to end sends nothing more, so no poll can be waiting: it goes at once.
    const bool ending = transport::StopRequested(ctx_.transport);
    if (!ending) transport::WaitPumping(ctx_.transport.clock, ctx_.toolkit.Pump(), 1);
    KillTimer(kPollTimer);
    if (!ending) transport::WaitPumping(ctx_.transport.clock, ctx_.toolkit.Pump(), 1);
    // Cleared so that the next Poll, including one made by ReadServiceReport, is not refused as
    // overlapping.
    poll_in_progress_ = false;
    ClearOnlineValues();
    const uint16_t option = info_.option_identifier;
    // Which buttons return depends on device type, option module and channel: kDisplay not for a
    // structured sensor, kFlowSettings not on Modbus, kSetName only on the service kit,
    // kZeroPressureCal only for the second device type.
    if (device_type_ != device::kDeviceTypeStructured) Enable(kDisplay, true);
    Enable(kZeroFlowCal, true);
    if (channel_mode_ != transport::kModeModbus) Enable(kFlowSettings, true);
    if (option == device::kOptionAnalog || device_type_ == device::kDeviceTypeMain)
      Enable(kAnalogOutput, true);
    if (channel_mode_ == transport::kModeServiceKit) Enable(kSetName, true);
    Enable(kClear, true);
    Enable(kConnect, true);
    if (device_type_ == device::kDeviceTypeSecond) Enable(kZeroPressureCal, true);
    if (option != device::kOptionAnalog) Enable(kCommSetting, true);
    EnableSettingsFileCommands();
  }
  Refresh();
}

void CVelmorDlg::OnTimer(int timer_id) {
  // The row timer is served whatever the polling state; poll ticks count only while poll_active_
  // is set.
  if (timer_id == kRowTimer) {
    PollForRow();
    return;
  }
  if (timer_id != kPollTimer || !poll_active_) return;
  // The first tick only counts, so the first poll comes about four seconds after On.
  if (skip_count_ < 1) {
    ++skip_count_;
    return;
  }
  // Elapsed time is taken as an unsigned difference of clock ticks, which stays right across a
  // wrap of the 32-bit counter.
  const uint32_t started = ctx_.transport.clock.TickMs();
  // poll_started_ms_ moves only when no poll is running, so a tick during a poll's wait keeps the
  // start time of the running one.
  if (!poll_in_progress_) poll_started_ms_ = recorder_.ElapsedMs();
  (void)Poll();
  // A poll that outlasted the period (slow or split replies) is followed by a full period: the
  // ticks it overran are not made up back to back, so the window and a script get their turn.
  if (poll_active_ && ctx_.transport.clock.TickMs() - started >= kPollPeriodMs)
    SetTimer(kPollTimer, kPollPeriodMs);
}

// Reads into local copies of the values and commits them to the members only when every read
// succeeded, so a failed poll leaves the last good values in place.
bool CVelmorDlg::Poll() {
  // A poll that comes while one waits for its replies reads nothing.
  if (poll_in_progress_) return false;
  poll_in_progress_ = true;
  device::DeviceContext& dev = ctx_.device;
  const uint16_t option = info_.option_identifier;
  // Every read runs, in this order; the poll's result is the first failure among them.
  device::FirstFailure result;
  // A sensor that sends nothing back to the poll's first request has gone silent: the poll ends
  // there and fails, instead of waiting out the time-outs of every further read.
  bool silent = false;
  if (channel_mode_ == transport::kModeBluetooth) {
    // On Bluetooth a heartbeat goes first; if nothing comes back, the sensor is marked silent and
    // every read below is skipped.
    result.Add(device::SendHeartbeat(dev));
    silent = device::NothingCameBack(result.result());
  }
  device::ChannelValue velocity = velocity_, flow = flow_, medium = medium_, ambient = ambient_,
                       analog1 = analog1_, analog2 = analog2_, sensor = sensor_output_;
  device::CounterValue counter = counter_, reverse = reverse_counter_;
  // This read can also set silent, through its last argument, which skips the remaining reads.
  if (!silent) result.Add(device::ReadPollVelocityAndFlow(dev, velocity, flow, &silent));
  if (!silent) {
    result.Add(device::ReadPollCounters(dev, counter, reverse));
    result.Add(device::ReadChannel(dev, device::channel::kMediumTemperature, medium));
    result.Add(device::ReadChannel(dev, device::channel::kAmbientTemperature, ambient));
    // Analog output 1 is read unless the sensor is of the second or structured device type without
    // the analog option; output 2 is read only on the main device type.
    if ((device_type_ != device::kDeviceTypeSecond &&
         device_type_ != device::kDeviceTypeStructured) ||
        option == device::kOptionAnalog) {
      result.Add(device::ReadChannel(dev, device::channel::kAnalogOutput1, analog1));
    }
    if (device_type_ == device::kDeviceTypeMain)
      result.Add(device::ReadChannel(dev, device::channel::kAnalogOutput2, analog2));
    result.Add(device::ReadChannel(dev, device::channel::kSensorOutput, sensor));
  }

  // Checked before the failure count, so a stop request never counts as a sensor failure.
  if (!result.ok() && transport::StopRequested(ctx_.transport)) {
    // The program is ending: the reads it held back are no failure of the sensor, and no row.
    poll_in_progress_ = false;
    return false;
  }
  if (!result.ok()) {
    // E.g. a count of 0 becomes 1 and the poll returns false with polling still on; a second
    // failure in a row makes it 2 and switches polling off.
    ++failure_count_;
    AfterPoll(false);
    if (failure_count_ < kFailuresToStop) {
      poll_in_progress_ = false;
      ReportRecordingFailure();
      return false;
    }
    // SwitchPollingOff also clears poll_in_progress_, so this path does not reset it itself.
    SwitchPollingOff();
    // The sensor has stopped answering: the window says so and offers no settings until it
    // answers again (a successful On or a new connection).
    sensor_lost_banner_ = GetText(kBanner);
    SetText(kBanner, "The sensor is not answering. Check the cable, then press On or Connect.");
    for (int id : {kZeroFlowCal, kDisplay, kAnalogOutput, kFlowSettings, kZeroPressureCal, kClear,
                   kSetName, kCommSetting, kSaveSettings, kCompareSettings, kRestoreSettings}) {
      Enable(id, false);
    }
    MessageBox(res::LoadString(res::kIdsNoCommunication102), platform::MbIcon::kWarning);
    // On Bluetooth the socket is reopened to the stored address before returning.
    if (channel_mode_ == transport::kModeBluetooth) RestoreBluetooth();
    return false;
  }
  // Success zeroes the count, so only failures in a row stop polling.
  failure_count_ = 0;
  if (!sensor_lost_banner_.empty()) {
    SetText(kBanner, sensor_lost_banner_);
    sensor_lost_banner_.clear();
  }
  // A network port that dropped its connection and reopened it quietly: say so.
  if (ctx_.transport.state.link_reopens != link_reopens_told_) {
    // The banner counts all reopens so far: 1 gives "(1 time).", 3 gives "(3 times)."; it is set
    // only when the count has changed since it was last told.
    link_reopens_told_ = ctx_.transport.state.link_reopens;
    SetText(kBanner, "Connected; the network connection dropped and was reconnected (" +
                         std::to_string(link_reopens_told_) +
                         (link_reopens_told_ == 1 ? " time)." : " times)."));
  }
  velocity_ = velocity, flow_ = flow, medium_ = medium, ambient_ = ambient;
  analog1_ = analog1, analog2_ = analog2, sensor_output_ = sensor;
  counter_ = counter, reverse_counter_ = reverse;
  // The text pairs the velocity with the label shown in kVelocityUnit: 1.234 becomes "1.23 "
  // followed by that label.
  last_velocity_ = Format("%.2f", velocity_.AsFloat()) + " " + GetText(kVelocityUnit);
  AfterPoll(true);
  // Values are shown only while polling is on; ReadServiceReport shows them itself after its own
  // poll.
  if (poll_active_) ShowOnlineValues();
  poll_in_progress_ = false;
  ReportRecordingFailure();
  return true;
}

// Captures every value the polling and trend code keep between polls; RestorePollState puts them
// back, rewinding poll_time_ instead of assigning it.
CVelmorDlg::PollState CVelmorDlg::SavePollState() const {
  return PollState{
      velocity_,      flow_,        medium_,          ambient_,       analog1_,         analog2_,
      sensor_output_, counter_,     reverse_counter_, last_velocity_, poll_started_ms_, skip_count_,
      failure_count_, calibration_, poll_time_,       trend_buffer_,  trend_serial_};
}

void CVelmorDlg::RestorePollState(const PollState& s) {
  velocity_ = s.velocity, flow_ = s.flow, medium_ = s.medium, ambient_ = s.ambient;
  analog1_ = s.analog1, analog2_ = s.analog2, sensor_output_ = s.sensor_output;
  counter_ = s.counter, reverse_counter_ = s.reverse_counter;
  last_velocity_ = s.last_velocity;
  poll_started_ms_ = s.poll_started_ms;
  skip_count_ = s.skip_count;
  failure_count_ = s.failure_count;
  calibration_ = s.calibration;
  poll_time_.Rewind(s.poll_time);
  trend_buffer_ = s.trend;
  trend_serial_ = s.trend_serial;
}

// Writes the last committed values to the fields; counters go through int32_t before they are
// formatted.
void CVelmorDlg::ShowOnlineValues() {
  SetText(kFlow, Format("%.2f", flow_.AsFloat()));
  SetText(kVelocity, Format("%.2f", velocity_.AsFloat()));
  SetText(kConsumption, FormatInt("%lld", static_cast<int32_t>(counter_.value)));
  // A structured sensor shows no reverse consumption or medium temperature: those fields are
  // blanked.
  if (device_type_ != device::kDeviceTypeStructured) {
    SetText(kReverseConsumption, FormatInt("%lld", static_cast<int32_t>(reverse_counter_.value)));
    // Medium and ambient temperatures use the decimals carried by the reading itself.
    SetText(kMediumTemp, FormatByDecimals(medium_.AsFloat(), medium_.decimals));
  } else {
    SetText(kReverseConsumption, "");
    SetText(kMediumTemp, "");
  }
  SetText(kAmbientTemp, FormatByDecimals(ambient_.AsFloat(), ambient_.decimals));
  const uint16_t option = info_.option_identifier;
  // Analog output 1 shows for the main device type, or for the second or structured type with the
  // analog option; output 2 shows for the main type only.
  if (((device_type_ == device::kDeviceTypeSecond ||
        device_type_ == device::kDeviceTypeStructured) &&
       option == device::kOptionAnalog) ||
      device_type_ == device::kDeviceTypeMain) {
    SetText(kAnalogOut1, Format("%.3f", analog1_.AsFloat()));
  }
  if (device_type_ == device::kDeviceTypeMain)
    SetText(kAnalogOut2, Format("%.3f", analog2_.AsFloat()));
  SetText(kSensorOutput, Format("%.2f", sensor_output_.AsFloat()));
}

// Closes the transport's Bluetooth link and opens a new socket to the stored address and channel.
// The settle wait and the hand-over to the transport happen whether or not this worked, with
// kInvalidBtSocket handed over on failure.
void CVelmorDlg::RestoreBluetooth() {
  transport::Transport& t = ctx_.transport;
  platform::BluetoothStack& bt = t.bluetooth;
  transport::CloseBluetooth(t);
  platform::BtSocket s = bt.CreateSocket();
  if (s == platform::kInvalidBtSocket) {
    MessageBox("create socket for restoring broken bluetooth, failed!");
  } else if (!bt.Connect(s, t.state.bluetooth_link.address, t.state.bluetooth_link.channel)) {
    MessageBox("Communication failed with " +
               connection::NameEntryText(bt_name_, ctx_.device.code_page) + " !");
    bt.Close(s);
    // A closed handle is never handed to the transport: the host may reuse its number.
    s = platform::kInvalidBtSocket;
  }
  t.clock.SleepMs(kRestoreSettleMs);
  transport::SelectBluetooth(t, s);
  t.state.bluetooth_link.socket = s;
}

}  // namespace app
