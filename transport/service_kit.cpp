// The service-kit channel: raw bytes on the serial line, no envelope.
#include <cstring>

#include "transport/channel_io.h"

namespace transport::detail {

namespace {
constexpr int kReceiveWindowMs = 500;
constexpr uint32_t kRepeatPauseMs = 120;
constexpr uint8_t kRefusal = '?';
}  // namespace

int SendServiceKit(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  RecordLastRequest(s, data, len);
  WriteSerialFrame(t, s.last_request, s.last_request_len, true);
  return kOk;
}

int ReceiveServiceKit(Transport& t, uint8_t* out, int n) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  if (n <= 0) return 0;
  // More than the buffer holds can never arrive.
  if (n > kBufferSize) return kNoReply;
  Countdown cd;
  StartCountdown(t.clock, cd, kReceiveWindowMs);
  int count = 0;
  bool repeated = false;
  for (;;) {
    if (!ReadWaitingBytes(t, &count)) return kReadFailure;
    if (count >= n) break;
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      // Bytes already received stay: a late reply to the first request is joined by the rest.
      t.clock.SleepMs(kRepeatPauseMs);
      SendRequest(t, s.last_request, s.last_request_len);
      StartCountdown(t.clock, cd, kReceiveWindowMs);
      if (!s.port) return kPortNotOpen;
      continue;
    }
    if (PumpOne(t)) return kQuit;
    // A message handled meanwhile may have closed the port.
    if (!s.port) return kPortNotOpen;
    WaitForInput(t, cd, true);
  }
  std::memcpy(out, s.receive_buffer, static_cast<size_t>(n));
  return out[0] == kRefusal ? kReadFailure : n;
}

}  // namespace transport::detail
