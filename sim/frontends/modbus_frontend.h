#pragma once
// A Modbus RTU line with one or more sensors as slaves. Function 0x42 carries a service request,
// 0x46 a forwarded structured envelope; every frame is checked by its CRC and answered only by
// the slave it names. Two sensors given one slave address both answer, and the line carries the
// garble of their replies.
#include <vector>

#include "sim/frontends/frontend.h"

namespace sim {

class ModbusFrontend : public Frontend {
 public:
  void AddSensor(SimSensor& sensor) { sensors_.push_back(&sensor); }
  std::vector<Emission> OnBytes(const uint8_t* data, int len, uint64_t now_ms) override;

  static constexpr uint8_t kIllegalFunction = 0x01;

 private:
  std::vector<SimSensor*> BySlave(uint8_t slave);
  std::vector<Emission> Answer(const std::vector<uint8_t>& frame, uint64_t now_ms);
  std::vector<Emission> AnswerOne(SimSensor& sensor, const std::vector<uint8_t>& frame,
                                  uint64_t now_ms);

  std::vector<SimSensor*> sensors_;
  std::vector<uint8_t> pending_;
  uint64_t last_ms_ = 0;
};

// RTU frames end with a pause on the line; bytes after this much silence start a new frame.
inline constexpr uint64_t kModbusFrameGapMs = 50;

}  // namespace sim
