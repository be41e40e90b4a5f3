#pragma once
// The sensors of a Modbus line as the last scan of its port found them, kept between runs in the
// user's state folder ($XDG_STATE_HOME/velmor/line-COMn.json, ~/.local/state/velmor by default)
// in the JSON layout `velmor scan --json` writes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connection/modbus_scan.h"

namespace app {

// A sensor the batch work may connect to: it answered whole at its own address.
struct ListedSensor {
  int address = 0;
  int32_t serial_number = 0;
  int device_type = 0;
  std::string device_name;
};

// The user's folder for the last scans, $XDG_STATE_HOME/velmor; "" when neither XDG_STATE_HOME
// nor HOME names a folder.
std::string DefaultLineFolder();
// The file of the last scan of COMn (port_index 0 is COM1) in `folder`; "" without a folder.
std::string LastScanPath(const std::string& folder, int port_index);

// The sensors of a scan that can be worked on: collisions and unsupported devices left out.
std::vector<ListedSensor> ListedSensors(const connection::ScanResult& result);

// Keeps the scan's JSON text (`velmor scan --json`) as the port's last scan; false with the
// reason when the file cannot be written.
bool RememberScan(const std::string& folder, int port_index, const std::string& scan_json,
                  std::string& error);

// The sensors of the port's last scan by address; nullopt with the reason when there is none or
// it cannot be read. Entries that are not whole sensors are left out.
std::optional<std::vector<ListedSensor>> RememberedScan(const std::string& folder, int port_index,
                                                        std::string& error);
std::optional<std::vector<ListedSensor>> ParseScanJson(const std::string& text, std::string& error);

// The sensor at `old_address` now answers at `new_address`: the remembered scan says so.
bool MoveRememberedSensor(const std::string& folder, int port_index, int old_address,
                          int new_address, std::string& error);

}  // namespace app
