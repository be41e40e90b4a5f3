#pragma once
// The settings file: a JSON document with the format's name and version, the program version,
// when it was saved (UTC), which sensor it came from and over which channel, and one object per
// settings area holding its named fields in engineering units and its raw cells as read (hex),
// so that nothing is lost to formatting. Keys keep a fixed order so that two files diff well.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "configuration/sensor_areas.h"
#include "history/sensor_identity.h"
#include "platform/sensor_text.h"

namespace configuration {

inline constexpr char kFormatName[] = "velmor-settings";
inline constexpr int kFormatVersion = 1;

struct SettingsDocument {
  std::string program_version;
  std::string saved_utc;  // ISO 8601
  history::SensorIdentity sensor;
  // How the sensor's texts (its name, the gas name) were read where they are not UTF-8; their
  // bytes are kept beside them (the name's hex, the raw cells).
  std::string code_page = platform::kDefaultCodePage;
  std::string channel;
  std::vector<AreaSnapshot> areas;
};

// The named fields of an area, worked out from its raw cells (values in engineering units,
// bit fields and blocks in hexadecimal, the Modbus block field by field; texts read in
// `code_page` where they are not UTF-8).
nlohmann::ordered_json NamedFields(const AreaSnapshot& area,
                                   const std::string& code_page = platform::kDefaultCodePage);

// An area as {"fields": ..., "raw": ...}, as the document and the service history keep it.
nlohmann::ordered_json AreaJson(const AreaSnapshot& area,
                                const std::string& code_page = platform::kDefaultCodePage);

// One cell's named value: a number, a text, or for a block with a layout of its own (the Modbus
// and M-Bus modules' blocks, the pressure compensation pair) an object of its fields.
nlohmann::ordered_json CellJson(const device::SettingsCell& cell,
                                const std::string& code_page = platform::kDefaultCodePage);

// One value of a cell as a person reads it.
std::string CellText(const device::SettingsCell& cell,
                     const std::string& code_page = platform::kDefaultCodePage);

// An area as AreaJson writes it ({"fields": ..., "raw": ...}) read back: its raw cells, checked
// against its named fields. On failure nullopt, and `error` says what is wrong for the user.
std::optional<AreaSnapshot> AreaFromJson(
    const std::string& name, const nlohmann::ordered_json& area, std::string& error,
    const std::string& code_page = platform::kDefaultCodePage);

nlohmann::ordered_json ToJson(const SettingsDocument& document);
std::string ToText(const SettingsDocument& document);

// Reads a document. On failure returns nullopt and sets `error` to a sentence for the user: not
// JSON, another format, another format version, a missing or malformed part, or named fields
// that do not match the raw cells beside them.
std::optional<SettingsDocument> ParseDocument(const std::string& text, std::string& error);

// Writes `text` to `path` as platform::ReplaceRegularFile does (whole, flushed, never through a
// link, never over a read-only file); false with a sentence for the user in `error`.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);
std::optional<std::string> ReadTextFile(const std::string& path, std::string& error);
// ReadTextFile, then ParseDocument: the file checked on its own, before any sensor is asked.
std::optional<SettingsDocument> ReadDocument(const std::string& path, std::string& error);

// Now, as UTC in ISO 8601 ("2026-12-13T05:12:00Z").
std::string UtcNow();

}  // namespace configuration
