// The HART channel: service requests inside command 128 long frames, and the command-0 short
// frames that find and identify the sensor by polling address.
#include <algorithm>
#include <cstring>

#include "transport/channel_io.h"
#include "transport/hart_frame.h"
#include "transport/messages.h"
#include "transport/receive_parameters.h"

namespace transport {

namespace {

// The receive loop both HART reads share: collects bytes until the frame that starts at the
// delimiter is complete, with one repeat. 0 with the bytes in the receive buffer and `*expected`
// moved past any bytes ahead of the delimiter, or a negative code.
Result CollectHartFrame(Transport& t, HartFrameKind kind, int* expected) {
  auto& s = t.state;
  const bool long_frame = kind == HartFrameKind::kLong;
  const uint8_t delimiter = long_frame ? kHartLongReplyDelimiter : kHartShortReplyDelimiter;
  const detail::ReceiveParameters& p =
      long_frame ? detail::kHartLongReceive : detail::kHartShortReceive;
  static_assert(detail::kHartLongReceive.clear_buffer_first &&
                detail::kHartShortReceive.clear_buffer_first &&
                detail::kHartLongReceive.on_repeat == detail::OnRepeat::kStartAgain &&
                detail::kHartShortReceive.on_repeat == detail::OnRepeat::kStartAgain &&
                detail::kHartLongReceive.pumping == detail::Pumping::kWhileWaiting &&
                detail::kHartShortReceive.pumping == detail::Pumping::kWhileWaiting);
  std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  if (!long_frame) t.clock.SleepMs(detail::kSendPauseMs);
  Countdown cd;
  detail::StartReplyCountdown(t, cd, p.window_ms);
  int count = 0;
  int start = -1;
  bool repeated = false;
  for (;;) {
    if (!detail::ReadWaitingBytes(t, &count)) return kReadFailure;
    const HartFrameProgress progress = HartFrameComplete(
        {s.receive_buffer, static_cast<size_t>(count)}, *expected, delimiter, start);
    start = progress.start;
    if (progress.complete) {
      *expected += start;
      return kOk;
    }
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      t.clock.SleepMs(p.repeat_pause_ms);
      if (long_frame)
        (void)SendRequest(t, s.last_request, s.last_request_len);
      else
        (void)WriteRawFrame(t, s.last_request, s.last_request_len);
      // The delimiter stays located: the repeat's reply is expected at the same place.
      std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
      count = 0;
      detail::StartReplyCountdown(t, cd, p.repeat_window_ms);
      if (!s.port) return kPortNotOpen;
      continue;
    }
    if (detail::PumpOne(t)) return kQuit;
    if (!s.port) return kPortNotOpen;
    detail::WaitForInput(t, cd, true);
  }
}

// Checks the collected frame and hands out its data: B-2, or a negative code (with a message
// for a wrong checksum).
Received DeliverHartFrame(Transport& t, HartFrameKind kind, int search_last, uint8_t* out,
                          int cap) {
  HartReply reply;
  const Result r = DecodeHartReply(t.state.receive_buffer, kBufferSize, kind, search_last, &reply);
  if (r == kChecksumWrong) t.boxes.Show(kMsgChecksumNotEqual);
  if (r != kOk) return r;
  if (kind == HartFrameKind::kLong && reply.response_code >= kHartCommErrorCode)
    t.boxes.Show(kMsgHartCommunicationError);
  // The reply's own count decides the length; the caller's buffer decides how much fits.
  std::memcpy(out, t.state.receive_buffer + reply.data_offset,
              static_cast<size_t>(std::min(reply.data_len, std::max(cap, 0))));
  return Received::Bytes(reply.data_len);
}

}  // namespace

namespace detail {

Result SendHart(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  RecordLastRequest(s, data, len);
  auto frame =
      EncodeHartLongRequest(s.hart_address, s.hart_preambles, s.last_request, s.last_request_len);
  WriteSerialFrame(t, frame.data(), static_cast<int>(frame.size()), true);
  return kOk;
}

Received ReceiveHart(Transport& t, uint8_t* out, int n) {
  if (!t.state.port) return kPortNotOpen;
  int expected = HartLongReplyLength(n);
  const Result r = CollectHartFrame(t, HartFrameKind::kLong, &expected);
  if (r != kOk) return r;
  return DeliverHartFrame(t, HartFrameKind::kLong, kHartLongDelimiterSearchEnd, out, n);
}

}  // namespace detail

Result WriteRawFrame(Transport& t, const uint8_t* frame, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  detail::RecordLastRequest(s, frame, len);
  // Unlike a request, a raw frame leaves the receive queue alone.
  detail::WriteSerialFrame(t, s.last_request, s.last_request_len, false);
  return kOk;
}

Received ReadShortReply(Transport& t, uint8_t* out, int frame_len) {
  if (!t.state.port) return kPortNotOpen;
  int expected = frame_len;
  const Result r = CollectHartFrame(t, HartFrameKind::kShort, &expected);
  if (r != kOk) return r;
  return DeliverHartFrame(t, HartFrameKind::kShort, expected + 4, out, frame_len);
}

namespace {

// Command 0 to a polling address and its short reply: the reply's data length or the failure,
// the data in `data`. `written` tells whether the request went out at all.
Received Command0(Transport& t, int polling_address, int preambles, uint8_t* data, bool& written) {
  // Command 0 comes before a sensor is selected (the search, the connect): the transport is on
  // HART from here on, so that its traffic is not told under the channel used before.
  t.state.mode = CommMode::Hart;
  auto frame = EncodeHartCommand0Request(polling_address, preambles);
  const Result w = WriteRawFrame(t, frame.data(), static_cast<int>(frame.size()));
  written = w == kOk;
  if (!written) return w;
  return ReadShortReply(t, data, kHartCommand0ReplyLength);
}

// The search builds its frame in a buffer of this size: preambles plus five bytes must fit.
constexpr int kSearchFrameBuffer = 80;

}  // namespace

Result ReadHartIdentity(Transport& t, uint8_t out[12], int polling_address, int preambles) {
  if (preambles < 2 || preambles > kHartMaxPreambles) return kBadPreambleCount;
  uint8_t data[kBufferSize];
  bool written = false;
  const Received r = Command0(t, polling_address, preambles, data, written);
  if (!written) t.boxes.Show(kMsgSioPortFailed);
  if (!r.ok()) return r.result();
  // A data count is never a result: a reply without its 12 bytes identifies nothing.
  if (r.count() < kHartCommand0DataLength) return kReplyLengthWrong;
  std::memcpy(out, data, kHartCommand0DataLength);
  return kOk;
}

Result ReadHartIdentityExact(Transport& t, int polling_address, int preambles, uint8_t out[12]) {
  if (preambles < 0 || preambles + 5 > kSearchFrameBuffer) return kBadPreambleCount;
  uint8_t data[kBufferSize];
  bool written = false;
  const Received r = Command0(t, polling_address, preambles, data, written);
  if (!r.ok()) return r.result();
  if (r.count() != kHartCommand0DataLength) return kReplyLengthWrong;
  std::memcpy(out, data, kHartCommand0DataLength);
  return kOk;
}

}  // namespace transport
