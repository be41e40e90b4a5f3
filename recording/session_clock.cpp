/*
 * Adds unsigned 32-bit tick differences to a 64-bit total, so a tick wrap still adds the true
 * short step.
 */
#include "recording/session_clock.h"

namespace recording {

SessionClock::SessionClock(platform::Clock& clock, int64_t wall_start_ms)
    : clock_(clock), wall_start_ms_(wall_start_ms), last_tick_(clock.TickMs()) {}

uint64_t SessionClock::ElapsedMs() {
  uint32_t now = clock_.TickMs();
  elapsed_ += static_cast<uint32_t>(now - last_tick_);
  last_tick_ = now;
  return elapsed_;
}

}  // namespace recording
