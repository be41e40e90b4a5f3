#pragma once
// Restoring a settings file onto the connected sensor: refused for another device type or option
// module; another serial number is asked about (cloning a configuration is allowed); only the
// areas that differ are written, one after the other through the areas' own writes, each
// journaled in the service history before its first byte goes out; the first failure ends it.
// An area the sensor has and the file lacks is left as it is and named: the restore is then
// incomplete, never a success, even when nothing else differs.
#include <functional>
#include <string>
#include <vector>

#include "configuration/settings_document.h"
#include "history/journal.h"

namespace configuration {

enum class RestoreStatus {
  kRefused,      // wrong device type or option module, or a file that does not fit; nothing sent
  kCancelled,    // the user said no
  kNothingToDo,  // the sensor already holds the file's settings
  kWritten,      // every area that differed was written
  kFailed,       // reading the sensor failed, an area's write did, or an area that differs was
                 // not written (not in the file, not on this channel; see written/not_written)
};

struct RestoreResult {
  RestoreStatus status = RestoreStatus::kFailed;
  std::string message;               // for the user, whole sentences
  std::vector<std::string> written;  // areas written completely
  // Areas that differ and were not (completely) written; one that was not tried has its reason:
  // "display (not in the file)".
  std::vector<std::string> not_written;
};

struct RestoreRequest {
  SensorLink& link;
  history::SensorIdentity sensor;  // the connected sensor
  std::string channel;             // as the history names it
  history::Journal* journal = nullptr;
  // Asks the user a yes/no question; true for yes.
  std::function<bool(const std::string& question)> ask;
  // A clone onto a sensor of a line: the bus settings (its slave address) are each sensor's own
  // and are left out, neither written nor counted as a difference.
  bool keep_bus_settings = false;
};

RestoreResult Restore(RestoreRequest& request, const SettingsDocument& file);

// "device type 4 (main model)", for messages.
std::string DeviceTypeText(int device_type);

}  // namespace configuration
