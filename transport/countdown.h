#pragma once
// The millisecond countdown behind every wait, and the wait that keeps the interface alive.
#include <cstdint>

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

}  // namespace transport
