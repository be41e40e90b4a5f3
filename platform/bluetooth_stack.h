#pragma once
// The host's Bluetooth serial (RFCOMM) service as the program uses it: the devices the host
// knows, stream sockets to an address and channel, and a wait for readability.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

using BtSocket = int;
inline constexpr BtSocket kInvalidBtSocket = -1;

struct BtDevice {
  std::string name;
  uint64_t address = 0;  // 48-bit device address, most significant byte first when printed
};

class BluetoothStack {
 public:
  virtual ~BluetoothStack() = default;
  // Start-up and clean-up of the socket library; hosts without such a step do nothing.
  virtual bool Startup() = 0;
  virtual void Cleanup() = 0;
  // The devices the host knows (paired or seen). False when the host's Bluetooth service cannot
  // be asked; `out` is then empty.
  virtual bool KnownDevices(std::vector<BtDevice>& out) = 0;
  // A new RFCOMM stream socket, or kInvalidBtSocket.
  virtual BtSocket CreateSocket() = 0;
  // Connects to the device's RFCOMM channel. False when refused or timed out.
  virtual bool Connect(BtSocket s, uint64_t address, int channel) = 0;
  // Waits until descriptor `fd` can be written (a connect under way has ended one way or the
  // other), at most `timeout_ms`: 1 ready, 0 time-out, -1 the waiter gave up.
  using WritableWait = std::function<int(int fd, int timeout_ms)>;
  // The same connect, handing every wait for the connection to `wait`, so that the caller can
  // keep a window live meanwhile. A stack whose connect does not wait keeps its own.
  virtual bool ConnectWaiting(BtSocket s, uint64_t address, int channel,
                              const WritableWait& /*wait*/) {
    return Connect(s, address, channel);
  }
  // Sends what the socket accepts now (at least one byte unless it fails). Count, or -1 on error.
  virtual int Send(BtSocket s, const uint8_t* data, int len) = 0;
  // 1 readable (data or the peer closed), 0 time-out, -1 error (an invalid socket fails at once).
  virtual int WaitReadable(BtSocket s, int timeout_ms) = 0;
  // Takes what is waiting without blocking: count, 0 when the peer has closed, -1 on error
  // (nothing waiting counts as an error only when the socket is broken; otherwise it is -2).
  virtual int Receive(BtSocket s, uint8_t* out, int max) = 0;
  virtual void Close(BtSocket s) = 0;
  // The descriptor a message pump can wait on for input; -1 when there is none (a fake stack).
  virtual int Descriptor(BtSocket /*s*/) const { return -1; }

  static constexpr int kReceiveNothingWaiting = -2;
};

}  // namespace platform
