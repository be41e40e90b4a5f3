// The service-kit channel: raw bytes on the serial line, no envelope.
#include <cstring>

#include "transport/channel_io.h"
#include "transport/receive_parameters.h"

namespace transport::detail {

namespace {
constexpr uint8_t kRefusal = '?';
}  // namespace

Result SendServiceKit(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  RecordLastRequest(s, data, len);
  WriteSerialFrame(t, s.last_request, s.last_request_len, true);
  return kOk;
}

Received ReceiveServiceKit(Transport& t, uint8_t* out, int n) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  if (n <= 0) return Received::Bytes(0);
  // More than the buffer holds can never arrive.
  if (n > kBufferSize) return kNoReply;
  constexpr ReceiveParameters p = kServiceKitReceive;
  static_assert(!p.clear_buffer_first && p.on_repeat == OnRepeat::kKeepBytes &&
                p.pumping == Pumping::kWhileWaiting);
  Countdown cd;
  StartReplyCountdown(t, cd, p.window_ms);
  int count = 0;
  bool repeated = false;
  for (;;) {
    if (!ReadWaitingBytes(t, &count)) return kReadFailure;
    if (count >= n) break;
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      t.clock.SleepMs(p.repeat_pause_ms);
      // A repeat that cannot go out ends as kNoReply with its window.
      (void)SendRequest(t, s.last_request, s.last_request_len);
      StartReplyCountdown(t, cd, p.repeat_window_ms);
      if (!s.port) return kPortNotOpen;
      continue;
    }
    if (PumpOne(t)) return kQuit;
    // A message handled meanwhile may have closed the port.
    if (!s.port) return kPortNotOpen;
    WaitForInput(t, cd, true);
  }
  std::memcpy(out, s.receive_buffer, static_cast<size_t>(n));
  if (out[0] == kRefusal) return kReadFailure;
  return Received::Bytes(n);
}

}  // namespace transport::detail
