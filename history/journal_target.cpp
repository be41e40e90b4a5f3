/*
 * Turns one write's before and after values into a journal entry for the target's sensor and
 * channel, and passes the result on afterwards. Begin and Complete both return quietly without a
 * journal, so a dialog calls them the same way either way. FloatValue and HexBytes make the cells
 * that those values hold.
 */
#include "history/journal_target.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace history {

Values FloatValue(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  // Printing with seven significant digits and parsing that text back gives the double nearest the
  // short form: 0.1f prints as "0.1" and reads back as 0.1.
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return std::strtod(text, nullptr);
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

int64_t JournalTarget::Begin(const std::string& area, const Values& before,
                             const Values& after) const {
  if (!journal) return 0;
  Entry e;
  e.sensor = sensor;
  e.channel = channel;
  e.area = area;
  // Texts from the sensor (a device name) may hold anything: never let them stop the entry.
  e.before_json = before.dump(-1, ' ', false, Values::error_handler_t::replace);
  e.after_json = after.dump(-1, ' ', false, Values::error_handler_t::replace);
  return journal->Begin(e);
}

void JournalTarget::Complete(int64_t id, Outcome outcome, int failed_step,
                             const std::string& detail) const {
  if (journal && id != 0) journal->Complete(id, outcome, failed_step, detail);
}

}  // namespace history
