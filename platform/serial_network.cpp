#include "platform/serial_network.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/socket_io.h"
#include "platform/tcp_connect.h"
#include "platform/telnet_com_port.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

double MsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

int MsLeft(SteadyClock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int PlainWait(int fd, bool writable, int timeout_ms) {
  return writable ? socket_io::WaitWritable(fd, timeout_ms)
                  : socket_io::WaitReadable(fd, timeout_ms);
}

class NetworkSerialPort : public SerialPort {
 public:
  NetworkSerialPort(const NetworkAddress& address, int fd) : address_(address), fd_(fd) {}
  ~NetworkSerialPort() override { socket_io::Close(fd_); }

  // Sends the opening negotiation and waits for the server's first answer: its round trip.
  bool Negotiate(const NetworkWait& wait, double& round_trip_ms) {
    const auto start = SteadyClock::now();
    if (!SendAll(telnet::OpeningNegotiation())) return false;
    const auto deadline = start + std::chrono::milliseconds(kNetworkConnectTimeoutMs);
    while (!decoder_.ComPortAgreed()) {
      const int left = MsLeft(deadline);
      if (left <= 0) return false;
      const int ready = wait ? wait(fd_, false, left) : PlainWait(fd_, false, left);
      if (ready < 0) return false;
      if (ready > 0 && !TakeInput()) return false;
    }
    round_trip_ms = MsSince(start);
    return true;
  }

  bool Configure(const SerialSettings& settings) override {
    settings_ = settings;
    configured_ = true;
    if (!Telnet()) return true;  // the device server's own settings hold the line
    return SendControl(telnet::LineSettingsCommands(settings));
  }
  bool SetDtr(bool on) override {
    dtr_ = on;
    return Telnet() &&
           SendControl(telnet::ComPortCommand(
               telnet::kSetControl, {on ? telnet::kControlDtrOn : telnet::kControlDtrOff}));
  }
  bool SetRts(bool on) override {
    rts_ = on;
    return Telnet() &&
           SendControl(telnet::ComPortCommand(
               telnet::kSetControl, {on ? telnet::kControlRtsOn : telnet::kControlRtsOff}));
  }
  int BytesWaiting() override {
    if (!Pump()) return -1;
    return static_cast<int>(std::min<size_t>(input_.size(), 1 << 20));
  }
  int Read(uint8_t* out, int max) override {
    if (max <= 0) return 0;
    if (input_.empty() && !Pump()) return -1;
    const int n = std::min(max, static_cast<int>(input_.size()));
    std::copy_n(input_.begin(), n, out);
    input_.erase(input_.begin(), input_.begin() + n);
    return n;
  }
  int Write(const uint8_t* data, int len) override {
    if (fd_ < 0) return -1;
    if (len <= 0) return 0;
    wrote_ = true;
    const std::vector<uint8_t> bytes =
        Telnet() ? telnet::EscapeData(data, len) : std::vector<uint8_t>(data, data + len);
    if (SendAll(bytes)) return len;
    // The request is lost with the old connection; it is never sent again over a new one from
    // here: whoever sent it decides (a repeat, or the end of a write sequence).
    Reopen();
    return -1;
  }
  // What was written is with the host's network stack; when the device server puts it on its
  // line is not told.
  void WaitSent() override {}
  // The remote buffers are purged only before anything went out over this connection: a purge
  // after a request could catch that request still in the device server's queue (as on a
  // pseudo-terminal). What arrived here is always discarded.
  void DiscardInput() override {
    Pump();
    input_.clear();
    if (Telnet() && !wrote_)
      SendControl(telnet::ComPortCommand(telnet::kPurgeData, {telnet::kPurgeReceive}));
  }
  void DiscardOutput() override {
    if (Telnet() && !wrote_)
      SendControl(telnet::ComPortCommand(telnet::kPurgeData, {telnet::kPurgeTransmit}));
  }
  bool WaitReadable(int timeout_ms) override {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    for (;;) {
      if (!input_.empty()) return true;
      if (fd_ < 0) {
        // Nothing can come; sit the time out as a silent line does.
        const int left = MsLeft(deadline);
        if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
        return false;
      }
      const int left = MsLeft(deadline);
      const int r = socket_io::WaitReadable(fd_, left);
      if (r <= 0) return false;
      // Negotiation alone wakes the wait without data for the line: wait on.
      if (!Pump()) return false;
      if (input_.empty() && MsLeft(deadline) <= 0) return false;
    }
  }
  int Descriptor() const override { return fd_; }
  int TimeoutMarginMs() const override { return margin_ms_; }
  void SetMargin(int ms) { margin_ms_ = ms; }
  bool TakeReopened() override { return std::exchange(reopened_, false); }

 private:
  bool Telnet() const { return address_.mode == NetworkMode::kRfc2217; }

  bool SendAll(const std::vector<uint8_t>& bytes) {
    int done = 0;
    const int len = static_cast<int>(bytes.size());
    while (done < len) {
      const int r = socket_io::SendSome(fd_, bytes.data() + done, len - done);
      if (r <= 0) return false;
      done += r;
    }
    return true;
  }
  // Control commands never count as a failure of the line: a drop shows at the next exchange.
  bool SendControl(const std::vector<uint8_t>& bytes) { return fd_ >= 0 && SendAll(bytes); }

  // Takes what the socket holds into the input (through the Telnet decoder). False on the
  // peer's end or an error.
  bool TakeInput() {
    uint8_t chunk[512];
    for (;;) {
      const int r = socket_io::ReceiveNow(fd_, chunk, sizeof chunk);
      if (r == -2) return true;
      if (r <= 0) return false;
      if (!Telnet()) {
        input_.insert(input_.end(), chunk, chunk + r);
        continue;
      }
      std::vector<uint8_t> answers;
      std::vector<telnet::ServerReport> reports;
      decoder_.Feed(chunk, r, input_, answers, reports);
      if (!answers.empty() && !SendAll(answers)) return false;
    }
  }

  // Input taken; a drop is answered by one reopen. False once the port has no connection.
  bool Pump() {
    if (fd_ < 0) return false;
    if (TakeInput()) return true;
    return Reopen();
  }

  bool Reopen() {
    socket_io::Close(fd_);
    fd_ = -1;
    input_.clear();
    OpenFailure failure;
    std::string detail;
    const int fd = ConnectTcp(address_, {}, kNetworkReopenTimeoutMs, failure, detail);
    if (fd < 0) return false;
    fd_ = fd;
    decoder_ = telnet::Decoder();
    wrote_ = false;
    if (Telnet()) {
      // The remote line is set again as it was; the server's answers are taken with the data.
      std::vector<uint8_t> setup = telnet::OpeningNegotiation();
      if (configured_) {
        const std::vector<uint8_t> line = telnet::LineSettingsCommands(settings_);
        setup.insert(setup.end(), line.begin(), line.end());
      }
      for (auto [on, yes, no] : {std::tuple{dtr_, telnet::kControlDtrOn, telnet::kControlDtrOff},
                                 std::tuple{rts_, telnet::kControlRtsOn, telnet::kControlRtsOff}}) {
        const std::vector<uint8_t> c = telnet::ComPortCommand(telnet::kSetControl, {on ? yes : no});
        setup.insert(setup.end(), c.begin(), c.end());
      }
      if (!SendAll(setup)) {
        socket_io::Close(fd_);
        fd_ = -1;
        return false;
      }
    }
    reopened_ = true;
    return true;
  }

  NetworkAddress address_;
  int fd_;
  int margin_ms_ = 0;
  telnet::Decoder decoder_;
  std::vector<uint8_t> input_;
  SerialSettings settings_;
  bool configured_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool wrote_ = false;
  bool reopened_ = false;
};

}  // namespace

int MarginOfRoundTrip(double round_trip_ms) {
  const int steps = static_cast<int>(std::ceil(std::max(0.0, round_trip_ms) / kMarginStepMs));
  return std::max(1, steps) * kMarginStepMs;
}

std::unique_ptr<SerialPort> OpenNetworkSerialPort(const NetworkAddress& address, OpenError& error,
                                                  const NetworkWait& wait) {
  error = OpenError{OpenFailure::kUnknown, NetworkAddressText(address), {}};
  const auto start = SteadyClock::now();
  const int fd = ConnectTcp(address, wait, kNetworkConnectTimeoutMs, error.kind, error.detail);
  if (fd < 0) return nullptr;
  double round_trip = MsSince(start);
  auto port = std::make_unique<NetworkSerialPort>(address, fd);
  if (address.mode == NetworkMode::kRfc2217) {
    if (!port->Negotiate(wait, round_trip)) {
      error.kind = OpenFailure::kNoAnswer;
      error.detail = "no COM port control (RFC 2217) from the device server";
      return nullptr;
    }
  }
  port->SetMargin(MarginOfRoundTrip(round_trip));
  error = OpenError{};
  return port;
}

NetworkWait PumpNetworkWait(MessagePump* pump) {
  if (pump == nullptr) return {};
  return [pump](int fd, bool writable, int timeout_ms) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const int ready = PlainWait(fd, writable, 0);
      if (ready != 0) return ready;
      if (pump->DispatchOne() == PumpResult::kQuit) return -1;
      const int left = MsLeft(deadline);
      if (left <= 0) return 0;
      const WaitResult w =
          writable ? pump->WaitForWritable(fd, left) : pump->WaitForEvent(fd, left);
      if (w == WaitResult::kReadable) return 1;
      if (w != WaitResult::kUnsupported) continue;
      const int r = PlainWait(fd, writable, std::min(left, pump->MaxBlockMs()));
      if (r != 0) return r;
    }
  };
}

std::unique_ptr<SerialPort> OpenNamedNetworkPort(const std::string& text, OpenError& error,
                                                 MessagePump* pump) {
  NetworkAddress address;
  if (!ParseNetworkAddress(text, address, error.detail)) {
    error.kind = OpenFailure::kBadAddress;
    error.device = text;
    return nullptr;
  }
  return OpenNetworkSerialPort(address, error, PumpNetworkWait(pump));
}

}  // namespace platform
