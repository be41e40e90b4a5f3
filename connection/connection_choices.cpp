#include "connection/connection_choices.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/files.h"

namespace connection {

namespace {

constexpr char kBluetoothAddress[] = "bluetooth.address";
constexpr char kBluetoothName[] = "bluetooth.name";
// Nine device paths and a Bluetooth sensor take a few hundred bytes; more is not read.
constexpr size_t kLargestFile = 64 * 1024;

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A value is one line: line breaks in a device name would start a new key.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

ConnectionChoices ReadConnectionChoices(const std::string& path) {
  ConnectionChoices c;
  std::vector<uint8_t> bytes;
  // A FIFO or a link in the file's place gives no choices (the start names it), never a wait.
  if (platform::ReadRegularFile(path, kLargestFile, bytes) != platform::FileStatus::kOk) return c;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, eq));
    const std::string value = Trimmed(line.substr(eq + 1));
    if (int n = platform::PortMap::ComNumber(key); n != 0) {
      c.com_device[n - 1] = value;
    } else if (key == kBluetoothAddress) {
      unsigned long long a = 0;
      char rest = 0;
      if (std::sscanf(value.c_str(), "%12llx%c", &a, &rest) == 1) c.bluetooth_address = a;
    } else if (key == kBluetoothName) {
      c.bluetooth_name = value;
    }
  }
  return c;
}

bool WriteConnectionChoices(const std::string& path, const ConnectionChoices& c) {
  std::string out =
      "# The serial device behind each COM name, and the last Bluetooth sensor chosen.\n";
  for (int i = 0; i < kComSlots; ++i)
    if (!c.com_device[i].empty())
      out += "COM" + std::to_string(i + 1) + '=' + OneLine(c.com_device[i]) + '\n';
  if (c.bluetooth_address != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%012llx",
                  static_cast<unsigned long long>(c.bluetooth_address & 0xFFFFFFFFFFFFull));
    out += std::string(kBluetoothAddress) + '=' + hex + '\n';
    out += std::string(kBluetoothName) + '=' + OneLine(c.bluetooth_name) + '\n';
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  return platform::ReplaceRegularFile(path, bytes) == platform::FileStatus::kOk;
}

void ApplyPortAssignments(const ConnectionChoices& c, platform::PortMap& map) {
  for (int i = 0; i < kComSlots; ++i) map.SetAssignment(i + 1, c.com_device[i]);
}

}  // namespace connection
