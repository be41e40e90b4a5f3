#pragma once
// Raw traffic of the transport, for a traffic view or a log: every chunk written to or read from
// the port or socket, with its channel and tick. Off unless Transport::traffic is set.
#include <cstdint>
#include <string>
#include <vector>

namespace transport {

enum class CommMode : uint8_t;

struct TrafficRecord {
  enum class Direction : uint8_t { kSent, kReceived };
  Direction direction;
  CommMode mode;
  uint32_t tick_ms;
  std::vector<uint8_t> bytes;
};

// "12345 HART > FF FF 82 A6 ..." ('>' sent, '<' received).
std::string FormatTraffic(const TrafficRecord& r);

}  // namespace transport
