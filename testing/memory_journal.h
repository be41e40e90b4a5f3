/*
 * Keeps the service history in a public vector in the order entries were begun, so a test can read
 * them directly. The id Begin hands out is the entry's position counted from 1, which lets
 * Complete find its entry by index and lets List walk back from the newest.
 */
#pragma once
// A service history in memory for tests: keeps every entry as begun and completed.
#include <algorithm>
#include <vector>

#include "history/journal.h"

namespace vtest {

class MemoryJournal : public history::Journal {
 public:
  int64_t Begin(const history::Entry& entry) override {
    entries.push_back(entry);
    entries.back().id = static_cast<int64_t>(entries.size());
    return entries.back().id;
  }
  void Complete(int64_t id, history::Outcome outcome, int failed_step,
                const std::string& detail) override {
    // An id outside 1..size, such as 0 or one never handed out, changes nothing and reports
    // nothing.
    if (id <= 0 || id > static_cast<int64_t>(entries.size())) return;
    history::Entry& e = entries[static_cast<size_t>(id - 1)];
    e.outcome = outcome;
    e.failed_step = failed_step;
    e.detail = detail;
  }
  std::vector<history::Entry> List(std::optional<int32_t> serial_number, int limit) override {
    std::vector<history::Entry> out;
    for (auto it = entries.rbegin(); it != entries.rend() && static_cast<int>(out.size()) < limit;
         ++it) {
      if (!serial_number || it->sensor.serial_number == *serial_number) out.push_back(*it);
    }
    return out;
  }

  std::vector<history::Entry> entries;
};

}  // namespace vtest
