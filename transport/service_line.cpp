// The three line settings of the service kit: speed, framing and the DTR/RTS lines that select
// what the kit connects to.
#include <cstdio>
#include <string>

#include "transport/transport.h"

namespace transport {

namespace {

// Slept once after closing the previous line and once more before opening the new one.
constexpr uint32_t kLineSwitchPauseMs = 100;

struct LineSetting {
  const char* mode_format;  // %d: port number, index plus 1
  // When true and port_selector is 1, port_b is used instead of port_a.
  bool use_port_b_when_selected;
  bool dtr;
  bool rts;
};

constexpr LineSetting kServiceLines[3] = {
    {"COM%d:9600,o,7,1", false, true, false},
    {"COM%d:4800,N,8,1", true, false, true},
    {"COM%d:1200,N,8,1", true, true, true},
};
constexpr const char kLine2FastFormat[] = "COM%d:115200,N,8,1";

}  // namespace

Result SwitchServiceLine(Transport& t, int line) {
  auto& s = t.state;
  // Only a line from 0 to 2 is closed, so the first switch skips both the close and its pause.
  if (s.service_line >= 0 && s.service_line <= 2) {
    CloseServiceLine(t);
    t.clock.SleepMs(kLineSwitchPauseMs);
  }
  // Stored even when out of range, so the next switch closes nothing.
  s.service_line = line;
  if (line < 0 || line > 2) return kLineNotOpened;
  t.clock.SleepMs(kLineSwitchPauseMs);
  const LineSetting& ls = kServiceLines[line];
  int index = (ls.use_port_b_when_selected && s.port_selector == 1) ? s.port_b : s.port_a;
  const char* format = (line == 2 && s.line2_speed == 1) ? kLine2FastFormat : ls.mode_format;
  char mode[32];
  std::snprintf(mode, sizeof mode, format, index + 1);
  if (line == 2 && t.on_device_type_reset) t.on_device_type_reset();
  const Result opened = OpenComPort(t, mode);
  // This runs even when the open failed; DrainInput then sleeps instead of reading.
  if (line == 2) DrainInput(t);
  // SetModemLine ignores a missing port, and line_override forces both lines low.
  SetModemLine(t, ls.dtr ? ModemLineFunction::kSetDtr : ModemLineFunction::kClearDtr);
  SetModemLine(t, ls.rts ? ModemLineFunction::kSetRts : ModemLineFunction::kClearRts);
  return opened == kOk ? kOk : kLineNotOpened;
}

void CloseServiceLine(Transport& t) {
  switch (t.state.service_line) {
    case 0:
    case 1:
      SetModemLine(t, ModemLineFunction::kClearDtr);
      ReleaseComPort(t);
      break;
    case 2:
      ReleaseComPort(t);
      break;
    default:
      break;
  }
}

}  // namespace transport
