#pragma once
// A HART modem line with one or more sensors behind it, each at its own polling address and long
// address. Command 0 in short frames tells who is there; command 128 in long frames carries the
// service requests. Frames for nobody on the line stay unanswered.
#include <vector>

#include "sim/frontends/frontend.h"

namespace sim {

class HartFrontend : public Frontend {
 public:
  void AddSensor(SimSensor& sensor) { sensors_.push_back(&sensor); }
  // Some modems hear their own transmission: the request comes back ahead of the reply.
  void SetEcho(bool on) { echo_ = on; }
  // Preamble bytes ahead of every reply.
  void SetReplyPreambles(int n) { reply_preambles_ = n; }

  std::vector<Emission> OnBytes(const uint8_t* data, int len, uint64_t now_ms) override;

  // Response codes of the long-frame reply.
  static constexpr uint8_t kCommandNotImplemented = 64;

 private:
  SimSensor* ByPollingAddress(int address);
  SimSensor* ByLongAddress(const uint8_t address[5]);
  std::vector<Emission> Answer(const std::vector<uint8_t>& frame, uint64_t now_ms);

  std::vector<SimSensor*> sensors_;
  bool echo_ = false;
  int reply_preambles_ = 2;
  std::vector<uint8_t> pending_;
  uint64_t last_ms_ = 0;
};

}  // namespace sim
