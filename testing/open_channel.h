#pragma once
// A channel opened to a sensor the way the connect sequence opens it, for tests that start below
// the window (dialogs, layers, the real host against velmor-sim). Each returns 0 when the sensor
// answered and was identified, otherwise the first failure: kChannelNotOpened when the port or
// socket did not open, kUnknownHartType for a HART identity of no known model, else the code of
// the step that failed (as its layer numbers it).
#include <cstdint>
#include <string>

#include "device/device_context.h"
#include "device/identification.h"
#include "transport/hart_frame.h"
#include "transport/transport.h"

namespace vtest {

inline constexpr int kChannelNotOpened = -100;
inline constexpr int kUnknownHartType = -101;

// Line 2 of the service kit, whose both ports are COM`com`.
inline int OpenServiceKit(transport::Transport& t, device::DeviceContext& d, int com = 1) {
  transport::SelectServiceKit(t);
  t.state.port_a = t.state.port_b = com - 1;
  t.state.port_selector = 0;
  if (transport::SwitchServiceLine(t, 2) != transport::kOk) return kChannelNotOpened;
  return device::Code(device::DetectDeviceType(d));
}

// The sensor at `polling_address` on the HART line of COM`com`, selected by its long address.
inline int OpenHart(transport::Transport& t, device::DeviceContext& d, int polling_address,
                    int preambles = 5, int com = 1) {
  const std::string mode = "COM" + std::to_string(com) + ":1200,o,8,1";
  if (transport::OpenComPort(t, mode) != transport::kOk) return kChannelNotOpened;
  t.state.hart_preambles = preambles;
  uint8_t identity[12];
  const auto r = transport::ReadHartIdentity(t, identity, polling_address, preambles);
  if (r != transport::kOk) return transport::Code(r);
  uint8_t address[5];
  transport::HartLongAddressFromCommand0(identity, address);
  transport::SelectHart(t, address);
  return device::SetHartDeviceType(d, identity[2]) ? 0 : kUnknownHartType;
}

// The Modbus slave `slave` on the line of COM`com`.
inline int OpenModbus(transport::Transport& t, device::DeviceContext& d, uint8_t slave,
                      int com = 1) {
  transport::SelectModbus(t, slave);
  d.structured.unit_address = slave;
  const std::string mode = "COM" + std::to_string(com) + ":9600,E,8,1";
  if (transport::OpenComPort(t, mode) != transport::kOk) return kChannelNotOpened;
  return device::Code(device::DetectDeviceType(d));
}

// The Bluetooth device at `address`.
inline int OpenBluetooth(transport::Transport& t, device::DeviceContext& d, uint64_t address) {
  if (transport::ConnectBluetooth(t, address) == platform::kInvalidBtSocket)
    return kChannelNotOpened;
  return device::Code(device::DetectDeviceType(d));
}

}  // namespace vtest
