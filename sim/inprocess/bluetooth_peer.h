#pragma once
// Virtual Bluetooth sensors on the fake Bluetooth stack in virtual time: each device has a name
// and an address the stack lists, and a service stream on its RFCOMM channel 1.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/bluetooth_fake.h"
#include "sim/frontends/raw_frontend.h"

namespace sim {

class SimBluetoothPeer : public platform::BluetoothPeer {
 public:
  explicit SimBluetoothPeer(platform::FakeBluetoothStack& stack);
  ~SimBluetoothPeer() override;
  SimBluetoothPeer(const SimBluetoothPeer&) = delete;
  SimBluetoothPeer& operator=(const SimBluetoothPeer&) = delete;

  // Lists the sensor under its Bluetooth module's name at `address`.
  void AddDevice(SimSensor& sensor, uint64_t address);

  void OnConnect(platform::FakeBluetoothStack& stack, platform::BtSocket s,
                 uint64_t address) override;
  void OnSend(platform::FakeBluetoothStack& stack, platform::BtSocket s, const uint8_t* data,
              int len) override;

 private:
  struct Device {
    SimSensor* sensor;
    uint64_t address;
    std::unique_ptr<RawFrontend> frontend;
  };
  Device* ByAddress(uint64_t address);
  void RefreshNames();

  platform::FakeBluetoothStack& stack_;
  std::vector<Device> devices_;
  std::map<platform::BtSocket, uint64_t> links_;  // socket to device address
};

}  // namespace sim
