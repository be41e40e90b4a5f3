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
  }
  return "?";
}

}  // namespace

std::string FormatTraffic(const TrafficRecord& r) {
  char head[64];
  std::snprintf(head, sizeof head, "%u %s %c", r.tick_ms, ModeName(r.mode),
                r.direction == TrafficRecord::Direction::kSent ? '>' : '<');
  std::string text = head;
  for (uint8_t b : r.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    text += hex;
  }
  return text;
}

}  // namespace transport
