#pragma once
// The real platform of a run: the host's clock, serial ports, Bluetooth and desktop.
#include <memory>

#include "app/options.h"
#include "platform/bluetooth_stack.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/shell.h"
#include "recording/traffic_file.h"

namespace app {

struct HostServices {
  platform::RealClock clock;
  std::unique_ptr<platform::SerialDeviceList> serial_devices;
  platform::PortMap port_map;
  std::unique_ptr<platform::SerialOpener> serial;
  std::unique_ptr<platform::BluetoothStack> bluetooth;
  platform::DesktopShell shell;
  // Where --traffic-file writes the traffic; not open without that option.
  recording::TrafficFile traffic_file;
};

// Builds the host services the options ask for; false with a reason for a bad option value.
// Reads the stored choice of device for each COM name from the working directory.
// The serial devices' assignments are read from `state_folder`, where the state files are.
// Creates the traffic file of --traffic-file.
bool MakeHostServices(const Options& options, const std::string& state_folder, HostServices& out,
                      std::string& error);

}  // namespace app
