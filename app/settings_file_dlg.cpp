#include "app/settings_file_dlg.h"

#include <cstdlib>

#include "resources/dialogs.h"
#include "resources/settings_file_ids.h"

namespace app {

using namespace res::settings_file;

CCompareSettingsDlg::CCompareSettingsDlg(ui::Toolkit& toolkit, std::string file,
                                         std::vector<configuration::Difference> differences)
    : ui::Dialog(toolkit, res::CompareSettingsDialog()),
      file_(std::move(file)),
      differences_(std::move(differences)) {}

bool CCompareSettingsDlg::OnInitDialog() {
  if (differences_.empty()) {
    SetText(kSummary, "No differences: the sensor holds the settings of " + file_ + ".");
    AddItem(kDifferences, "(no differences)");
    return true;
  }
  SetText(kSummary, std::to_string(differences_.size()) +
                        " fields differ between the file (left) and the sensor (right): " + file_);
  for (const configuration::Difference& d : differences_)
    AddItem(kDifferences,
            d.area + " / " + d.field + ":   " + d.file_value + "   |   " + d.sensor_value);
  return true;
}

std::string SettingsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = data && *data ? data : std::string(home ? home : ".") + "/.local/share";
  return base + "/velmor/settings";
}

}  // namespace app
