#pragma once
// A service history on a real database in the test's folder, with the messages it gave.
#include <nlohmann/json.hpp>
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

// The named fields whose values differ between an entry's "before" and "after" (settings areas:
// their "fields"; a block's fields as "block.field"), in the order of "after".
inline std::vector<std::string> ChangedFields(const history::Entry& e) {
  using Json = nlohmann::ordered_json;
  const Json before = Json::parse(e.before_json, nullptr, false);
  const Json after = Json::parse(e.after_json, nullptr, false);
  auto fields = [](const Json& j) { return j.contains("fields") ? j["fields"] : j; };
  std::vector<std::string> changed;
  auto walk = [&](auto&& self, const Json& b, const Json& a, const std::string& prefix) -> void {
    for (auto it = a.begin(); it != a.end(); ++it) {
      const std::string name = prefix + it.key();
      if (!b.is_object() || !b.contains(it.key())) {
        changed.push_back(name);
      } else if (it.value().is_object() && b[it.key()].is_object()) {
        self(self, b[it.key()], it.value(), name + ".");
      } else if (b[it.key()] != it.value()) {
        changed.push_back(name);
      }
    }
  };
  walk(walk, fields(before), fields(after), "");
  return changed;
}

}  // namespace vtest
