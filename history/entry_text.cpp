/*
 * Turns service-history entries into text: phrases for who made an entry and its result, area
 * titles and progress lines, a before/after table of fields, a CSV of many entries, and a settings
 * document rebuilt from an entry's before values. Stored JSON is parsed without exceptions, and an
 * empty JSON text is read as an empty object.
 */
#include "history/entry_text.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/sensor_text.h"
#include "recording/csv_text.h"

namespace history {
namespace {

using Json = nlohmann::ordered_json;

Json Parse(const std::string& text) {
  // A damaged or foreign text shows as one field rather than not at all.
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return Json{{"(unreadable)", text}};
  return j;
}

// Strings come out without quotes; any other value comes out as its JSON text, so 3.5 gives "3.5"
// and [1,2] gives "[1,2]".
std::string ValueText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

// Leaves of an object as (dotted name, text), in their order.
void Flatten(const Json& j, const std::string& prefix,
             std::vector<std::pair<std::string, std::string>>& out) {
  // Nested names join with dots, so {"a":{"b":1}} gives ("a.b", "1"); arrays are leaves and are
  // not expanded, and an empty object adds nothing.
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      Flatten(value, prefix.empty() ? key : prefix + "." + key, out);
    }
    return;
  }
  // Only a top-level non-object has no prefix, and it is named "(value)".
  out.emplace_back(prefix.empty() ? "(value)" : prefix, ValueText(j));
}

Json SensorJson(const SensorIdentity& s) {
  return Json{{"device_type", s.device_type},
              {"serial_number", s.serial_number},
              {"device_name", s.device_name},
              {"firmware_version", s.firmware_version},
              {"main_hardware_version", s.main_hardware_version},
              {"option_identifier", s.option_identifier},
              {"option_software_version", s.option_software_version},
              {"option_hardware_version", s.option_hardware_version}};
}

}  // namespace

// kPending and any unlisted value both give "pending", and OutcomeFromKey maps every unknown key
// back to kPending, so the four outcomes survive a round trip.
const char* OutcomeKey(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWritten:
      return "written";
    case Outcome::kRefused:
      return "refused";
    case Outcome::kFailed:
      return "failed";
    case Outcome::kPending:
      break;
  }
  return "pending";
}

Outcome OutcomeFromKey(std::string_view key) {
  if (key == "written") return Outcome::kWritten;
  if (key == "refused") return Outcome::kRefused;
  if (key == "failed") return Outcome::kFailed;
  return Outcome::kPending;
}

std::string MadeByText(const Entry& entry) {
  // The host wins; without one, the first 8 characters of the laptop text stand in.
  const std::string where =
      !entry.origin_host.empty() ? entry.origin_host : entry.origin_laptop.substr(0, 8);
  if (entry.technician.empty()) return where;
  // With technician "T" and place "h" this gives "T on h"; with no place, just "T".
  return where.empty() ? entry.technician : entry.technician + " on " + where;
}

std::string ResultText(const Entry& entry) {
  // A step of zero or less adds nothing; kFailed at step 3 gives "failed at step 3", while
  // kWritten never shows a step.
  const std::string step =
      entry.failed_step > 0 ? " at step " + std::to_string(entry.failed_step) : "";
  switch (entry.outcome) {
    case Outcome::kWritten:
      return "written";
    case Outcome::kRefused:
      return "refused" + step;
    case Outcome::kFailed:
      return "failed" + step;
    case Outcome::kPending:
      break;
  }
  return "result unknown";
}

std::string AreaTitle(const std::string& area) {
  static const std::pair<const char*, const char*> kTitles[] = {
      {"flow", "Flow settings"},
      {"analog_outputs", "Analog outputs"},
      {"bus", "Bus settings"},
      {"display", "Display"},
      {"restore", "Restore from file"},
      {"zero_flow", "Zero flow calibration"},
      {"zero_pressure", "Zero pressure calibration"},
      {"pressure_offset_removal", "Pressure offset removed"},
      {"insertion_depth", "Insertion depth"},
      {"device_name", "Device name"},
      {"error_code", "Error code cleared"},
  };
  for (const auto& [key, title] : kTitles) {
    if (area == key) return title;
  }
  // An area not in the table shows as its stored key.
  return area;
}

std::string AreaProgressText(const std::string& area, bool writing, int n, int total) {
  std::string title = AreaTitle(area);
  // Only the first letter is lowered so the title reads mid-sentence: area "bus", writing, 2 of 5
  // gives "Writing the bus settings (2 of 5)...".
  if (!title.empty())
    title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
  return std::string(writing ? "Writing" : "Reading") + " the " + title + " (" + std::to_string(n) +
         " of " + std::to_string(total) + ")...";
}

std::vector<FieldRow> FieldRows(const Entry& entry) {
  std::vector<std::pair<std::string, std::string>> before, after;
  Flatten(Parse(entry.before_json.empty() ? "{}" : entry.before_json), "", before);
  Flatten(Parse(entry.after_json.empty() ? "{}" : entry.after_json), "", after);
  std::vector<FieldRow> rows;
  // Rows keep the before order; after values fill the row of the same name, and names only in
  // after are appended with an empty before.
  for (const auto& [name, value] : before) rows.push_back({name, value, ""});
  for (const auto& [name, value] : after) {
    bool found = false;
    // A linear search per after field, so the work grows with the product of the two field counts.
    for (FieldRow& r : rows) {
      if (r.field == name) {
        r.after = value;
        found = true;
        break;
      }
    }
    if (!found) rows.push_back({name, "", value});
  }
  return rows;
}

std::string EntriesCsv(const std::vector<Entry>& entries) {
  std::string out = recording::CsvRecord({"id", "time_utc", "serial_number", "device_type",
                                          "device_name", "channel", "area", "result", "failed_step",
                                          "detail", "before", "after"});
  for (const Entry& e : entries) {
    // The device name goes through SensorText, while detail and the before and after JSON texts
    // are written as stored.
    out += recording::CsvRecord(
        {std::to_string(e.id), e.time_utc, std::to_string(e.sensor.serial_number),
         std::to_string(e.sensor.device_type), platform::SensorText(e.sensor.device_name),
         e.channel, e.area, ResultText(e), std::to_string(e.failed_step), e.detail, e.before_json,
         e.after_json});
  }
  return out;
}

std::string BeforeAsSettingsDocument(const Entry& entry, const std::string& program_version) {
  Json doc;
  doc["format"] = "velmor-settings";
  doc["format_version"] = 1;
  doc["program_version"] = program_version;
  // The time is the entry's own, not the time of this call.
  doc["saved_utc"] = entry.time_utc;
  doc["source"] = "service history entry " + std::to_string(entry.id) + ", values before " +
                  AreaTitle(entry.area);
  doc["sensor"] = SensorJson(entry.sensor);
  doc["channel"] = entry.channel;
  Json areas = Json::object();
  // Only the entry's own area appears, holding its before values.
  areas[entry.area] = Parse(entry.before_json.empty() ? "{}" : entry.before_json);
  doc["areas"] = std::move(areas);
  // The replace handler substitutes invalid UTF-8 in strings instead of throwing, so any stored
  // bytes still give a document.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace history
