#pragma once
// The parts of the service report that do not need the window: the settings areas as sections
// and the last history entries as a table.
#include <string>
#include <vector>

#include "configuration/sensor_areas.h"
#include "flow/flow_settings_record.h"
#include "history/journal.h"
#include "ui/service_report.h"

namespace app {

// One setting of one area, as the report lists it.
struct SettingRow {
  std::string area;   // "Flow settings"
  std::string field;  // "Pipe diameter"
  std::string value;  // "80.0 mm"
};

// A section per area, in the order the areas first appear.
std::vector<ui::ReportSection> SettingsSections(const std::vector<SettingRow>& rows);

// The flow settings record in engineering units.
std::vector<SettingRow> FlowSettingsRows(const flow::FlowSettingsRecord& record);

// Any settings area as a settings file names it: a row per field, the fields of a block (the
// Modbus or M-Bus module's) one by one.
std::vector<SettingRow> AreaRows(const configuration::AreaSnapshot& area);

// The entries newest first: time, area, result, and what changed.
ui::ReportTable HistoryTable(const std::vector<history::Entry>& entries);

// How many history entries the report shows.
inline constexpr int kReportHistoryEntries = 12;

}  // namespace app
