#include "app/service_report.h"

#include <cstdio>

#include "flow/gas_table.h"
#include "history/entry_text.h"
#include "units/unit_catalogue.h"

namespace app {
namespace {

std::string Number(double v, const char* format, const char* unit = "") {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  std::string out = text;
  if (*unit) out += std::string(" ") + unit;
  return out;
}

std::string GasName(int index) {
  if (index >= 0 && index < flow::kBuiltInGasCount) return flow::kBuiltInGases[index].name;
  return "gas " + std::to_string(index);
}

}  // namespace

std::vector<ui::ReportSection> SettingsSections(const std::vector<SettingRow>& rows) {
  std::vector<ui::ReportSection> out;
  for (const SettingRow& r : rows) {
    ui::ReportSection* s = nullptr;
    for (ui::ReportSection& existing : out) {
      if (existing.title == r.area) s = &existing;
    }
    if (!s) {
      out.push_back({r.area, {}, ""});
      s = &out.back();
    }
    s->rows.push_back({r.field, r.value});
  }
  return out;
}

std::vector<SettingRow> FlowSettingsRows(const flow::FlowSettingsRecord& f) {
  const std::string area = "Flow settings";
  const bool volume = (f.filterGrade & 0x80) != 0;
  return {
      {area, "Flow unit", flow::UnitLabel(f.flowUnitCode)},
      {area, "Velocity unit", flow::UnitLabel(f.velocityUnitCode)},
      {area, "Consumption unit", flow::UnitLabel(f.consumptionUnitCode)},
      {area, "Pipe diameter", Number(f.pipeDiameter, "%.1f", "mm")},
      {area, "Pipe area", Number(f.pipeArea, "%.1f", "mm2")},
      {area, "Profile factor", Number(f.profileFactor, "%.3f")},
      {area, "Filter grade", std::to_string(f.filterGrade & 0x7F)},
      {area, "Measures", volume ? "volume flow" : "mass flow at reference conditions"},
      {area, "Gas", GasName(f.gasIndex)},
      {area, "Gas constant", Number(f.gasConstant, "%.2f", "J/(kg K)")},
      {area, "Reference temperature", Number(f.referenceTemperature, "%.2f", "K")},
      {area, "Reference pressure", Number(f.referencePressure, "%.2f", "hPa")},
      {area, "Over pressure", Number(f.overPressure, "%.1f", "hPa")},
      {area, "Calibration gas", GasName(f.calGasIndex)},
      {area, "Temperature coefficient", Number(f.temperatureCoefficient, "%.4f")},
      {area, "User offset", Number(f.userOffset, "%.1f")},
      {area, "User slope", Number(f.userSlope, "%.3f")},
  };
}

ui::ReportTable HistoryTable(const std::vector<history::Entry>& entries) {
  ui::ReportTable t;
  t.title = "Service history (last entries)";
  t.columns = {"Time (UTC)", "Area", "Result", "Changed (before > after)"};
  for (const history::Entry& e : entries) {
    std::string changes;
    for (const history::FieldRow& r : history::FieldRows(e)) {
      if (r.before == r.after) continue;
      if (!changes.empty()) changes += "; ";
      changes += r.field + " " + (r.before.empty() ? "-" : r.before) + " > " +
                 (r.after.empty() ? "-" : r.after);
    }
    std::string time = e.time_utc;
    if (time.size() == 20) time = time.substr(0, 10) + " " + time.substr(11, 8);
    t.rows.push_back({time, history::AreaTitle(e.area), history::ResultText(e), changes});
  }
  if (entries.empty()) t.note = "No entries for this sensor.";
  return t;
}

}  // namespace app
