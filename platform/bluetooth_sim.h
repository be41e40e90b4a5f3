#pragma once
// A Bluetooth stack served by the virtual sensor over a local stream socket, so that the
// Bluetooth channel works end to end on a machine without Bluetooth.
//
// Protocol. The virtual sensor listens on a Unix-domain stream socket at a path. Every client
// connection begins with one command line of ASCII text ending in "\n":
//
//   "LIST\n"                    The server answers one line per known device,
//                                 "<address> <name>\n"
//                               where <address> is 12 hexadecimal digits, most significant
//                               first (00112233AABB for 00:11:22:33:AA:BB) and <name> is the rest
//                               of the line; then an empty line "\n". Then it closes.
//   "CONNECT <address> <channel>\n"
//                               The server answers "OK\n" and from then on the connection is the
//                               raw RFCOMM byte stream of that device's channel, both ways, until
//                               either side closes. Or it answers "ERR <reason>\n" and closes
//                               (unknown device, channel not served, device switched off).
//
// Addresses may be given in upper or lower case; the client sends upper case. The channel is
// decimal (the program always uses 1).
#include <string>

#include "platform/bluetooth_stack.h"

namespace platform {

class SimBluetoothStack : public BluetoothStack {
 public:
  explicit SimBluetoothStack(std::string socket_path) : path_(std::move(socket_path)) {}

  bool Startup() override { return true; }
  void Cleanup() override {}
  bool KnownDevices(std::vector<BtDevice>& out) override;
  BtSocket CreateSocket() override;
  bool Connect(BtSocket s, uint64_t address, int channel) override;
  int Send(BtSocket s, const uint8_t* data, int len) override;
  int WaitReadable(BtSocket s, int timeout_ms) override;
  int Descriptor(BtSocket s) const override { return s; }
  int Receive(BtSocket s, uint8_t* out, int max) override;
  void Close(BtSocket s) override;

  const std::string& path() const { return path_; }

 private:
  bool ConnectPath(int fd);
  std::string path_;
};

// "00112233AABB" for 0x00112233AABB; parsing accepts either case and gives false on anything
// that is not 1 to 12 hexadecimal digits.
std::string FormatBtAddress(uint64_t address);
bool ParseBtAddress(const std::string& text, uint64_t* address);

}  // namespace platform
