#pragma once
// The service history for people: an entry's fields by the labels and units of their dialogs (a
// settings area's cells as the service report prints them, a calibration's values by a label of
// their own), changed fields first; and the entry's time in local time. The History window,
// `velmor history` and the service report all tell an entry through here.
#include <string>
#include <vector>

#include "history/journal.h"

namespace app {

struct HistoryField {
  std::string label;   // "Cut-Off value"
  std::string before;  // "0.25 Nm/s"; "" where the entry has no value before
  std::string after;
  bool changed = false;
};

// The fields of `entry`: those that changed first, then the others, each in the order recorded.
std::vector<HistoryField> HistoryFields(const history::Entry& entry);

// "Cut-Off value 0.2 > 0.25 Nm/s; Contrast 25 > 22": the changed fields on one line, each
// "before `arrow` after".
std::string ChangedFieldsText(const history::Entry& entry, const std::string& arrow);

// The entry's time, "2026-12-13 05:30:00 +01:00" (local time with its UTC offset); the stored text
// as it is when it is not a time.
std::string EntryLocalTime(const history::Entry& entry);

}  // namespace app
