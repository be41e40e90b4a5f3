// The HART channel: service requests inside command 128 long frames, and the command-0 short
// frames that find and identify the sensor by polling address.
#include <algorithm>
#include <cstring>

#include "transport/channel_io.h"
#include "transport/hart_frame.h"
#include "transport/messages.h"

namespace transport {

namespace {

constexpr int kLongReplyWindowMs = 500;
constexpr int kShortReplyWindowMs = 800;
constexpr uint32_t kRepeatPauseMs = 120;

// The receive loop both HART reads share: collects bytes until the frame that starts at the
// delimiter is complete, with one repeat. 0 with the bytes in the receive buffer and `*expected`
// moved past any bytes ahead of the delimiter, or a negative code.
int CollectHartFrame(Transport& t, HartFrameKind kind, int* expected) {
  auto& s = t.state;
  const bool long_frame = kind == HartFrameKind::kLong;
  const uint8_t delimiter = long_frame ? kHartLongReplyDelimiter : kHartShortReplyDelimiter;
  const int window = long_frame ? kLongReplyWindowMs : kShortReplyWindowMs;
  std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  if (!long_frame) t.clock.SleepMs(detail::kSendPauseMs);
  Countdown cd;
  StartCountdown(t.clock, cd, window);
  int count = 0;
  bool located = false;
  bool repeated = false;
  for (;;) {
    if (!detail::ReadWaitingBytes(t, &count)) return kReadFailure;
    if (!located && count >= *expected) {
      int at = FindHartReplyStart(s.receive_buffer, kBufferSize, *expected, delimiter);
      if (at >= 0) {
        *expected += at;
        located = true;
      }
    }
    if (located && count >= *expected) return kOk;
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      t.clock.SleepMs(kRepeatPauseMs);
      if (long_frame)
        SendRequest(t, s.last_request, s.last_request_len);
      else
        WriteRawFrame(t, s.last_request, s.last_request_len);
      // The delimiter stays located: the repeat's reply is expected at the same place.
      std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
      count = 0;
      StartCountdown(t.clock, cd, window);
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
int DeliverHartFrame(Transport& t, HartFrameKind kind, int search_last, uint8_t* out, int cap) {
  HartReply reply;
  int r = DecodeHartReply(t.state.receive_buffer, kBufferSize, kind, search_last, &reply);
  if (r == kChecksumWrong) t.boxes.Show(kMsgChecksumNotEqual);
  if (r != kOk) return r;
  if (kind == HartFrameKind::kLong && reply.response_code >= kHartCommErrorCode)
    t.boxes.Show(kMsgHartCommunicationError);
  // The reply's own count decides the length; the caller's buffer decides how much fits.
  std::memcpy(out, t.state.receive_buffer + reply.data_offset,
              static_cast<size_t>(std::min(reply.data_len, std::max(cap, 0))));
  return reply.data_len;
}

}  // namespace

namespace detail {

int SendHart(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  RecordLastRequest(s, data, len);
  auto frame =
      EncodeHartLongRequest(s.hart_address, s.hart_preambles, s.last_request, s.last_request_len);
  WriteSerialFrame(t, frame.data(), static_cast<int>(frame.size()), true);
  return kOk;
}

int ReceiveHart(Transport& t, uint8_t* out, int n) {
  if (!t.state.port) return kPortNotOpen;
  int expected = HartLongReplyLength(n);
  int r = CollectHartFrame(t, HartFrameKind::kLong, &expected);
  if (r != kOk) return r;
  return DeliverHartFrame(t, HartFrameKind::kLong, kHartLongDelimiterSearchEnd, out, n);
}

}  // namespace detail

int WriteRawFrame(Transport& t, const uint8_t* frame, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  detail::RecordLastRequest(s, frame, len);
  // Unlike a request, a raw frame leaves the receive queue alone.
  detail::WriteSerialFrame(t, s.last_request, s.last_request_len, false);
  return kOk;
}

int ReadShortReply(Transport& t, uint8_t* out, int frame_len) {
  if (!t.state.port) return kPortNotOpen;
  int expected = frame_len;
  int r = CollectHartFrame(t, HartFrameKind::kShort, &expected);
  if (r != kOk) return r;
  return DeliverHartFrame(t, HartFrameKind::kShort, expected + 4, out, frame_len);
}

namespace {

// Command 0 to a polling address and its short reply: the reply's data length or a negative
// code, the data in `data`. `written` tells whether the request went out at all.
int Command0(Transport& t, int polling_address, int preambles, uint8_t* data, bool& written) {
  auto frame = EncodeHartCommand0Request(polling_address, preambles);
  const int w = WriteRawFrame(t, frame.data(), static_cast<int>(frame.size()));
  written = w == kOk;
  if (!written) return w;
  return ReadShortReply(t, data, kHartCommand0ReplyLength);
}

// The search builds its frame in a buffer of this size: preambles plus five bytes must fit.
constexpr int kSearchFrameBuffer = 80;

}  // namespace

int ReadHartIdentity(Transport& t, uint8_t out[12], int polling_address, int preambles) {
  if (preambles < 2 || preambles > kHartMaxPreambles) return kBadPreambleCount;
  uint8_t data[kBufferSize];
  bool written = false;
  const int r = Command0(t, polling_address, preambles, data, written);
  if (!written) t.boxes.Show(kMsgSioPortFailed);
  if (r < kHartCommand0DataLength) return r;
  std::memcpy(out, data, kHartCommand0DataLength);
  return kOk;
}

int ReadHartIdentityExact(Transport& t, int polling_address, int preambles, uint8_t out[12]) {
  if (preambles < 0 || preambles + 5 > kSearchFrameBuffer) return kBadPreambleCount;
  uint8_t data[kBufferSize];
  bool written = false;
  const int r = Command0(t, polling_address, preambles, data, written);
  if (r != kHartCommand0DataLength) return r;
  std::memcpy(out, data, kHartCommand0DataLength);
  return kOk;
}

}  // namespace transport
