/*
 * Turns a journal entry's before and after JSON into labelled field pairs for the history views.
 * When a side is a whole settings area (an object with raw and fields), its values are told row by
 * row, as the service report tells them. Otherwise the entry falls back to the journal's own field
 * rows, labelled from a table or from the key itself. Changed fields are flagged and moved ahead
 * of unchanged ones, and ChangedFieldsText relies on that order to stop at the first unchanged
 * field.
 */
#include "app/history_fields.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/service_report.h"
#include "configuration/settings_document.h"
#include "history/entry_text.h"
#include "platform/sensor_text.h"
#include "recording/csv_text.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// The values the calibrations and single writes record, by their key: the label and the unit
// their dialogs show.
struct ValueLabel {
  const char* key;
  const char* label;
  const char* unit;
};
constexpr ValueLabel kValueLabels[] = {
    {"insertion_depth_mm", "Insertion depth", "mm"},
    {"device_name", "Device name", ""},
    {"error_code", "Error code (hex)", ""},
    {"zero_signal_u0_mv", "Zero signal U0", "mV"},
    {"zero_slope", "Zero slope", ""},
    {"zero_intercept", "Zero intercept", ""},
    {"user_zero_point", "User zero point", ""},
    {"command", "Command", ""},
    {"sensor_output_shown", "Sensor output shown", ""},
    {"ambient_pressure_hpa", "Ambient pressure", "hPa"},
    {"pressure_offset_hpa", "Pressure offset", "hPa"},
};

// "zero_signal" as "Zero signal", for a key no table names.
std::string Words(std::string key) {
  for (char& c : key) {
    if (c == '_' || c == '.') c = ' ';
  }
  // Subtracting 32 raises a leading ASCII lower-case letter; any other first character is left as
  // it is.
  if (!key.empty() && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 32);
  return key;
}

void LabelValue(const std::string& key, std::string& label, std::string& before,
                std::string& after) {
  // For raw cells only the label is built and the values stay as recorded: "cells.12" becomes "Raw
  // cell 12 (hex)".
  if (key.rfind("cells.", 0) == 0) {
    label = "Raw cell " + key.substr(6) + " (hex)";
    return;
  }
  for (const ValueLabel& v : kValueLabels) {
    if (key != v.key) continue;
    label = v.label;
    if (*v.unit) {
      // Empty and "null" values stay bare, so a missing value does not read as a number with a
      // unit.
      if (!before.empty() && before != "null") before += std::string(" ") + v.unit;
      if (!after.empty() && after != "null") after += std::string(" ") + v.unit;
    }
    return;
  }
  label = Words(key);
}

Json Parse(const std::string& text) {
  // Empty text parses as an empty object; text that does not parse gives a null JSON, which IsArea
  // rejects.
  Json j = Json::parse(text.empty() ? "{}" : text, nullptr, /*allow_exceptions=*/false);
  return j.is_discarded() ? Json() : j;
}

bool IsArea(const Json& j) {
  return j.is_object() && j.contains("raw") && j.contains("fields");
}

// An area's cells told as the service report tells them; false when they cannot be read.
bool AreaRows(const history::Entry& e, const Json& values, std::vector<SettingRow>& rows) {
  if (!IsArea(values)) return false;
  std::string error;
  const auto area = configuration::AreaFromJson(e.area, values, error);
  if (!area) return false;
  rows = SettingsRows(e.sensor.device_type, {*area});
  return true;
}

std::vector<HistoryField> AreaFields(const history::Entry& e, const Json& before, const Json& after,
                                     bool& ok) {
  std::vector<SettingRow> b, a;
  const bool has_before = AreaRows(e, before, b);
  const bool has_after = AreaRows(e, after, a);
  // The area view is used only if each side that looks like an area was read, and at least one
  // side was; otherwise the caller falls back to the field rows.
  ok =
      (has_before || !IsArea(before)) && (has_after || !IsArea(after)) && (has_before || has_after);
  std::vector<HistoryField> fields;
  if (!ok) return fields;
  // Pairs by label, the n-th row of a label with the n-th of the same label.
  std::vector<bool> taken(a.size(), false);
  for (const SettingRow& r : b) fields.push_back({r.field, r.value, "", false});
  for (size_t i = 0; i < a.size(); ++i) {
    bool paired = false;
    for (HistoryField& f : fields) {
      // An after row fills only a before row whose after is still empty, so each before row takes
      // at most one partner.
      if (f.label == a[i].field && f.after.empty() && has_after) {
        f.after = a[i].value;
        paired = true;
        break;
      }
    }
    // An after row that finds no partner with its label is added with an empty before.
    if (!paired) fields.push_back({a[i].field, "", a[i].value, false});
  }
  return fields;
}

}  // namespace

std::vector<HistoryField> HistoryFields(const history::Entry& entry) {
  std::vector<HistoryField> fields;
  bool area_ok = false;
  const Json before = Parse(entry.before_json), after = Parse(entry.after_json);
  // Area pairing is tried only when a side looks like an area; otherwise area_ok stays false and
  // the field rows are used.
  if (IsArea(before) || IsArea(after)) fields = AreaFields(entry, before, after, area_ok);
  if (!area_ok) {
    for (const history::FieldRow& r : history::FieldRows(entry)) {
      HistoryField f{"", r.before, r.after, false};
      LabelValue(r.field, f.label, f.before, f.after);
      fields.push_back(f);
    }
  }
  // Changed is a plain text comparison of the values as shown, units included.
  for (HistoryField& f : fields) f.changed = f.before != f.after;
  // stable_partition keeps the original order within the changed group and within the unchanged
  // group.
  std::stable_partition(fields.begin(), fields.end(),
                        [](const HistoryField& f) { return f.changed; });
  return fields;
}

std::string ChangedFieldsText(const history::Entry& entry, const std::string& arrow) {
  std::string out;
  for (const HistoryField& f : HistoryFields(entry)) {
    // Changed fields come first, so the first unchanged field ends the text.
    if (!f.changed) break;
    if (!out.empty()) out += "; ";
    // An empty side is shown as "-". For example, label "Zero slope", empty before, after "1.2"
    // and arrow "->" give "Zero slope - -> 1.2".
    out += f.label + " " + (f.before.empty() ? "-" : f.before) + " " + arrow + " " +
           (f.after.empty() ? "-" : f.after);
  }
  return platform::SensorText(out);
}

std::string EntryLocalTime(const history::Entry& entry) {
  const auto ms = recording::ParseIso8601(entry.time_utc);
  // A time that does not parse is shown as stored.
  return ms ? recording::LocalTimeText(*ms) : entry.time_utc;
}

}  // namespace app
