// The Bluetooth channel: an RFCOMM stream to the sensor's channel 1, no envelope, with the
// reconnection the receive performs when the sensor falls silent.
#include <algorithm>
#include <cstring>

#include "platform/socket_io.h"
#include "transport/channel_io.h"
#include "transport/receive_loop.h"
#include "transport/receive_parameters.h"

namespace transport {

namespace {

constexpr int kRfcommChannel = 1;
constexpr uint32_t kConnectSettleMs = 1600;
constexpr uint32_t kReconnectCloseMs = 1000;
constexpr uint32_t kReconnectSettleMs = 2000;
constexpr int kReconnectAttempts = 3;
constexpr detail::ReceiveParameters kReceive = detail::kBluetoothReceive;
static_assert(kReceive.clear_buffer_first && kReceive.on_repeat == detail::OnRepeat::kStartAgain &&
              kReceive.pumping == detail::Pumping::kWhileWaiting);

// What the Bluetooth receive reads from: the socket. A socket the sensor closed gives nothing
// more, and its window is waited out as on silence (the reconnection follows that). The link's
// windows have no port margin.
class SocketInput {
 public:
  void StartWindow(Transport& t, Countdown& cd, int ms) { StartCountdown(t.clock, cd, ms); }
  bool Read(Transport& t, int* count) {
    if (peer_closed_) return true;
    auto& s = t.state;
    const int got = t.bluetooth.Receive(s.socket, s.receive_buffer + *count, kBufferSize - *count);
    if (got > 0) {
      detail::NoteTraffic(t, TrafficRecord::Direction::kReceived, s.receive_buffer + *count, got);
      *count += got;
    } else if (got == 0) {
      peer_closed_ = true;
    } else if (got != platform::BluetoothStack::kReceiveNothingWaiting) {
      return false;
    }
    return true;
  }
  bool Gone(Transport&) { return false; }
  bool Wait(Transport& t, const Countdown& cd, bool /*pumping: always*/) {
    auto& bt = t.bluetooth;
    const platform::BtSocket socket = t.state.socket;
    if (!peer_closed_ && bt.Descriptor(socket) >= 0 &&
        t.pump.WaitForEvent(bt.Descriptor(socket), CountdownBlockMs(cd)) !=
            platform::WaitResult::kUnsupported)
      return true;
    const int block = std::min(CountdownBlockMs(cd), t.pump.MaxBlockMs());
    if (peer_closed_) {
      t.clock.SleepMs(static_cast<uint32_t>(block));
      return true;
    }
    return bt.WaitReadable(socket, block) >= 0;
  }

 private:
  bool peer_closed_ = false;
};

// Reads a reply of n bytes once the socket has become readable, through the one receive loop.
// With `repeat`, one repeat of the last request when the reply is not complete in time. n bytes,
// or kNoReply, kReadFailure, kQuit.
Received ReadBluetoothReply(Transport& t, int n, bool repeat) {
  auto& s = t.state;
  if (n <= 0) return Received::Bytes(0);
  if (n > kBufferSize) return kNoReply;
  const Result r = detail::CollectReply(
      t, kReceive, kReceive.window_ms, repeat, [n](int count) { return count >= n; },
      // A repeat that cannot go out ends as kNoReply with its window.
      [&t, &s] { (void)SendRequest(t, s.last_request, s.last_request_len); }, SocketInput{});
  if (r != kOk) return r;
  return Received::Bytes(n);
}

// What WaitReadableKeepingWindow gives when a quit message came while waiting.
constexpr int kWaitQuit = -4;

// Waits until the socket is readable, at most `limit_ms`, keeping the window live: 1 readable,
// 0 time-out, -1 error, kWaitQuit.
int WaitReadableKeepingWindow(Transport& t, platform::BtSocket s, int limit_ms) {
  auto& bt = t.bluetooth;
  const uint32_t start = t.clock.TickMs();
  for (;;) {
    int r = bt.WaitReadable(s, 0);
    if (r != 0) return r;
    int left = limit_ms - static_cast<int>(t.clock.TickMs() - start);
    if (left <= 0) return 0;
    if (detail::PumpOne(t)) return kWaitQuit;
    left = limit_ms - static_cast<int>(t.clock.TickMs() - start);
    if (left <= 0) continue;
    const int fd = bt.Descriptor(s);
    if (fd >= 0) {
      const platform::WaitResult w = t.pump.WaitForEvent(fd, left);
      // The pump polled the socket itself: asking the socket again would cost a system call
      // on every wake-up.
      if (w == platform::WaitResult::kReadable) return 1;
      if (w != platform::WaitResult::kUnsupported) continue;
    }
    r = bt.WaitReadable(s, std::min(left, t.pump.MaxBlockMs()));
    if (r != 0) return r;
  }
}

// Waits until a connect under way on `fd` has ended, at most `limit_ms`, keeping the window live:
// 1 ended, 0 time-out, -1 given up (a quit message or the user's cancel). Without a descriptor
// (a stack that only plays for time) the time alone passes.
int WaitWritableKeepingWindow(Transport& t, int fd, int limit_ms) {
  const uint32_t start = t.clock.TickMs();
  for (;;) {
    int left = limit_ms - static_cast<int>(t.clock.TickMs() - start);
    if (left <= 0) return 0;
    if (detail::PumpOne(t)) return -1;
    left = limit_ms - static_cast<int>(t.clock.TickMs() - start);
    if (left <= 0) return 0;
    if (fd < 0) {
      t.clock.SleepMs(static_cast<uint32_t>(std::min(left, t.pump.MaxBlockMs())));
      continue;
    }
    const platform::WaitResult w = t.pump.WaitForWritable(fd, left);
    if (w == platform::WaitResult::kReadable) return 1;
    if (w != platform::WaitResult::kUnsupported) continue;
    const int r = platform::socket_io::WaitWritable(fd, std::min(left, t.pump.MaxBlockMs()));
    if (r != 0) return r;
  }
}

}  // namespace

bool ConnectBluetoothSocket(Transport& t, platform::BtSocket s, uint64_t address, int channel) {
  return t.bluetooth.ConnectWaiting(s, address, channel, [&t](int fd, int timeout_ms) {
    return WaitWritableKeepingWindow(t, fd, timeout_ms);
  });
}

bool PauseKeepingWindow(Transport& t, uint32_t ms) {
  if (t.abandoned) return false;
  return PumpUntil(
             t.clock, t.pump, [&t] { return t.abandoned; }, static_cast<int>(ms)) ==
         PumpUntilResult::kTimedOut;
}

namespace detail {

Result SendBluetooth(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  RecordLastRequest(s, data, len);
  t.clock.SleepMs(kSendPauseMs);
  int sent = 0;
  while (sent < s.last_request_len) {
    int r = t.bluetooth.Send(s.socket, s.last_request + sent, s.last_request_len - sent);
    if (r <= 0) return kBluetoothSendError;
    NoteTraffic(t, TrafficRecord::Direction::kSent, s.last_request + sent, r);
    sent += r;
  }
  return kOk;
}

Received ReceiveBluetooth(Transport& t, uint8_t* out, int n) {
  auto& s = t.state;
  int readable = WaitReadableKeepingWindow(t, s.socket, detail::kBluetoothFirstByteMs);
  std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  if (readable == kWaitQuit) return kQuit;
  if (readable <= 0) {
    for (int attempt = 0; attempt < kReconnectAttempts; ++attempt) {
      if (!ReconnectBluetooth(t)) return kQuit;
      // A request that cannot go out over the new link ends in its silence.
      (void)SendRequest(t, s.last_request, s.last_request_len);
      const Received r = ReceiveAfterReconnect(t, out, n);
      if (r == Received::Bytes(n)) return r;
      if (r == kQuit) return kQuit;
    }
    return kBluetoothLost;
  }
  const Received r = ReadBluetoothReply(t, n, true);
  if (!r.ok()) return r;
  std::memcpy(out, s.receive_buffer, static_cast<size_t>(n));
  return Received::Bytes(n);
}

}  // namespace detail

platform::BtSocket ConnectBluetooth(Transport& t, uint64_t address,
                                    const std::function<void()>& progress_step) {
  auto& bt = t.bluetooth;
  platform::BtSocket sock = bt.CreateSocket();
  if (sock == platform::kInvalidBtSocket) {
    Tell(t, {Notice::Kind::kBluetoothSocketFailed});
    return platform::kInvalidBtSocket;
  }
  if (!ConnectBluetoothSocket(t, sock, address, kRfcommChannel)) {
    bt.Close(sock);
    Tell(t, {Notice::Kind::kBluetoothConnectFailed});
    return platform::kInvalidBtSocket;
  }
  if (progress_step) progress_step();
  if (!PauseKeepingWindow(t, kConnectSettleMs)) {
    bt.Close(sock);
    return platform::kInvalidBtSocket;
  }
  if (progress_step) progress_step();
  SelectBluetooth(t, sock);
  t.state.bluetooth_link = {address, kRfcommChannel, sock};
  return sock;
}

void CloseBluetooth(Transport& t) {
  auto& s = t.state;
  if (s.socket != platform::kInvalidBtSocket) t.bluetooth.Close(s.socket);
  // Sends and waits on the invalid socket fail at once, as on a closed one.
  if (s.bluetooth_link.socket == s.socket) s.bluetooth_link.socket = platform::kInvalidBtSocket;
  s.socket = platform::kInvalidBtSocket;
}

bool ReconnectBluetooth(Transport& t) {
  auto& s = t.state;
  auto& bt = t.bluetooth;
  CloseBluetooth(t);
  s.bluetooth_link.socket = platform::kInvalidBtSocket;
  if (!PauseKeepingWindow(t, kReconnectCloseMs)) return false;
  platform::BtSocket sock = bt.CreateSocket();
  if (sock == platform::kInvalidBtSocket) {
    Tell(t, {Notice::Kind::kBluetoothSocketFailed});
    return true;
  }
  if (!ConnectBluetoothSocket(t, sock, s.bluetooth_link.address, s.bluetooth_link.channel)) {
    bt.Close(sock);
    if (t.abandoned) return false;
    Tell(t, {Notice::Kind::kBluetoothConnectFailed});
    return true;
  }
  if (!PauseKeepingWindow(t, kReconnectSettleMs)) {
    bt.Close(sock);
    return false;
  }
  SelectBluetooth(t, sock);
  s.bluetooth_link.socket = sock;
  return true;
}

Received ReceiveAfterReconnect(Transport& t, uint8_t* out, int n) {
  auto& s = t.state;
  int readable = WaitReadableKeepingWindow(t, s.socket, detail::kBluetoothFirstByteMs);
  std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  if (readable == kWaitQuit) return kQuit;
  if (readable <= 0) return kBluetoothLost;
  const Received r = ReadBluetoothReply(t, n, false);
  if (!r.ok()) return r;
  std::memcpy(out, s.receive_buffer, static_cast<size_t>(n));
  return Received::Bytes(n);
}

}  // namespace transport
