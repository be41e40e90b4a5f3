/*
 * Buffers the bytes written to one sensor and cuts them into service requests by the length
 * RequestLength reports. Each whole request goes to HandleRequest, and ApplyFaults turns the reply
 * into emissions, spoiling the reply's own checksum offset under the wrong-checksum fault.
 */
#include "sim/frontends/raw_frontend.h"

#include "sim/commands/request_framing.h"

namespace sim {

std::vector<Emission> RawFrontend::OnBytes(const uint8_t* data, int len, uint64_t now_ms) {
  if (!pending_.empty() && now_ms - last_ms_ > kRequestGapMs) pending_.clear();
  last_ms_ = now_ms;
  pending_.insert(pending_.end(), data, data + len);

  std::vector<Emission> out;
  for (;;) {
    const int have = static_cast<int>(pending_.size());
    if (have == 0) break;
    const int need = RequestLength(pending_.data(), have);
    // A negative length drops only the first buffered byte, and the scan starts again from the
    // byte after it.
    if (need < 0) {
      pending_.erase(pending_.begin());
      continue;
    }
    // Zero, or a length beyond what has arrived, leaves the bytes buffered for the next write,
    // unless a pause longer than kRequestGapMs clears them first.
    if (need == 0 || need > have) break;
    const std::vector<uint8_t> request(pending_.begin(), pending_.begin() + need);
    pending_.erase(pending_.begin(), pending_.begin() + need);
    Log(channel_, true, now_ms, request);
    ServiceReply reply =
        HandleRequest(sensor_.model, request.data(), need, now_ms, sensor_.faults.refuse);
    std::vector<Emission> e =
        ApplyFaults(sensor_, std::move(reply.bytes), reply.checksum_offset, kAnswerDelayMs);
    LogOut(channel_, now_ms, e);
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

}  // namespace sim
