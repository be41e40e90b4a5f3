#include "transport/traffic.h"

#include <cstdio>

#include "transport/transport.h"

namespace transport {

namespace {

const char* ModeName(CommMode m) {
  switch (m) {
    case CommMode::ServiceKit:
      return "service-kit";
    case CommMode::Bluetooth:
      return "Bluetooth";
    case CommMode::Hart:
      return "HART";
    case CommMode::Modbus:
      return "Modbus";
    case CommMode::None:
      break;
  }
  return "?";
}

}  // namespace

std::string FormatTraffic(const TrafficRecord& r) {
  char head[64];
  const int n = std::snprintf(head, sizeof head, "%u %s %c", r.tick_ms, ModeName(r.mode),
                              r.direction == TrafficRecord::Direction::kSent ? '>' : '<');
  std::string text;
  // Every chunk goes through here while the program runs: one allocation, no formatting call
  // per byte.
  text.reserve(static_cast<size_t>(n) + 3 * r.bytes.size());
  text.append(head, static_cast<size_t>(n));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (uint8_t b : r.bytes) {
    text += ' ';
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

}  // namespace transport
