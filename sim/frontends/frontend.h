#pragma once
// A channel front-end: the sensor end of one line. It takes the bytes the program writes,
// unwraps the channel's envelope, lets the sensor model answer and wraps the answer again.
#include <cstdint>
#include <vector>

#include "sim/frontends/sim_sensor.h"

namespace sim {

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Bytes from the program, arrived at `now_ms`. Returns what goes back and when (relative).
  virtual std::vector<Emission> OnBytes(const uint8_t* data, int len, uint64_t now_ms) = 0;
  void SetLog(TrafficLog log) { log_ = std::move(log); }

 protected:
  void Log(const char* channel, bool to_sensor, uint64_t ms, const std::vector<uint8_t>& b) const {
    if (log_ && !b.empty()) log_(channel, to_sensor, ms, b.data(), static_cast<int>(b.size()));
  }
  void LogOut(const char* channel, uint64_t now_ms, const std::vector<Emission>& out) const {
    for (const Emission& e : out) Log(channel, false, now_ms + e.delay_ms, e.bytes);
  }

 private:
  TrafficLog log_;
};

// Bytes that arrive after the line has been quiet this long start a new request: whatever part
// of a request was waiting is dropped, as the firmware's receive timer does.
inline constexpr uint64_t kRequestGapMs = 500;

}  // namespace sim
