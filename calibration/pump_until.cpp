#include "calibration/pump_until.h"

#include <algorithm>
#include <cstdint>

namespace calibration {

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
    // At least a millisecond, so that a pump that reports a due message it does not deliver
    // cannot turn this into a busy loop.
    clock.SleepMs(static_cast<uint32_t>(std::max(1, std::min(left, pump.MaxBlockMs()))));
  }
}

}  // namespace calibration
