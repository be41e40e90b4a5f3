/*
 * Turns velmor-sim's command line into SimOptions. ParseSimOptions walks argv. It passes each
 * --sensor text through ParseSensorSetup and then ExpandSlaveRange, and each --tcp text through
 * ParseTcpSetup. Afterwards it adds the default sensor and points the lines and the Bluetooth
 * socket at the default folder when they were not given. The helpers check number ranges,
 * whole-text reals, comma lists, escaped names and slave ranges. Every parser reports failure by
 * returning false with a message in error.
 */
#include "sim/process/sim_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "device/memory_map.h"
#include "platform/bluetooth_sim.h"
#include "platform/port_map.h"
#include "platform/virtual_sensor_folder.h"
#include "sim/model/sensor_model.h"

namespace sim {

namespace {

// strtoll with base 0 accepts decimal, "0x" hexadecimal and leading-zero octal, so "0x8001" is
// 32769 and "010" is 8. The whole text must be consumed, so "12ms" fails, and the value must lie
// within lo to hi.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Only checks that the whole text is a number; callers check the range.
bool ParseReal(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0';
}

// getline drops an empty last part: "a,b," gives {"a","b"}, but "a,,b" gives {"a","","b"}, and ""
// gives no parts at all.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// A name's bytes: the text as it is, but "\xHH" is the byte HH and "\\" a backslash, so that a
// name of any bytes (another code page, an erased name) can be given on a command line.
bool UnescapeBytes(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // "\\" is one backslash; any other backslash must begin a complete \xHH.
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    // i + 3 must lie inside the text. A backslash near the end, or one not followed by x and two
    // hex digits, fails the whole name.
    if (i + 3 >= text.size() || text[i + 1] != 'x' ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 3])))
      return false;
    // In "K\xFChler" the escape at index 1 gives the byte 0xFC. i moves to the last hex digit, and
    // the loop's ++i then reaches 'h'.
    out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
    i += 3;
  }
  return true;
}

bool ParseSlaveRange(const std::string& text, int& first, int& last) {
  const size_t dash = text.find('-');
  long long a = 0, b = 0;
  // The upper bound must be at least the lower one, and both within 1 to 247. So "3-5" gives 3 and
  // 5, "7-7" gives one address, and "5-3" and "0-4" fail.
  if (dash == std::string::npos || !ParseNumber(text.substr(0, dash), 1, 247, a) ||
      !ParseNumber(text.substr(dash + 1), a, 247, b))
    return false;
  first = static_cast<int>(a);
  last = static_cast<int>(b);
  return true;
}

}  // namespace

std::vector<SensorSetup> ExpandSlaveRange(const SensorSetup& setup) {
  // slaves_first 0 means the setup has no range.
  if (setup.slaves_first == 0) return {setup};
  constexpr size_t kNameMax = 15;
  const std::string base = setup.config.device_name.empty() ? "Sensor" : setup.config.device_name;
  uint32_t first_serial = setup.config.serial_number;
  // Serial 0 stands for the type's default, which is read from a model built from the same config.
  if (first_serial == 0) {
    SensorModel model = MakeSensor(setup.config);
    first_serial = CellU32(model, device::param::kSerialNumber);
  }
  std::vector<SensorSetup> all;
  for (int a = setup.slaves_first; a <= setup.slaves_last; ++a) {
    SensorSetup one = setup;
    // The copies carry no range, so expanding one of them again returns it unchanged.
    one.slaves_first = one.slaves_last = 0;
    one.config.modbus_slave = static_cast<uint8_t>(a);
    // Serials count up by the address offset: slaves=3-5,serial=100 gives 100, 101 and 102 at
    // addresses 3, 4 and 5.
    one.config.serial_number = first_serial + static_cast<uint32_t>(a - setup.slaves_first);
    const std::string number = " " + std::to_string(a);
    // The base is cut so that name and number fit in 15 bytes, the same limit ParseSensorSetup
    // puts on name=. "Sensor" at address 12 gives "Sensor 12"; a 15-byte name at address 100 keeps
    // 11 bytes plus " 100".
    one.config.device_name = base.substr(0, kNameMax - number.size()) + number;
    all.push_back(std::move(one));
  }
  return all;
}

const char* SimUsageText() {
  return "Usage: velmor-sim [--port-dir DIR] [--bt-socket PATH] [--log] [--answer-ms N]\n"
         "                  [--sensor SENSOR]... [--tcp COMn=ADDRESS:PORT,MODE[,...]]...\n"
         "       velmor-sim --help | --version\n"
         "Serves virtual sensors on pseudo-terminals (published as DIR/COMn) and virtual\n"
         "Bluetooth devices on a local socket, until interrupted.\n"
         "SENSOR is a comma-separated list; the first item says where the sensor is:\n"
         "  kit=COMn      on the service kit's line        hart=COMn   on a HART modem line\n"
         "  modbus=COMn   on a Modbus RTU line              bt=ADDRESS  a Bluetooth device\n"
         "  (several hart= or modbus= sensors may share one COM line)\n"
         "then any of:\n"
         "  type=4|5|6  serial=N  name=TEXT  version=D.D  option=0x8001  seed=N\n"
         "  (in name=, \\xHH is the byte HH and \\\\ a backslash: name=K\\xFChler)\n"
         "  slave=N (Modbus slave address)   poll=N (HART polling address)\n"
         "  slaves=A-B (Modbus: one sensor at each address A to B, serial numbers counting up\n"
         "             from serial=N, names NAME A ... NAME B; two sensors at one slave\n"
         "             address both answer, and their replies garble each other)\n"
         "  velocity=M/S  reverse (flow against the standard direction)\n"
         "  echo (the HART modem echoes requests)   greeting (a service key greets the kit line)\n"
         "faults:\n"
         "  silent  delay=MS  refuse=HEX[+HEX...] (requests or structured bodies to refuse)\n"
         "  badsum  noise=N (bytes before each reply)  split=N (pieces per reply)\n"
         "  drop=N (Bluetooth: the link drops after every N replies)\n"
         "  mute=N (falls silent once its option module restarted N times)\n"
         "--tcp serves line COMn also on a TCP port of the loopback interface (127.0.0.1,\n"
         "  [::1]), as a serial device server: MODE raw (the bytes as on the line) or rfc2217\n"
         "  (Telnet COM port control), then latency=MS jitter=MS (added to what it sends)\n"
         "  and drop=N (the connection drops after every N replies).\n"
         "Without --sensor: --sensor kit=COM1,type=4.\n"
         "Without --port-dir or --bt-socket the lines and the socket go to the user's own\n"
         "folder $XDG_RUNTIME_DIR/velmor-sim (or /tmp/velmor-sim-UID), where velmor finds\n"
         "them when it is started without --port-dir and --bt-sim.\n";
}

bool ParseSensorSetup(const std::string& text, SensorSetup& out, std::string& error) {
  // Every field the text does not name keeps its default.
  out = SensorSetup{};
  // An empty text gives no items at all, which is caught just below.
  const std::vector<std::string> items = Split(text, ',');
  if (items.empty()) {
    error = "empty sensor description";
    return false;
  }
  bool option_given = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    // An item without '=' is all key with an empty value. The flags, such as reverse or silent,
    // require this, so "reverse=1" is refused.
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    long long n = 0;
    double x = 0;
    // Only the first item gives the place; a place key later in the list counts as an unknown
    // item.
    if (i == 0) {
      if (key == "bt") {
        out.place = Place::kBluetooth;
        if (!platform::ParseBtAddress(value, &out.bt_address)) {
          error = "bad Bluetooth address: " + value;
          return false;
        }
        continue;
      }
      if (key == "kit")
        out.place = Place::kServiceKit;
      else if (key == "hart")
        out.place = Place::kHart;
      else if (key == "modbus")
        out.place = Place::kModbus;
      else {
        error = "a sensor description begins with kit=, hart=, modbus= or bt=: " + item;
        return false;
      }
      const int com = platform::PortMap::ComNumber(value);
      if (com == 0) {
        error = "not a COM name (COM1 to COM9): " + value;
        return false;
      }
      // Stored in one spelling, so sensors that name the same line in different spellings end up
      // on one PtyLine.
      out.com_name = "COM" + std::to_string(com);
      continue;
    }
    // A known key whose value fails its check falls through to the last branch and is reported as
    // a bad item. A repeated key overwrites the earlier one, so "type=4,type=5" gives type 5.
    if (key == "type" && ParseNumber(value, 4, 6, n)) {
      out.config.device_type = static_cast<int>(n);
    } else if (key == "serial" && ParseNumber(value, 1, 99999999, n)) {
      out.config.serial_number = static_cast<uint32_t>(n);
    } else if (key == "name" && UnescapeBytes(value, out.config.device_name) &&
               !out.config.device_name.empty() && out.config.device_name.size() <= 15) {
    } else if (key == "version" && value.size() == 3 && value[1] == '.') {
      // Only the shape D.D was checked: "2.1" passes, "10.1" does not, and the characters beside
      // the dot are not examined.
      out.config.firmware_version = value;
    } else if (key == "option" && ParseNumber(value, 0, 0xFFFF, n)) {
      out.config.option_identifier = static_cast<int>(n);
      option_given = true;
    } else if (key == "seed" && ParseNumber(value, 0, INT64_MAX, n)) {
      out.config.seed = static_cast<uint64_t>(n);
    } else if (key == "slave" && ParseNumber(value, 1, 247, n)) {
      out.config.modbus_slave = static_cast<uint8_t>(n);
    } else if (key == "slaves" && ParseSlaveRange(value, out.slaves_first, out.slaves_last)) {
    } else if (key == "poll" && ParseNumber(value, 0, 15, n)) {
      out.config.hart_polling_address = static_cast<uint8_t>(n);
    } else if (key == "velocity" && ParseReal(value, x) && x >= 0 && x <= 200) {
      // Reached only for values from 0 to 200; NaN fails both comparisons above.
      out.config.process.nominal_velocity_ms = x;
    } else if (key == "reverse" && value.empty()) {
      out.config.process.reverse_flow = true;
    } else if (key == "echo" && value.empty()) {
      out.echo = true;
    } else if (key == "greeting" && value.empty()) {
      out.greeting = true;
    } else if (key == "silent" && value.empty()) {
      out.faults.silent = true;
    } else if (key == "delay" && ParseNumber(value, 0, 60000, n)) {
      out.faults.delay_ms = static_cast<uint32_t>(n);
    } else if (key == "refuse" && ParseRefusals(value, out.faults.refuse)) {
    } else if (key == "badsum" && value.empty()) {
      out.faults.bad_checksum = true;
    } else if (key == "noise" && ParseNumber(value, 0, 64, n)) {
      out.faults.noise_bytes = static_cast<int>(n);
    } else if (key == "split" && ParseNumber(value, 1, 64, n)) {
      out.faults.split_parts = static_cast<int>(n);
    } else if (key == "drop" && ParseNumber(value, 0, 1000000, n)) {
      out.faults.drop_link_after = static_cast<int>(n);
    } else if (key == "mute" && ParseNumber(value, 0, 1000000, n)) {
      out.faults.mute_after_restarts = static_cast<int>(n);
    } else {
      error = "unknown or bad item in sensor description: " + item;
      return false;
    }
  }
  // The channel needs its option module unless one was named.
  if (!option_given) {
    // An explicit option=0 keeps 0. Only a missing option= lets HART and Modbus sensors get their
    // module.
    if (out.place == Place::kHart) out.config.option_identifier = device::kOptionHart;
    if (out.place == Place::kModbus) out.config.option_identifier = device::kOptionModbus;
  }
  return true;
}

bool ParseTcpSetup(const std::string& text, TcpSetup& out, std::string& error) {
  out = TcpSetup{};
  // The usage message is filled in first, so every plain return false below reports it; success
  // clears it.
  error = "--tcp takes COMn=127.0.0.1:PORT,raw|rfc2217[,latency=MS][,jitter=MS][,drop=N], not \"" +
          text.substr(0, 80) + "\"";
  const std::vector<std::string> items = Split(text, ',');
  if (items.size() < 2) return false;
  const size_t eq = items[0].find('=');
  if (eq == std::string::npos) return false;
  out.com_name = items[0].substr(0, eq);
  if (platform::PortMap::ComNumber(out.com_name) == 0) return false;
  // Uppercased after the check, so it compares equal to the names ParseSensorSetup builds.
  for (char& c : out.com_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string place = items[0].substr(eq + 1);
  // The last colon separates the port, so "[::1]:5000" splits into "[::1]" and 5000.
  const size_t colon = place.rfind(':');
  long long n = 0;
  if (colon == std::string::npos || !ParseNumber(place.substr(colon + 1), 1, 65535, n))
    return false;
  out.port = static_cast<int>(n);
  out.address = place.substr(0, colon);
  // "[::1]" becomes "::1"; a bare "::1" before the port is accepted too.
  if (out.address.size() > 2 && out.address.front() == '[' && out.address.back() == ']')
    out.address = out.address.substr(1, out.address.size() - 2);
  in_addr v4;
  in6_addr v6;
  // Any IPv4 address whose first byte is 127 counts, but for IPv6 only ::1. Names such as
  // localhost fail inet_pton and are refused.
  const bool loopback =
      (inet_pton(AF_INET, out.address.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
      (inet_pton(AF_INET6, out.address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
  if (!loopback) {
    error = "--tcp serves on the loopback interface only (127.0.0.1 or [::1]), not \"" +
            out.address.substr(0, 64) + "\"";
    return false;
  }
  // The mode must be exactly the second item.
  if (items[1] == "rfc2217")
    out.rfc2217 = true;
  else if (items[1] != "raw")
    return false;
  for (size_t i = 2; i < items.size(); ++i) {
    const size_t e = items[i].find('=');
    const std::string key = items[i].substr(0, e);
    const std::string value = e == std::string::npos ? "" : items[i].substr(e + 1);
    if (key == "latency" && ParseNumber(value, 0, 10000, n))
      out.latency_ms = static_cast<uint32_t>(n);
    else if (key == "jitter" && ParseNumber(value, 0, 10000, n))
      out.jitter_ms = static_cast<uint32_t>(n);
    else if (key == "drop" && ParseNumber(value, 0, 1000000, n))
      out.drop_after = static_cast<int>(n);
    else
      return false;
  }
  error.clear();
  return true;
}

bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error,
                     const std::string& default_folder) {
  out = SimOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the value and moves i past it, so a value is never read as an
    // option. At the end of argv it fails with "needs a value".
    auto value = [&](std::string& dest) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      dest = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (arg == "--log") {
      out.log = true;
    } else if (arg == "--port-dir") {
      if (!value(out.port_dir)) return false;
    } else if (arg == "--bt-socket") {
      if (!value(out.bt_socket)) return false;
    } else if (arg == "--answer-ms") {
      long long n = 0;
      if (!value(v) || !ParseNumber(v, 0, 10000, n)) {
        // This message replaces the one from value, whether the number is missing or bad.
        error = "--answer-ms needs a number of milliseconds";
        return false;
      }
      out.answer_ms = static_cast<uint32_t>(n);
    } else if (arg == "--tcp") {
      TcpSetup tcp;
      if (!value(v) || !ParseTcpSetup(v, tcp, error)) return false;
      out.tcp.push_back(std::move(tcp));
    } else if (arg == "--sensor") {
      SensorSetup setup;
      if (!value(v) || !ParseSensorSetup(v, setup, error)) return false;
      // Checked before expansion, so a range on a kit, HART or Bluetooth sensor is refused.
      if (setup.slaves_first != 0 && setup.place != Place::kModbus) {
        error = "slaves= is for Modbus lines: " + v;
        return false;
      }
      // Gives one setup per address, in address order.
      for (SensorSetup& one : ExpandSlaveRange(setup)) out.sensors.push_back(std::move(one));
    } else {
      error = "unknown argument: " + arg;
      return false;
    }
  }
  // Asking for the usage or the version needs nothing else.
  if (out.help || out.version) return true;
  // Without any --sensor, uses the sensor the text "kit=COM1,type=4" describes.
  if (out.sensors.empty()) {
    SensorSetup setup;
    ParseSensorSetup("kit=COM1,type=4", setup, error);
    out.sensors.push_back(setup);
  }
  bool serial_lines = false, bluetooth = false;
  // Each sensor marks either the Bluetooth kind or the serial kind.
  for (const SensorSetup& s : out.sensors) {
    (s.place == Place::kBluetooth ? bluetooth : serial_lines) = true;
  }
  // Only a kind that is used takes the default folder. shared_folder is set just when a line or
  // the socket goes there, and main then claims it.
  if (serial_lines && out.port_dir.empty()) {
    out.shared_folder = default_folder;
    out.port_dir = default_folder;
  }
  if (bluetooth && out.bt_socket.empty()) {
    out.shared_folder = default_folder;
    // The socket goes inside that folder, under the name platform fixes.
    out.bt_socket = default_folder + "/" + platform::kVirtualSensorBtSocket;
  }
  return true;
}

}  // namespace sim
