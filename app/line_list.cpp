/*
 * Keeps each Modbus port's last line scan as a JSON file in the state folder and turns it back
 * into the list of sensors a batch works on. RememberScan writes the file, and RememberedScan
 * reads it and filters it through ParseScanJson. After a readdress, MoveRememberedSensor rewrites
 * addresses in place. Every file read goes through ReadScanFile's size limit and shape check, and
 * every entry field through Field and IntegerField. A malformed file therefore gives an error
 * message, not an exception.
 */
#include "app/line_list.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "platform/files.h"

namespace app {
namespace {

// The largest scan file read, 1 MiB.
constexpr size_t kMaxScanFileBytes = 1 << 20;

// port_index counts from 0: index 0 gives "line-COM1.json".
std::string ScanFileName(int port_index) {
  return "line-COM" + std::to_string(port_index + 1) + ".json";
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  const size_t slash = path.rfind('/');
  // The parent folders are made with mode 0700 before the file is replaced.
  if (!platform::MakeFolders(path.substr(0, slash), 0700, error)) return false;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const platform::FileStatus status = platform::ReplaceRegularFile(path, bytes);
  if (status == platform::FileStatus::kOk) return true;
  error =
      "the last scan cannot be kept in " + path + ": it " + platform::WriteFailureReason(status);
  return false;
}

std::optional<nlohmann::json> ReadScanFile(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  // An empty path (no state folder) and an unreadable file both give the hint to scan first or
  // give --rescan.
  if (path.empty() ||
      platform::ReadRegularFile(path, kMaxScanFileBytes, bytes) != platform::FileStatus::kOk) {
    error = "no scan of this port is kept (" + (path.empty() ? "no state folder" : path) +
            "): scan the line first, or give --rescan";
    return std::nullopt;
  }
  // Parsed without exceptions; a broken document comes back discarded and is reported.
  nlohmann::json doc =
      nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sensors") ||
      !doc["sensors"].is_array()) {
    error = "the last scan in " + path + " cannot be read: scan the line again";
    return std::nullopt;
  }
  return doc;
}

// A field of a list entry when it is there with the kind asked for; what a file holds never
// throws.
const nlohmann::json* Field(const nlohmann::json& entry, const char* name) {
  // An entry that is not an object simply has no fields.
  if (!entry.is_object()) return nullptr;
  const auto at = entry.find(name);
  return at == entry.end() ? nullptr : &*at;
}
int IntegerField(const nlohmann::json& entry, const char* name, int64_t fallback = 0) {
  const nlohmann::json* f = Field(entry, name);
  // A missing field, a non-integer value or one outside int32 gives the fallback: 5000000000 gives
  // 0.
  if (!f || !f->is_number_integer()) return static_cast<int>(fallback);
  const int64_t v = f->get<int64_t>();
  return v < INT32_MIN || v > INT32_MAX ? static_cast<int>(fallback) : static_cast<int>(v);
}

}  // namespace

std::string DefaultLineFolder() {
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules ask.
  const char* state = std::getenv("XDG_STATE_HOME");
  // XDG_STATE_HOME=/var/st gives /var/st/velmor. Otherwise HOME=/home/u gives
  // /home/u/.local/state/velmor. With neither, "" means nothing is kept.
  if (state && *state == '/') return std::string(state) + "/velmor";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/state/velmor";
  return "";
}

std::string LastScanPath(const std::string& folder, int port_index) {
  return folder.empty() ? "" : folder + "/" + ScanFileName(port_index);
}

std::vector<ListedSensor> ListedSensors(const connection::ScanResult& result) {
  std::vector<ListedSensor> list;
  // Colliding sensors, sensors of device type 0 and sensors with an incomplete identity are left
  // out.
  for (const connection::ScannedSensor& s : result.sensors)
    if (!s.collision && s.device_type != 0 && !s.identity_incomplete)
      list.push_back({s.address, s.serial_number, s.device_type, s.device_name});
  return list;
}

bool RememberScan(const std::string& folder, int port_index, const std::string& scan_json,
                  std::string& error) {
  const std::string path = LastScanPath(folder, port_index);
  // With no folder, the scan is just not kept; that is not an error.
  if (path.empty()) return true;  // nowhere to keep it
  return WriteText(path, scan_json, error);
}

std::optional<std::vector<ListedSensor>> ParseScanJson(const std::string& text,
                                                       std::string& error) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("sensors") ||
      !doc["sensors"].is_array()) {
    error = "not a scan's list";
    return std::nullopt;
  }
  std::vector<ListedSensor> list;
  for (const nlohmann::json& s : doc["sensors"]) {
    const nlohmann::json* status = Field(s, "status");
    // Only entries with status "ok", an address in the Modbus slave range and a nonzero device
    // type are listed; the others are skipped without a message.
    if (!status || *status != "ok") continue;
    const int a = IntegerField(s, "address");
    const int type = IntegerField(s, "device_type");
    if (a < connection::kFirstModbusSlave || a > connection::kLastModbusSlave || type == 0)
      continue;
    ListedSensor l{a, IntegerField(s, "serial_number"), type, ""};
    const nlohmann::json* name = Field(s, "device_name");
    if (name && name->is_string()) l.device_name = name->get<std::string>();
    list.push_back(l);
  }
  // Sorted by address, so a batch runs in address order whatever the file's order.
  std::sort(list.begin(), list.end(),
            [](const ListedSensor& a, const ListedSensor& b) { return a.address < b.address; });
  return list;
}

std::optional<std::vector<ListedSensor>> RememberedScan(const std::string& folder, int port_index,
                                                        std::string& error) {
  const std::string path = LastScanPath(folder, port_index);
  const auto doc = ReadScanFile(path, error);
  if (!doc) return std::nullopt;
  // The document is dumped and parsed again, so one filter in ParseScanJson serves both the file
  // and scan text. Its error is replaced with one naming the file.
  auto list = ParseScanJson(doc->dump(), error);
  if (!list) error = "the last scan in " + path + " cannot be read: scan the line again";
  return list;
}

bool MoveRememberedSensor(const std::string& folder, int port_index, int old_address,
                          int new_address, std::string& error) {
  const std::string path = LastScanPath(folder, port_index);
  auto doc = ReadScanFile(path, error);
  if (!doc) return false;
  nlohmann::json& sensors = (*doc)["sensors"];
  // Every entry at OLD is moved. The stable sort restores address order and keeps equal addresses
  // in file order, and the file is written back indented.
  for (nlohmann::json& s : sensors)
    if (IntegerField(s, "address") == old_address) s["address"] = new_address;
  std::stable_sort(sensors.begin(), sensors.end(),
                   [](const nlohmann::json& a, const nlohmann::json& b) {
                     return IntegerField(a, "address") < IntegerField(b, "address");
                   });
  return WriteText(path, doc->dump(2) + "\n", error);
}

}  // namespace app
