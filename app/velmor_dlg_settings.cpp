// The main window's settings files: save every settings area of the connected sensor, compare the
// sensor with a file, restore a file onto it. The same operations serve `velmor save-settings`,
// `velmor compare` and `velmor restore`.
#include <algorithm>
#include <ctime>

#include "app/settings_file_dlg.h"
#include "app/velmor_dlg.h"
#include "configuration/identity.h"
#include "configuration/sensor_areas.h"
#include "configuration/settings_document.h"
#include "device/measured_values.h"
#include "history/entry_text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "resources/dialogs.h"
#include "resources/main_window_ids.h"
#include "resources/progress_ids.h"
#include "transport/transport.h"
#include "velmor_version.h"

namespace app {

using namespace res::main_window;

void CVelmorDlg::EnableSettingsFileCommands() {
  // The three settings commands are enabled only while connected and not polling.
  const bool on = connected_ && !polling_;
  for (int id : {kSaveSettings, kCompareSettings, kRestoreSettings}) Enable(id, on);
}

configuration::SensorLink CVelmorDlg::SettingsLink() {
  // Each call builds a new link whose on_area hook starts empty.
  return configuration::SensorLink{ctx_.device, channel_mode_, info_.option_identifier, {}};
}

void CVelmorDlg::WithAreaProgress(const std::string& caption, configuration::SensorLink& link,
                                  const std::function<void()>& work) {
  // Reading every area takes some seconds (more on a slow line): the window says which area is
  // read or written, n of m, and takes no clicks meanwhile.
  ui::RunWithProgress(
      ctx_.toolkit, res::WorkProgressDialog(), res::progress::kControls, caption,
      [&](ui::ProgressDialog& window) {
        // Before the first area is reported, the bar stands at 0 of 1.
        window.Report("Connecting to the sensor...", 0, 1);
        link.on_area = [&window](const std::string& area, bool writing, int n, int total) {
          // Area n is shown as n-1 done of total: the third of seven shows 2 of 7.
          window.Report(history::AreaProgressText(area, writing, n, total), n - 1, total);
        };
        work();
        // The hook captures the progress window by reference, so it is cleared before the window
        // goes away.
        link.on_area = nullptr;
      });
}

bool CVelmorDlg::SaveSettingsFile(const std::string& path, std::string& message) {
  configuration::SettingsDocument d;
  d.program_version = VELMOR_VERSION;
  d.saved_utc = configuration::UtcNow();
  d.sensor = configuration::SensorIdentityOf(info_, device_type_, ctx_.device.code_page);
  d.code_page = ctx_.device.code_page;
  d.channel = transport::ChannelName(channel_mode_);
  configuration::SensorLink link = SettingsLink();
  std::string failed;
  device::Result rc = device::kOk;
  // If an area read fails, failed names it and nothing is written to the file.
  WithAreaProgress("Save settings", link,
                   [&] { rc = configuration::ReadAllAreas(link, d.areas, failed); });
  if (rc != device::kOk) {
    message = "Reading the " + failed + " settings failed (code " +
              std::to_string(device::Code(rc)) + "). No file was written.";
    return false;
  }
  // On a failed write, WriteTextFile fills the message.
  if (!configuration::WriteTextFile(path, configuration::ToText(d), message)) return false;
  std::string areas;
  // The area names are joined with ", " for the message.
  for (const auto& a : d.areas) areas += (areas.empty() ? "" : ", ") + a.name;
  message = "Settings saved to " + path + " (" + areas + ").";
  // The path is remembered as the next suggestion in the file dialogs.
  last_settings_file_ = path;
  return true;
}

std::optional<std::vector<configuration::Difference>> CVelmorDlg::CompareWithFile(
    const std::string& path, std::string& message) {
  const auto file = configuration::ReadDocument(path, message);
  // An unreadable file gives nullopt, with ReadDocument's message.
  if (!file) return std::nullopt;
  return CompareWithDocument(*file, path, message);
}

std::optional<std::vector<configuration::Difference>> CVelmorDlg::CompareWithDocument(
    const configuration::SettingsDocument& file, const std::string& path, std::string& message) {
  configuration::SensorLink link = SettingsLink();
  std::vector<configuration::AreaSnapshot> now;
  std::string failed;
  device::Result rc = device::kOk;
  WithAreaProgress("Compare with file", link,
                   [&] { rc = configuration::ReadAllAreas(link, now, failed); });
  if (rc != device::kOk) {
    message = "Reading the " + failed + " settings failed (code " +
              std::to_string(device::Code(rc)) + ").";
    return std::nullopt;
  }
  // The path is remembered only once the sensor has been read.
  last_settings_file_ = path;
  auto differences = configuration::Compare(file.areas, now, ctx_.device.code_page);
  message = configuration::DifferencesText(differences);
  return differences;
}

configuration::RestoreResult CVelmorDlg::RestoreFromFile(
    const std::string& path, const std::function<bool(const std::string&)>& ask) {
  configuration::RestoreResult result;
  const auto file = configuration::ReadDocument(path, result.message);
  if (!file) {
    // A file that cannot be read is refused before the sensor is touched.
    result.status = configuration::RestoreStatus::kRefused;
    result.message += " Nothing was written.";
    return result;
  }
  return RestoreDocument(*file, path, ask);
}

configuration::RestoreResult CVelmorDlg::RestoreDocument(
    const configuration::SettingsDocument& file, const std::string& path,
    const std::function<bool(const std::string&)>& ask, bool keep_bus_settings) {
  configuration::RestoreResult result;
  configuration::SensorLink link = SettingsLink();
  configuration::RestoreRequest request{
      link,
      configuration::SensorIdentityOf(info_, device_type_, ctx_.device.code_page),
      transport::ChannelName(channel_mode_),
      ctx_.journal,
      ask,
      keep_bus_settings};
  WithAreaProgress("Restore from file", link,
                   [&] { result = configuration::Restore(request, file); });
  // The path is remembered whatever the restore's outcome.
  last_settings_file_ = path;
  return result;
}

std::string CVelmorDlg::ChooseSettingsFile(bool save, const std::string& title,
                                           const std::string& suggested) {
  ui::FileChoice choice;
  choice.save = save;
  choice.title = title;
  choice.suggested_name = suggested;
  choice.filter = kSettingsFileFilter;
  return ctx_.toolkit.ChooseFile(*this, choice);
}

std::string CVelmorDlg::LastSettingsFile() const {
  // Before any file has been used, the settings folder with a trailing '/' is suggested.
  return last_settings_file_.empty() ? SettingsFolder() + "/" : last_settings_file_;
}

void CVelmorDlg::OnSaveSettings() {
  const std::string stamp = platform::UtcText(platform::UtcNowMs(), "%Y%m%d-%H%M%S");
  const std::string folder = SettingsFolder();
  // The user's own folder, as the history's is; when it cannot be made the file dialog says so.
  std::string folder_error;
  // The result is ignored: a missing folder shows up in the file dialog.
  platform::MakeFolders(folder, 0700, folder_error);
  // The name is the serial number, a dash, and the UTC stamp as YYYYMMDD-HHMMSS, then ".json".
  const std::string name =
      folder + "/" + std::to_string(info_.serial_number) + "-" + stamp + ".json";
  const std::string path = ChooseSettingsFile(true, "Save settings", name);
  // An empty path means the dialog was cancelled.
  if (path.empty()) return;
  std::string message;
  const bool ok = SaveSettingsFile(path, message);
  MessageBox(message, ok ? platform::MbIcon::kInformation : platform::MbIcon::kWarning);
}

void CVelmorDlg::OnCompareSettings() {
  const std::string path = ChooseSettingsFile(false, "Compare with file", LastSettingsFile());
  if (path.empty()) return;
  std::string message;
  const auto differences = CompareWithFile(path, message);
  if (!differences) {
    MessageBox(message, platform::MbIcon::kWarning);
    return;
  }
  CCompareSettingsDlg shown(ctx_.toolkit, path, *differences);
  shown.DoModal();
}

void CVelmorDlg::OnRestoreSettings() {
  const std::string path = ChooseSettingsFile(false, "Restore from file", LastSettingsFile());
  if (path.empty()) return;
  const configuration::RestoreResult result =
      RestoreFromFile(path, [this](const std::string& question) {
        // The restore's questions are answered by the user; only Yes lets it go on.
        return MessageBox(question, platform::MbIcon::kQuestion, platform::MbButtons::kYesNo) ==
               platform::MbAnswer::kYes;
      });
  // Both a written restore and one with nothing to do are reported as information.
  bool fine = result.status == configuration::RestoreStatus::kWritten ||
              result.status == configuration::RestoreStatus::kNothingToDo;
  std::string message = result.message;
  // The flow area carries the unit selection the window shows its values in: read it again, as
  // after the flow settings dialog, so that the next values are not labelled with the old units.
  if (std::find(result.written.begin(), result.written.end(), configuration::kAreaFlow) !=
      result.written.end()) {
    int output_unit = 0;
    // A successful read refreshes the shown information; a failed one turns the message into a
    // warning.
    if (device::ReadOutputUnits(ctx_.device, output_unit) == device::kOk) {
      ShowSystemInformation();
    } else {
      message +=
          "\nThe sensor's units could not be read again: connect again before reading "
          "values.";
      fine = false;
    }
  }
  MessageBox(message, fine ? platform::MbIcon::kInformation : platform::MbIcon::kWarning);
}

}  // namespace app
