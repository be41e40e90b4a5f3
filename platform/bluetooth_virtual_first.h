#pragma once
// Bluetooth for a program started without --bt-sim: the devices of a running virtual sensor
// (platform/virtual_sensor_folder.h) while there is one, otherwise the host's own Bluetooth.
// The choice is made again for every list of devices and every new socket, so a virtual sensor
// started or stopped while the program runs is found or left; a socket stays with the stack
// that made it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/bluetooth_sim.h"
#include "platform/bluetooth_stack.h"

namespace platform {

class VirtualFirstBluetoothStack : public BluetoothStack {
 public:
  // `virtual_live` tells whether the virtual sensor's folder is in use now.
  VirtualFirstBluetoothStack(std::unique_ptr<BluetoothStack> host, const std::string& socket_path,
                             std::function<bool()> virtual_live);

  bool Startup() override;
  void Cleanup() override;
  bool KnownDevices(std::vector<BtDevice>& out) override;
  BtSocket CreateSocket() override;
  bool Connect(BtSocket s, uint64_t address, int channel) override;
  bool ConnectWaiting(BtSocket s, uint64_t address, int channel,
                      const WritableWait& wait) override;
  int Send(BtSocket s, const uint8_t* data, int len) override;
  int WaitReadable(BtSocket s, int timeout_ms) override;
  int Receive(BtSocket s, uint8_t* out, int max) override;
  void Close(BtSocket s) override;
  int Descriptor(BtSocket s) const override;

 private:
  BluetoothStack& Current();
  BluetoothStack& Owner(BtSocket s) const;

  std::unique_ptr<BluetoothStack> host_;
  SimBluetoothStack virtual_;
  std::function<bool()> virtual_live_;
  std::map<BtSocket, BluetoothStack*> owners_;
};

}  // namespace platform
