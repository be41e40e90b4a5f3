#include "app/service_report.h"

#include <cstdio>

#include "configuration/settings_document.h"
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

// "output1_at_20mA" as "Output1 at 20mA".
std::string Caption(const std::string& name) {
  std::string text = name;
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string ValueText(const nlohmann::ordered_json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace

std::vector<SettingRow> AreaRows(const configuration::AreaSnapshot& area) {
  const std::string title = history::AreaTitle(area.name);
  std::vector<SettingRow> rows;
  const nlohmann::ordered_json fields = configuration::NamedFields(area);
  for (const auto& [name, value] : fields.items()) {
    if (!value.is_object()) {
      rows.push_back({title, Caption(name), ValueText(value)});
      continue;
    }
    for (const auto& [field, v] : value.items())
      rows.push_back({title, Caption(field), ValueText(v)});
  }
  if (rows.empty()) rows.push_back({title, "Not read", "no settings"});
  return rows;
}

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
  const bool volume = (f.filter_grade & 0x80) != 0;
  return {
      {area, "Flow unit", flow::UnitLabel(f.flow_unit_code)},
      {area, "Velocity unit", flow::UnitLabel(f.velocity_unit_code)},
      {area, "Consumption unit", flow::UnitLabel(f.consumption_unit_code)},
      {area, "Pipe diameter", Number(f.pipe_diameter, "%.1f", "mm")},
      {area, "Pipe area", Number(f.pipe_area, "%.1f", "mm2")},
      {area, "Profile factor", Number(f.profile_factor, "%.3f")},
      {area, "Filter grade", std::to_string(f.filter_grade & 0x7F)},
      {area, "Measures", volume ? "volume flow" : "mass flow at reference conditions"},
      {area, "Gas", GasName(f.gas_index)},
      {area, "Gas constant", Number(f.gas_constant, "%.2f", "J/(kg K)")},
      {area, "Reference temperature", Number(f.reference_temperature, "%.2f", "K")},
      {area, "Reference pressure", Number(f.reference_pressure, "%.2f", "hPa")},
      {area, "Over pressure", Number(f.over_pressure, "%.1f", "hPa")},
      {area, "Calibration gas", GasName(f.cal_gas_index)},
      {area, "Temperature coefficient", Number(f.temperature_coefficient, "%.4f")},
      {area, "User offset", Number(f.user_offset, "%.1f")},
      {area, "User slope", Number(f.user_slope, "%.3f")},
  };
}

ui::ReportTable HistoryTable(const std::vector<history::Entry>& entries) {
  ui::ReportTable t;
  t.title = "Service history (last entries)";
  t.columns = {"Time (UTC)", "Area", "Result", "Changed (before > after)"};
  for (const history::Entry& e : entries) {
    std::string changes;
    for (history::FieldRow r : history::FieldRows(e)) {
      if (r.before == r.after) continue;
      // A settings area's raw cells say again what its fields say.
      if (r.field.rfind("raw.", 0) == 0) continue;
      if (r.field.rfind("fields.", 0) == 0) r.field.erase(0, 7);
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
