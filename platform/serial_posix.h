#pragma once
// Serial ports of a POSIX host through termios, found by the PortMap.
#include "platform/port_map.h"
#include "platform/serial_port.h"

namespace platform {

// A COM name that leads to "tcp://HOST:PORT" or "rfc2217://HOST:PORT" opens a network serial
// port (platform/serial_network.h) instead, its connect waited on through the attached pump.
//
// Opens exclusively: TIOCEXCL keeps other programs out, and an advisory lock on the device keeps
// out a second opener that TIOCEXCL lets through (root). A pseudo-terminal works as a port: what
// it cannot take (parity, 7 data bits, modem lines) is skipped without failing the open.
class PosixSerialOpener : public SerialOpener {
 public:
  explicit PosixSerialOpener(const PortMap& map) : map_(map) {}
  std::unique_ptr<SerialPort> Open(const std::string& com_name) override;
  std::unique_ptr<SerialPort> Open(const std::string& com_name, OpenError& error) override;
  void AttachPump(MessagePump* pump) override { pump_ = pump; }

 private:
  const PortMap& map_;
  MessagePump* pump_ = nullptr;
};

// The same for a device path, for tools and tests that have no COM name.
std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path);
std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path, OpenError& error);

}  // namespace platform
