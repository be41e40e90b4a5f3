#include "connection/connection_choices.h"

#include <cstdio>
#include <fstream>

namespace connection {

namespace {

constexpr char kBluetoothAddress[] = "bluetooth.address";
constexpr char kBluetoothName[] = "bluetooth.name";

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
  std::ifstream in(path);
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
  const std::string aside = path + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    out << "# The serial device behind each COM name, and the last Bluetooth sensor chosen.\n";
    for (int i = 0; i < kComSlots; ++i)
      if (!c.com_device[i].empty())
        out << "COM" << i + 1 << '=' << OneLine(c.com_device[i]) << '\n';
    if (c.bluetooth_address != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%012llx",
                    static_cast<unsigned long long>(c.bluetooth_address & 0xFFFFFFFFFFFFull));
      out << kBluetoothAddress << '=' << hex << '\n';
      out << kBluetoothName << '=' << OneLine(c.bluetooth_name) << '\n';
    }
    out.flush();
    if (!out) {
      std::remove(aside.c_str());
      return false;
    }
  }
  return std::rename(aside.c_str(), path.c_str()) == 0;
}

void ApplyPortAssignments(const ConnectionChoices& c, platform::PortMap& map) {
  for (int i = 0; i < kComSlots; ++i) map.SetAssignment(i + 1, c.com_device[i]);
}

}  // namespace connection
