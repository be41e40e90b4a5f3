#pragma once
#include <string>
// Millisecond time for every wait and pause of the program.
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Millisecond tick count; wraps at 2^32 like the system tick it stands for.
  virtual uint32_t TickMs() = 0;
  // Plain sleep: nothing is dispatched meanwhile.
  virtual void SleepMs(uint32_t ms) = 0;
};

// Monotonic host time, truncated to 32 bits.
class RealClock : public Clock {
 public:
  uint32_t TickMs() override;
  void SleepMs(uint32_t ms) override;
};

// Milliseconds since 1970-01-01 UTC from the host's calendar clock: only for time stamps shown or
// written for people, never for waits (it may jump).
int64_t UtcNowMs();

// `utc_ms` (as UtcNowMs gives it) written with strftime's `format` in UTC.
std::string UtcText(int64_t utc_ms, const char* format);

// Virtual time for tests: it moves only when code sleeps or waits (or a test advances it).
class FakeClock : public Clock {
 public:
  explicit FakeClock(uint32_t start = 1000) : now_(start) {}
  uint32_t TickMs() override { return static_cast<uint32_t>(now_); }
  void SleepMs(uint32_t ms) override { now_ += ms; }
  void Advance(uint64_t ms) { now_ += ms; }
  // Total virtual milliseconds since the epoch of this clock (does not wrap).
  uint64_t Now() const { return now_; }
  void Set(uint64_t ms) { now_ = ms; }

 private:
  uint64_t now_;
};

}  // namespace platform
