// SendRequest and ReceiveReply hand each request to the channel in use; the Select operations
// choose that channel.
#include <algorithm>
#include <cstring>

#include "transport/channel_io.h"

namespace transport {

Result SendRequest(Transport& t, const uint8_t* data, int len) {
  // A stop request blocks new requests here, while SendClosingRequest skips this check, so a
  // closing request still goes out after a stop.
  if (StopRequested(t)) return kStopped;
  return SendClosingRequest(t, data, len);
}

Result SendClosingRequest(Transport& t, const uint8_t* data, int len) {
  // Once the user has given up, nothing more goes to the sensor.
  if (t.abandoned) return kQuit;
  // A negative length becomes 0 and a longer one is cut to kBufferSize before any channel sees it.
  len = std::clamp(len, 0, kBufferSize);
  switch (t.state.mode) {
    case CommMode::Bluetooth:
      return detail::SendBluetooth(t, data, len);
    case CommMode::Hart:
      return detail::SendHart(t, data, len);
    case CommMode::Modbus:
      return detail::SendModbus(t, data, len);
    case CommMode::ServiceKit:
    // Any mode not listed falls to the service-kit channel, both here and in ReceiveReply.
    default:
      return detail::SendServiceKit(t, data, len);
  }
}

Received ReceiveReply(Transport& t, uint8_t* out, int n) {
  switch (t.state.mode) {
    case CommMode::Bluetooth:
      return detail::ReceiveBluetooth(t, out, n);
    case CommMode::Hart:
      return detail::ReceiveHart(t, out, n);
    case CommMode::Modbus:
      return detail::ReceiveModbus(t, out, n);
    case CommMode::ServiceKit:
    default:
      return detail::ReceiveServiceKit(t, out, n);
  }
}

void SelectServiceKit(Transport& t) {
  t.state.mode = CommMode::ServiceKit;
}

void SelectBluetooth(Transport& t, platform::BtSocket socket) {
  t.state.mode = CommMode::Bluetooth;
  // The socket is stored only when selecting Bluetooth; the other Select calls leave it as it was.
  t.state.socket = socket;
}

void SelectHart(Transport& t, const uint8_t addr[5]) {
  t.state.mode = CommMode::Hart;
  // Copies exactly five address bytes, so addr must hold at least five.
  std::memcpy(t.state.hart_address, addr, 5);
}

void SelectModbus(Transport& t, uint8_t slave) {
  t.state.mode = CommMode::Modbus;
  t.state.modbus_slave = slave;
}

}  // namespace transport
