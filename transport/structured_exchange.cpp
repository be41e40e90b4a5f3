// The request-and-reply routine of the structured command set, guarded by the busy flag because
// a message dispatched during its wait may start a second exchange.
#include "transport/transport.h"

namespace transport {

namespace {
constexpr uint32_t kBusyWaitMs = 500;
constexpr uint32_t kSettleMs = 20;
constexpr uint32_t kPerRequestByteMs = 10;
constexpr int kShortRequest = 20;
}  // namespace

Result StructuredExchange(Transport& t, const uint8_t* req, uint8_t* reply, uint16_t req_len,
                          uint16_t reply_len) {
  auto& s = t.state;
  if (s.exchange_busy) {
    t.clock.SleepMs(kBusyWaitMs);
    s.exchange_busy = false;
    return kNoReply;
  }
  s.exchange_busy = true;
  t.clock.SleepMs(kSettleMs);
  const Result sent = SendRequest(t, req, req_len);
  if (sent != kOk) {
    s.exchange_busy = false;
    return sent;
  }
  if (reply_len == 0) {
    s.exchange_busy = false;
    return kOk;
  }
  // Long requests take the sensor longer to take in.
  if (req_len > kShortRequest) t.clock.SleepMs(kPerRequestByteMs * req_len);
  t.clock.SleepMs(kSettleMs);
  const Received got = ReceiveReply(t, reply, reply_len);
  s.exchange_busy = false;
  return got == Received::Bytes(reply_len) ? kOk : kNoReply;
}

}  // namespace transport
