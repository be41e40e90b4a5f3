#include "transport/countdown.h"

#include <algorithm>

namespace transport {

void StartCountdown(platform::Clock& clock, Countdown& c, int32_t ms) {
  c.last_tick = clock.TickMs();
  c.remaining = ms;
  c.expired = false;
}

bool CountdownExpired(platform::Clock& clock, Countdown& c) {
  uint32_t now = clock.TickMs();
  if (now == c.last_tick) return c.expired;
  uint32_t elapsed = now - c.last_tick;
  // A wrapped tick count loses one millisecond, as the tick it stands for always did.
  if (now < c.last_tick) elapsed -= 1;
  c.remaining -= static_cast<int32_t>(elapsed);
  c.last_tick = now;
  if (!c.expired && c.remaining < 0) c.expired = true;
  return c.expired;
}

int32_t CountdownBlockMs(const Countdown& c) {
  if (c.expired) return 0;
  // Expiry needs remaining < 0, that is one millisecond past the duration.
  return std::max<int32_t>(c.remaining + 1, 1);
}

bool WaitPumpingMs(platform::Clock& clock, platform::MessagePump& pump, int ms) {
  uint32_t start = clock.TickMs();
  for (;;) {
    if (pump.DispatchOne() == platform::PumpResult::kQuit) return false;
    uint32_t elapsed = clock.TickMs() - start;
    if (elapsed >= static_cast<uint32_t>(ms)) return true;
    int left = ms - static_cast<int>(elapsed);
    if (pump.WaitForEvent(-1, left) != platform::WaitResult::kUnsupported) continue;
    clock.SleepMs(static_cast<uint32_t>(std::max(0, std::min(left, pump.MaxBlockMs()))));
  }
}

bool WaitPumping(platform::Clock& clock, platform::MessagePump& pump, int seconds) {
  if (seconds <= 0) return true;
  return WaitPumpingMs(clock, pump, seconds * 1000);
}

}  // namespace transport
