/*
 * Lists the sensors on the line named by the stored communication settings. RunScanCommand reads
 * the mode and channel parameters from the state folder. A HART channel goes to the polling
 * search. A Modbus channel goes to ScanModbusLine over the requested address range, with the
 * stored line setting and, on request, every other setting after it. Each sensor found becomes one
 * text line on out, with a summary on err. The result can also be written as CSV or JSON, and the
 * JSON form is what RememberScan keeps in the line folder.
 */
#include "app/scan_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>

#include "app/command_connection.h"
#include "app/line_list.h"
#include "app/system_info_format.h"
#include "connection/hart_search.h"
#include "connection/properties_dlg.h"
#include "connection/search_result_text.h"
#include "platform/files.h"
#include "platform/sensor_text.h"
#include "recording/count_text.h"
#include "recording/csv_text.h"
#include "state/state_files.h"
#include "transport/transport.h"

namespace app {
namespace {

// This table is indexed by the stored parity index, and LineSettingText guards that index before
// using it.
constexpr const char* kParityTexts[] = {"8,E,1", "8,O,1", "8,N,2", "8,N,1"};
constexpr char kCollisionText[] =
    "two or more sensors answer at this address (their replies garble each other)";

// Firmware is held as a whole number of tenths: 23 reads as "2.3" and 105 as "10.5".
std::string FirmwareText(int version) {
  return std::to_string(version / 10) + "." + std::to_string(version % 10);
}

// The known board name for this device type and identifier comes first. An unknown board falls
// back to its identifier as four hex digits, so 42 becomes "0x002A".
std::string ModuleText(const connection::ScannedSensor& s) {
  const std::string name = OptionBoardName(s.device_type, s.option_identifier);
  if (!name.empty()) return name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", s.option_identifier);
  return hex;
}

// Any status other than kOk counts as a failure, and the caller reports only the path.
bool WriteText(const std::string& path, const std::string& text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return platform::ReplaceRegularFile(path, bytes) == platform::FileStatus::kOk;
}

// The HART line: the 16-address search of Properties, a line per sensor with the long address
// its command 0 gave.
int ScanHartLine(const CommParameters& params, const Options& options, AppContext& context,
                 ui::HeadlessToolkit& toolkit, std::ostream& out, std::ostream& err) {
  // The CSV and JSON formats describe Modbus results only, so on a HART channel they are refused
  // before the port is touched.
  if (!options.scan_csv.empty() || !options.scan_json.empty()) {
    err << "velmor: --csv and --json list a Modbus line; the HART line is listed on standard "
           "output\n";
    return 1;
  }
  std::vector<connection::HartSensor> found;
  const bool any = connection::SearchHartSensors(context.device, params.port_index,
                                                 params.hart_preambles, found);
  // Messages the toolkit collected during the search are written first, each flattened by OneLine.
  for (const std::string& m : toolkit.MessageTexts()) err << "velmor: " << OneLine(m) << "\n";
  for (const connection::HartSensor& s : found)
    out << "Polling address " << int{s.polling_address} << ": long address "
        << connection::LongAddressText(s) << "\n";
  err << "velmor: " << recording::CountText(static_cast<int>(found.size()), "sensor", "sensors")
      << " on the HART line of COM" << params.port_index + 1 << ", polling addresses 0 to "
      << connection::kMaxHartPollingAddress << "\n";
  // The exit status follows what the search returned, not the number of entries in found.
  return any ? 0 : 1;
}

}  // namespace

std::string LineSettingText(const connection::LineSetting& setting) {
  // The baud rate is always shown, but parity only for an index from 0 to 3. A rate of 9600 with
  // index 5 gives "9600 baud, ?".
  const bool known = setting.parity_index >= 0 && setting.parity_index < 4;
  return std::to_string(setting.baud_rate) + " baud, " +
         (known ? kParityTexts[setting.parity_index] : "?");
}

std::string ScannedSensorLine(const connection::ScannedSensor& s) {
  const std::string address = "Address " + std::to_string(s.address) + ": ";
  // Garbled replies identify no sensor, so a collision line shows only the address and the advice.
  if (s.collision)
    return address + "collision: " + kCollisionText + "; " + connection::kCollisionAdvice;
  // Device type 0 marks a sensor that answered but is not supported, so only its firmware is
  // shown.
  if (s.device_type == 0)
    return address + "a device this program does not support (firmware " +
           FirmwareText(s.firmware_version) + ")";
  std::string line = address + "type " + std::to_string(s.device_type) + ", S/N " +
                     std::to_string(s.serial_number) + ", \"" +
                     platform::SensorText(s.device_name) + "\", firmware " +
                     FirmwareText(s.firmware_version) + ", " + ModuleText(s);
  if (s.identity_incomplete) line += " (not every field could be read)";
  return line;
}

// Writes a header and then one record per sensor. Collision rows leave every column after Status
// empty. Unsupported rows keep the name and firmware but blank the type, serial number and module.
std::string ScanCsv(const connection::ScanResult& result) {
  std::string text = recording::CsvRecord({"Address", "Status", "Device type", "Serial number",
                                           "Device name", "Firmware", "Option module"});
  for (const connection::ScannedSensor& s : result.sensors) {
    if (s.collision) {
      text += recording::CsvRecord({std::to_string(s.address), "collision", "", "", "", "", ""});
      continue;
    }
    const bool supported = s.device_type != 0;
    text += recording::CsvRecord(
        {std::to_string(s.address),
         !supported              ? "unsupported"
         : s.identity_incomplete ? "incomplete"
                                 : "ok",
         supported ? std::to_string(s.device_type) : "",
         supported ? std::to_string(s.serial_number) : "", platform::SensorText(s.device_name),
         FirmwareText(s.firmware_version), supported ? ModuleText(s) : ""});
  }
  return text;
}

// ordered_json keeps insertion order, so every sensor's fields appear in the same order. The baud
// rate is kept as a number beside the readable setting text.
std::string ScanJson(const connection::ScanResult& result) {
  nlohmann::ordered_json sensors = nlohmann::ordered_json::array();
  for (const connection::ScannedSensor& s : result.sensors) {
    nlohmann::ordered_json j;
    j["address"] = s.address;
    if (s.collision) {
      j["status"] = "collision";
      j["advice"] = connection::kCollisionAdvice;
    } else {
      j["status"] = s.device_type == 0      ? "unsupported"
                    : s.identity_incomplete ? "incomplete"
                                            : "ok";
      j["device_type"] = s.device_type;
      j["serial_number"] = s.serial_number;
      j["device_name"] = platform::SensorText(s.device_name);
      j["firmware"] = FirmwareText(s.firmware_version);
      j["option_module"] = ModuleText(s);
      j["option_identifier"] = s.option_identifier;
    }
    sensors.push_back(std::move(j));
  }
  nlohmann::ordered_json doc;
  doc["baud_rate"] = result.setting.baud_rate;
  doc["setting"] = LineSettingText(result.setting);
  doc["sensors"] = std::move(sensors);
  return doc.dump(2) + "\n";
}

// The stored setting is tried alone or, with scan_all_settings, first. The other settings from
// AllModbusLineSettings follow it, except the pair equal to the stored one, so that pair is not
// tried twice.
connection::ScanRequest StoredLineScan(const CommParameters& params, const Options& options) {
  connection::ScanRequest request;
  request.port_index = params.port_index;
  request.first = options.scan_first;
  request.last = options.scan_last;
  const connection::LineSetting stored{connection::BaudRateOfIndex(params.baud_index),
                                       params.parity_index};
  request.settings = {stored};
  if (options.scan_all_settings) {
    // The stored setting first: the likeliest; then every other the module offers.
    for (const connection::LineSetting& s : connection::AllModbusLineSettings())
      if (s.baud_rate != stored.baud_rate || s.parity_index != stored.parity_index)
        request.settings.push_back(s);
  }
  return request;
}

int RunScanCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                   std::ostream& out, std::ostream& err) {
  const std::string folder = context.state_folder + "/";
  // Both reads are optional. A missing mode or parameters, or a mode that is neither HART nor
  // Modbus, ends at the error below.
  const auto mode = ReadCommunicationMode(folder + kCommunicationModeIni);
  const auto params = ReadCommParameters(folder + kCommParameterIni);
  if (mode && transport::ChannelOfNumber(*mode) == transport::kModeHart && params)
    return ScanHartLine(*params, options, context, toolkit, out, err);
  if (!mode || transport::ChannelOfNumber(*mode) != transport::kModeModbus || !params) {
    err << "velmor: no Modbus channel stored: choose Modbus, its port, baud rate and parity (or "
           "HART and its port) with Properties in the program's window first\n";
    return 1;
  }
  const connection::ScanRequest request = StoredLineScan(*params, options);
  const connection::ScanResult result = connection::ScanModbusLine(context.device, request);
  const std::string port = "COM" + std::to_string(params->port_index + 1);
  if (!result.port_opened) {
    for (const auto& m : toolkit.MessageTexts()) err << "velmor: " << OneLine(m) << "\n";
    err << "velmor: " << port << " could not be opened for the scan\n";
    return 1;
  }
  for (const connection::ScannedSensor& s : result.sensors) out << ScannedSensorLine(s) << "\n";
  int sensors = 0;
  // Collisions are left out of the count, since no single sensor can be named at those addresses.
  for (const connection::ScannedSensor& s : result.sensors) sensors += s.collision ? 0 : 1;
  err << "velmor: " << recording::CountText(sensors, "sensor", "sensors") << " on " << port
      << " at " << LineSettingText(result.setting) << ", addresses " << request.first << " to "
      << request.last << (result.stopped ? " (interrupted)" : "") << "\n";
  std::string kept_error;
  // Only a scan that ran to its end is remembered, so an interrupted one never replaces the kept
  // list for this port. A failure to keep it is reported but leaves the exit status alone.
  if (!result.stopped &&
      !RememberScan(context.line_folder, params->port_index, ScanJson(result), kept_error))
    err << "velmor: " << kept_error << "\n";
  // When both options are given, --csv is written and --json is ignored.
  const std::string& file = options.scan_csv.empty() ? options.scan_json : options.scan_csv;
  if (!file.empty() &&
      !WriteText(file, options.scan_csv.empty() ? ScanJson(result) : ScanCsv(result))) {
    err << "velmor: cannot write " << file << "\n";
    return 1;
  }
  // Exit 0 needs at least one sensor found and a scan that was not stopped. A failed file write
  // has already returned 1 above.
  return result.found() && !result.stopped ? 0 : 1;
}

}  // namespace app
