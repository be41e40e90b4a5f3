#pragma once
// The service history: before every write the program makes to a sensor an entry is committed
// with the values it is about to replace, and completed with the result afterwards. The program
// only sees this interface; the store behind it (a local database today) may change.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/sensor_identity.h"

namespace history {

enum class Outcome {
  kPending,  // begun, not completed: after a crash this reads "result unknown"
  kWritten,
  kRefused,  // the sensor refused a step (failed_step says which)
  kFailed,   // no answer, a broken line, or a check before the write failed
};

struct Entry {
  int64_t id = 0;
  std::string time_utc;  // ISO 8601, set by the store on Begin
  SensorIdentity sensor;
  std::string channel;      // "Service kit", "Bluetooth", "HART", "Modbus"
  std::string area;         // e.g. "flow", "analog_outputs", "bus", "display", "zero_flow"
  std::string before_json;  // the values as read, a JSON object
  std::string after_json;   // the values as to be written, a JSON object
  Outcome outcome = Outcome::kPending;
  int failed_step = 0;  // 1-based step of the sequence that failed; 0 when none
  std::string detail;   // what was and was not written, for a person
  // Who made the entry, across a team: a key of its own (32 hex digits, random, made at Begin),
  // the laptop it was begun on (its id, and its host name for a person) and the technician.
  std::string global_key;
  std::string origin_laptop;
  std::string origin_host;
  std::string technician;
  int revision = 1;  // 1 begun, 2 completed
};

// Who this program's entries are made by: set once at start.
struct Origin {
  std::string laptop_id;  // LaptopId() of the config folder
  std::string host;       // the host name
  std::string technician;
};

class Journal {
 public:
  virtual ~Journal() = default;
  // Commits `entry` before the write and returns its id; 0 when the history is unavailable, in
  // which case the write goes on without it.
  virtual int64_t Begin(const Entry& entry) = 0;
  // Completes entry `id` (ignored when 0).
  virtual void Complete(int64_t id, Outcome outcome, int failed_step,
                        const std::string& detail) = 0;
  // The entries newest first, of one sensor when `serial_number` is set; at most `limit`.
  virtual std::vector<Entry> List(std::optional<int32_t> serial_number, int limit) = 0;
};

}  // namespace history
