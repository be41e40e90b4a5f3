#pragma once
// A Bluetooth stack in virtual time for tests and for the in-process simulated sensor: sockets
// that connect or refuse as told, accept sends in chunks of a chosen size, and deliver bytes at
// chosen virtual times, scripted or from a peer that sees every send.
//
// Waiting on a socket moves the FakeClock to the earlier of the deadline and the next delivery.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/bluetooth_stack.h"
#include "platform/clock.h"

namespace platform {

class FakeBluetoothStack;

class BluetoothPeer {
 public:
  virtual ~BluetoothPeer() = default;
  virtual void OnConnect(FakeBluetoothStack& stack, BtSocket s, uint64_t address) {
    (void)stack, (void)s, (void)address;
  }
  // Called after every accepted send chunk, at its virtual time.
  virtual void OnSend(FakeBluetoothStack& stack, BtSocket s, const uint8_t* data, int len) = 0;
};

class FakeBluetoothStack : public BluetoothStack {
 public:
  struct Sent {
    uint64_t at_ms;
    BtSocket socket;
    std::vector<uint8_t> bytes;
  };

  explicit FakeBluetoothStack(FakeClock& clock) : clock_(clock) {}

  bool Startup() override;
  void Cleanup() override;
  bool KnownDevices(std::vector<BtDevice>& out) override;
  BtSocket CreateSocket() override;
  bool Connect(BtSocket s, uint64_t address, int channel) override;
  // Plays for `connect_ms` through the caller's wait (no descriptor) before it connects; a
  // waiter that gives up leaves the socket unconnected.
  bool ConnectWaiting(BtSocket s, uint64_t address, int channel, const WritableWait& wait) override;
  int Send(BtSocket s, const uint8_t* data, int len) override;
  int WaitReadable(BtSocket s, int timeout_ms) override;
  int Receive(BtSocket s, uint8_t* out, int max) override;
  void Close(BtSocket s) override;

  FakeClock& clock() { return clock_; }
  void SetPeer(BluetoothPeer* peer) { peer_ = peer; }
  // Bytes readable on socket `s` from virtual time `at_ms`.
  void ScheduleDelivery(BtSocket s, std::vector<uint8_t> bytes, uint64_t at_ms);
  // Bytes readable `delay_ms` after the send call number `send_index` (0 is the first, counted
  // over all sockets), on the socket of that send.
  void ReplyToSend(int send_index, std::vector<uint8_t> bytes, uint64_t delay_ms);
  // The sensor ends the connection of `s` at `at_ms`: reads then give 0.
  void ClosePeer(BtSocket s, uint64_t at_ms);

  // Settings and faults.
  std::vector<BtDevice> devices;
  bool service_available = true;  // KnownDevices can ask the host
  bool fail_create = false;
  int refuse_connects = 0;       // the next this many connects are refused
  int connect_ms = 0;            // how long a connect takes in virtual time
  int max_send_chunk = 1 << 20;  // a send takes at most this many bytes
  bool fail_send = false;

  // Records.
  const std::vector<Sent>& sends() const { return sends_; }
  // "startup", "cleanup", "create <s>", "connect <s> <hex address> <channel> ok|refused",
  // "close <s>".
  const std::vector<std::string>& events() const { return events_; }
  // All bytes sent on every socket, in order.
  std::vector<uint8_t> AllSentBytes() const;
  BtSocket last_socket() const { return next_socket_ - 1; }
  bool is_open(BtSocket s) const;
  // `s` is open and has nothing on its way to the program: no bytes unread, none scheduled, no
  // close of the peer ahead.
  bool quiet(BtSocket s) const;
  // Forgets the sends and events recorded so far (ReplyToSend counts from here on).
  void ClearRecords() {
    sends_.clear();
    events_.clear();
  }

 private:
  struct Delivery {
    uint64_t at_ms;
    std::vector<uint8_t> bytes;
  };
  struct Conn {
    bool connected = false;
    bool closed = false;
    uint64_t peer_closed_at = UINT64_MAX;
    std::vector<Delivery> deliveries;  // in due order
    std::deque<uint8_t> input;
  };
  Conn* Find(BtSocket s);
  void DeliverDue(Conn& c);

  FakeClock& clock_;
  BluetoothPeer* peer_ = nullptr;
  std::map<BtSocket, Conn> conns_;
  std::multimap<int, Delivery> scripted_;
  std::vector<Sent> sends_;
  std::vector<std::string> events_;
  BtSocket next_socket_ = 100;
};

}  // namespace platform
