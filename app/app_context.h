#pragma once
// The few long-lived objects of a run, created once by the program's main (or by a test) and
// handed to the main window by reference.
#include <string>

#include "device/device_context.h"
#include "history/journal.h"
#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/shell.h"
#include "transport/transport.h"
#include "ui/toolkit.h"

namespace app {

struct AppContext {
  ui::Toolkit& toolkit;
  transport::Transport& transport;
  device::DeviceContext& device;
  platform::Shell& shell;
  // SHA-256 (hex) of the service password that opens the calibration dialogs.
  std::string service_password_sha256;
  // The folder of the state files (app/state_folder.h), decided once at start.
  std::string state_folder;
  // The installed share folder, where the help document is looked for after the state folder.
  std::string share_folder;
  // The serial devices present and where each COM name leads; null where a test has no host.
  platform::SerialDeviceList* serial_devices = nullptr;
  platform::PortMap* port_map = nullptr;
  // The service history every write to a sensor is journaled in; null when there is none.
  history::Journal* journal = nullptr;
  // The technician named on the service report (--technician, else the login account's name).
  std::string technician{};
  // Where the last scan of each port is kept (app/line_list.h); "": nowhere.
  std::string line_folder{};
};

}  // namespace app
