#pragma once
// The service history's entry for a write of one settings area: committed before the first byte
// goes out with the area's cells as read and as about to be written (named fields and raw cells,
// as a settings file keeps them), and completed with what the write did. The settings dialogs and
// the restore journal their writes through these.
#include <cstdint>
#include <string>

#include "configuration/sensor_areas.h"
#include "device/write_report.h"
#include "history/journal_target.h"

namespace configuration {

// Commits the entry; 0 without a history.
int64_t BeginAreaEntry(const history::JournalTarget& journal, const AreaSnapshot& before,
                       const AreaSnapshot& after);

// The outcome of a write step's result code: written, refused (the sensor answered no) or failed
// (no answer, a broken line, a check before sending).
history::Outcome StepOutcome(device::Result code);

// Completes entry `id` from `report`: written; or refused or failed at the first step that did
// not go through (a step never tried counts as failed). `context` leads the detail ("restore").
void CompleteAreaEntry(const history::JournalTarget& journal, int64_t id,
                       const device::WriteReport& report, const std::string& context = {});

}  // namespace configuration
