/*
 * Answers the structured command bodies of a simulated sensor by reading and writing its model's
 * memory cells and fields. HandleStructuredBody advances the live values first. It then finds the
 * command in the table of commands used and requires the exact payload length. Forwarded requests,
 * and models whose device type is not 6, go to HandleForwardable only; type 6 goes to HandleFull,
 * which falls back to HandleForwardable. Replies start with an ack byte and data, or a refusal
 * byte and a 32-bit code. ReplyEnvelope wraps a reply, and IsRequestEnvelope checks incoming
 * framing.
 */
#include "sim/structured/structured_handler.h"

#include <cmath>
#include <cstring>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "device/structured_frames.h"
#include "sim/model/live_values.h"

namespace sim {

namespace {

using namespace device;
namespace st = device::structured;

constexpr float kPiAsTheProgramWritesIt = 3.14156f;
constexpr float kKelvinOffset = 273.15f;
// Every write is answered with four data bytes that carry nothing.
constexpr int kWriteReplyData = 4;

// `payload` points into the caller's buffer and is valid only during the call. Its length has
// already been checked against the command table before any handler reads it.
struct Body {
  uint16_t command;
  uint8_t operation;
  const uint8_t* payload;
  int payload_length;
};

bool Is(const Body& b, const StructuredCommand& c) {
  return b.command == c.command && b.operation == c.operation;
}

// A linear scan; the first entry matching both the command and the operation wins.
const StructuredCommand* FindCommand(uint16_t command, uint8_t operation) {
  for (const StructuredCommand& c : st::kCommandsUsed)
    if (c.command == command && c.operation == operation) return &c;
  return nullptr;
}

// An ack byte followed by n data bytes; n of zero yields the lone ack.
std::vector<uint8_t> Accept(const uint8_t* data, int n) {
  std::vector<uint8_t> out(1 + n);
  out[0] = kAck;
  if (n > 0) std::memcpy(out.data() + 1, data, n);
  return out;
}

std::vector<uint8_t> AcceptWrite() {
  const uint8_t zero[kWriteReplyData] = {};
  return Accept(zero, kWriteReplyData);
}

std::vector<uint8_t> AcceptFloat(float v) {
  uint8_t b[4];
  WriteFloatLE(b, v);
  return Accept(b, 4);
}

std::vector<uint8_t> AcceptByte(uint8_t v) {
  const uint8_t b[4] = {v, 0, 0, 0};
  return Accept(b, 4);
}

// Replies with the cell's bytes exactly as stored, cell.length of them.
std::vector<uint8_t> AcceptCell(SensorModel& m, const MemoryCell& cell) {
  return Accept(CellBytes(m, cell), cell.length);
}

void StoreCell(SensorModel& m, const MemoryCell& cell, const uint8_t* data) {
  std::memcpy(CellBytes(m, cell), data, cell.length);
}

// Returns the 1-based position of the lowest set bit among bits 0 to 4. For example, 0x04 gives 3,
// 0x06 also gives 3, and 0 or bits above 4 give 0.
uint8_t MeasurementCode(uint8_t measurement) {
  for (int bit = 0; bit < 5; ++bit)
    if (measurement & (1u << bit)) return static_cast<uint8_t>(bit + 1);
  return 0;
}

// Bit 0x40 is tested first, so with both bits set the factor is 10. With neither bit set it is 1.
uint8_t PulseFactorCode(uint8_t flags) {
  if (flags & 0x40) return 10;
  if (flags & 0x20) return 100;
  return 1;
}

// The items types 4 and 5 keep for the forward path.
std::vector<uint8_t> HandleForwardable(SensorModel& m, const Body& b, bool& handled) {
  // `handled` says whether the command belongs to this subset, so callers can tell a refused value
  // from a command the subset lacks.
  handled = true;
  if (Is(b, st::kReadInsertionDepth)) return AcceptFloat(m.insertion_depth_mm);
  if (Is(b, st::kWriteInsertionDepth)) {
    const float depth = ReadFloatLE(b.payload);
    // NaN and infinities fail isfinite, and depths outside 0 to 1000 are refused before the model
    // changes.
    if (!std::isfinite(depth) || depth < 0.0f || depth > 1000.0f)
      return RefusalBody(kStructuredBadValue);
    m.insertion_depth_mm = depth;
    return AcceptWrite();
  }
  if (Is(b, st::kReadNonCenterInstallation)) return AcceptByte(m.non_center_installation & 0x01);
  if (Is(b, st::kWriteNonCenterInstallation)) {
    // Only bit 0 of the payload byte is kept.
    m.non_center_installation = b.payload[0] & 0x01;
    return AcceptWrite();
  }
  if (Is(b, st::kStartZeroCalibration)) {
    // The sensor takes its present signal as the zero point.
    SetCellFloat(m, reg::kUserZeroPoint, static_cast<float>(SensorSignalMv(m)));
    return AcceptWrite();
  }
  handled = false;
  return {};
}

// The payload gives the first channel and the count. Each channel yields 7 bytes: a 4-byte value,
// then decimals, unit and status. The count must fit in the body after the ack byte.
std::vector<uint8_t> ReadChannels(SensorModel& m, const Body& b) {
  const int first = b.payload[0], count = b.payload[1];
  if (count < 1 || 7 * count > kStructuredBodyMax - 1) return RefusalBody(kStructuredBadValue);
  std::vector<uint8_t> data;
  for (int c = first; c < first + count; ++c) {
    const ChannelReading r = ReadSensorChannel(m, c);
    // A single missing channel refuses the whole read; no partial list is returned.
    if (!r.exists) return RefusalBody(kStructuredBadValue);
    uint8_t value[4];
    StructuredValueBytes(r, value);
    data.insert(data.end(), value, value + 4);
    data.push_back(r.decimals);
    data.push_back(r.unit);
    data.push_back(r.status);
  }
  return Accept(data.data(), static_cast<int>(data.size()));
}

// A 37-byte block. Bytes 0 to 2 hold the measurement code, the pulse factor and the routing byte.
// The scale floats sit at offsets 13 and 17, and every other byte is zero.
std::vector<uint8_t> OutputConfiguration(SensorModel& m) {
  uint8_t block[37] = {};
  block[0] = MeasurementCode(CellByte(m, param::kOutput1Measurement));
  block[1] = PulseFactorCode(CellByte(m, param::kSwitchingOutputFlags));
  block[2] = CellByte(m, reg::kAlarmPulseRouting);
  WriteFloatLE(block + 13, CellFloat(m, param::kScaleLow));
  WriteFloatLE(block + 17, CellFloat(m, param::kScaleHigh));
  return Accept(block, sizeof block);
}

// Type 6: the whole table of commands the program uses.
std::vector<uint8_t> HandleFull(SensorModel& m, const Body& b) {
  // The commands are tested one after another, and the first match returns.
  const uint8_t* p = b.payload;
  // Identity.
  if (Is(b, st::kReadSerialNumber)) return AcceptCell(m, param::kSerialNumber);
  if (Is(b, st::kReadItemNumber)) return AcceptCell(m, param::kItemNumber);
  if (Is(b, st::kReadProductionDate)) return AcceptCell(m, param::kProductionDate);
  if (Is(b, st::kReadMainIdentifier)) {
    // The first two info bytes are sent, padded with two zeros.
    const uint8_t d[4] = {m.info_block[0], m.info_block[1], 0, 0};
    return Accept(d, 4);
  }
  if (Is(b, st::kReadMainHardwareVersion)) return AcceptByte(m.info_block[9]);
  if (Is(b, st::kReadOptionModule)) return Accept(&m.info_block[10], 4);
  // Measured values.
  if (Is(b, st::kReadChannels)) return ReadChannels(m, b);
  // Module settings.
  if (Is(b, st::kReadMBusBlock)) return AcceptCell(m, reg::kMBusBlockMain);
  if (Is(b, st::kWriteMBusBlock)) {
    StoreCell(m, reg::kMBusBlockMain, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadModbusBlock)) return AcceptCell(m, reg::kModbusBlock);
  if (Is(b, st::kWriteModbusBlock)) {
    const uint16_t slave = ReadU16(p);
    // Slave addresses outside 1 to 247 are refused before anything is stored.
    if (slave < 1 || slave > 247) return RefusalBody(kStructuredBadValue);
    StoreCell(m, reg::kModbusBlock, p);
    // This model has no update mode to end: the module restarts right after the write.
    RestartOptionModule(m);
    return AcceptWrite();
  }
  if (Is(b, st::kReadCalibrationDate)) {
    // Any selector other than the last-calibration one is answered with eight zero bytes.
    if (p[0] == st::kLastCalibrationDate) return AcceptCell(m, floatmem::kLastCalibrationDate);
    const uint8_t none[8] = {};
    return Accept(none, 8);
  }
  if (Is(b, st::kReadOutputConfiguration)) return OutputConfiguration(m);
  if (Is(b, st::kReadFlowSettingsByte)) return AcceptByte(CellByte(m, param::kFilterAndVolumeFlow));
  if (Is(b, st::kWriteFlowSettingsByte)) {
    SetCellByte(m, param::kFilterAndVolumeFlow, p[0]);
    return AcceptWrite();
  }
  // Pipe, gas and reference conditions.
  if (Is(b, st::kReadPipeDiameter)) {
    const float area = CellFloat(m, floatmem::kPipeCrossSection);
    // The cell holds the cross-section area, and the diameter is derived from it. An area of
    // 7853.9 gives sqrt(7853.9 × 4 / 3.14156) ≈ 100. A non-positive area reads as 0.
    return AcceptFloat(area > 0 ? std::sqrt(area * 4.0f / kPiAsTheProgramWritesIt) : 0.0f);
  }
  if (Is(b, st::kWritePipeDiameter)) {
    const float d = ReadFloatLE(p);
    if (!std::isfinite(d) || d <= 0.0f || d > 10000.0f) return RefusalBody(kStructuredBadValue);
    // The inverse of the read: a diameter of 100 stores 100 × 100 × 0.25 × 3.14156 ≈ 7853.9, which
    // reads back as 100.
    SetCellFloat(m, floatmem::kPipeCrossSection, d * d * 0.25f * kPiAsTheProgramWritesIt);
    return AcceptWrite();
  }
  if (Is(b, st::kReadGasConstant)) {
    uint8_t d[5] = {m.gas_index};
    WriteFloatLE(d + 1, CellFloat(m, floatmem::kGasConstant));
    return Accept(d, 5);
  }
  if (Is(b, st::kWriteGasConstant)) {
    // Payload byte 0 is the gas index and bytes 1 to 4 are the constant. The index is stored only
    // if the constant is finite and between 1 and 10000.
    const float r = ReadFloatLE(p + 1);
    if (!std::isfinite(r) || r < 1.0f || r > 10000.0f) return RefusalBody(kStructuredBadValue);
    m.gas_index = p[0];
    SetCellFloat(m, floatmem::kGasConstant, r);
    return AcceptWrite();
  }
  if (Is(b, st::kReadReferencePressure)) return AcceptCell(m, floatmem::kReferencePressure);
  if (Is(b, st::kWriteReferencePressure)) {
    StoreCell(m, floatmem::kReferencePressure, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadReferenceTemperature))
    return AcceptFloat(CellFloat(m, floatmem::kReferenceTemperature) - kKelvinOffset);
  if (Is(b, st::kWriteReferenceTemperature)) {
    // Writing 20 stores 293.15. The value is not range-checked.
    SetCellFloat(m, floatmem::kReferenceTemperature, ReadFloatLE(p) + kKelvinOffset);
    return AcceptWrite();
  }
  if (Is(b, st::kReadCalibrationGas)) {
    // Selector 1 reads the second gas from model fields. Any other selector reads the first gas
    // from its memory cell.
    const int sel = p[0] == 1 ? 1 : 0;
    uint8_t d[5] = {m.calibration_gas_index[sel]};
    const float r =
        sel == 0 ? CellFloat(m, floatmem::kCalibrationGasConstant) : m.calibration_gas_constant[1];
    WriteFloatLE(d + 1, r);
    return Accept(d, 5);
  }
  if (Is(b, st::kReadTemperatureAndValue)) {
    uint8_t d[8];
    WriteFloatLE(d, CellFloat(m, floatmem::kCalibrationTemperature) - kKelvinOffset);
    WriteFloatLE(d + 4, CellFloat(m, floatmem::kCalibrationPressure));
    return Accept(d, 8);
  }
  // Units.
  if (Is(b, st::kReadFlowUnit)) return AcceptByte(m.unit_codes[1]);
  if (Is(b, st::kWriteFlowUnit)) {
    m.unit_codes[1] = p[0];
    return AcceptWrite();
  }
  if (Is(b, st::kReadVelocityUnit)) return AcceptByte(m.unit_codes[0]);
  if (Is(b, st::kWriteVelocityUnit)) {
    m.unit_codes[0] = p[0];
    return AcceptWrite();
  }
  if (Is(b, st::kReadConsumptionUnit)) return AcceptByte(m.unit_codes[2]);
  if (Is(b, st::kWriteConsumptionUnit)) {
    // The counters keep their volume; only the unit they are shown in changes.
    m.unit_codes[2] = p[0];
    return AcceptWrite();
  }
  // Counters.
  if (Is(b, st::kSetConsumptionCounter)) {
    const uint32_t v = ReadU32(p + 1);
    // Payload byte 0 picks the counter and bytes 1 to 4 hold the preset. An unknown selector is
    // refused without touching either counter.
    if (p[0] == st::kCounterStandard)
      PresetStandardCounter(m, v);
    else if (p[0] == st::kCounterReverse)
      PresetReverseCounter(m, v);
    else
      return RefusalBody(kStructuredBadValue);
    return AcceptWrite();
  }
  if (Is(b, st::kReadTwoDirectionFlag)) return AcceptByte(CellByte(m, reg::kTwoDirection) & 0x01);
  // Flow settings values.
  if (Is(b, st::kReadFlowSettingsFlag))
    return AcceptByte((CellByte(m, param::kUnitFlagsB) >> 2) & 0x01);
  if (Is(b, st::kWriteFlowSettingsFlag)) {
    // Only bit 0x04 changes, and any nonzero payload byte sets it.
    uint8_t flags = CellByte(m, param::kUnitFlagsB) & ~0x04;
    if (p[0] != 0) flags |= 0x04;
    SetCellByte(m, param::kUnitFlagsB, flags);
    return AcceptWrite();
  }
  if (Is(b, st::kReadFlowSettingsValue34)) return AcceptCell(m, floatmem::kOverPressure);
  if (Is(b, st::kWriteFlowSettingsValue34)) {
    StoreCell(m, floatmem::kOverPressure, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadFlowSettingsSingle38)) return AcceptCell(m, param::kUserSlope);
  if (Is(b, st::kWriteFlowSettingsSingle38)) {
    // Payload byte 0 is skipped; the value comes from the bytes after it.
    StoreCell(m, param::kUserSlope, p + 1);
    return AcceptWrite();
  }
  if (Is(b, st::kReadFlowSettingsValue46)) return AcceptCell(m, reg::kTemperatureCoefficient);
  if (Is(b, st::kWriteFlowSettingsValue46)) {
    StoreCell(m, reg::kTemperatureCoefficient, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadCutOff)) return AcceptCell(m, reg::kCutOffMain);
  if (Is(b, st::kWriteCutOff)) {
    StoreCell(m, reg::kCutOffMain, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadMaximumVelocitySelector)) return AcceptByte(m.maximum_velocity_selector);
  if (Is(b, st::kReadMaximumVelocity)) return AcceptCell(m, floatmem::kMaximumVelocity);
  // Outputs.
  if (Is(b, st::kReadScale)) {
    uint8_t d[9] = {MeasurementCode(CellByte(m, param::kOutput1Measurement))};
    WriteFloatLE(d + 1, CellFloat(m, param::kScaleLow));
    WriteFloatLE(d + 5, CellFloat(m, param::kScaleHigh));
    return Accept(d, 9);
  }
  if (Is(b, st::kWriteScale)) {
    // Takes the code form that MeasurementCode produces: code 3 stores bit 0x04. Codes outside 1
    // to 5 are refused before any cell is written.
    if (p[0] < 1 || p[0] > 5) return RefusalBody(kStructuredBadValue);
    SetCellByte(m, param::kOutput1Measurement, static_cast<uint8_t>(1u << (p[0] - 1)));
    StoreCell(m, param::kScaleLow, p + 1);
    StoreCell(m, param::kScaleHigh, p + 5);
    return AcceptWrite();
  }
  if (Is(b, st::kReadOutputFactor))
    return AcceptByte(PulseFactorCode(CellByte(m, param::kSwitchingOutputFlags)));
  if (Is(b, st::kWriteOutputFactor)) {
    // Both factor bits are cleared, then at most one is set. A factor of 1 leaves both clear, and
    // any other value is refused with the cell unchanged.
    uint8_t flags = CellByte(m, param::kSwitchingOutputFlags) & ~0x60;
    if (p[0] == 10)
      flags |= 0x40;
    else if (p[0] == 100)
      flags |= 0x20;
    else if (p[0] != 1)
      return RefusalBody(kStructuredBadValue);
    SetCellByte(m, param::kSwitchingOutputFlags, flags);
    return AcceptWrite();
  }
  // Names, error code, history.
  if (Is(b, st::kReadDeviceName)) return AcceptCell(m, reg::kDeviceName);
  if (Is(b, st::kWriteDeviceName)) {
    StoreCell(m, reg::kDeviceName, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadErrorCode)) return AcceptCell(m, reg::kErrorCode);
  if (Is(b, st::kWriteErrorCode)) {
    StoreCell(m, reg::kErrorCode, p);
    return AcceptWrite();
  }
  if (Is(b, st::kReadTemperatureExtremes)) {
    uint8_t d[16];
    std::memcpy(d + 0, CellBytes(m, reg::kMinAmbientTemperature), 4);
    std::memcpy(d + 4, CellBytes(m, reg::kMaxAmbientTemperature), 4);
    std::memcpy(d + 8, CellBytes(m, reg::kMinMediumTemperature), 4);
    std::memcpy(d + 12, CellBytes(m, reg::kMaxMediumTemperature), 4);
    return Accept(d, 16);
  }
  if (Is(b, st::kReadHours)) {
    // The selector picks between two counters; any other value is refused.
    if (p[0] == st::kHoursSinceReset) return Accept(CellBytes(m, runtime::kHoursSinceReset), 4);
    if (p[0] == st::kOperatingHours) return AcceptCell(m, reg::kOperatingHours);
    return RefusalBody(kStructuredBadValue);
  }
  if (Is(b, st::kReadCalibrationGasName)) {
    // Selector 1 reads the second name from the model. Any other value reads the name cell.
    if (p[0] == 1) return Accept(m.second_calibration_gas_name.data(), kGasNameField);
    return AcceptCell(m, reg::kCalibrationGasName);
  }
  if (Is(b, st::kReadGasTypeName)) return AcceptCell(m, reg::kGasTypeName);
  if (Is(b, st::kWriteGasTypeName)) {
    StoreCell(m, reg::kGasTypeName, p);
    return AcceptWrite();
  }
  // Reached only when no type 6 command matched. The forwardable subset is tried before the
  // command is refused as unknown.
  bool handled = false;
  std::vector<uint8_t> reply = HandleForwardable(m, b, handled);
  if (handled) return reply;
  return RefusalBody(kStructuredUnknownCommand);
}

}  // namespace

// Five bytes: the refusal marker and a 32-bit code written by WriteU32.
std::vector<uint8_t> RefusalBody(uint32_t code) {
  std::vector<uint8_t> out(5);
  out[0] = kRefusal;
  WriteU32(out.data() + 1, code);
  return out;
}

// Returns -1 when the body is too short for a command or names none in the table. A channel read
// needs body[4], the channel count, so its size is reply_data per channel times the count; with
// fewer than 5 bytes the plain table size is returned.
int ExpectedReplyData(const uint8_t* body, int len) {
  if (len < 3) return -1;
  const uint16_t command = ReadU16(body);
  const StructuredCommand* c = FindCommand(command, body[2]);
  if (c == nullptr) return -1;
  if (c->command == st::kReadChannels.command && c->operation == st::kReadChannels.operation &&
      len >= 5)
    return c->reply_data * body[4];
  return c->reply_data;
}

std::vector<uint8_t> HandleStructuredBody(SensorModel& m, const uint8_t* body, int len,
                                          bool forwarded, uint64_t now_ms) {
  // Runs before any check, so live values advance even when the request is refused.
  AdvanceLive(m, now_ms);
  if (len < 3) return RefusalBody(kStructuredBadPayload);
  Body b{ReadU16(body), body[2], body + 3, len - 3};
  const StructuredCommand* c = FindCommand(b.command, b.operation);
  if (c == nullptr) return RefusalBody(kStructuredUnknownCommand);
  // An exact match is required, so the handlers below can read fixed payload offsets without
  // bounds checks.
  if (b.payload_length != c->payload_length) return RefusalBody(kStructuredBadPayload);
  if (forwarded || m.device_type != 6) {
    bool handled = false;
    std::vector<uint8_t> reply = HandleForwardable(m, b, handled);
    // A command in the table that the subset lacks is refused as not this model, not as unknown.
    return handled ? reply : RefusalBody(kStructuredNotThisModel);
  }
  return HandleFull(m, b);
}

std::vector<uint8_t> ReplyEnvelope(uint8_t unit_address, const std::vector<uint8_t>& body,
                                   int at_least) {
  // Sized for the largest envelope, then cut to the length BuildEnvelope reports.
  std::vector<uint8_t> out(body.size() + kEnvelopeOverhead);
  const int n = BuildEnvelope(unit_address, body.data(), static_cast<int>(body.size()), out.data(),
                              static_cast<int>(out.size()));
  out.resize(n);
  // Idle-line bytes, not zeros: zeros would make the whole count sum to zero, and the program
  // would then take the count for one envelope with a wrong length byte.
  if (static_cast<int>(out.size()) < at_least) out.resize(at_least, 0xFF);
  return out;
}

bool IsRequestEnvelope(const uint8_t* bytes, int len) {
  // Byte 1 must equal the whole length and the last byte must be 0x00. The checksum check then
  // covers the first len − 2 bytes.
  if (len < kEnvelopeOverhead || bytes[1] != len || bytes[len - 1] != 0x00) return false;
  return ChecksumFollows(bytes, len - 2);
}

}  // namespace sim
