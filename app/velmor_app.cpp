/*
 * Builds the main window on the shared context, runs it modally and returns its result.
 */
#include "app/velmor_app.h"

#include "app/velmor_dlg.h"

namespace app {

int CVelmorApp::Run(bool empty_command_line) {
  // Set before the window is built, so the window sees the override from its start.
  if (empty_command_line) ctx_.transport.state.line_override = true;
  CVelmorDlg dlg(ctx_);
  return dlg.DoModal();
}

}  // namespace app
