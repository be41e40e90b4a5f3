#pragma once
// What the transport has to tell the user while it works. The transport shows nothing itself: it
// hands each notice, at the moment it arises, to the layer above that built it
// (Transport::on_notice; device/transport_notices.h shows them in message boxes).
#include <string>
#include <utility>

#include "platform/serial_port.h"

namespace transport {

struct Notice {
  enum class Kind {
    // The serial port did not open for a known cause (`port`, `why`; PortOpenFailureText says
    // it); the open returns kPortNotOpen.
    kPortOpenFailed,
    // Close asked while no port is open; the close returns kCloseNotOpen.
    kCloseWithoutPort,
    // HART: the reply's checksum is wrong; the receive returns kChecksumWrong.
    kHartChecksumWrong,
    // HART: a long reply carries a communication error in its response code; its data is
    // delivered all the same.
    kHartCommunicationError,
    // HART command 0: the request could not be written to the port.
    kHartRequestNotWritten,
    // Bluetooth: no socket could be made (connect, or a reconnect within a receive).
    kBluetoothSocketFailed,
    // Bluetooth: the socket did not connect (connect, or a reconnect within a receive).
    kBluetoothConnectFailed,
  };
  Notice(Kind kind) : kind(kind) {}  // NOLINT: a kind alone is a notice
  Notice(Kind kind, std::string port, platform::OpenError why)
      : kind(kind), port(std::move(port)), why(std::move(why)) {}

  Kind kind;
  std::string port;         // kPortOpenFailed: the COM name
  platform::OpenError why;  // kPortOpenFailed: what stood in the way
};

}  // namespace transport
