#pragma once
#include "resources/dialogs.h"
#include "ui/dialog.h"

namespace app {

// The About box (dialog 100): text and an OK button.
class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(ui::Toolkit& toolkit) : ui::Dialog(toolkit, res::AboutDialog()) {}
};

}  // namespace app
