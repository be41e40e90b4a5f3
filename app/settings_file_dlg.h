#pragma once
// The settings files in the window: the differences between a file and the sensor (our own
// dialog 231), the folder they go to and the file dialogs' filter. The files themselves are
// chosen with the toolkit's file dialog, as every file of the program is.
#include <string>
#include <vector>

#include "configuration/compare.h"
#include "ui/dialog.h"

namespace app {

class CCompareSettingsDlg : public ui::Dialog {
 public:
  CCompareSettingsDlg(ui::Toolkit& toolkit, std::string file,
                      std::vector<configuration::Difference> differences);
  bool OnInitDialog() override;

 private:
  std::string file_;
  std::vector<configuration::Difference> differences_;
};

// The folder settings files go to by default: $XDG_DATA_HOME/velmor/settings
// (~/.local/share/velmor/settings).
std::string SettingsFolder();

inline constexpr char kSettingsFileFilter[] = "Settings files (*.json)";

}  // namespace app
