/*
 * Builds the lines of the search result list. For a Bluetooth sensor whose name has the module
 * form, the line splits the name into the device name and the serial number and adds the address;
 * any other name is shown whole with the address. HART lines give the polling address, with the
 * long address when it is known. Joined drops empty parts, so a sensor without a name shows no
 * empty field.
 */
#include "connection/search_result_text.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace connection {
namespace {

// A sensor's Bluetooth module is named "LUMEN_", the eight digits of the serial number and the
// device name.
constexpr char kModulePrefix[] = "LUMEN_";
// sizeof counts the terminating NUL, so this is 6.
constexpr size_t kModulePrefixLength = sizeof kModulePrefix - 1;
constexpr size_t kSerialDigits = 8;

// {"", "00:1A:7D:DA:71:13"} gives just the address, with no leading ", ".
std::string Joined(const std::vector<std::string>& parts) {
  std::string line;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!line.empty()) line += ", ";
    line += p;
  }
  return line;
}

}  // namespace

std::string BluetoothAddressText(uint64_t address) {
  // 17 characters of six pairs and five colons, plus the NUL.
  char text[18];
  std::snprintf(
      text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X",
      static_cast<unsigned>((address >> 40) & 0xFF), static_cast<unsigned>((address >> 32) & 0xFF),
      static_cast<unsigned>((address >> 24) & 0xFF), static_cast<unsigned>((address >> 16) & 0xFF),
      static_cast<unsigned>((address >> 8) & 0xFF), static_cast<unsigned>(address & 0xFF));
  return text;
}

std::string BluetoothResultLine(const BluetoothSensor& sensor, const std::string& code_page) {
  const std::string whole = NameEntryText(sensor.name, code_page);
  // On a name shorter than the prefix, compare simply differs; the size check ensures that all
  // eight digit positions exist before the loop reads them.
  bool module_name = whole.compare(0, kModulePrefixLength, kModulePrefix) == 0 &&
                     whole.size() >= kModulePrefixLength + kSerialDigits;
  // All eight characters must be digits: "LUMEN_2305A234" fails at the fifth and is shown whole.
  for (size_t i = 0; module_name && i < kSerialDigits; ++i) {
    module_name = std::isdigit(static_cast<unsigned char>(whole[kModulePrefixLength + i])) != 0;
  }
  const std::string address = BluetoothAddressText(sensor.address);
  if (!module_name) return Joined({whole, address});
  return Joined({NameEntryShortText(sensor.name, code_page),
                 "S/N " + whole.substr(kModulePrefixLength, kSerialDigits), address});
}

std::string HartResultLine(uint8_t polling_address) {
  return "SlaveAddress" + std::to_string(polling_address);
}

std::string LongAddressText(const HartSensor& sensor) {
  // Ten hex digits plus the NUL.
  char hex[11];
  const uint8_t* a = sensor.long_address;
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4]);
  return hex;
}

std::string HartResultLine(const HartSensor& sensor) {
  return HartResultLine(sensor.polling_address) + ", long address " + LongAddressText(sensor);
}

}  // namespace connection
