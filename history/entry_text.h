#pragma once
// The service history for people: results and areas in words, an entry's values side by side, the
// list as CSV, and an entry's "before" values as a settings file.
#include <string>
#include <string_view>
#include <vector>

#include "history/journal.h"

namespace history {

// How the store keeps an outcome: "pending", "written", "refused", "failed".
const char* OutcomeKey(Outcome outcome);
// The outcome of a stored key; an unknown key reads as pending (result unknown).
Outcome OutcomeFromKey(std::string_view key);
// "written", "refused at step 2", "failed", "result unknown" (left pending by a crash).
std::string ResultText(const Entry& entry);
// "Zero flow calibration" for "zero_flow"; an area this program does not know keeps its key.
std::string AreaTitle(const std::string& area);
// Who made the entry and where: "Alice on ws-17"; the laptop's id stands for a host name it
// lacks; "" for an entry made before entries named them.
std::string MadeByText(const Entry& entry);
// The progress window's line while an area is read or written: "Reading the display (1 of 3)...".
std::string AreaProgressText(const std::string& area, bool writing, int n, int total);

// One field of an entry: its name (nested fields as "outer.inner") and its values as text; ""
// where one side lacks the field.
struct FieldRow {
  std::string field;
  std::string before;
  std::string after;
};
// The fields of before and after, in the order they were recorded (before's first).
std::vector<FieldRow> FieldRows(const Entry& entry);

// The entries as CSV (RFC 4180, a header line first), in the order given.
std::string EntriesCsv(const std::vector<Entry>& entries);

// The entry's "before" values as a settings document: format name and version, program version,
// time, the sensor, the channel, and {"areas": {<area>: <before>}}. Pretty-printed JSON.
std::string BeforeAsSettingsDocument(const Entry& entry, const std::string& program_version);

}  // namespace history
