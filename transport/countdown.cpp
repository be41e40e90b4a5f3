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
  return PumpUntil(clock, pump, [] { return false; }, ms) != PumpUntilResult::kQuit;
}

PumpUntilResult PumpUntil(platform::Clock& clock, platform::MessagePump& pump,
                          const std::function<bool()>& condition, int limit_ms) {
  const uint32_t start = clock.TickMs();
  for (;;) {
    if (condition()) return PumpUntilResult::kMet;
    if (pump.DispatchOne() == platform::PumpResult::kQuit) return PumpUntilResult::kQuit;
    if (condition()) return PumpUntilResult::kMet;
    const uint32_t elapsed = clock.TickMs() - start;
    if (elapsed >= static_cast<uint32_t>(limit_ms)) return PumpUntilResult::kTimedOut;
    const int left = limit_ms - static_cast<int>(elapsed);
    // A pump that can wait for the next message sleeps until it comes or the time is up.
    if (pump.WaitForEvent(-1, left) != platform::WaitResult::kUnsupported) continue;
    clock.SleepMs(static_cast<uint32_t>(std::max(1, std::min(left, pump.MaxBlockMs()))));
  }
}

bool WaitPumping(platform::Clock& clock, platform::MessagePump& pump, int seconds) {
  if (seconds <= 0) return true;
  return WaitPumpingMs(clock, pump, seconds * 1000);
}

}  // namespace transport
