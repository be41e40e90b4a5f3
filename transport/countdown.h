#pragma once
// The millisecond countdown behind every wait, and the wait that keeps the interface alive.
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/message_pump.h"

namespace transport {

struct Countdown {
  uint32_t last_tick = 0;
  int32_t remaining = 0;
  bool expired = false;
};

void StartCountdown(platform::Clock& clock, Countdown& c, int32_t ms);
// True once more than the started duration has passed; stays true until the next start.
bool CountdownExpired(platform::Clock& clock, Countdown& c);
// Milliseconds a waiter may still block before the countdown can have expired (at least 1 while
// not expired, so that the next check sees the tick move).
int32_t CountdownBlockMs(const Countdown& c);

// Waits `seconds`, dispatching messages all the while; a quit message ends it early.
// Returns false when it ended on a quit.
bool WaitPumping(platform::Clock& clock, platform::MessagePump& pump, int seconds);
// The same for milliseconds; used where a dialog waits while keeping its timers running.
bool WaitPumpingMs(platform::Clock& clock, platform::MessagePump& pump, int ms);

enum class PumpUntilResult { kMet, kTimedOut, kQuit };

// The one wait that keeps the window alive: dispatches messages one at a time, blocking on the
// clock between them for as long as the pump allows (at least a millisecond, so that a pump that
// reports a due message it does not deliver cannot make it spin), until `condition` holds, a
// quit message arrives or `limit_ms` have passed.
PumpUntilResult PumpUntil(platform::Clock& clock, platform::MessagePump& pump,
                          const std::function<bool()>& condition, int limit_ms);

}  // namespace transport
