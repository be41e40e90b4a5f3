#pragma once
// A service history on a real database in the test's folder, with the messages it gave.
#include <string>
#include <vector>

#include "history/journal_target.h"
#include "history/sqlite_journal.h"

namespace vtest {

struct TempJournal {
  explicit TempJournal(const std::string& folder)
      : journal(folder + "/history.sqlite",
                [this](const std::string& m) { messages.push_back(m); }) {}
  // The only entry there is; fails the test when there is not exactly one.
  history::Entry Only() {
    auto list = journal.List(std::nullopt, 10);
    if (list.size() != 1) {
      ADD_FAILURE() << list.size() << " entries";
      return {};
    }
    return list[0];
  }
  history::JournalTarget Target(int device_type, int32_t serial) {
    history::JournalTarget t;
    t.journal = &journal;
    t.sensor.device_type = device_type;
    t.sensor.serial_number = serial;
    t.channel = "Service kit";
    return t;
  }

  std::vector<std::string> messages;
  history::SqliteJournal journal;
};

}  // namespace vtest
