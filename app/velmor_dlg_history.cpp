// The main window's service history: the journal handed to every write the window and its
// dialogs make, the History dialog, and the printed service report.
#include <cstdio>
#include <ctime>

#include "app/history_dlg.h"
#include "app/service_report.h"
#include "app/system_info_format.h"
#include "app/velmor_dlg.h"
#include "configuration/identity.h"
#include "configuration/sensor_areas.h"
#include "device/device_name.h"
#include "device/result_codes.h"
#include "history/entry_text.h"
#include "platform/clock.h"
#include "platform/sensor_text.h"
#include "recording/csv_text.h"
#include "resources/main_window_ids.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "velmor_version.h"

namespace app {

using namespace res::main_window;

// Snapshot of the current sensor and channel for journal entries; info_ and device_type_ are read
// as they stand, and Disconnect does not reset them.
history::JournalTarget CVelmorDlg::JournalTargetNow() const {
  history::JournalTarget t;
  t.journal = ctx_.journal;
  t.sensor = configuration::SensorIdentityOf(info_, device_type_, ctx_.device.code_page);
  t.code_page = ctx_.device.code_page;
  t.channel = transport::ChannelName(channel_mode_);
  return t;
}

void CVelmorDlg::OnHistory() {
  // Connected: that sensor's entries; otherwise every sensor's.
  CHistoryDlg dlg(ctx_.toolkit, ctx_.journal,
                  connected_ ? std::optional<int32_t>(info_.serial_number) : std::nullopt);
  dlg.DoModal();
}

// Printing is offered only for a connected sensor with polling off; Disconnect, EnableAfterConnect
// and both polling switches call this.
void CVelmorDlg::UpdateReportControls() {
  Enable(kPrint, connected_ && !polling_);
}

void CVelmorDlg::OnPrint() {
  if (!connected_ || polling_) return;
  // Read first: a sensor that no longer answers gets no file dialog and no report.
  ui::ServiceReport report;
  std::string error;
  if (!ReadServiceReport(report, error)) {
    MessageBox(error, platform::MbIcon::kWarning);
    return;
  }
  ui::FileChoice choice;
  choice.title = "Save service report";
  // For serial 12345 the name reads "service-report-12345-" followed by the file time stamp of now
  // and ".pdf".
  choice.suggested_name = "service-report-" + std::to_string(info_.serial_number) + "-" +
                          recording::FileTimeStamp(platform::UtcNowMs()) + ".pdf";
  choice.filter = "PDF files (*.pdf)";
  const std::string path = ctx_.toolkit.ChooseFile(*this, choice);
  // An empty path ends here without a message or a report.
  if (path.empty()) return;
  if (ctx_.toolkit.PrintReport(report, path, error)) {
    MessageBox("The service report was written to " + path + ".", platform::MbIcon::kInformation);
  } else {
    MessageBox(error, platform::MbIcon::kWarning);
  }
}

// The same read and print as OnPrint, without the file choice or message boxes; && stops before
// PrintReport when the read fails, and error holds the reason either way.
bool CVelmorDlg::WriteServiceReport(const std::string& path, std::string& error) {
  ui::ServiceReport report;
  return ReadServiceReport(report, error) && ctx_.toolkit.PrintReport(report, path, error);
}

bool CVelmorDlg::ReadServiceReport(ui::ServiceReport& report, std::string& error) {
  constexpr char kNotWritten[] = " No service report was written.";
  if (!connected_) {
    error = std::string("No sensor is connected.") + kNotWritten;
    return false;
  }
  ui::WaitCursorScope wait(*this);
  // The values at this moment: one poll, counted as the polls are.
  if (!polling_) {
    // The count is zeroed for this one poll, so a single failure takes it only to 1, below
    // kFailuresToStop, and Poll returns false without switching anything off; the saved count then
    // comes back.
    const int saved_failures = failure_count_;
    failure_count_ = 0;
    if (!Poll()) {
      failure_count_ = saved_failures;
      error = std::string("The sensor does not answer (online values).") + kNotWritten +
              " Check the cable and the channel, then try again.";
      return false;
    }
    ShowOnlineValues();
  }
  // Every area, through the same reads as Save settings.
  configuration::SensorLink link = SettingsLink();
  std::vector<configuration::AreaSnapshot> areas;
  std::string failed;
  device::Result rc = device::kOk;
  // rc starts as kOk and is set by the lambda; on failure, failed names the area whose title goes
  // into the message.
  WithAreaProgress("Service report", link,
                   [&] { rc = configuration::ReadAllAreas(link, areas, failed); });
  if (rc != device::kOk) {
    error = "Reading the " + history::AreaTitle(failed) + " failed (code " +
            std::to_string(device::Code(rc)) + "): the sensor does not answer." + kNotWritten +
            " Check the cable and the channel, then try again.";
    return false;
  }

  const int64_t now = platform::UtcNowMs();
  std::string local = recording::LocalIso8601(now);
  // Turns an ISO 8601 "dateTtime" text into "date time" by replacing the 'T' at index 10, right
  // after the ten-character date; shorter text is left alone.
  if (local.size() > 10 && local[10] == 'T') local[10] = ' ';
  const std::string name = device::DeviceNameText(info_.device_name, ctx_.device.code_page);
  report.title = "Service report";
  // The name and its quotes are left out when the sensor's name is empty.
  report.subtitle = "Sensor serial no. " + std::to_string(info_.serial_number) +
                    (name.empty() ? "" : " \"" + name + "\"") + " - " + ChannelText() + " - " +
                    local + " (local time, UTC offset)";
  report.footer = "Velmor " VELMOR_VERSION;
  report.technician = ctx_.technician;

  ui::ReportSection identity{"Sensor", {}, ""};
  identity.rows = {{"Device type:", std::to_string(device_type_)},
                   {"Serial no.:", std::to_string(info_.serial_number)},
                   {"Device name:", name},
                   {"Channel:", ChannelText()},
                   {"Printed:", local}};
  ui::ReportSection online{"Online values", OnlineValueRows(), ""};
  if (online.rows.empty()) online.note = "No values at this moment.";
  ui::ReportSection system{"System information", SystemInfoRows(), ""};
  // System information values pass through the sensor's code page before they go into the report.
  for (ui::ReportRow& r : system.rows)
    r.value = platform::SensorText(r.value, ctx_.device.code_page);
  report.sections = {identity, online, system};
  for (ui::ReportSection& s :
       SettingsSections(SettingsRows(device_type_, areas, ctx_.device.code_page)))
    report.sections.push_back(s);

  std::vector<history::Entry> entries;
  // Without a journal the history table is built from an empty list and carries a note; with one
  // it holds what List returns for this serial number and kReportHistoryEntries.
  if (ctx_.journal) entries = ctx_.journal->List(info_.serial_number, kReportHistoryEntries);
  report.tables.push_back(HistoryTable(entries));
  if (!ctx_.journal) report.tables.back().note = "No service history in this run.";
  return true;
}

}  // namespace app
