#pragma once
// The one receive loop of the serial channels (service kit, HART, Modbus). Their
// ReceiveParameters (receive_parameters.h) drive it; a channel gives only when its reply is in
// and how its request goes out again. Not for use outside transport/.
#include <cstring>

#include "transport/channel_io.h"
#include "transport/receive_parameters.h"

namespace transport::detail {

// Collects bytes into the receive buffer until `complete(count)` says the reply is in. When the
// first window (`window_ms`) ends without it, the request goes out once more (`resend`, unless
// `may_repeat` is false) after the repeat pause, and a second window runs. kOk with `count`
// bytes in the buffer; kReadFailure, kNoReply, kQuit (a quit message or the user's cancel while
// waiting) or kPortNotOpen (a message handled meanwhile closed the port).
template <typename Complete, typename Resend>
Result CollectReply(Transport& t, const ReceiveParameters& p, int window_ms, bool may_repeat,
                    Complete complete, Resend resend) {
  auto& s = t.state;
  if (p.clear_buffer_first) std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  const bool pump_while_waiting = p.pumping == Pumping::kWhileWaiting;
  Countdown cd;
  StartReplyCountdown(t, cd, window_ms);
  int count = 0;
  bool repeated = !may_repeat;
  for (;;) {
    if (!ReadWaitingBytes(t, &count)) return kReadFailure;
    if (complete(count)) return kOk;
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      t.clock.SleepMs(p.repeat_pause_ms);
      // A repeat that cannot go out ends as kNoReply with its window.
      resend();
      StartReplyCountdown(t, cd, p.repeat_window_ms);
      if (!pump_while_waiting && PumpOne(t)) return kQuit;
      if (!s.port) return kPortNotOpen;
      if (p.on_repeat == OnRepeat::kStartAgain) {
        std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
        count = 0;
      }
      continue;
    }
    if (pump_while_waiting) {
      if (PumpOne(t)) return kQuit;
      // A message handled meanwhile may have closed the port.
      if (!s.port) return kPortNotOpen;
    }
    WaitForInput(t, cd, pump_while_waiting);
  }
}

}  // namespace transport::detail
