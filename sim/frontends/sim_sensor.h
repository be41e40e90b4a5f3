#pragma once
// One virtual sensor as the channel front-ends serve it: its model, the faults switched on for
// it, and what goes back on the line with the delay at which it goes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/commands/service_handler.h"
#include "sim/model/sensor_model.h"

namespace sim {

// Bytes that leave the sensor (or the modem) `delay_ms` after the request that caused them.
struct Emission {
  uint32_t delay_ms = 0;
  std::vector<uint8_t> bytes;
};

// Misbehaviour a test or a user can switch on per sensor.
struct Faults {
  bool silent = false;          // answers nothing at all
  uint32_t delay_ms = 0;        // extra time before every reply
  RefusalList refuse;           // requests answered with '?'
  bool bad_checksum = false;    // every reply's checksum or CRC is wrong
  int noise_bytes = 0;          // random bytes ahead of every reply
  int split_parts = 1;          // every reply comes in this many pieces ...
  uint32_t split_gap_ms = 60;   // ... this far apart
  int drop_link_after = 0;      // Bluetooth: the link drops after this many replies (0: never)
  int mute_after_restarts = 0;  // answers nothing once the module restarted this often (0: never)
  // Tests and fuzzing: changes every reply on its way, after the faults above (an emptied reply
  // is not sent).
  std::function<void(std::vector<uint8_t>& bytes)> tamper;
};

struct SimSensor {
  SensorModel model;
  Faults faults;
  uint64_t fault_rng = 0x5EED;  // noise bytes of the noise fault
  int replies = 0;              // replies sent so far
};

// What a sensor holds apart from the faults switched on: its model (memories, identity, update
// mode, the live process) and the counters of its faults. Taken and put back whole, so that a
// sensor can go back to an earlier moment (a fuzz target reusing one session for many inputs).
struct SensorSnapshot {
  SensorModel model;
  uint64_t fault_rng = 0;
  int replies = 0;
};
inline SensorSnapshot TakeSnapshot(const SimSensor& sensor) {
  return {sensor.model, sensor.fault_rng, sensor.replies};
}
inline void RestoreSnapshot(SimSensor& sensor, const SensorSnapshot& snapshot) {
  sensor.model = snapshot.model;
  sensor.fault_rng = snapshot.fault_rng;
  sensor.replies = snapshot.replies;
}

// Every request and reply with its channel, time and direction, when a log is wanted.
using TrafficLog = std::function<void(const std::string& channel, bool to_sensor, uint64_t ms,
                                      const uint8_t* data, int len)>;

// The time a sensor takes to answer. The program empties its receive queue right after its
// request has left, so an answer must come a little later than that.
inline constexpr uint32_t kAnswerDelayMs = 5;

// Turns one framed reply into what goes on the line under the sensor's faults. `checksum_at`
// is the byte to spoil for the wrong-checksum fault (-1: the last byte).
std::vector<Emission> ApplyFaults(SimSensor& sensor, std::vector<uint8_t> frame, int checksum_at,
                                  uint32_t base_delay_ms);

// Parses a refusal list such as "39,4A03,0903" (hexadecimal byte strings separated by commas,
// blanks, semicolons, "+" or "/").
// False when a string is not hexadecimal.
bool ParseRefusals(const std::string& text, RefusalList& out);

}  // namespace sim
