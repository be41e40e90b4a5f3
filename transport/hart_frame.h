#pragma once
// HART frames apart from any I/O: the long command-128 request that carries a service request,
// the short command-0 request, the search for a reply's start delimiter and the reply check.
#include <cstdint>
#include <span>
#include <vector>

#include "transport/codes.h"

namespace transport {

inline constexpr uint8_t kHartLongRequestDelimiter = 0x82;
inline constexpr uint8_t kHartLongReplyDelimiter = 0x86;
inline constexpr uint8_t kHartShortRequestDelimiter = 0x02;
inline constexpr uint8_t kHartShortReplyDelimiter = 0x06;
inline constexpr uint8_t kHartServiceCommand = 128;
inline constexpr uint8_t kHartPreamble = 0xFF;
inline constexpr int kHartMaxPreambles = 20;
// Long-frame reply length beyond the service reply: delimiter, 5 address bytes, command, count,
// response code, device status, checksum.
inline constexpr int kHartLongReplyOverhead = 11;
// A command-0 reply: delimiter, address, command, count 14, code, status, 12 data bytes, checksum.
inline constexpr int kHartCommand0ReplyLength = 19;
inline constexpr int kHartCommand0DataLength = 12;
// The long-reply delimiter is looked for only this far into the received bytes.
inline constexpr int kHartLongDelimiterSearchEnd = 25;
// Response codes from this value up report a communication error between modem and device.
inline constexpr uint8_t kHartCommErrorCode = 0x80;

// Exclusive-or of the bytes.
uint8_t HartChecksum(const uint8_t* data, int len);

// Preambles (clamped to 0..20), 0x82, address with byte 0 cut to six bits plus the primary-master
// bit, command 128, byte count, the request, checksum from the delimiter on.
std::vector<uint8_t> EncodeHartLongRequest(const uint8_t address[5], int preambles,
                                           const uint8_t* request, int len);
// Preambles, 0x02, (polling address AND 0x0F) OR 0x80, command 0, count 0, checksum.
std::vector<uint8_t> EncodeHartCommand0Request(int polling_address, int preambles);

// The long address a command-0 reply gives: manufacturer, device type, device identifier.
void HartLongAddressFromCommand0(const uint8_t data[12], uint8_t address[5]);

// Expected total length of a long-frame reply carrying n service-reply bytes, counted from the
// first received byte while the delimiter has not been located.
inline int HartLongReplyLength(int n) {
  return n + kHartLongReplyOverhead;
}

// Where a reply starts, while `expected` bytes (E) have arrived in `buf` (`size` bytes; bytes
// past what arrived are zero): position 0 if it holds the delimiter, else the first delimiter
// found stepping forward, where the search gives up at the first byte at or beyond E that is
// neither the delimiter nor a 0xFF preamble. -1 when not found.
int FindHartReplyStart(const uint8_t* buf, int size, int expected, uint8_t delimiter);

struct HartFrameProgress {
  int start = -1;         // the delimiter's place, once located
  bool complete = false;  // the frame's expected bytes are all in
};

// Whether the reply in `received` (the bytes so far, from the first) is complete. `expected` (E)
// counts from the first byte while the delimiter is not located; once E bytes are in, the
// delimiter is looked for as FindHartReplyStart does, and E moves past whatever came ahead of
// it. `known_start` is the place located before (it holds over a repeat: the repeat's reply is
// expected at the same place), or -1.
HartFrameProgress HartFrameComplete(std::span<const uint8_t> received, int expected,
                                    uint8_t delimiter, int known_start = -1);

struct HartReply {
  int data_offset = 0;  // into the buffer
  int data_len = 0;     // B-2
  uint8_t response_code = 0;
};

enum class HartFrameKind { kLong, kShort };

// Checks a reply in `buf` (`size` bytes): the delimiter must lie at a position up to
// `search_last`; the byte count B follows the address (and command) and the checksum over the
// delimiter through the last data byte follows the data. Returns 0 and the data's place,
// kNoFrameStart (no delimiter, or a count too short for code and status) or kChecksumWrong (also
// when the checksum would lie beyond the buffer).
Result DecodeHartReply(const uint8_t* buf, int size, HartFrameKind kind, int search_last,
                       HartReply* out);

}  // namespace transport
