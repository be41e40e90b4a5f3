#pragma once
// Finding the sensors on a Modbus RTU line: every slave address of a range is asked for its
// identification as the connect asks it, with a time-out as short as the line allows, and each
// sensor that answers is asked for what tells it apart from the others.
#include <cstdint>
#include <string>
#include <vector>

#include "connection/search_progress.h"
#include "device/device_context.h"

namespace connection {

inline constexpr int kFirstModbusSlave = 1;
inline constexpr int kLastModbusSlave = 247;

// What a sensor needs from the end of a request to the first byte of its answer. The virtual
// sensor answers 15 ms after a request; a USB serial adapter may hold received bytes up to 16 ms
// more before it passes them on. 35 ms covers both with a few milliseconds to spare.
inline constexpr int kProbeAnswerMs = 35;

// One line setting: baud rate and parity index (0 even, 1 odd, 2 none with two stop bits,
// 3 none with one), as Properties and the Modbus module keep them.
struct LineSetting {
  int baud_rate = 9600;
  int parity_index = 0;
};

// Every setting the Modbus module offers, the most common first: 9600 8E1, then the other
// parities at 9600, then the other rates.
std::vector<LineSetting> AllModbusLineSettings();

// Wire time in milliseconds of `bytes` bytes at a setting (start bit, eight data bits, parity or
// the second stop bit, stop bit), rounded up.
int WireTimeMs(const LineSetting& setting, int bytes);
// The identification request's frame on the line and its reply's, in bytes.
int ProbeRequestBytes();
int ProbeReplyBytes();
// How long a probe waits from the end of its request: the answer time and the reply's wire time.
int ProbeTimeoutMs(const LineSetting& setting, int answer_ms = kProbeAnswerMs);

struct ScannedSensor {
  int address = 0;
  // Two or more sensors answer at this address: their replies garble each other.
  bool collision = false;
  // The sensor answered the probe, but its serial number, module or name could not be read.
  bool identity_incomplete = false;
  int device_type = 0;       // 0: a device the program does not support
  int firmware_version = 0;  // 10 x major + minor
  int32_t serial_number = 0;
  std::string device_name;
  uint16_t option_identifier = 0;
};

struct ScanRequest {
  int port_index = 0;  // 0 is COM1
  int first = kFirstModbusSlave;
  int last = kLastModbusSlave;
  // Tried in this order; the scan stops after the first setting at which anything answered.
  std::vector<LineSetting> settings{LineSetting{}};
  int answer_ms = kProbeAnswerMs;
};

struct ScanResult {
  bool port_opened = false;
  bool stopped = false;  // the progress said stop (or the program was asked to end)
  LineSetting setting;   // the setting of the list (the last tried when nothing answered)
  std::vector<ScannedSensor> sensors;  // by address; collisions included
  int probes = 0;                      // requests that went out
  // True when at least one sensor answered whole (a collision alone is not a sensor found).
  bool found() const;
};

// Scans the range at each setting in turn. Leaves the port closed, the transport on the Modbus
// channel and its probe time-out off. `progress` hears of each address ("n of total" across the
// settings tried) and may stop the scan, which keeps what it found.
ScanResult ScanModbusLine(device::DeviceContext& ctx, const ScanRequest& request,
                          const SearchProgress& progress = {});

// What the technician should do about a collision.
inline constexpr char kCollisionAdvice[] =
    "connect them one at a time and give each its own address";
}  // namespace connection
