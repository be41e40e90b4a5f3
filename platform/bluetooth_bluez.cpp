#include "platform/bluetooth_bluez.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/socket_io.h"

namespace platform {

namespace {
// A device out of range takes the stack this long to give up on; do not wait beyond it.
constexpr int kConnectTimeoutMs = 15000;
}  // namespace

bool BluezBluetoothStack::KnownDevices(std::vector<BtDevice>& out) {
  return BluezKnownDevices(out);
}

BtSocket BluezBluetoothStack::CreateSocket() {
  int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, BTPROTO_RFCOMM);
  return fd < 0 ? kInvalidBtSocket : fd;
}

bool BluezBluetoothStack::Connect(BtSocket s, uint64_t address, int channel) {
  return ConnectWaiting(s, address, channel, [](int fd, int timeout_ms) {
    return socket_io::WaitWritable(fd, timeout_ms);
  });
}

bool BluezBluetoothStack::ConnectWaiting(BtSocket s, uint64_t address, int channel,
                                  const WritableWait& wait) {
  if (s < 0) return false;
  sockaddr_rc addr{};
  addr.rc_family = AF_BLUETOOTH;
  // The kernel keeps device addresses least significant byte first.
  for (int i = 0; i < 6; ++i) addr.rc_bdaddr.b[i] = static_cast<uint8_t>(address >> (8 * i));
  addr.rc_channel = static_cast<uint8_t>(channel);
  for (;;) {
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EINPROGRESS) return false;
    // The page and the RFCOMM set-up take seconds: the caller's wait keeps its window live.
    return wait(s, kConnectTimeoutMs) == 1 && socket_io::ConnectError(s) == 0;
  }
}

int BluezBluetoothStack::Send(BtSocket s, const uint8_t* data, int len) {
  return socket_io::SendSome(s, data, len);
}

int BluezBluetoothStack::WaitReadable(BtSocket s, int timeout_ms) {
  return socket_io::WaitReadable(s, timeout_ms);
}

int BluezBluetoothStack::Receive(BtSocket s, uint8_t* out, int max) {
  return socket_io::ReceiveNow(s, out, max);
}

void BluezBluetoothStack::Close(BtSocket s) {
  socket_io::Close(s);
}

}  // namespace platform
