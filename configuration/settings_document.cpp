/*
 * Converts settings areas to the JSON settings document and back. ToJson renders each cell twice:
 * once as a named value that CellValue derives from the cell's kind and size or from a known block
 * layout, and once as its kind name with its bytes in hex. AreaFromJson rebuilds the cells from
 * the raw part alone, then derives the named fields again and refuses the file unless they equal
 * the stored ones. ParseDocument checks the format name and version before reading anything else
 * and turns every JSON exception into a sentence for the user. File access goes through the
 * platform's regular-file reads and replacing writes, with reads capped in size.
 */
#include "configuration/settings_document.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

#include "device/device_float.h"
#include "history/journal_target.h"
#include "outputs/settings/bus_blocks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sensor_text.h"

namespace configuration {

namespace {

using device::CellKind;
using Json = nlohmann::ordered_json;

// The largest settings file that is read: 1 << 20 = 1048576 bytes. ReadTextFile asks for one byte
// more, so a larger file is seen as too large rather than cut short.
constexpr size_t kMaxFileBytes = 1 << 20;

// FromHex accepts upper- and lower-case digits, so the round trip does not depend on which case
// HexBytes writes.
std::string Hex(const std::vector<uint8_t>& bytes) {
  return history::HexBytes(bytes.data(), bytes.size());
}

// The inverse of Hex: two digits per byte, high nibble first, so "16" gives {22}. An odd length or
// any other character (as in "1g") gives nullopt; an empty string gives an empty vector.
std::optional<std::vector<uint8_t>> FromHex(const std::string& s) {
  if (s.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

using history::FloatValue;

// Little-endian, with b[0] the lowest byte, so {0x01, 0x02, 0x00, 0x00} gives 513. Needs at least
// four bytes; CellValue calls it only when the cell holds exactly four.
uint32_t U32(const std::vector<uint8_t>& b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Parity and mode are shown by name only while the code indexes the text tables (parity below 4,
// mode below 2). Any other code is kept as its number, so an unknown setting still shows and still
// compares.
Json ModbusFields(const outputs::ModbusSettings& s) {
  Json j;
  j["slave_address"] = s.slave;
  j["baud_rate"] = s.baud_rate;
  j["baud_rate_index"] = s.baud_index;
  j["parity"] = s.parity < 4 ? Json(outputs::kModbusParityTexts[s.parity]) : Json(s.parity);
  j["response_timeout_100ms"] = s.response_timeout;
  j["response_delay_ms"] = s.response_delay;
  j["spacing_us"] = s.spacing_us;
  j["spacing_half_chars"] = s.spacing_half_chars;
  j["mode"] = s.mode < 2 ? Json(outputs::kModbusModeTexts[s.mode]) : Json(s.mode);
  return j;
}

Json MBusFields(const outputs::MBusSettings& s) {
  Json j;
  j["primary_address"] = s.primary_address;
  j["secondary_address"] = s.secondary_address;
  // Eight characters hold "0x", four hex digits and the terminator; snprintf cuts off a longer
  // text rather than writing past the buffer.
  char manufacturer[8];
  std::snprintf(manufacturer, sizeof manufacturer, "0x%04x", unsigned{s.manufacturer});
  j["manufacturer"] = manufacturer;
  j["version"] = s.version;
  j["baud_rate"] = s.baud_rate;
  j["fabrication_number"] = s.fabrication_number;
  j["response_delay_ms"] = s.response_delay;
  j["response_timeout_ms"] = s.response_timeout;
  j["receive_timeout_ms"] = s.receive_timeout;
  return j;
}

// The kind is tried first, and only when the byte count fits it. A kU16 cell {0x34, 0x12} gives
// 4660, while a kByte cell of two bytes falls through to the named block layouts and, failing
// those, to hex. kBytes always falls through; kText never does.
Json CellValue(const device::SettingsCell& c, const std::string& code_page) {
  const std::vector<uint8_t>& b = c.bytes;
  switch (c.kind) {
    case CellKind::kByte:
      if (b.size() == 1) return b[0];
      break;
    case CellKind::kFlags:
      if (b.size() == 1) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02x", b[0]);
        return text;
      }
      break;
    case CellKind::kU16:
      if (b.size() == 2) return b[0] | b[1] << 8;
      break;
    case CellKind::kU32:
      if (b.size() == 4) return U32(b);
      break;
    case CellKind::kFloat:
      if (b.size() == 4) return FloatValue(device::ReadFloatLE(b.data()));
      break;
    case CellKind::kFloatBE:
      if (b.size() == 4) {
        // The bytes are reversed so that the little-endian reader gives the big-endian value.
        const uint8_t le[4] = {b[3], b[2], b[1], b[0]};
        return FloatValue(device::ReadFloatLE(le));
      }
      break;
    case CellKind::kDeviceFloat:
      if (b.size() == 4) return FloatValue(device::UnpackDeviceFloat(b.data()));
      break;
    case CellKind::kText: {
      std::string text(b.begin(), b.end());
      // The text ends at its first NUL, so "AB\0\0" gives "AB"; without a NUL every byte is kept.
      // The result is then read in the document's code page.
      text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
      return platform::SensorText(text, code_page);
    }
    case CellKind::kBytes:
      break;
  }
  // Blocks that have a layout of their own.
  if (c.name == "modbus_block" && b.size() == outputs::kBlockSize)
    return ModbusFields(outputs::DecodeModbusBlock(b.data()));
  if (c.name == "mbus_block" && b.size() == outputs::kBlockSize)
    return MBusFields(outputs::DecodeMBusBlock(b.data()));
  if (c.name == "modbus_short_block" && b.size() == 7)
    return ModbusFields(outputs::DecodeShortModbusBlock(b.data()));
  // Two device floats: the gain in bytes 0 to 3, the offset in bytes 4 to 7. Like the blocks
  // above, this layout is used only at its exact size.
  if (c.name == "pressure_compensation" && b.size() == 8) {
    Json j;
    j["gain"] = FloatValue(device::UnpackDeviceFloat(b.data()));
    j["offset"] = FloatValue(device::UnpackDeviceFloat(b.data() + 4));
    return j;
  }
  // An index byte, then a little-endian float starting at byte 1.
  if (c.name == "gas" && b.size() == 5) {
    Json j;
    j["gas_index"] = b[0];
    j["gas_constant_J_per_kg_K"] = FloatValue(device::ReadFloatLE(b.data() + 1));
    return j;
  }
  // Whatever has no reading above is shown as its hex, so every cell has a named field that the
  // read-back check can compare.
  return Hex(b);
}

// These names are the "kind" strings of the raw part, and KindOf maps them back; renaming one
// makes cells in files already written unreadable. The final return covers a value outside the
// enumerators.
const char* KindName(CellKind kind) {
  switch (kind) {
    case CellKind::kByte:
      return "byte";
    case CellKind::kFlags:
      return "flags";
    case CellKind::kU16:
      return "u16";
    case CellKind::kU32:
      return "u32";
    case CellKind::kFloat:
      return "float";
    case CellKind::kFloatBE:
      return "float_be";
    case CellKind::kDeviceFloat:
      return "device_float";
    case CellKind::kText:
      return "text";
    case CellKind::kBytes:
      return "bytes";
  }
  return "bytes";
}

// Searches every kind through KindName, so the two stay inverse; a kind missing from this list
// could be saved but not read back. An unknown name gives nullopt, which AreaFromJson reports as
// an unreadable cell.
std::optional<CellKind> KindOf(const std::string& name) {
  for (CellKind k :
       {CellKind::kByte, CellKind::kFlags, CellKind::kU16, CellKind::kU32, CellKind::kFloat,
        CellKind::kFloatBE, CellKind::kDeviceFloat, CellKind::kText, CellKind::kBytes}) {
    if (name == KindName(k)) return k;
  }
  return std::nullopt;
}

// Four lower-case hex digits without a prefix, so 0x8001 gives "8001"; ParseDocument reads it back
// in base 16.
std::string OptionHex(uint16_t option) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", option);
  return text;
}

}  // namespace

Json CellJson(const device::SettingsCell& cell, const std::string& code_page) {
  return CellValue(cell, code_page);
}

// A string value is returned without JSON quotes; numbers and objects are dumped compactly, so 22
// gives "22".
std::string CellText(const device::SettingsCell& cell, const std::string& code_page) {
  const Json v = CellValue(cell, code_page);
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Keyed by cell name, in cell order; a second cell of the same name replaces the first one's
// value.
Json NamedFields(const AreaSnapshot& area, const std::string& code_page) {
  Json fields = Json::object();
  for (const device::SettingsCell& c : area.cells) fields[c.name] = CellValue(c, code_page);
  return fields;
}

// The raw part is what AreaFromJson restores from; the fields only have to agree with it.
Json AreaJson(const AreaSnapshot& a, const std::string& code_page) {
  Json area;
  area["fields"] = NamedFields(a, code_page);
  Json raw = Json::object();
  for (const device::SettingsCell& c : a.cells) {
    Json cell;
    cell["kind"] = KindName(c.kind);
    cell["hex"] = Hex(c.bytes);
    raw[c.name] = cell;
  }
  area["raw"] = raw;
  return area;
}

// ordered_json keeps keys in insertion order, which fixes the layout of every file. The device
// name goes out both as text and as the hex of its bytes, since the text depends on the code page.
Json ToJson(const SettingsDocument& d) {
  Json j;
  j["format"] = kFormatName;
  j["format_version"] = kFormatVersion;
  j["program_version"] = d.program_version;
  j["saved_utc"] = d.saved_utc;
  Json s;
  s["device_type"] = d.sensor.device_type;
  s["serial_number"] = d.sensor.serial_number;
  s["device_name"] = d.sensor.device_name;
  s["device_name_hex"] = Hex(
      std::vector<uint8_t>(d.sensor.device_name_bytes.begin(), d.sensor.device_name_bytes.end()));
  s["text_code_page"] = d.code_page;
  s["firmware_version"] = d.sensor.firmware_version;
  s["main_hardware_version"] = d.sensor.main_hardware_version;
  s["option_module"] = OptionHex(d.sensor.option_identifier);
  s["option_software_version"] = d.sensor.option_software_version;
  s["option_hardware_version"] = d.sensor.option_hardware_version;
  j["sensor"] = s;
  j["channel"] = d.channel;
  Json areas = Json::object();
  for (const AreaSnapshot& a : d.areas) areas[a.name] = AreaJson(a, d.code_page);
  j["areas"] = areas;
  return j;
}

std::string ToText(const SettingsDocument& d) {
  return ToJson(d).dump(2) + "\n";
}

// A function-try-block: a JSON access of the wrong type anywhere inside gives the general damage
// message. An empty raw object is refused too, so an area is never restored from no cells.
std::optional<AreaSnapshot> AreaFromJson(const std::string& name, const Json& area,
                                         std::string& error, const std::string& code_page) try {
  AreaSnapshot a;
  a.name = name;
  if (!area.is_object() || !area.contains("fields") || !area["fields"].is_object() ||
      !area.contains("raw") || !area["raw"].is_object() || area["raw"].empty()) {
    error = "The settings file is damaged: the area " + name +
            " lacks its named fields or its raw cells.";
    return std::nullopt;
  }
  for (const auto& [cell_name, cell] : area["raw"].items()) {
    // Checked before any get, so a cell whose hex is a number gets the message naming that cell
    // rather than the general one.
    const bool readable = cell.is_object() && cell.contains("kind") && cell["kind"].is_string() &&
                          cell.contains("hex") && cell["hex"].is_string();
    const auto kind = readable ? KindOf(cell["kind"].get<std::string>()) : std::nullopt;
    const auto bytes = readable ? FromHex(cell["hex"].get<std::string>()) : std::nullopt;
    if (!kind || !bytes) {
      error = "The settings file is damaged: the raw cell " + name + "." + cell_name +
              " cannot be read.";
      return std::nullopt;
    }
    a.cells.push_back({cell_name, *kind, *bytes});
  }
  // The named fields are for people; they must say what the raw cells say.
  const Json& fields = area["fields"];
  // Derived with the document's code page, as ToJson did; text fields read in another code page
  // could differ and fail the check.
  const Json expected = NamedFields(a, code_page);
  for (const auto& [field, value] : expected.items()) {
    // Every derived field must be present and equal as JSON: a named contrast of 23 beside raw hex
    // "16" (22) is refused.
    if (!fields.contains(field) || fields[field] != value) {
      error = "The settings file is inconsistent: " + name + "." + field +
              " does not match its raw cell; nothing is restored from it.";
      return std::nullopt;
    }
  }
  // Every derived field is present and object keys are unique, so a larger count can only mean
  // extra fields, such as one added by hand.
  if (fields.size() != expected.size()) {
    error = "The settings file is inconsistent: " + name +
            " has named fields without raw cells; nothing is restored from it.";
    return std::nullopt;
  }
  return a;
} catch (const std::exception&) {
  error = "The settings file is damaged: a part is missing or of the wrong kind.";
  return std::nullopt;
}

std::optional<SettingsDocument> ParseDocument(const std::string& text, std::string& error) {
  // With exceptions off, a syntax error gives a discarded value instead of a throw; a valid
  // non-object such as "[]" gets the same message.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "The file is not a settings file (it is not readable JSON); it may be damaged.";
    return std::nullopt;
  }
  // Name and version are checked before anything else, so a foreign or newer file is named as such
  // rather than as damaged.
  if (!j.contains("format") || j["format"] != kFormatName) {
    error = "The file is not a settings file of this program.";
    return std::nullopt;
  }
  if (!j.contains("format_version") || !j["format_version"].is_number_integer() ||
      j["format_version"].get<int>() != kFormatVersion) {
    // The version as JSON text: 2 shows as 2, and a string "1" shows with its quotes.
    const std::string v = j.contains("format_version") ? j["format_version"].dump() : "none";
    error = "The settings file has format version " + v + "; this program reads version " +
            std::to_string(kFormatVersion) + ".";
    return std::nullopt;
  }
  SettingsDocument d;
  try {
    // at() throws for a missing key and get() for a wrong type; both end in the catch below.
    d.program_version = j.at("program_version").get<std::string>();
    d.saved_utc = j.at("saved_utc").get<std::string>();
    const Json& s = j.at("sensor");
    d.sensor.device_type = s.at("device_type").get<int>();
    d.sensor.serial_number = s.at("serial_number").get<int32_t>();
    d.sensor.device_name = s.at("device_name").get<std::string>();
    // Files of earlier versions have neither the name's bytes nor the code page: the name was
    // kept as the sensor held it.
    if (s.contains("device_name_hex")) {
      const auto bytes = FromHex(s["device_name_hex"].get<std::string>());
      if (!bytes) {
        error = "The settings file is damaged: the device name's bytes cannot be read.";
        return std::nullopt;
      }
      d.sensor.device_name_bytes.assign(bytes->begin(), bytes->end());
    } else {
      // The name's bytes are taken from its text.
      d.sensor.device_name_bytes = d.sensor.device_name;
    }
    // Without this key the struct's default code page stays. It is set before the areas are read,
    // because AreaFromJson needs it.
    if (s.contains("text_code_page")) d.code_page = s["text_code_page"].get<std::string>();
    d.sensor.firmware_version = s.at("firmware_version").get<int32_t>();
    d.sensor.main_hardware_version = s.at("main_hardware_version").get<int>();
    // Read in base 16, as OptionHex writes it; text that is not hex makes stoul throw, which is
    // reported as damage.
    d.sensor.option_identifier =
        static_cast<uint16_t>(std::stoul(s.at("option_module").get<std::string>(), nullptr, 16));
    d.sensor.option_software_version = s.at("option_software_version").get<int>();
    d.sensor.option_hardware_version = s.at("option_hardware_version").get<int>();
    d.channel = j.at("channel").get<std::string>();
    const Json& areas = j.at("areas");
    if (!areas.is_object()) {
      error = "The settings file is damaged: its areas are not a list of named areas.";
      return std::nullopt;
    }
    // The first area that fails ends the whole parse with that area's message; no partial document
    // is returned.
    for (const auto& [name, area] : areas.items()) {
      std::optional<AreaSnapshot> a = AreaFromJson(name, area, error, d.code_page);
      if (!a) return std::nullopt;
      d.areas.push_back(std::move(*a));
    }
  } catch (const std::exception&) {
    error = "The settings file is damaged: a part is missing or of the wrong kind.";
    return std::nullopt;
  }
  return d;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const platform::FileStatus status = platform::ReplaceRegularFile(path, bytes);
  if (status == platform::FileStatus::kOk) return true;
  // kFailed gets a plain sentence; any other failure status adds the platform's reason, such as a
  // read-only target.
  error = status == platform::FileStatus::kFailed
              ? "Cannot write " + path + "."
              : "Not written: " + path + " " + platform::WriteFailureReason(status) + ".";
  return false;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string& error) {
  // A link to a settings file is followed; a FIFO or device is never waited on.
  std::vector<uint8_t> bytes;
  // Asking for one byte over the limit tells a file of exactly kMaxFileBytes from a longer one. A
  // failed status covers anything that is not a regular file, such as a FIFO.
  if (platform::ReadRegularFile(path, kMaxFileBytes + 1, bytes, platform::Links::kFollow) !=
          platform::FileStatus::kOk ||
      bytes.size() > kMaxFileBytes) {
    error = "Cannot read " + path + " (not a readable settings file).";
    return std::nullopt;
  }
  return std::string(bytes.begin(), bytes.end());
}

// `error` is set by whichever step fails.
std::optional<SettingsDocument> ReadDocument(const std::string& path, std::string& error) {
  const auto text = ReadTextFile(path, error);
  if (!text) return std::nullopt;
  return ParseDocument(*text, error);
}

std::string UtcNow() {
  // Whole seconds, taken from the platform clock's milliseconds.
  return platform::UtcText(platform::UtcNowMs(), "%Y-%m-%dT%H:%M:%SZ");
}

}  // namespace configuration
