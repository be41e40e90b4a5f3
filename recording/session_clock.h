#pragma once
// Calendar time of a session that moves with the program's clock: read the host's calendar once
// at the start and add the clock's ticks, so that time stamps follow the poll (virtual time in the
// tests) and never jump when the host's calendar is set.
#include <cstdint>

#include "platform/clock.h"

namespace recording {

class SessionClock {
 public:
  SessionClock(platform::Clock& clock, int64_t wall_start_ms);
  // Milliseconds since the start (the 32-bit tick's wrap is followed).
  uint64_t ElapsedMs();
  // Milliseconds since 1970-01-01 UTC.
  int64_t WallMs() { return wall_start_ms_ + static_cast<int64_t>(ElapsedMs()); }
  int64_t wall_start_ms() const { return wall_start_ms_; }
  // Back to what `earlier` (a copy of this clock) had counted, after the clock was set back.
  void Rewind(const SessionClock& earlier) {
    last_tick_ = earlier.last_tick_;
    elapsed_ = earlier.elapsed_;
  }

 private:
  platform::Clock& clock_;
  int64_t wall_start_ms_;
  uint32_t last_tick_;
  uint64_t elapsed_ = 0;
};

}  // namespace recording
