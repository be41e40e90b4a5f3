/*
 * Restores a settings file onto the connected sensor in fixed stages: identity checks, a full read
 * of the sensor, a comparison, one confirmation, then area-by-area writes. Each stage can end the
 * restore with its own status and a message for the user, and nothing is written before the
 * confirmation. Each area's write is journaled through the area-journal helpers. The loop stops at
 * the first area whose report is not ok.
 */
#include "configuration/restore.h"

#include <algorithm>
#include <cstdio>

#include "configuration/area_journal.h"
#include "configuration/compare.h"
#include "device/device_type.h"
#include "device/result_codes.h"
#include "transport/transport.h"

namespace configuration {

namespace {

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text.empty() ? "none" : text;
}

std::string OptionText(uint16_t option) {
  char text[32];
  // %04x prints the option identifier as four hex digits: 0x1a2 gives "option module 01a2".
  std::snprintf(text, sizeof text, "option module %04x", option);
  return text;
}

const AreaSnapshot* FindArea(const std::vector<AreaSnapshot>& areas, const std::string& name) {
  for (const AreaSnapshot& a : areas)
    if (a.name == name) return &a;
  return nullptr;
}

// The areas the sensor has and the file lacks, as a sentence for the head of a message.
std::string LackingText(const std::vector<std::string>& missing) {
  if (missing.empty()) return "";
  if (missing.size() == 1)
    return "The file has no " + missing[0] + " area: the sensor's " + missing[0] +
           " settings were left as they are.\n";
  return "The file has no " + Join(missing) +
         " areas: the sensor's settings there were left as they are.\n";
}

}  // namespace

std::string DeviceTypeText(int device_type) {
  switch (device_type) {
    case device::kDeviceTypeMain:
      return "device type 4 (main model)";
    case device::kDeviceTypeSecond:
      return "device type 5 (second model)";
    case device::kDeviceTypeStructured:
      return "device type 6 (structured model)";
    default:
      return "device type " + std::to_string(device_type);
  }
}

RestoreResult Restore(RestoreRequest& request, const SettingsDocument& file) {
  RestoreResult result;
  const history::SensorIdentity& now = request.sensor;
  // A mismatched device type or option module refuses outright, without asking and before anything
  // is read from the sensor.
  if (file.sensor.device_type != now.device_type) {
    result.status = RestoreStatus::kRefused;
    result.message = "The file holds the settings of a sensor of " +
                     DeviceTypeText(file.sensor.device_type) + "; the connected sensor is of " +
                     DeviceTypeText(now.device_type) + ". Nothing was written.";
    return result;
  }
  if (file.sensor.option_identifier != now.option_identifier) {
    result.status = RestoreStatus::kRefused;
    result.message = "The file holds the settings of a sensor with " +
                     OptionText(file.sensor.option_identifier) + "; the connected sensor has " +
                     OptionText(now.option_identifier) + ". Nothing was written.";
    return result;
  }
  // A different serial number alone is not refused: the user is asked, and only a no cancels the
  // restore.
  if (file.sensor.serial_number != now.serial_number &&
      !request.ask("The file was saved from the sensor with serial number " +
                   std::to_string(file.sensor.serial_number) +
                   "; the connected sensor has serial number " + std::to_string(now.serial_number) +
                   ".\nRestore its settings onto this sensor?")) {
    result.status = RestoreStatus::kCancelled;
    result.message = "Restore cancelled: the serial numbers differ. Nothing was written.";
    return result;
  }

  std::vector<AreaSnapshot> sensor;
  std::string failed_area;
  // Reads every area the sensor has on this channel. A failure ends the restore before any write,
  // naming either the area that failed or the stop request on the transport.
  if (const auto rc = ReadAllAreas(request.link, sensor, failed_area); rc != device::kOk) {
    result.status = RestoreStatus::kFailed;
    result.message = transport::StopRequested(request.link.device.transport)
                         ? "The program was asked to end while reading the sensor. Nothing was "
                           "written."
                         : "Reading the sensor's " + failed_area + " settings failed (code " +
                               std::to_string(device::Code(rc)) + "). Nothing was written.";
    return result;
  }
  const std::vector<Difference> differences =
      Compare(file.areas, sensor, request.link.device.code_page);
  std::vector<std::string> to_write;
  std::vector<std::string> missing;  // areas the sensor has and the file lacks
  std::vector<std::string> cannot;
  // Each differing area goes to one place. It is skipped silently (bus settings kept on request),
  // or listed as unwritable with a reason, or queued to be written. An area lacking from the file
  // lands in both missing and cannot: it leads the message and also appears among the areas not
  // written.
  for (const std::string& area : AreasThatDiffer(differences)) {
    if (area == kAreaBus && request.keep_bus_settings) continue;
    if (!FindArea(file.areas, area)) {
      // Left as it is on the sensor; the file does not say what it should hold.
      missing.push_back(area);
      cannot.push_back(area + " (not in the file)");
      continue;
    }
    if (!FindArea(sensor, area)) {
      cannot.push_back(area + " (not reachable on this channel)");
      continue;
    }
    // Writing the bus settings over the bus itself would cut the line the restore runs on.
    if (area == kAreaBus && request.link.channel == transport::kModeModbus) {
      cannot.push_back(area + " (not over the Modbus line itself: use the service kit)");
      continue;
    }
    to_write.push_back(area);
  }
  // Nothing to do only when no area differs, or when the only difference is in a kept bus area.
  if (to_write.empty() && cannot.empty()) {
    result.status = RestoreStatus::kNothingToDo;
    result.message = "The sensor already holds the file's settings. Nothing was written.";
    return result;
  }
  const std::string lacking = LackingText(missing);
  // When every differing area is unwritable, the result is a failure, not "nothing to do", so a
  // file lacking an area is never reported as restored.
  if (to_write.empty()) {
    result.status = RestoreStatus::kFailed;
    result.not_written = cannot;
    result.message = lacking + "Nothing was written.\nNot written: " + Join(cannot) + ".";
    return result;
  }
  // The question shows only the differences of the areas about to be written; the unwritable ones
  // are named after them.
  std::vector<Difference> changes;
  for (const Difference& d : differences) {
    if (std::find(to_write.begin(), to_write.end(), d.area) != to_write.end()) changes.push_back(d);
  }
  if (!request.ask("These settings will change:\n" +
                   DifferencesText(changes, DifferencesFor::kRestore) +
                   (cannot.empty() ? "" : "Left as they are: " + Join(cannot) + ".\n") +
                   "\nWrite the areas " + Join(to_write) + " now?")) {
    result.status = RestoreStatus::kCancelled;
    result.message = "Restore cancelled. Nothing was written.";
    result.not_written = to_write;
    return result;
  }

  const history::JournalTarget journal{request.journal, now, request.channel,
                                       request.link.device.code_page};
  std::string failure;
  for (size_t i = 0; i < to_write.size(); ++i) {
    const std::string& area = to_write[i];
    // Both lookups find their area, because every name in to_write passed the FindArea checks on
    // both sides above.
    const AreaSnapshot& after = *FindArea(file.areas, area);
    const AreaSnapshot& before = *FindArea(sensor, area);
    if (request.link.on_area)
      request.link.on_area(area, true, static_cast<int>(i) + 1, static_cast<int>(to_write.size()));
    int64_t id = 0;
    const device::WriteReport report =
        WriteArea(request.link, after, [&] { id = BeginAreaEntry(journal, before, after); });
    const int step = report.FirstFailedStep();
    CompleteAreaEntry(journal, id, report, "restore");
    if (!report.ok()) {
      failure = (report.interrupted ? "The program was asked to end: writing the " + area +
                                          " settings stopped at step " + std::to_string(step) +
                                          " (" + report.Summary() + ")."
                                    : "Writing the " + area + " settings failed at step " +
                                          std::to_string(step) + " (" + report.Summary() + ").");
      // The failed area and every area after it count as not written. With to_write {flow,
      // display, bus} and display failing at i = 1, not_written becomes {display, bus}.
      result.not_written.assign(to_write.begin() + static_cast<long>(i), to_write.end());
      break;
    }
    result.written.push_back(area);
  }
  // Areas that were never tried follow the ones the failure cut off, each with its reason
  // attached.
  for (const std::string& c : cannot) result.not_written.push_back(c);
  // kWritten needs both no write failure and no unwritable area. Whenever either happened, the
  // lacking-area sentence, if any, leads the message.
  result.status =
      failure.empty() && cannot.empty() ? RestoreStatus::kWritten : RestoreStatus::kFailed;
  result.message = !failure.empty() ? lacking + failure
                   : cannot.empty() ? "Restore finished."
                                    : lacking + "Restore finished, but not every area was written.";
  result.message +=
      "\nWritten: " + Join(result.written) + ".\nNot written: " + Join(result.not_written) + ".";
  return result;
}

}  // namespace configuration
