/*
 * Fills the compare dialog with a summary line and one list item per difference, and names the
 * default folder for settings files.
 */
#include "app/settings_file_dlg.h"

#include <cstdlib>

#include "recording/count_text.h"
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
  // With no differences the summary says so and the list holds a single placeholder item.
  if (differences_.empty()) {
    SetText(kSummary, "No differences: the sensor holds the settings of " + file_ + ".");
    AddItem(kDifferences, "(no differences)");
    return true;
  }
  const long n = static_cast<long>(differences_.size());
  SetText(kSummary, recording::CountText(n, "field differs", "fields differ") +
                        " between the sensor now (left) and the file (right): " + file_);
  for (const configuration::Difference& d : differences_)
    AddItem(kDifferences,
            configuration::DifferenceLine(d, configuration::DifferencesFor::kCompare));
  return true;
}

std::string SettingsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // XDG_DATA_HOME counts only when set and non-empty. Without HOME the base falls back to
  // "./.local/share", relative to the working directory.
  std::string base = data && *data ? data : std::string(home ? home : ".") + "/.local/share";
  return base + "/velmor/settings";
}

}  // namespace app
