/*
 * Sends each call either to the host stack or to a SimBluetoothStack on the virtual sensor's
 * socket path. Current picks the virtual stack while a socket file exists at that path and
 * virtual_live_ returns true. CreateSocket records in owners_ which stack made each socket, and
 * each later per-socket call goes to that stack, even if the choice has changed since. Close drops
 * the record. Startup and Cleanup go only to the host.
 */
#include "platform/bluetooth_virtual_first.h"

#include <sys/stat.h>

namespace platform {

VirtualFirstBluetoothStack::VirtualFirstBluetoothStack(std::unique_ptr<BluetoothStack> host,
                                                       const std::string& socket_path,
                                                       std::function<bool()> virtual_live)
    : host_(std::move(host)), virtual_(socket_path), virtual_live_(std::move(virtual_live)) {}

BluetoothStack& VirtualFirstBluetoothStack::Current() {
  struct stat st {};
  // A missing path, or a file there that is not a socket, means the host stack whatever the
  // callback says.
  const bool socket_there = ::stat(virtual_.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  return socket_there && virtual_live_() ? static_cast<BluetoothStack&>(virtual_) : *host_;
}

BluetoothStack& VirtualFirstBluetoothStack::Owner(BtSocket s) const {
  auto it = owners_.find(s);
  // Sockets without a record, never created here or already closed, go to the host.
  return it != owners_.end() ? *it->second : *host_;
}

bool VirtualFirstBluetoothStack::Startup() {
  return host_->Startup();
}

void VirtualFirstBluetoothStack::Cleanup() {
  host_->Cleanup();
}

bool VirtualFirstBluetoothStack::KnownDevices(std::vector<BtDevice>& out) {
  return Current().KnownDevices(out);
}

BtSocket VirtualFirstBluetoothStack::CreateSocket() {
  BluetoothStack& stack = Current();
  const BtSocket s = stack.CreateSocket();
  // A failed create is not recorded.
  if (s != kInvalidBtSocket) owners_[s] = &stack;
  return s;
}

bool VirtualFirstBluetoothStack::Connect(BtSocket s, uint64_t address, int channel) {
  return Owner(s).Connect(s, address, channel);
}

bool VirtualFirstBluetoothStack::ConnectWaiting(BtSocket s, uint64_t address, int channel,
                                         const WritableWait& wait) {
  return Owner(s).ConnectWaiting(s, address, channel, wait);
}

int VirtualFirstBluetoothStack::Send(BtSocket s, const uint8_t* data, int len) {
  return Owner(s).Send(s, data, len);
}

int VirtualFirstBluetoothStack::WaitReadable(BtSocket s, int timeout_ms) {
  return Owner(s).WaitReadable(s, timeout_ms);
}

int VirtualFirstBluetoothStack::Receive(BtSocket s, uint8_t* out, int max) {
  return Owner(s).Receive(s, out, max);
}

void VirtualFirstBluetoothStack::Close(BtSocket s) {
  Owner(s).Close(s);
  // The record goes after the close, so a number the system reuses later gets the stack that
  // creates it then.
  owners_.erase(s);
}

int VirtualFirstBluetoothStack::Descriptor(BtSocket s) const {
  return Owner(s).Descriptor(s);
}

}  // namespace platform
