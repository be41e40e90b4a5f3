#pragma once
// Our own small dialogs of the settings files: the file name to save to or read from (230), and
// the differences between a file and the sensor (231).
#include <string>
#include <vector>

#include "configuration/compare.h"
#include "ui/dialog.h"

namespace app {

class CSettingsFileDlg : public ui::Dialog {
 public:
  // `note` is shown under the name (what will happen with the file).
  CSettingsFileDlg(ui::Toolkit& toolkit, std::string caption, std::string path, std::string note);
  bool OnInitDialog() override;
  void OnOK() override;
  const std::string& path() const { return path_; }

 private:
  std::string caption_;
  std::string path_;
  std::string note_;
};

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

}  // namespace app
