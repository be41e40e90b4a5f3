/*
 * Runs a Bluetooth stack in virtual time. Each socket is a Conn in conns_, numbered upward from
 * 100, with pending deliveries sorted by due time, a queue of readable bytes and the time its peer
 * closes. Send records every accepted chunk in sends_, turns any ReplyToSend script for that
 * send's index into a delivery, and tells the peer. WaitReadable and Receive first move due
 * deliveries into the input queue through DeliverDue. WaitReadable also advances the shared
 * FakeClock. A socket must be connected before Send, WaitReadable or Receive take it, and a closed
 * socket is treated as unknown.
 */
#include "platform/bluetooth_fake.h"

#include <algorithm>
#include <cstdio>

namespace platform {

bool FakeBluetoothStack::Startup() {
  events_.push_back("startup");
  return true;
}

void FakeBluetoothStack::Cleanup() {
  events_.push_back("cleanup");
}

bool FakeBluetoothStack::KnownDevices(std::vector<BtDevice>& out) {
  out.clear();
  // `out` is cleared before the check, so a false result always leaves it empty.
  if (!service_available) return false;
  out = devices;
  return true;
}

BtSocket FakeBluetoothStack::CreateSocket() {
  if (fail_create) return kInvalidBtSocket;
  // Numbers only grow, so last_socket() is the latest one; two creates give 100 then 101.
  BtSocket s = next_socket_++;
  conns_[s] = Conn{};
  events_.push_back("create " + std::to_string(s));
  return s;
}

bool FakeBluetoothStack::Connect(BtSocket s, uint64_t address, int channel) {
  Conn* c = Find(s);
  char text[64];
  // A refusal is used up only by a connect on an open socket. With refuse_connects 2, the first
  // two such connects are refused and the third succeeds.
  bool ok = c != nullptr && refuse_connects <= 0;
  if (c != nullptr && refuse_connects > 0) --refuse_connects;
  // The address is printed as 12 upper-case hex digits, as events() documents.
  std::snprintf(text, sizeof text, "connect %d %012llX %d %s", s,
                static_cast<unsigned long long>(address), channel, ok ? "ok" : "refused");
  events_.push_back(text);
  if (!ok) return false;
  c->connected = true;
  // The peer hears of the connection only after `connected` is set, so it can schedule deliveries
  // that later reads will take.
  if (peer_) peer_->OnConnect(*this, s, address);
  return true;
}

bool FakeBluetoothStack::ConnectWaiting(BtSocket s, uint64_t address, int channel,
                                        const WritableWait& wait) {
  // The wait gets -1 as its descriptor because there is none. Only a negative result abandons the
  // connect; a time-out (0) still connects. The fake itself advances no time here.
  if (connect_ms > 0 && wait(-1, connect_ms) < 0) {
    events_.push_back("connect " + std::to_string(s) + " given up");
    return false;
  }
  return Connect(s, address, channel);
}

int FakeBluetoothStack::Send(BtSocket s, const uint8_t* data, int len) {
  Conn* c = Find(s);
  if (c == nullptr || !c->connected || fail_send) return -1;
  if (len <= 0) return 0;
  // With max_send_chunk 4 and len 10, only 4 bytes are taken and returned, and the caller must
  // send the rest.
  int n = std::min(len, max_send_chunk);
  // The index counts sends recorded since the last ClearRecords, across all sockets, which is how
  // ReplyToSend numbers them.
  int index = static_cast<int>(sends_.size());
  sends_.push_back({clock_.Now(), s, std::vector<uint8_t>(data, data + n)});
  // Every script kept for this index is scheduled, and its at_ms holds a delay, so the due time is
  // now plus that delay.
  auto range = scripted_.equal_range(index);
  for (auto it = range.first; it != range.second; ++it)
    ScheduleDelivery(s, it->second.bytes, clock_.Now() + it->second.at_ms);
  // The peer sees only the accepted n bytes, not all of `len`.
  if (peer_) peer_->OnSend(*this, s, data, n);
  return n;
}

int FakeBluetoothStack::WaitReadable(BtSocket s, int timeout_ms) {
  Conn* c = Find(s);
  if (c == nullptr || !c->connected) return -1;
  DeliverDue(*c);
  // peer_closed_at stays UINT64_MAX until ClosePeer, so without it only input makes the socket
  // readable.
  auto readable = [&] { return !c->input.empty() || clock_.Now() >= c->peer_closed_at; };
  if (readable()) return 1;
  uint64_t now = clock_.Now();
  // A negative timeout counts as zero. Example: now 1000, timeout 500, next delivery at 1200: the
  // target is 1200, the clock moves 200, the delivery lands and the result is 1.
  uint64_t target = now + static_cast<uint64_t>(std::max(0, timeout_ms));
  if (!c->deliveries.empty()) target = std::min(target, c->deliveries.front().at_ms);
  target = std::min(target, c->peer_closed_at);
  // The clock never moves backwards. When a due time has already passed, no time is added.
  if (target > now) clock_.Advance(target - now);
  DeliverDue(*c);
  return readable() ? 1 : 0;
}

int FakeBluetoothStack::Receive(BtSocket s, uint8_t* out, int max) {
  Conn* c = Find(s);
  if (c == nullptr || !c->connected) return -1;
  DeliverDue(*c);
  // Empty input gives 0 once the peer's close time has passed, otherwise kReceiveNothingWaiting
  // (-2).
  if (c->input.empty()) return clock_.Now() >= c->peer_closed_at ? 0 : kReceiveNothingWaiting;
  // Bytes beyond `max` stay queued for the next call.
  int n = std::min<int>(max, static_cast<int>(c->input.size()));
  for (int i = 0; i < n; ++i) {
    out[i] = c->input.front();
    c->input.pop_front();
  }
  return n;
}

void FakeBluetoothStack::Close(BtSocket s) {
  auto it = conns_.find(s);
  // A second Close records nothing. The Conn is kept so that is_open reports false and Find treats
  // it as gone.
  if (it == conns_.end() || it->second.closed) return;
  it->second.closed = true;
  events_.push_back("close " + std::to_string(s));
}

void FakeBluetoothStack::ScheduleDelivery(BtSocket s, std::vector<uint8_t> bytes, uint64_t at_ms) {
  auto it = conns_.find(s);
  if (it == conns_.end()) return;
  auto& d = it->second.deliveries;
  // upper_bound puts a new delivery after any others due at the same time, so equal-time
  // deliveries arrive in the order scheduled.
  auto pos = std::upper_bound(d.begin(), d.end(), at_ms,
                              [](uint64_t t, const Delivery& x) { return t < x.at_ms; });
  d.insert(pos, Delivery{at_ms, std::move(bytes)});
}

void FakeBluetoothStack::ReplyToSend(int send_index, std::vector<uint8_t> bytes,
                                     uint64_t delay_ms) {
  // at_ms holds the delay here; Send adds it to the time of the matching send.
  scripted_.emplace(send_index, Delivery{delay_ms, std::move(bytes)});
}

void FakeBluetoothStack::ClosePeer(BtSocket s, uint64_t at_ms) {
  auto it = conns_.find(s);
  // An unknown socket is ignored, and a later call replaces the earlier close time.
  if (it != conns_.end()) it->second.peer_closed_at = at_ms;
}

std::vector<uint8_t> FakeBluetoothStack::AllSentBytes() const {
  std::vector<uint8_t> all;
  for (const auto& s : sends_) all.insert(all.end(), s.bytes.begin(), s.bytes.end());
  return all;
}

bool FakeBluetoothStack::is_open(BtSocket s) const {
  auto it = conns_.find(s);
  return it != conns_.end() && !it->second.closed;
}

bool FakeBluetoothStack::quiet(BtSocket s) const {
  auto it = conns_.find(s);
  if (it == conns_.end() || it->second.closed) return false;
  // Pending scripts for any socket also make every socket not quiet.
  const Conn& c = it->second;
  return scripted_.empty() && c.deliveries.empty() && c.input.empty() &&
         c.peer_closed_at == UINT64_MAX;
}

FakeBluetoothStack::Conn* FakeBluetoothStack::Find(BtSocket s) {
  auto it = conns_.find(s);
  // A closed Conn is reported as missing, so every per-socket call fails on it as on an unknown
  // socket.
  return (it == conns_.end() || it->second.closed) ? nullptr : &it->second;
}

void FakeBluetoothStack::DeliverDue(Conn& c) {
  uint64_t now = clock_.Now();
  auto it = c.deliveries.begin();
  // The deliveries are sorted, so the loop stops at the first one not yet due, and the consumed
  // prefix is erased in one step.
  for (; it != c.deliveries.end() && it->at_ms <= now; ++it)
    c.input.insert(c.input.end(), it->bytes.begin(), it->bytes.end());
  c.deliveries.erase(c.deliveries.begin(), it);
}

}  // namespace platform
