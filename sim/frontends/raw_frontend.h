#pragma once
// The service line without any envelope: the service kit's serial line and the Bluetooth
// module's stream carry the service requests as they are. The sensor cuts the stream into
// requests by their own lengths.
#include <vector>

#include "sim/frontends/frontend.h"

namespace sim {

class RawFrontend : public Frontend {
 public:
  // `channel` names the line in the traffic log ("kit", "bt").
  RawFrontend(SimSensor& sensor, const char* channel) : sensor_(sensor), channel_(channel) {}
  std::vector<Emission> OnBytes(const uint8_t* data, int len, uint64_t now_ms) override;

  SimSensor& sensor() { return sensor_; }

  // A service key plugged into the wrong connector greets the line with "H" + a digit + ">"
  // every kGreetingPeriodMs instead of a sensor's silence.
  static std::vector<uint8_t> Greeting() { return {'H', '1', '>', '\r', '\n'}; }
  static constexpr uint64_t kGreetingPeriodMs = 1000;

 private:
  SimSensor& sensor_;
  const char* channel_;
  std::vector<uint8_t> pending_;
  uint64_t last_ms_ = 0;
};

}  // namespace sim
