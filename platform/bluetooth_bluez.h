#pragma once
// The host's Bluetooth through BlueZ: RFCOMM stream sockets from the kernel, and the known devices
// from the Bluetooth service (bluetoothd) on the system bus. On a host without Bluetooth every
// operation fails at once (no socket family, no bus), and nothing waits.
#include "platform/bluetooth_stack.h"

namespace platform {

class BluezBluetoothStack : public BluetoothStack {
 public:
  bool Startup() override { return true; }  // nothing to start on this host
  void Cleanup() override {}
  bool KnownDevices(std::vector<BtDevice>& out) override;
  BtSocket CreateSocket() override;
  bool Connect(BtSocket s, uint64_t address, int channel) override;
  bool ConnectWaiting(BtSocket s, uint64_t address, int channel,
                      const WritableWait& wait) override;
  int Send(BtSocket s, const uint8_t* data, int len) override;
  int WaitReadable(BtSocket s, int timeout_ms) override;
  int Descriptor(BtSocket s) const override { return s; }
  int Receive(BtSocket s, uint8_t* out, int max) override;
  void Close(BtSocket s) override;
};

// Devices that bluetoothd knows (org.bluez.Device1 objects: Address, Name or Alias). False when
// the system bus or the service is not there. Built from the file the build chose.
bool BluezKnownDevices(std::vector<BtDevice>& out);

}  // namespace platform
