/*
 * Host time for the clock interface: a monotonic tick cut to 32 bits, a blocking sleep, and
 * calendar milliseconds with UTC formatting through strftime.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

uint32_t RealClock::TickMs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The cast keeps the low 32 bits, so the tick wraps about every 49.7 days.
  return static_cast<uint32_t>(ms.count());
}

int64_t UtcNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void RealClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string UtcText(int64_t utc_ms, const char* format) {
  // The division drops milliseconds, so strftime sees whole seconds only.
  const std::time_t seconds = static_cast<std::time_t>(utc_ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  // strftime returns 0 when the text does not fit in 64 bytes, and the result is then empty.
  return std::strftime(text, sizeof text, format, &tm) ? text : "";
}

}  // namespace platform
