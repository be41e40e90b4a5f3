#include "transport/traffic.h"

#include <algorithm>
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
  // Every chunk goes through here while the program runs: one allocation, the bytes written in
  // place, no formatting call or growth check per byte.
  std::string text(static_cast<size_t>(n) + 3 * r.bytes.size(), ' ');
  std::copy_n(head, n, text.begin());
  static constexpr char kHex[] = "0123456789ABCDEF";
  char* at = text.data() + n;
  for (uint8_t b : r.bytes) {
    at[1] = kHex[b >> 4];
    at[2] = kHex[b & 0x0F];
    at += 3;
  }
  return text;
}

}  // namespace transport
