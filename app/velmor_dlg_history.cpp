// The main window's service history: the journal handed to every write the window and its
// dialogs make, the History dialog, and the printed service report.
#include <cstdio>
#include <ctime>

#include "app/history_dlg.h"
#include "app/service_report.h"
#include "app/system_info_format.h"
#include "app/velmor_dlg.h"
#include "configuration/sensor_areas.h"
#include "flow/settings/flow_settings_io.h"
#include "history/entry_text.h"
#include "platform/clock.h"
#include "recording/csv_text.h"
#include "resources/main_window_ids.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "velmor_version.h"

namespace app {

using namespace res::main_window;

history::JournalTarget CVelmorDlg::JournalTargetNow() const {
  history::JournalTarget t;
  t.journal = ctx_.journal;
  history::SensorIdentity& s = t.sensor;
  s.device_type = device_type_;
  s.serial_number = info_.serial_number;
  s.device_name = DeviceNameText(info_.device_name);
  s.firmware_version = info_.firmware_version;
  s.main_hardware_version = info_.main_hardware_version;
  s.option_identifier = info_.option_identifier;
  s.option_software_version = info_.option_software_version;
  s.option_hardware_version = info_.option_hardware_version;
  t.channel = transport::ChannelName(channel_mode_);
  return t;
}

void CVelmorDlg::OnHistory() {
  // Connected: that sensor's entries; otherwise every sensor's.
  CHistoryDlg dlg(ctx_.toolkit, ctx_.journal,
                  connected_ ? std::optional<int32_t>(info_.serial_number) : std::nullopt);
  dlg.DoModal();
}

void CVelmorDlg::UpdateReportControls() {
  Enable(kPrint, connected_ && !polling_);
}

void CVelmorDlg::OnPrint() {
  if (!connected_ || polling_) return;
  ui::FileChoice choice;
  choice.title = "Save service report";
  choice.suggested_name = "service-report-" + std::to_string(info_.serial_number) + "-" +
                          recording::FileTimeStamp(platform::UtcNowMs()) + ".pdf";
  choice.filter = "PDF files (*.pdf)";
  const std::string path = ctx_.toolkit.ChooseFile(*this, choice);
  if (path.empty()) return;
  std::string error;
  if (WriteServiceReport(path, error)) {
    MessageBox("The service report was written to " + path + ".", platform::MbIcon::kInformation);
  } else {
    MessageBox(error, platform::MbIcon::kWarning);
  }
}

bool CVelmorDlg::WriteServiceReport(const std::string& path, std::string& error) {
  if (!connected_) {
    error = "No sensor is connected.";
    return false;
  }
  const int64_t now = platform::UtcNowMs();
  ui::ServiceReport report;
  {
    ui::WaitCursorScope wait(*this);
    // The values at this moment: one poll, counted as the polls are (a sensor that no longer
    // answers says so in the report, not in a second message).
    bool values_read = polling_;
    if (!polling_) {
      const int saved_failures = failure_count_;
      failure_count_ = 0;
      values_read = Poll();
      if (values_read) {
        ShowOnlineValues();
      } else {
        failure_count_ = saved_failures;
      }
    }
    const std::string name = DeviceNameText(info_.device_name);
    report.title = "Service report";
    report.subtitle = "Sensor serial no. " + std::to_string(info_.serial_number) +
                      (name.empty() ? "" : " \"" + recording::ValidUtf8(name) + "\"") + " - " +
                      ChannelText() + " - " + platform::UtcText(now, "%Y-%m-%d %H:%M:%S UTC");
    report.footer = "Velmor " VELMOR_VERSION;

    ui::ReportSection identity{"Sensor", {}, ""};
    identity.rows = {{"Device type:", std::to_string(device_type_)},
                     {"Serial no.:", std::to_string(info_.serial_number)},
                     {"Device name:", recording::ValidUtf8(name)},
                     {"Channel:", ChannelText()}};
    ui::ReportSection online{"Online values", OnlineValueRows(), ""};
    if (!values_read || online.rows.empty())
      online.note = "The sensor did not answer: no values at this moment.";
    ui::ReportSection system{"System information", SystemInfoRows(), ""};
    for (ui::ReportRow& r : system.rows) r.value = recording::ValidUtf8(r.value);
    report.sections = {identity, online, system};

    std::vector<SettingRow> settings;
    if (channel_mode_ != transport::kModeModbus) {
      flow::FlowSettingsRecord record;
      if (flow::ReadFlowSettings(ctx_.device, record) == flow::SettingsResult::kOk) {
        // The service models keep their units as flag bytes: the codes are the window's.
        record.flow_unit_code = static_cast<uint8_t>(ctx_.device.units.flow);
        record.velocity_unit_code = static_cast<uint8_t>(ctx_.device.units.velocity);
        record.consumption_unit_code = static_cast<uint8_t>(ctx_.device.units.consumption);
        const auto rows = FlowSettingsRows(record);
        settings.insert(settings.end(), rows.begin(), rows.end());
      } else {
        settings.push_back({"Flow settings", "Not read", "the sensor did not answer"});
      }
    }
    // Every other area the sensor has, as a settings file names it.
    configuration::SensorLink link = SettingsLink();
    for (const std::string& area :
         configuration::AreasOf(device_type_, info_.option_identifier, channel_mode_)) {
      if (area == configuration::kAreaFlow) continue;
      configuration::AreaSnapshot snapshot;
      if (configuration::ReadArea(link, area, snapshot) == device::kOk) {
        const auto rows = AreaRows(snapshot);
        settings.insert(settings.end(), rows.begin(), rows.end());
      } else {
        settings.push_back({history::AreaTitle(area), "Not read", "the sensor did not answer"});
      }
    }
    for (ui::ReportSection& s : SettingsSections(settings)) report.sections.push_back(s);

    std::vector<history::Entry> entries;
    if (ctx_.journal) entries = ctx_.journal->List(info_.serial_number, kReportHistoryEntries);
    report.tables.push_back(HistoryTable(entries));
    if (!ctx_.journal) report.tables.back().note = "No service history in this run.";
  }
  return ctx_.toolkit.PrintReport(report, path, error);
}

}  // namespace app
