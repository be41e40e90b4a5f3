/*
 * Builds HART request frames and checks replies without any I/O. The encoders put preambles ahead
 * of the delimiter and end with an exclusive-or checksum taken from the delimiter on. As bytes
 * arrive, HartFrameComplete tells where a reply starts and when enough are in; DecodeHartReply
 * then checks the count and checksum and gives the data's place.
 */
#include "transport/hart_frame.h"

#include <algorithm>

#include "transport/codes.h"

namespace transport {

uint8_t HartChecksum(const uint8_t* data, int len) {
  uint8_t x = 0;
  for (int i = 0; i < len; ++i) x ^= data[i];
  return x;
}

std::vector<uint8_t> EncodeHartLongRequest(const uint8_t address[5], int preambles,
                                           const uint8_t* request, int len) {
  int p = std::clamp(preambles, 0, kHartMaxPreambles);
  len = std::max(len, 0);
  std::vector<uint8_t> f(static_cast<size_t>(p), kHartPreamble);
  f.push_back(kHartLongRequestDelimiter);
  // Byte 0 keeps its low six bits and gains 0x80, so an address byte 0x7A goes out as 0xBA.
  f.push_back(static_cast<uint8_t>((address[0] & 0x3F) | 0x80));
  f.insert(f.end(), address + 1, address + 5);
  f.push_back(kHartServiceCommand);
  f.push_back(static_cast<uint8_t>(len));
  f.insert(f.end(), request, request + len);
  // The checksum starts at index p, past the preambles: with 5 preambles it covers f[5] onward,
  // the delimiter through the last request byte.
  f.push_back(HartChecksum(f.data() + p, static_cast<int>(f.size()) - p));
  return f;
}

std::vector<uint8_t> EncodeHartCommand0Request(int polling_address, int preambles) {
  int p = std::clamp(preambles, 0, kHartMaxPreambles);
  std::vector<uint8_t> f(static_cast<size_t>(p), kHartPreamble);
  f.push_back(kHartShortRequestDelimiter);
  f.push_back(static_cast<uint8_t>((polling_address & 0x0F) | 0x80));
  f.push_back(0);
  f.push_back(0);
  f.push_back(HartChecksum(f.data() + p, 4));
  return f;
}

void HartLongAddressFromCommand0(const uint8_t data[12], uint8_t address[5]) {
  address[0] = data[1];
  address[1] = data[2];
  address[2] = data[9];
  address[3] = data[10];
  address[4] = data[11];
}

int FindHartReplyStart(const uint8_t* buf, int size, int expected, uint8_t delimiter) {
  for (int i = 0; i < size; ++i) {
    if (buf[i] == delimiter) return i;
    // Before position expected any byte may be skipped, but from there on only preambles may come
    // ahead of the delimiter: with expected 3, the bytes FF 00 00 00 86 give up at index 3.
    if (i >= expected && buf[i] != kHartPreamble) return -1;
  }
  return -1;
}

HartFrameProgress HartFrameComplete(std::span<const uint8_t> received, int expected,
                                    uint8_t delimiter, int known_start) {
  const int count = static_cast<int>(received.size());
  HartFrameProgress p;
  p.start = known_start;
  // The bytes past those received read as zero, neither a delimiter nor a preamble.
  if (p.start < 0 && count >= expected)
    p.start = FindHartReplyStart(received.data(), count, expected, delimiter);
  // Complete once expected bytes have come after the delimiter's place: with start 2 and expected
  // 19, 21 bytes are needed.
  p.complete = p.start >= 0 && count >= expected + p.start;
  return p;
}

Result DecodeHartReply(const uint8_t* buf, int size, HartFrameKind kind, int search_last,
                       HartReply* out) {
  uint8_t delimiter =
      kind == HartFrameKind::kLong ? kHartLongReplyDelimiter : kHartShortReplyDelimiter;
  int last = std::min(search_last, size - 1);
  int d = -1;
  for (int i = 0; i <= last; ++i) {
    if (buf[i] == delimiter) {
      d = i;
      break;
    }
  }
  if (d < 0) return kNoFrameStart;
  // Long frames carry five address bytes, short ones one; the command and count follow.
  int count_at = d + (kind == HartFrameKind::kLong ? 7 : 3);
  if (count_at >= size) return kChecksumWrong;
  int b = buf[count_at];
  int checksum_at = count_at + 1 + b;
  if (checksum_at >= size) return kChecksumWrong;
  if (HartChecksum(buf + d, checksum_at - d) != buf[checksum_at]) return kChecksumWrong;
  // The checksum is tested before the minimum count, so a count below 2 with a wrong checksum
  // reports kChecksumWrong.
  if (b < 2) return kNoFrameStart;
  out->response_code = buf[count_at + 1];
  // Data follows the count, response code and status byte: a count at index 7 puts the data from
  // index 10.
  out->data_offset = count_at + 3;
  out->data_len = b - 2;
  return kOk;
}

}  // namespace transport
