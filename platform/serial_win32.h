#pragma once
// Serial ports of a Windows host (\\.\COMn through the Win32 communications functions), found by
// the PortMap: a COM name the map leaves to the host's built-in ports is the Windows port of that
// name.
#include "platform/port_map.h"
#include "platform/serial_port.h"

namespace platform {

// A COM name that leads to "tcp://HOST:PORT" or "rfc2217://HOST:PORT" opens a network serial
// port (platform/serial_network.h) instead, its connect waited on through the attached pump.
//
// Opens exclusively (no sharing), as Windows keeps every COM port: a port another program holds
// is busy. Reads never block: input is counted from the driver's queue, and the wait for input
// is an overlapped wait for a received character.
class Win32SerialOpener : public SerialOpener {
 public:
  explicit Win32SerialOpener(const PortMap& map) : map_(map) {}
  std::unique_ptr<SerialPort> Open(const std::string& com_name) override;
  std::unique_ptr<SerialPort> Open(const std::string& com_name, OpenError& error) override;
  void AttachPump(MessagePump* pump) override { pump_ = pump; }

 private:
  const PortMap& map_;
  MessagePump* pump_ = nullptr;
};

// The same for a device path ("\\.\COM3", "COM3"), for tools and tests that have no COM name.
std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path);
std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path, OpenError& error);

// Why a port did not open, from the error Windows gave for the open.
OpenFailure FailureOfWindowsError(unsigned long error);

}  // namespace platform
