#include "app/record_settings_dlg.h"

#include "recording/recording_folder.h"
#include "recording/settings_check.h"
#include "resources/dialogs.h"
#include "resources/record_settings_ids.h"

namespace app {

using namespace res::record_settings;

bool RecordInterval(const RecordSettings& settings, int& seconds, std::string& error) {
  return recording::IntervalSeconds(FieldText(settings.hours), FieldText(settings.minutes),
                                    FieldText(settings.seconds), seconds, error);
}

CRecordSettingsDlg::CRecordSettingsDlg(ui::Toolkit& toolkit, RecordSettings& settings,
                                       std::string& folder)
    : ui::Dialog(toolkit, res::RecordSettingsDialog()), settings_(settings), folder_(folder) {}

bool CRecordSettingsDlg::OnInitDialog() {
  SetText(kHours, FieldText(settings_.hours));
  SetText(kMinutes, FieldText(settings_.minutes));
  SetText(kSeconds, FieldText(settings_.seconds));
  SetText(kFileName, FieldText(settings_.file_name));
  SetText(kDescription, FieldText(settings_.description));
  SetCheck(kAverage, settings_.average != 0);
  SetText(kFolder, folder_);
  return true;
}

void CRecordSettingsDlg::OnClicked(int id) {
  if (id != kBrowse) return;
  // The desktop's folder dialog, opened at the folder the field names; Cancel keeps the field.
  ui::FileChoice choice;
  choice.folder = true;
  choice.title = "Recording folder";
  choice.suggested_name = GetText(kFolder);
  const std::string chosen = toolkit().ChooseFile(*this, choice);
  if (!chosen.empty()) SetText(kFolder, chosen);
}

void CRecordSettingsDlg::OnOK() {
  // Every field is checked before anything is kept: a refused dialog changes nothing.
  std::string hours = GetText(kHours), minutes = GetText(kMinutes), seconds = GetText(kSeconds);
  int total = 0;
  std::string error;
  std::string name = GetText(kFileName);
  std::string description = GetText(kDescription);
  std::string folder = GetText(kFolder);
  bool ok = recording::IntervalSeconds(hours, minutes, seconds, total, error) &&
            recording::CheckFileName(name, error) &&
            recording::CheckDescription(description, error);
  if (ok && folder.empty()) {
    error = "Folder: enter the folder the recordings go to.";
    ok = false;
  }
  if (!ok) {
    MessageBox(error, platform::MbIcon::kWarning);
    return;
  }
  // Two digits each, as the record keeps them.
  auto two = [](const std::string& t) { return t.size() == 1 ? "0" + t : t; };
  auto keep = [&](std::array<char, 3>& field, const std::string& typed) {
    // A field the user left alone keeps its bytes, even where it reads as the same number.
    if (typed != FieldText(field)) SetFieldText(field, two(typed));
  };
  keep(settings_.hours, hours);
  keep(settings_.minutes, minutes);
  keep(settings_.seconds, seconds);
  SetFieldText(settings_.file_name, name);
  SetFieldText(settings_.description, description);
  if (IsChecked(kAverage) != (settings_.average != 0)) settings_.average = IsChecked(kAverage);
  if (folder != folder_) {
    folder_ = folder;
    // The folder is used for this run all the same; only keeping it failed.
    std::string kept_error;
    if (!recording::SaveRecordingFolder(folder_, kept_error))
      MessageBox(kept_error, platform::MbIcon::kWarning);
  }
  accepted = true;
  EndDialog(ui::kIdOk);
}

}  // namespace app
