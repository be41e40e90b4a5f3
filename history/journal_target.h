#pragma once
// What a dialog that writes to a sensor needs of the service history: the journal (null: no
// history), which sensor on which channel, and the values before and after as JSON objects.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "history/journal.h"
#include "platform/sensor_text.h"

namespace history {

// The values of an entry: a JSON object with named fields in engineering units (and raw cells as
// hex where a value is stored bit for bit).
using Values = nlohmann::ordered_json;

// A float as a person writes it and the window and the report show it: seven significant digits
// (0.1f is 0.1, not 0.100000001490116); not finite values become null. The one float writer of
// the history and the settings files, so that both show a cell alike.
Values FloatValue(float value);
// "0a1bff" for the bytes.
std::string HexBytes(const uint8_t* bytes, size_t count);

struct JournalTarget {
  Journal* journal = nullptr;
  SensorIdentity sensor;
  std::string channel;
  // How the sensor's texts in the values are read where they are not UTF-8.
  std::string code_page = platform::kDefaultCodePage;

  // Commits the entry before the write; 0 without a journal or when it is unavailable.
  int64_t Begin(const std::string& area, const Values& before, const Values& after) const;
  void Complete(int64_t id, Outcome outcome, int failed_step, const std::string& detail) const;
};

// The outcome of a failed write: refused by the sensor, or failed (no answer, broken line).
inline Outcome FailureOutcome(bool refused) {
  return refused ? Outcome::kRefused : Outcome::kFailed;
}

}  // namespace history
