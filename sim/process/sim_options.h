#pragma once
// The command line of velmor-sim: where to publish the lines and the Bluetooth socket, and one
// description per sensor.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/frontends/sim_sensor.h"
#include "sim/model/factory_contents.h"

namespace sim {

enum class Place { kServiceKit, kHart, kModbus, kBluetooth };

struct SensorSetup {
  Place place = Place::kServiceKit;
  std::string com_name;     // "COM1" for the serial places
  uint64_t bt_address = 0;  // for Bluetooth
  SensorConfig config;
  Faults faults;
  bool echo = false;      // HART line: the modem echoes every request
  bool greeting = false;  // service kit: a service key greets the line
  // slaves=A-B: one sensor at each Modbus slave address from A to B (0: just this one).
  int slaves_first = 0;
  int slaves_last = 0;
};

// --tcp COMn=ADDRESS:PORT,raw|rfc2217[,latency=MS][,jitter=MS][,drop=N]: line COMn served also
// on a TCP port of the loopback interface, as a serial device server would serve it.
struct TcpSetup {
  std::string com_name;
  std::string address;  // 127.0.0.1, ::1 or another loopback address
  int port = 0;
  bool rfc2217 = false;
  uint32_t latency_ms = 0;  // added to everything the server sends
  uint32_t jitter_ms = 0;   // up to this much more, at random
  int drop_after = 0;       // the connection drops after every N replies (0: never)
};

// Parses one --tcp text; only loopback addresses are taken.
bool ParseTcpSetup(const std::string& text, TcpSetup& out, std::string& error);

struct SimOptions {
  std::string port_dir;   // --port-dir DIR: DIR/COMn links to the pseudo-terminals
  std::string bt_socket;  // --bt-socket PATH: the virtual Bluetooth devices
  // The user's shared folder (platform/virtual_sensor_folder.h) when --port-dir or --bt-socket
  // was left out but is needed: velmor-sim claims it, and the program finds it there.
  std::string shared_folder;
  bool log = false;         // --log: every request and reply on standard error
  uint32_t answer_ms = 15;  // --answer-ms N: the least time before any answer on a real line
  bool help = false;
  bool version = false;  // --version
  std::vector<SensorSetup> sensors;
  std::vector<TcpSetup> tcp;
};

// Parses one --sensor text such as "kit=COM1,type=4" or "bt=0080251A2B3C,type=5,drop=3".
bool ParseSensorSetup(const std::string& text, SensorSetup& out, std::string& error);
// The sensors a description with slaves=A-B stands for: one per address, each with its own serial
// number (the description's, or the type's default, plus the address less A) and device name
// (the description's name, or "Sensor", and the address). Any other description stands for itself.
std::vector<SensorSetup> ExpandSlaveRange(const SensorSetup& setup);
// Parses argv. With no --sensor, one main-model sensor on the service kit of COM1. Lines or
// Bluetooth devices with no place given go to `default_folder`.
bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error,
                     const std::string& default_folder);
const char* SimUsageText();

}  // namespace sim
