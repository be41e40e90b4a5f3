#pragma once
// How a command-line run (record, report, the settings commands) gets connected: as the user of
// the window would, with the channel stored by the window's Properties. Where the window offers
// Connect at once (service kit, HART) it presses Connect; where it does not (Modbus, Bluetooth)
// it first opens Properties, which shows the stored choice again, and presses OK. A failure has
// one cause, said once: the program's own message about it (the port in use, say) when it showed
// one, else that the sensor did not answer.
#include <string>

#include "app/velmor_dlg.h"
#include "ui/headless/headless_toolkit.h"

namespace app {

// A message as the one line a command prints on standard error: line breaks become spaces.
std::string OneLine(std::string text);
// The messages shown so far as one line each, joined with "; "; they are taken from the list.
std::string TakeMessages(ui::HeadlessToolkit& toolkit);

class CommandConnection {
 public:
  enum class State { kWorking, kConnected, kFailed };

  explicit CommandConnection(CVelmorDlg& dlg) : dlg_(dlg) {}
  // A sensor of a Modbus line: Properties is opened whatever Connect offers, and the slave
  // address typed in it before OK stores it with the rest of the channel, as the user would.
  CommandConnection(CVelmorDlg& dlg, int modbus_slave) : dlg_(dlg), modbus_slave_(modbus_slave) {}
  // One action towards the connection; called by a step source whenever the program is idle.
  // kWorking: call again; kFailed: error() says why (the messages it tells are taken from the
  // toolkit's list, so that they are not told a second time).
  State Step(ui::HeadlessToolkit& toolkit);
  const std::string& error() const { return error_; }

 private:
  State Fail(std::string why);

  enum class Stage { kStart, kProperties, kPropertiesClosed, kConnecting, kDone };
  static constexpr int kIdleWaitMs = 200;
  CVelmorDlg& dlg_;
  Stage stage_ = Stage::kStart;
  int modbus_slave_ = 0;  // 0: the stored one
  bool ok_pressed_ = false;
  std::string error_;
};

}  // namespace app
