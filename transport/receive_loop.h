#pragma once
// The one receive loop of every channel (service kit, HART, Modbus and Bluetooth). Their
// ReceiveParameters (receive_parameters.h) drive it; a channel gives only when its reply is in,
// how its request goes out again and, where it does not read a serial port, what it reads from.
// Not for use outside transport/.
#include <cstring>

#include "transport/channel_io.h"
#include "transport/receive_parameters.h"

namespace transport::detail {

// What the serial channels read from: the open port. A channel that reads elsewhere (the
// Bluetooth socket) gives CollectReply an object with the same four members.
struct SerialPortInput {
  // Starts a reply window: the channel's time plus the margin of the port in use.
  void StartWindow(Transport& t, Countdown& cd, int ms) { StartReplyCountdown(t, cd, ms); }
  // Appends what is waiting to the receive buffer behind `*count`; false on a read failure.
  bool Read(Transport& t, int* count) { return ReadWaitingBytes(t, count); }
  // True when a message handled meanwhile closed the port.
  bool Gone(Transport& t) { return !t.state.port; }
  // Blocks until input may have come (see WaitForInput); false on a failure of the wait.
  bool Wait(Transport& t, const Countdown& cd, bool pumping) {
    WaitForInput(t, cd, pumping);
    return true;
  }
};

// Collects bytes into the receive buffer until `complete(count)` says the reply is in. When the
// first window (`window_ms`) ends without it, the request goes out once more (`resend`, unless
// `may_repeat` is false) after the repeat pause, and a second window runs. kOk with `count`
// bytes in the buffer; kReadFailure, kNoReply, kQuit (a quit message or the user's cancel while
// waiting) or kPortNotOpen (a message handled meanwhile closed the port).
template <typename Complete, typename Resend, typename Input = SerialPortInput>
Result CollectReply(Transport& t, const ReceiveParameters& p, int window_ms, bool may_repeat,
                    Complete complete, Resend resend, Input input = {}) {
  auto& s = t.state;
  if (p.clear_buffer_first) std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  const bool pump_while_waiting = p.pumping == Pumping::kWhileWaiting;
  Countdown cd;
  input.StartWindow(t, cd, window_ms);
  int count = 0;
  bool repeated = !may_repeat;
  for (;;) {
    if (!input.Read(t, &count)) return kReadFailure;
    if (complete(count)) return kOk;
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      t.clock.SleepMs(p.repeat_pause_ms);
      // A repeat that cannot go out ends as kNoReply with its window.
      resend();
      input.StartWindow(t, cd, p.repeat_window_ms);
      if (!pump_while_waiting && PumpOne(t)) return kQuit;
      if (input.Gone(t)) return kPortNotOpen;
      if (p.on_repeat == OnRepeat::kStartAgain) {
        std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
        count = 0;
      }
      continue;
    }
    if (pump_while_waiting) {
      if (PumpOne(t)) return kQuit;
      // A message handled meanwhile may have closed the port.
      if (input.Gone(t)) return kPortNotOpen;
    }
    if (!input.Wait(t, cd, pump_while_waiting)) return kReadFailure;
  }
}

}  // namespace transport::detail
