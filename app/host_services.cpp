#include "app/host_services.h"

#include "connection/connection_choices.h"
#include "platform/bluetooth_bluez.h"
#include "platform/bluetooth_sim.h"
#include "platform/serial_posix.h"

namespace app {
bool MakeHostServices(const Options& options, const std::string& state_folder, HostServices& out,
                      std::string& error) {
  for (const std::string& assignment : options.port_overrides) {
    if (!out.port_map.AddOverride(assignment)) {
      error = "--port takes COMn=PATH with n from 1 to 9, not \"" + assignment + "\"";
      return false;
    }
  }
  if (!options.port_dir.empty()) out.port_map.SetDirectory(options.port_dir);
  out.serial_devices = platform::MakeHostSerialDeviceList();
  out.port_map.SetDeviceList(out.serial_devices.get());
  connection::ApplyPortAssignments(
      connection::ReadConnectionChoices(state_folder + "/" + connection::kConnectionChoicesFile),
      out.port_map);
  out.serial = std::make_unique<platform::PosixSerialOpener>(out.port_map);
  if (options.bluetooth_sim.empty()) {
    out.bluetooth = std::make_unique<platform::BluezBluetoothStack>();
  } else {
    out.bluetooth = std::make_unique<platform::SimBluetoothStack>(options.bluetooth_sim);
  }
  return true;
}

}  // namespace app
