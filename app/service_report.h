#pragma once
// The parts of the service report that do not need the window: the settings areas as sections,
// in the words and units of their dialogs, and the last history entries as a table.
#include <string>
#include <vector>

#include "configuration/sensor_areas.h"
#include "history/journal.h"
#include "platform/sensor_text.h"
#include "ui/service_report.h"

namespace app {

// One setting of one area, as the report lists it.
struct SettingRow {
  std::string area;   // "Flow settings"
  std::string field;  // "Pipe diameter"
  std::string value;  // "80.0 mm"
  // The settings file's fields it shows, as AREA.FIELD ("flow.pipe_cross_section_mm2").
  std::vector<std::string> sources;
};

// A section per area, in the order the areas first appear.
std::vector<ui::ReportSection> SettingsSections(const std::vector<SettingRow>& rows);

// Every area as read (configuration::ReadAllAreas) told field by field: the flow settings and
// analog outputs in their dialogs' words with units (taken from the flow area), the display's
// bits by name, the bus settings field by field. Every cell of every area is shown; texts are
// read in `code_page` where they are not UTF-8.
std::vector<SettingRow> SettingsRows(int device_type,
                                     const std::vector<configuration::AreaSnapshot>& areas,
                                     const std::string& code_page = platform::kDefaultCodePage);

// The entries newest first: time, area, result, and what changed.
ui::ReportTable HistoryTable(const std::vector<history::Entry>& entries);

// How many history entries the report shows.
inline constexpr int kReportHistoryEntries = 12;

}  // namespace app
