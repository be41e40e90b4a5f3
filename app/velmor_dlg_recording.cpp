// The main window's recording of the online values to a CSV file, the trend plot beside it, and
// the copy of what the window shows. Both are fed by the poll, failed polls included.
#include <algorithm>
#include <cstdio>

#include "app/record_settings_dlg.h"
#include "app/velmor_dlg.h"
#include "device/device_type.h"
#include "device/memory_map.h"
#include "platform/files.h"
#include "recording/count_text.h"
#include "recording/recording_folder.h"
#include "recording/settings_check.h"
#include "resources/main_window_ids.h"
#include "units/unit_catalogue.h"

namespace app {

using namespace res::main_window;
using recording::Quantity;

namespace {

// A caption of the window without its colon and trailing blanks: "Velocity :" -> "Velocity".
std::string Bare(std::string caption) {
  while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
  return caption;
}

// The main window's field of each online value.
int ValueFieldOf(Quantity q) {
  // The counter maps to the consumption field and the reverse counter to the reverse consumption
  // field; every other quantity has a field of its own.
  switch (q) {
    case Quantity::kFlow:
      return kFlow;
    case Quantity::kVelocity:
      return kVelocity;
    case Quantity::kCounter:
      return kConsumption;
    case Quantity::kReverseCounter:
      return kReverseConsumption;
    case Quantity::kMediumTemperature:
      return kMediumTemp;
    case Quantity::kAmbientTemperature:
      return kAmbientTemp;
    case Quantity::kSensorOutput:
      return kSensorOutput;
    case Quantity::kAnalogOutput1:
      return kAnalogOut1;
    case Quantity::kAnalogOutput2:
      return kAnalogOut2;
  }
  // A value outside the listed cases falls back to the flow field, so callers always get a field
  // id.
  return kFlow;
}

// Returns the text after the last '/', or the whole path when there is none: "a/b.csv" gives
// "b.csv", and a path ending in '/' gives an empty name.
std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// --- what the window shows ----------------------------------------------------------------------

std::vector<recording::Column> CVelmorDlg::ShownColumns() const {
  using flow::Measure;
  using flow::OwnUnitText;
  const device::UnitSelection& u = ctx_.device.units;
  // On the structured model the reverse counter and the medium temperature are left out of the
  // columns.
  const bool structured = device_type_ == device::kDeviceTypeStructured;
  const uint16_t option = info_.option_identifier;
  // A temperature the sensor sends without a unit comes without decimals as well: it gets the
  // one decimal of the sensor's other temperatures.
  auto temperature = [](Quantity q, const char* caption, const device::ChannelValue& v) {
    // Without a unit and with 0 decimals, a temperature is given 1 decimal; with a unit and 0
    // decimals it keeps 0.
    const bool unsaid = flow::NamesNoUnit(v.unit);
    return recording::Column{q, caption, OwnUnitText(v.unit, Measure::kTemperature),
                             unsaid && v.decimals == 0 ? 1 : v.decimals};
  };
  // The order of the pushes is the column order handed to the recorder and the series order of the
  // trend plot.
  std::vector<recording::Column> c;
  // Flow, velocity and sensor output get 2 decimals, the counters whole numbers, and the analog
  // outputs 3.
  c.push_back({Quantity::kFlow, "Flow rate", OwnUnitText(u.flow, Measure::kOther), 2});
  c.push_back({Quantity::kVelocity, Bare(GetText(kVelocityCaption)),
               OwnUnitText(u.velocity, Measure::kOther), 2});
  c.push_back({Quantity::kCounter, "Consumption counter (standard)",
               OwnUnitText(u.consumption, Measure::kOther), 0});
  if (!structured) {
    c.push_back({Quantity::kReverseCounter, "Consumption counter (reverse)",
                 OwnUnitText(u.consumption, Measure::kOther), 0});
    c.push_back(
        temperature(Quantity::kMediumTemperature, "Medium temperature", info_.medium_temperature));
  }
  c.push_back(
      temperature(Quantity::kAmbientTemperature, "Ambient temperature", info_.ambient_temperature));
  c.push_back({Quantity::kSensorOutput, Bare(GetText(kSensorOutputCaption)),
               OwnUnitText(info_.sensor_output.unit, Measure::kOther), 2});
  // The main model always gets both analog outputs, e.g. 9 columns in all; other models get output
  // 1 only with the analog option. A structured model without it has 5 columns: flow, velocity,
  // counter, ambient temperature and sensor output.
  if (device_type_ == device::kDeviceTypeMain || option == device::kOptionAnalog) {
    c.push_back({Quantity::kAnalogOutput1, "Analog Output 1",
                 OwnUnitText(info_.analog_output1.unit, Measure::kAnalogOutput), 3});
  }
  if (device_type_ == device::kDeviceTypeMain) {
    c.push_back({Quantity::kAnalogOutput2, "Analog Output 2",
                 OwnUnitText(info_.analog_output2.unit, Measure::kAnalogOutput), 3});
  }
  return c;
}

// The port indexes are zero-based and shown plus one, so index 0 reads "COM1"; Bluetooth returns
// its name text directly, and any other mode gives an empty string.
std::string CVelmorDlg::ChannelText() const {
  char text[96];
  switch (channel_mode_) {
    case transport::kModeServiceKit:
      std::snprintf(text, sizeof text, "Service kit COM%d", service_kit_port_index_ + 1);
      break;
    case transport::kModeBluetooth:
      return "Bluetooth " + connection::NameEntryText(bt_name_, ctx_.device.code_page);
    case transport::kModeHart:
      std::snprintf(text, sizeof text, "HART COM%d, polling address %d",
                    persistent_.hart_port_index + 1, hart_polling_address_);
      break;
    case transport::kModeModbus:
      std::snprintf(text, sizeof text, "Modbus RTU COM%d, slave %d", modbus_port_index_ + 1,
                    modbus_slave_);
      break;
    default:
      text[0] = 0;
  }
  return text;
}

void CVelmorDlg::ShowNotConnectedBanner() {
  // While Connect is disabled no channel is set yet, so the banner asks for one instead of naming
  // it.
  if (!IsEnabled(kConnect)) {
    SetText(kBanner, "Choose the sensor's channel under Properties, then press Connect.");
    return;
  }
  std::string text = "Not connected. Channel: " + ChannelText();
  // Bluetooth keeps com at 0 and so gets no device path; neither does a missing port map.
  int com = 0;
  if (channel_mode_ == transport::kModeServiceKit) com = service_kit_port_index_ + 1;
  if (channel_mode_ == transport::kModeHart) com = persistent_.hart_port_index + 1;
  if (channel_mode_ == transport::kModeModbus) com = modbus_port_index_ + 1;
  if (com > 0 && ctx_.port_map != nullptr) {
    std::string path = ctx_.port_map->DevicePath("COM" + std::to_string(com));
    // The end of a long path tells the device (by-id names are long); the banner keeps its width.
    constexpr size_t kLongestPath = 48;
    // A 60-character path keeps its last 45 characters behind "...", which makes 48 in all.
    if (path.size() > kLongestPath) path = "..." + path.substr(path.size() - (kLongestPath - 3));
    text += path.empty() ? " (nothing behind that COM name)" : " (" + path + ")";
  }
  SetText(kBanner, text);
}

ui::TrendSetup CVelmorDlg::TrendSetupNow() const {
  ui::TrendSetup s;
  // An empty device name gives "sensor" in the title.
  std::string name = GetText(kDeviceName);
  s.title = "Trend - " + (name.empty() ? std::string("sensor") : name) + " (serial no. " +
            GetText(kSerialNo) + ")";
  s.recordings_folder = record_folder_;
  // The temporary vector lives for the whole loop, so each column can be moved out of it into the
  // series.
  for (recording::Column& c : ShownColumns()) {
    // Counters only grow: a plot of them says nothing the fields do not.
    if (!recording::IsCounter(c.quantity)) s.series.push_back(std::move(c));
  }
  return s;
}

// --- the poll's samples -------------------------------------------------------------------------

void CVelmorDlg::AfterPoll(bool ok) {
  // A sample is built on every poll. A failed poll gives ok false and no values, so the plot and
  // the recording both see the gap.
  recording::LiveSample s;
  s.ok = ok;
  if (ok) {
    s.Set(Quantity::kFlow, flow_.AsFloat());
    s.Set(Quantity::kVelocity, velocity_.AsFloat());
    s.Set(Quantity::kCounter, static_cast<int32_t>(counter_.value));
    s.Set(Quantity::kReverseCounter, static_cast<int32_t>(reverse_counter_.value));
    s.Set(Quantity::kMediumTemperature, medium_.AsFloat());
    s.Set(Quantity::kAmbientTemperature, ambient_.AsFloat());
    s.Set(Quantity::kSensorOutput, sensor_output_.AsFloat());
    s.Set(Quantity::kAnalogOutput1, analog1_.AsFloat());
    s.Set(Quantity::kAnalogOutput2, analog2_.AsFloat());
    // With neither direction box checked, the direction is left empty.
    s.flow_direction = IsChecked(kStandardDirection)  ? "Standard"
                       : IsChecked(kReverseDirection) ? "Reverse"
                                                      : "";
  }
  // Samples of another sensor do not belong in the same plot.
  if (trend_serial_ != info_.serial_number) {
    // The buffer is cleared and the new serial number is kept, so only the new sensor's samples
    // follow.
    trend_buffer_.Clear();
    trend_serial_ = info_.serial_number;
  }
  // Samples are stamped with the wall clock, while the recorder gets poll_started_ms_ from its own
  // elapsed clock.
  trend_buffer_.Add(poll_time_.WallMs(), s);
  if (trend_) trend_->SamplesAdded();

  // Without a running recording only the trend gets the sample.
  if (!recorder_.running()) return;
  // recording_failure_ keeps the error for ReportRecordingFailure; StopRecording shows it at once
  // in the status, along with the rows written so far.
  if (!recorder_.AddPoll(s, poll_started_ms_)) {
    // The poll goes on; only the recording ends, with one message once the poll has finished.
    recording_failure_ = recorder_.error();
    StopRecording(recorder_.error() + " " + recording::CountText(recorder_.rows(), "row", "rows") +
                  " written.");
    return;
  }
  SetText(kRecordStatus, "Recording to " + FileNameOf(recorder_.path()) + ": " +
                             recording::CountText(recorder_.rows(), "row", "rows"));
  // The timer is set again after each poll, so it always counts down to the recorder's next row.
  ArmRowTimer();
}

void CVelmorDlg::ArmRowTimer() {
  if (!recorder_.running()) return;
  // A row already due (0 ms) still gets a 1 ms timer rather than none.
  SetTimer(kRowTimer, static_cast<int>(std::max<uint64_t>(recorder_.MsToNextRow(), 1)));
}

void CVelmorDlg::PollForRow() {
  // Within a few milliseconds of the end of the interval, whatever the phase of the two-second
  // poll: a 5 s interval gives rows 5 s apart.
  constexpr int kRetryMs = 100;
  // The timer fires once per arming: it is killed here and set again by the retry or by
  // ArmRowTimer after the poll.
  KillTimer(kRowTimer);
  // With polling off or no recording running, the timer stays killed.
  if (!poll_active_ || !recorder_.running()) return;
  if (poll_in_progress_) {
    // The poll under way ends first (a row is due: it gives the row if it began late enough).
    SetTimer(kRowTimer, kRetryMs);
    return;
  }
  // The start time is taken before the poll, and AfterPoll hands it to AddPoll with the poll's
  // sample.
  poll_started_ms_ = recorder_.ElapsedMs();
  (void)Poll();
}

void CVelmorDlg::ReportRecordingFailure() {
  // The failure is cleared before the message, so it is shown only once however often this is
  // called.
  if (recording_failure_.empty()) return;
  std::string text = recording_failure_;
  recording_failure_.clear();
  MessageBox(text + "\nThe values are still read; choose another folder to record again.",
             platform::MbIcon::kWarning);
}

// --- recording ----------------------------------------------------------------------------------

void CVelmorDlg::UpdateRecordingControls() {
  // The button serves both start and stop, and is enabled whenever a sensor is connected.
  Enable(kStartRecording, connected_);
}

const std::string& CVelmorDlg::RecordFolder() {
  // The folder is loaded on first use and then cached. If loading gives an empty string, it is
  // tried again on the next call.
  if (record_folder_.empty()) record_folder_ = recording::LoadRecordingFolder();
  return record_folder_;
}

void CVelmorDlg::OnRecordSettings() {
  // Called first so that record_folder_ holds the loaded folder when the dialog is given it.
  RecordFolder();
  CRecordSettingsDlg dlg(ctx_.toolkit, persistent_.record, record_folder_);
  dlg.DoModal();
}

void CVelmorDlg::OnStartRecording() {
  // The same command stops a running recording and reports its row count and file.
  if (recorder_.running()) {
    StopRecording("Recording stopped: " + recording::CountText(recorder_.rows(), "row", "rows") +
                  " in " + recorder_.path());
    return;
  }
  const RecordSettings& r = persistent_.record;
  int interval = 0;
  std::string error;
  // The interval is checked before the file name; whichever fails fills error, and the message
  // names it.
  if (!RecordInterval(r, interval, error) ||
      !recording::CheckFileName(FieldText(r.file_name), error)) {
    MessageBox(error + "\nSet it with \"Recording...\".", platform::MbIcon::kWarning);
    return;
  }
  const std::string& folder = RecordFolder();
  // The documents folder is made when missing; a folder the user chose must be there.
  if (folder == recording::DocumentsFolder() && !platform::MakeFolders(folder, 0755, error)) {
    MessageBox("The recording cannot start: " + error + ".", platform::MbIcon::kWarning);
    return;
  }
  // The file is named from the settings' file name and the current UTC time.
  auto path =
      recording::CreateRecordingFile(folder, FieldText(r.file_name), platform::UtcNowMs(), error);
  // A duration of 0 is passed, so plan.end_ms is 0.
  if (!path || !StartRecordingFile(*path, interval, r.average != 0, 0, error)) {
    MessageBox(error, platform::MbIcon::kWarning);
  }
}

bool CVelmorDlg::StartRecordingFile(const std::string& path, int interval_s, bool average,
                                    int duration_s, std::string& error) {
  recording::RecordingPlan plan;
  plan.interval_s = interval_s;
  // A negative duration is taken as 0; 90 s gives 90000 ms.
  plan.end_ms = static_cast<uint64_t>(std::max(duration_s, 0)) * 1000;
  plan.average = average;
  plan.description = FieldText(persistent_.record.description);
  // These name and value pairs identify the sensor and channel in the recording's plan.
  plan.identity = {{"Device type", std::to_string(device_type_)},
                   {"Serial number", GetText(kSerialNo)},
                   {"Device name", GetText(kDeviceName)},
                   {"Firmware", GetText(kMainSwVersion)},
                   {"Channel", ChannelText()}};
  plan.columns = ShownColumns();
  // The poll starts first, so that its two-second ticks fall on the ends of intervals of an even
  // number of seconds and no poll is added for the rows.
  const bool was_polling = polling_;
  // Polling is switched on only when it was off, and switched off again on a failed start, so
  // polling is left as it was found.
  if (!was_polling) SwitchPollingOn();
  if (!recorder_.Start(path, plan, platform::UtcNowMs())) {
    error = recorder_.error();
    if (!was_polling) SwitchPollingOff();
    return false;
  }
  SetText(kStartRecording, "Stop recording");
  // The recording settings stay locked until StopRecording enables them again.
  Enable(kRecordSettings, false);
  SetText(kRecordStatus, "Recording to " + FileNameOf(path) + ": 0 rows");
  ArmRowTimer();
  return true;
}

void CVelmorDlg::StopRecording(const std::string& status) {
  // Stopping also kills the row timer, so no pending PollForRow fires afterwards.
  recorder_.Stop();
  KillTimer(kRowTimer);
  SetText(kStartRecording, "Start recording");
  Enable(kRecordSettings, true);
  SetText(kRecordStatus, status);
}

// --- trend and copy -----------------------------------------------------------------------------

void CVelmorDlg::OnTrend() {
  // The first call opens the window on trend_buffer_; later calls hand it a fresh setup, since the
  // columns and title may have changed, and bring it to the front.
  if (!trend_) {
    trend_ = ctx_.toolkit.OpenTrend(*this, TrendSetupNow(), trend_buffer_);
    return;
  }
  trend_->SetSetup(TrendSetupNow());
  trend_->Raise();
}

std::vector<ui::ReportRow> CVelmorDlg::SystemInfoRows() const {
  struct Row {
    const char* caption;
    int id;
    const char* unit;
  };
  // The table order is the order of the lines in the copied text.
  static constexpr Row kInfo[] = {
      {"Main-SW-Version:", kMainSwVersion, ""},
      {"Production-Date:", kProductionDate, ""},
      {"Serial no.:", kSerialNo, ""},
      {"Item no.:", kItemNo, ""},
      {"Main-ID:", kMainId, ""},
      {"Option-ID:", kOptionId, ""},
      {"Option-SW-Version:", kOptionSwVersion, ""},
      {"Main-HW-Version:", kMainHwVersion, ""},
      {"Option-HW-version:", kOptionHwVersion, ""},
      {"Operating hours:", kOperatingHours, kHoursUnit},
      {"Since last reset:", kSinceLastReset, kHoursUnit},
      {"Max ambient temp.:", kMaxAmbientTemp, kExtremesUnit},
      {"Min ambient temp.:", kMinAmbientTemp, kExtremesUnit},
      {"Max medium temp.:", kMaxMediumTemp, kExtremesUnit},
      {"Min medium temp.:", kMinMediumTemp, kExtremesUnit},
      {"Last-Cal-Date:", kLastCalDate, ""},
      {"Error code:", kErrorCode, ""},
      {"Device name:", kDeviceName, ""},
      {"Option board type:", kOptionBoardType, ""},
  };
  std::vector<ui::ReportRow> rows;
  for (const Row& r : kInfo) {
    const std::string value = GetText(r.id);
    // The unit is added only when both the value and the unit are non-empty: an empty value stays
    // empty rather than showing a lone unit.
    rows.push_back({r.caption, value.empty() || !*r.unit ? value : value + " " + r.unit});
  }
  return rows;
}

// The values as the window shows them, each with the unit of the recording's column.
std::vector<ui::ReportRow> CVelmorDlg::OnlineValueRows() const {
  std::vector<ui::ReportRow> rows;
  for (const recording::Column& c : ShownColumns()) {
    const std::string value = GetText(ValueFieldOf(c.quantity));
    // Fields that show nothing are left out of the rows.
    if (value.empty()) continue;
    rows.push_back({c.caption, value + (c.unit.empty() ? "" : " " + c.unit)});
  }
  // The direction is added only when at least one value is shown; with both boxes checked, both
  // rows appear.
  if (!rows.empty()) {
    if (IsChecked(kStandardDirection)) rows.push_back({"Flow direction", "Standard"});
    if (IsChecked(kReverseDirection)) rows.push_back({"Flow direction", "Reverse"});
  }
  return rows;
}

std::string CVelmorDlg::WindowText() const {
  std::string out;
  std::string banner = GetText(kBanner);
  if (!banner.empty()) out += banner + "\n\n";
  out += "System information\n";
  // The system captions carry their own colon, so a space separates caption and value; the online
  // captions have theirs removed by Bare, so ": " is added.
  for (const ui::ReportRow& r : SystemInfoRows()) out += r.caption + " " + r.value + "\n";
  std::string online;
  for (const ui::ReportRow& r : OnlineValueRows()) online += r.caption + ": " + r.value + "\n";
  // The online section appears only when some value is shown; the system section always does.
  if (!online.empty()) out += "\nOnline values\n" + online;
  return out;
}

void CVelmorDlg::OnCopy() {
  ctx_.toolkit.SetClipboardText(WindowText());
}

}  // namespace app
