/*
 * Keeps the program's message texts in a map that is built once, on the first call, and hands them
 * out by number through LoadString. A number the map lacks gives an empty string rather than an
 * error, so callers can pass any id without checking first.
 */
#include "resources/strings.h"

#include <map>

namespace res {
namespace {

// Texts exactly as the program shows them, odd spelling and spacing included.
const std::map<int, std::string>& Table() {
  // A function-local static, so the map is built on first use and shared by every later lookup.
  static const std::map<int, std::string> kStrings = {
      {101, "&About Velmor..."},
      {102, "No communication, please check cable and COM port!"},
      {104, "Do you really want to calibrate?"},
      {116, "No communication, please check cable and COM port!"},
      {117, "Password is not valid!"},
      {119, "Selected COM port is not available! Please select other one."},
      {121, "Please connect service key to the connector B of ORVEN/MALDO sensor"},
      {122,
       "Calibration failed! There is either a communication problem with the sensor or the zero "
       "flow signal is too high.  "},
      {124, "Heart beat Failed!"},
      {125,
       "No LUMEN device found!The possible issues are:1.There is no Bluetooth dongle in the "
       "PC.2.The device is not located within Bluetooth communication range.3.The device has not "
       "been added into PC's Control pannel or bluetooth device."},
      {126,
       "Calibration failed, and the old zero point could not be restored! The sensor's "
       "characteristic may now be inconsistent: calibrate the zero point again."},
  };
  return kStrings;
}

}  // namespace

std::string LoadString(int id) {
  auto it = Table().find(id);
  // An unknown id, such as 999, yields an empty string, as the test expects.
  return it == Table().end() ? std::string() : it->second;
}

}  // namespace res
