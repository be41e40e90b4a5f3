#include "connection/modbus_scan.h"

#include <cstring>

#include "device/device_info.h"
#include "device/identification.h"
#include "device/service_commands.h"
#include "device/service_frames.h"
#include "transport/modbus_frame.h"
#include "transport/mode_string.h"

namespace connection {

namespace {

constexpr int kBitsPerCharacter = 11;  // 8E1, 8O1 and 8N2; 8N1 has 10 and is counted as 11

enum class Probe { kSilent, kGarbled, kAnswered };

// The identification request as the connect sends it, answered within the probe's time-out.
Probe ProbeAddress(device::DeviceContext& ctx, uint8_t id[7]) {
  uint8_t reply[transport::kBufferSize];
  const transport::Received rc = device::Transact(ctx, device::BuildIdentify(), reply);
  if (rc.ok() && device::CheckAcknowledge(reply) == device::kOk) {
    std::memcpy(id, reply, 6);
    id[6] = 0;
    return Probe::kAnswered;
  }
  // Silence is the only failure that says nobody is there; a reply that came whole but failed
  // its CRC or its acknowledge came from something at this address.
  if (!rc.ok() && rc.result() == transport::kNoReply) return Probe::kSilent;
  return rc.ok() || rc.result() == transport::kChecksumWrong ? Probe::kGarbled : Probe::kSilent;
}

// The sensor at the transport's slave address, once it answered the probe: its identity with
// the transport's usual time-outs and repeat.
ScannedSensor ReadScannedSensor(device::DeviceContext& ctx, int address, const uint8_t id[7]) {
  ScannedSensor s;
  s.address = address;
  s.device_type = device::DeviceTypeFromIdentification(id);
  s.firmware_version = device::FirmwareVersionNumber(id);
  if (s.device_type == device::kDeviceTypeNone) return s;
  ctx.device_type = s.device_type;
  device::DeviceInfo info;
  const device::Result code = device::ReadSensorIdentity(ctx, info, transport::CommMode::Modbus);
  if (code == device::kChecksumMismatch || code == device::kRefused) {
    // The probe came through, the longer replies did not: two sensors whose identifications
    // happen to agree byte for byte.
    s.collision = true;
    return s;
  }
  s.identity_incomplete = code != device::kOk;
  s.serial_number = info.serial_number;
  s.device_name.assign(info.device_name, strnlen(info.device_name, sizeof info.device_name));
  s.option_identifier = info.option_identifier;
  return s;
}

}  // namespace

std::vector<LineSetting> AllModbusLineSettings() {
  std::vector<LineSetting> all;
  constexpr int kCommonRate = 9600;
  for (int p = 0; p < transport::kModbusParityIndexes; ++p) all.push_back({kCommonRate, p});
  for (int32_t rate : transport::kModbusBaudRates) {
    if (rate == kCommonRate) continue;
    for (int p = 0; p < transport::kModbusParityIndexes; ++p) all.push_back({rate, p});
  }
  return all;
}

int WireTimeMs(const LineSetting& setting, int bytes) {
  const long bits = static_cast<long>(bytes) * kBitsPerCharacter * 1000;
  return static_cast<int>((bits + setting.baud_rate - 1) / setting.baud_rate);
}

int ProbeRequestBytes() {
  return device::BuildIdentify().length + transport::kModbusEnvelope;
}

int ProbeReplyBytes() {
  return transport::ModbusReplyLength(device::BuildIdentify().reply_length);
}

int ProbeTimeoutMs(const LineSetting& setting, int answer_ms) {
  return answer_ms + WireTimeMs(setting, ProbeReplyBytes());
}

bool ScanResult::found() const {
  for (const ScannedSensor& s : sensors)
    if (!s.collision) return true;
  return false;
}

ScanResult ScanModbusLine(device::DeviceContext& ctx, const ScanRequest& request,
                          const SearchProgress& progress) {
  transport::Transport& t = ctx.transport;
  ScanResult result;
  const int per_setting = request.last >= request.first ? request.last - request.first + 1 : 0;
  const int total = per_setting * static_cast<int>(request.settings.size());
  int n = 0;
  for (const LineSetting& setting : request.settings) {
    result.setting = setting;
    result.sensors.clear();
    const std::string mode =
        transport::ModbusModeString(request.port_index, setting.baud_rate, setting.parity_index);
    if (mode.empty() || transport::OpenComPort(t, mode) != transport::kOk) break;
    result.port_opened = true;
    for (int address = request.first; address <= request.last; ++address) {
      progress.Step(++n, total);
      if (progress.Stopped() || transport::StopRequested(t)) {
        result.stopped = true;
        break;
      }
      transport::SelectModbus(t, static_cast<uint8_t>(address));
      t.state.modbus_probe_window_ms = ProbeTimeoutMs(setting, request.answer_ms);
      uint8_t id[7] = {};
      const Probe probe = ProbeAddress(ctx, id);
      t.state.modbus_probe_window_ms = 0;
      ++result.probes;
      if (probe == Probe::kSilent) continue;
      if (probe == Probe::kGarbled) {
        ScannedSensor s;
        s.address = address;
        s.collision = true;
        result.sensors.push_back(s);
        continue;
      }
      result.sensors.push_back(ReadScannedSensor(ctx, address, id));
    }
    transport::ReleaseComPort(t);
    if (result.stopped || !result.sensors.empty()) break;
  }
  t.state.modbus_probe_window_ms = 0;
  ctx.device_type = device::kDeviceTypeNone;
  return result;
}

}  // namespace connection
