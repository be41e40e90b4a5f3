/*
 * Attaches itself as the fake stack's peer for its lifetime and serves each added sensor through
 * its own raw front-end on channel "bt". A connection maps a socket to a device address. Each send
 * is fed to that device's front-end at the stack's current time, and its emissions are scheduled
 * on the socket. The stack's listing is then refreshed, so it follows each model's current
 * bluetooth_name.
 */
#include "sim/inprocess/bluetooth_peer.h"

#include <algorithm>

namespace sim {

SimBluetoothPeer::SimBluetoothPeer(platform::FakeBluetoothStack& stack) : stack_(stack) {
  stack_.SetPeer(this);
}

SimBluetoothPeer::~SimBluetoothPeer() {
  stack_.SetPeer(nullptr);
}

void SimBluetoothPeer::AddDevice(SimSensor& sensor, uint64_t address) {
  // The front-end sits behind a unique_ptr, so it keeps its buffered bytes when the vector grows
  // and moves its elements.
  devices_.push_back(Device{&sensor, address, std::make_unique<RawFrontend>(sensor, "bt")});
  RefreshNames();
}

SimBluetoothPeer::Device* SimBluetoothPeer::ByAddress(uint64_t address) {
  for (Device& d : devices_)
    if (d.address == address) return &d;
  return nullptr;
}

void SimBluetoothPeer::RefreshNames() {
  // The stack lists what the modules call themselves now; a renamed module shows its new name.
  for (Device& d : devices_) {
    auto it = std::find_if(stack_.devices.begin(), stack_.devices.end(),
                           [&](const platform::BtDevice& b) { return b.address == d.address; });
    if (it == stack_.devices.end())
      stack_.devices.push_back(platform::BtDevice{d.sensor->model.bluetooth_name, d.address});
    else
      it->name = d.sensor->model.bluetooth_name;
  }
}

void SimBluetoothPeer::OnConnect(platform::FakeBluetoothStack&, platform::BtSocket s,
                                 uint64_t address) {
  // A socket connected again takes the new address; a socket naming no added device is kept, but
  // OnSend ignores what is sent on it.
  links_[s] = address;
}

void SimBluetoothPeer::OnSend(platform::FakeBluetoothStack& stack, platform::BtSocket s,
                              const uint8_t* data, int len) {
  auto link = links_.find(s);
  if (link == links_.end()) return;
  Device* d = ByAddress(link->second);
  if (d == nullptr) return;
  const uint64_t now = stack.clock().Now();
  // last_at ends at the latest delivery time, so a dropped link closes only after the last piece
  // of the reply.
  uint64_t last_at = now;
  for (Emission& e : d->frontend->OnBytes(data, len, now)) {
    last_at = std::max(last_at, now + e.delay_ms);
    stack.ScheduleDelivery(s, std::move(e.bytes), now + e.delay_ms);
  }
  SimSensor& sensor = *d->sensor;
  if (sensor.faults.drop_link_after > 0 && sensor.replies >= sensor.faults.drop_link_after) {
    // The link breaks right after the reply that used up the count; the next connection
    // starts counting again.
    stack.ClosePeer(s, last_at + 1);
    sensor.replies = 0;
    links_.erase(link);
  }
  // Runs after every send that reaches a device, whether or not anything was answered.
  RefreshNames();
}

}  // namespace sim
