// The service-kit channel: raw bytes on the serial line, no envelope.
#include <cstring>

#include "transport/channel_io.h"
#include "transport/receive_loop.h"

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
  const ReceiveParameters& p = kServiceKitReceive;
  const Result r = CollectReply(
      t, p, p.window_ms, true, [n](int count) { return count >= n; },
      [&t, &s] { (void)SendRequest(t, s.last_request, s.last_request_len); });
  if (r != kOk) return r;
  std::memcpy(out, s.receive_buffer, static_cast<size_t>(n));
  if (out[0] == kRefusal) return kRefusalReply;
  return Received::Bytes(n);
}

}  // namespace transport::detail
