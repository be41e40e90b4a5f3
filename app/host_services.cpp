/*
 * Fills a HostServices with the platform pieces a run needs, in dependency order. Port overrides
 * and the port directory go into the port map first, then the host's serial device list, then the
 * stored connection choices; the serial opener is built over that map only after all of these. The
 * Bluetooth stack comes from the options: a virtual-sensor-first wrapper over BlueZ, plain BlueZ,
 * or the simulated stack. Any failure returns early with a reason in `error`, and `out` stays
 * partly filled.
 */
#include "app/host_services.h"

#include "connection/connection_choices.h"
#include "platform/bluetooth_bluez.h"
#include "platform/bluetooth_sim.h"
#include "platform/bluetooth_virtual_first.h"
#include "platform/network_address.h"
#include "platform/serial_posix.h"
#include "platform/virtual_sensor_folder.h"

namespace app {
bool MakeHostServices(const Options& options, const std::string& state_folder, HostServices& out,
                      std::string& error) {
  for (const std::string& assignment : options.port_overrides) {
    if (!out.port_map.AddOverride(assignment)) {
      error = "--port takes COMn=PATH with n from 1 to 9, not \"" + assignment + "\"";
      return false;
    }
    // A network port is checked now, so that a mistyped host or port is told before anything runs.
    const std::string target = assignment.substr(assignment.find('=') + 1);
    platform::NetworkAddress address;
    if (platform::LooksLikeNetworkPort(target) &&
        !platform::ParseNetworkAddress(target, address, error)) {
      // The assignment is cut to 120 characters so a long value cannot stretch the message; the
      // parser's reason follows it.
      error = "--port " + assignment.substr(0, 120) + ": " + error;
      return false;
    }
  }
  if (!options.port_dir.empty()) out.port_map.SetDirectory(options.port_dir);
  // Started with no virtual sensor in mind (from the menu, say): a velmor-sim started with no
  // options is found in the user's own folder while it runs.
  const bool find_virtual_sensor = options.port_dir.empty() && options.bluetooth_sim.empty();
  const std::string virtual_folder = platform::DefaultVirtualSensorFolder();
  // The folder is captured by value, so the port map and the Bluetooth wrapper can ask later
  // whether a virtual sensor is running there.
  auto virtual_live = [virtual_folder] {
    return platform::VirtualSensorFolderLive(virtual_folder);
  };
  if (find_virtual_sensor) out.port_map.SetVirtualSensorFolder(virtual_folder, virtual_live);
  out.serial_devices = platform::MakeHostSerialDeviceList();
  out.port_map.SetDeviceList(out.serial_devices.get());
  // The stored choices are applied after the device list is set on the map; the file is looked up
  // in `state_folder`.
  connection::ApplyPortAssignments(
      connection::ReadConnectionChoices(state_folder + "/" + connection::kConnectionChoicesFile),
      out.port_map);
  // The opener is made last, over the fully set up port map.
  out.serial = std::make_unique<platform::PosixSerialOpener>(out.port_map);
  if (find_virtual_sensor) {
    out.bluetooth = std::make_unique<platform::VirtualFirstBluetoothStack>(
        std::make_unique<platform::BluezBluetoothStack>(),
        virtual_folder + "/" + platform::kVirtualSensorBtSocket, virtual_live);
  } else if (options.bluetooth_sim.empty()) {
    out.bluetooth = std::make_unique<platform::BluezBluetoothStack>();
  } else {
    out.bluetooth = std::make_unique<platform::SimBluetoothStack>(options.bluetooth_sim);
  }
  // Open leaves its reason in `error`; without the option the traffic file stays closed.
  if (!options.traffic_file.empty() && !out.traffic_file.Open(options.traffic_file, error))
    return false;
  return true;
}

}  // namespace app
