/*
 * Carries out the settings reads and writes that several dialogs share, choosing for each call how
 * to reach the sensor from ctx.device_type. The structured model goes through StructuredRead and
 * StructuredWrite with entries of the command table. The main and second models, the service
 * models, mostly go through fixed register cells of the memory map. A few settings go through
 * ForwardRequest with three command bytes. Caller outputs are assigned only after the reads they
 * depend on succeed. Some service-model writes call EnterUpdateMode themselves, and nothing here
 * leaves update mode again.
 */
#include "device/shared_operations.h"

#include <cstring>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/structured_transaction.h"
#include "transport/codes.h"

namespace device {
namespace {

bool IsMain(const DeviceContext& ctx) {
  return ctx.device_type == kDeviceTypeMain;
}
bool IsSecond(const DeviceContext& ctx) {
  return ctx.device_type == kDeviceTypeSecond;
}
bool IsStructured(const DeviceContext& ctx) {
  return ctx.device_type == kDeviceTypeStructured;
}
bool IsServiceModel(const DeviceContext& ctx) {
  // The main and second models share the register and forward routes that the structured model
  // does not use.
  return IsMain(ctx) || IsSecond(ctx);
}
// Code of an operation the identified type has no route for.
Result NoRoute(const DeviceContext& ctx) {
  // A known type without a route gets kNotForDeviceType, so the caller can tell "not supported
  // here" from "nothing identified yet".
  return IsKnownDeviceType(ctx.device_type) ? kNotForDeviceType : kNoDeviceType;
}

// The cell supplies bank, address and length, so `out` must hold at least cell.length bytes.
Result ReadCell(DeviceContext& ctx, const MemoryCell& cell, uint8_t* out) {
  return ReadRegisters(ctx, cell.bank, cell.address, cell.length, out);
}

Result WriteCell(DeviceContext& ctx, const MemoryCell& cell, const uint8_t* data) {
  return WriteRegisters(ctx, cell.bank, cell.address, data, cell.length);
}

// These bytes are the structured body of kReadInsertionDepth: kParameters 0x0309 little-endian as
// 0x09 0x03, then operation 0x1A. kNonCenterRead below is the body of kReadNonCenterInstallation
// (0x1D), sent through the forward route.
constexpr uint8_t kInsertionDepthRead[3] = {0x09, 0x03, 0x1A};
constexpr uint8_t kNonCenterRead[3] = {0x09, 0x03, 0x1D};

}  // namespace

Result SetConsumptionCounter(DeviceContext& ctx, Counter counter, uint32_t value) {
  if (IsStructured(ctx)) {
    // The five bytes match kSetConsumptionCounter's payload length: a selector byte first, then
    // the 32-bit value.
    uint8_t payload[5];
    payload[0] =
        counter == Counter::kStandard ? structured::kCounterStandard : structured::kCounterReverse;
    WriteU32(payload + 1, value);
    return StructuredWrite(ctx, structured::kSetConsumptionCounter, payload);
  }
  if (!IsServiceModel(ctx)) return kNoDeviceType;
  // The standard counter of the service models has its own routine; only the reverse counter takes
  // the two-cell path below.
  if (counter == Counter::kStandard) return SetStandardCounter(ctx, value);
  uint8_t bytes[4];
  WriteU32(bytes, value);
  // The sensor takes the preset only together with its checksum cell; the first reply is not
  // looked at, the checksum write decides.
  (void)WriteCell(ctx, reg::kReverseCounterPreset, bytes);
  // The checksum covers only the four value bytes just encoded, so the checksum cell matches
  // exactly what went to the preset cell.
  const uint8_t checksum = Checksum8(bytes, 4);
  return WriteCell(ctx, reg::kReverseCounterChecksum, &checksum);
}

Result WriteDeviceName(DeviceContext& ctx, const uint8_t name[16]) {
  if (IsStructured(ctx)) return StructuredWrite(ctx, structured::kWriteDeviceName, name);
  if (!IsServiceModel(ctx)) return kNoDeviceType;
  // A failure to enter update mode and a failed write both become kStepFailed, so the caller
  // cannot tell which step failed.
  if (EnterUpdateMode(ctx) != kOk) return kStepFailed;
  return WriteCell(ctx, reg::kDeviceName, name) == kOk ? kOk : kStepFailed;
}

Result ClearErrorCode(DeviceContext& ctx, const uint8_t code[4]) {
  if (IsStructured(ctx)) return StructuredWrite(ctx, structured::kWriteErrorCode, code);
  if (!IsServiceModel(ctx)) return kNoDeviceType;
  if (EnterUpdateMode(ctx) != kOk) return kStepFailed;
  const MemoryCell& cell = reg::kErrorCode;
  const Result rc = WriteRegistersRetried(ctx, cell.bank, cell.address, code, cell.length);
  return rc == kOk ? kOk : kStepFailed;
}

Result ReadOptionModuleId(DeviceContext& ctx, uint16_t& id) {
  if (IsSecond(ctx)) {
    // The second model reports its module in the header byte of this reply.
    uint8_t data[2];
    uint8_t header = 0;
    // Only the reply's header byte is used; the two data bytes are read and then discarded.
    Result code = ReadRegisters(ctx, param::kBank, param::kFlowType.address, 2, data, &header);
    if (code != kOk) return code;
    // Bit 0 takes precedence: header 0x03 gives kOptionMBus, 0x02 gives kOptionAnalog + 1, 0x00
    // gives kOptionAnalog.
    id = (header & 0x01) ? kOptionMBus
                         : static_cast<uint16_t>(kOptionAnalog + (header & 0x02 ? 1 : 0));
    return kOk;
  }
  // The main and structured models both read the same register cell; `id` changes only when that
  // read succeeds.
  if (!IsMain(ctx) && !IsStructured(ctx)) return kNoDeviceType;
  uint8_t data[2];
  Result code = ReadCell(ctx, reg::kOptionModuleId, data);
  if (code == kOk) id = ReadU16(data);
  return code;
}

Result ReadMBusBlock(DeviceContext& ctx, uint8_t out[22]) {
  // 22 bytes matches kReadMBusBlock's reply data length, so the whole block is copied.
  if (IsStructured(ctx)) return StructuredRead(ctx, structured::kReadMBusBlock, out, 22);
  // The main and second models keep the M-Bus block in different cells, while the Modbus block
  // below uses one cell for both.
  if (IsMain(ctx)) return ReadCell(ctx, reg::kMBusBlockMain, out);
  if (IsSecond(ctx)) return ReadCell(ctx, reg::kMBusBlockSecond, out);
  return kNoDeviceType;
}

Result WriteMBusBlock(DeviceContext& ctx, const uint8_t block[22]) {
  if (IsStructured(ctx)) return StructuredWrite(ctx, structured::kWriteMBusBlock, block);
  if (IsMain(ctx)) return WriteCell(ctx, reg::kMBusBlockMain, block);
  if (IsSecond(ctx)) return WriteCell(ctx, reg::kMBusBlockSecond, block);
  return kNoDeviceType;
}

Result ReadModbusBlock(DeviceContext& ctx, uint8_t out[22]) {
  if (IsStructured(ctx)) return StructuredRead(ctx, structured::kReadModbusBlock, out, 22);
  if (IsServiceModel(ctx)) return ReadCell(ctx, reg::kModbusBlock, out);
  return kNoDeviceType;
}

Result WriteModbusBlock(DeviceContext& ctx, const uint8_t block[22]) {
  if (IsStructured(ctx)) return StructuredWrite(ctx, structured::kWriteModbusBlock, block);
  if (IsServiceModel(ctx)) return WriteCell(ctx, reg::kModbusBlock, block);
  return kNoDeviceType;
}

Result ReadModbusInfoBlock(DeviceContext& ctx, uint8_t out[26]) {
  // Returns success without any exchange, leaving `out` as the caller filled it.
  if (IsStructured(ctx)) return kOk;
  if (IsServiceModel(ctx)) return ReadCell(ctx, reg::kModbusInfoBlock, out);
  return kNoDeviceType;
}

Result ReadHartModuleIdentity(DeviceContext& ctx, uint8_t out[12]) {
  // Every known type, the structured model included, reads the HART identity through the register
  // route.
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  return ReadCell(ctx, reg::kHartModuleIdentity, out);
}

Result ReadHartPollingAddress(DeviceContext& ctx, uint8_t& address) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  const MemoryCell& cell = reg::kHartPollingAddress;
  // The request is built and sent directly rather than through ReadCell, so that receive results
  // can be mapped here one by one.
  ServiceRequest request = BuildReadRegisters(cell.bank, cell.address, 1);
  uint8_t reply[transport::kBufferSize];
  const transport::Received rc = Transact(ctx, request, reply);
  // When `any()` is false, the receive result decides the code: the listed transport failures pass
  // through PassedOn, and every other result goes through CommandCodeFromReceive.
  if (!rc.any()) {
    switch (rc.result()) {
      case transport::kReadFailure:
      case transport::kRefusalReply:
      case transport::kNoFrameStart:
      case transport::kQuit:
      case transport::kPortNotOpen:
      case transport::kChecksumWrong:
        return PassedOn(rc.result());
      default:
        return CommandCodeFromReceive(rc.result());
    }
  }
  // The reply is checked over four bytes; the polling address is the byte at offset 2.
  if (Result code = CheckChecksummedReply(reply, 4); code != kOk) return code;
  address = reply[2];
  return kOk;
}

Result WriteHartPollingAddress(DeviceContext& ctx, uint8_t address) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  return WriteCell(ctx, reg::kHartPollingAddress, &address);
}

Result WriteHartPreambles(DeviceContext& ctx, uint8_t preambles) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  return WriteCell(ctx, reg::kHartPreambles, &preambles);
}

Result ReadDisplaySettings(DeviceContext& ctx, uint8_t& flags, uint8_t& value) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  // Locals receive the reads so that `flags` and `value` stay unchanged unless both reads succeed;
  // either failure becomes kStepFailed.
  uint8_t f = 0, v = 0;
  const Result a = ReadCell(ctx, reg::kDisplayFlags, &f);
  if (a != kOk) return kStepFailed;
  const Result b = ReadCell(ctx, reg::kDisplayValue, &v);
  if (b != kOk) return kStepFailed;
  flags = f;
  value = v;
  return kOk;
}

Result WriteDisplaySettings(DeviceContext& ctx, uint8_t flags, uint8_t value) {
  if (!IsMain(ctx)) return kNoDeviceType;
  // The contrast goes first, then the flags; the flags are written even when the contrast failed.
  FirstFailure result;
  result.Add(WriteCell(ctx, reg::kDisplayValue, &value));
  result.Add(WriteCell(ctx, reg::kDisplayFlags, &flags));
  // The combined code comes from FirstFailure over both writes, so a failed contrast write still
  // shows in the result although the flags write ran.
  return result.result();
}

Result ReadInsertionDepth(DeviceContext& ctx, float& depth_mm) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  uint8_t data[4];
  // All known types, including the structured model, use the forwarded three-byte read; the four
  // reply bytes are a little-endian float.
  Result code = ForwardRequest(ctx, kInsertionDepthRead, 3, data, 4);
  if (code == kOk) depth_mm = ReadFloatLE(data);
  return code;
}

Result WriteInsertionDepth(DeviceContext& ctx, float depth_mm) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  // The three header bytes equal the structured body of kWriteInsertionDepth (operation 0x1B),
  // followed by its four-byte payload, seven bytes in all.
  uint8_t payload[7] = {0x09, 0x03, 0x1B};
  WriteFloatLE(payload + 3, depth_mm);
  uint8_t ignored[4];
  // The four reply bytes are read into a scratch buffer and dropped; only the result code matters.
  return ForwardRequest(ctx, payload, 7, ignored, 4);
}

Result ReadNonCenterInstallation(DeviceContext& ctx, bool& set) {
  // Only the service models take this forwarded route; the structured model gets
  // kNotForDeviceType.
  if (!IsServiceModel(ctx)) return NoRoute(ctx);
  uint8_t data[4];
  Result code = ForwardRequest(ctx, kNonCenterRead, 3, data, 4);
  if (code == kOk) set = (data[0] & 0x01) != 0;
  return code;
}

Result WriteNonCenterInstallation(DeviceContext& ctx, bool set) {
  if (!IsServiceModel(ctx)) return NoRoute(ctx);
  // The body of kWriteNonCenterInstallation (0x1C) with its one payload byte: 1 for set, 0 for
  // clear.
  const uint8_t payload[4] = {0x09, 0x03, 0x1C, static_cast<uint8_t>(set ? 1 : 0)};
  uint8_t ignored[4];
  return ForwardRequest(ctx, payload, 4, ignored, 4);
}

Result ReadCutOff(DeviceContext& ctx, float& value) {
  uint8_t data[4];
  Result code;
  if (IsStructured(ctx)) {
    code = StructuredRead(ctx, structured::kReadCutOff, data, 4);
  } else if (IsMain(ctx)) {
    code = ReadCell(ctx, reg::kCutOffMain, data);
  } else if (IsSecond(ctx)) {
    code = ReadCell(ctx, reg::kCutOffSecond, data);
  } else {
    return kNoDeviceType;
  }
  // Each route fills the same four bytes, so one little-endian decode serves all three models.
  if (code == kOk) value = ReadFloatLE(data);
  return code;
}

Result WriteCutOff(DeviceContext& ctx, float value) {
  uint8_t data[4];
  // The value is encoded before the type is checked, so an unknown type returns kNoDeviceType with
  // the encoded bytes unused.
  WriteFloatLE(data, value);
  if (IsStructured(ctx)) return StructuredWrite(ctx, structured::kWriteCutOff, data);
  if (IsMain(ctx)) return WriteCell(ctx, reg::kCutOffMain, data);
  if (IsSecond(ctx)) return WriteCell(ctx, reg::kCutOffSecond, data);
  return kNoDeviceType;
}

Result ReadMaximumVelocity(DeviceContext& ctx, float& value) {
  uint8_t data[4];
  if (IsStructured(ctx)) {
    uint8_t selector[4];
    const Result a = StructuredRead(ctx, structured::kReadMaximumVelocitySelector, selector, 4);
    if (a != kOk) return kStepFailed;
    // kReadMaximumVelocity takes a one-byte payload, so only the first byte of the selector reply
    // goes out with the second read.
    const Result b = StructuredRead(ctx, structured::kReadMaximumVelocity, data, 4, selector);
    if (b != kOk) return kStepFailed;
    value = ReadFloatLE(data);
    return kOk;
  }
  if (!IsServiceModel(ctx)) return kNoDeviceType;
  // The service models read the value from float memory at the cell's address, not from a register
  // cell.
  Result code = ReadFloatMemory(ctx, floatmem::kMaximumVelocity.address, 4, data);
  if (code == kOk) value = ReadFloatLE(data);
  return code;
}

Result ReadGasTypeName(DeviceContext& ctx, uint8_t out[10]) {
  if (IsStructured(ctx)) return StructuredRead(ctx, structured::kReadGasTypeName, out, 10);
  if (IsServiceModel(ctx)) return ReadCell(ctx, reg::kGasTypeName, out);
  return kNoDeviceType;
}

Result WriteGasTypeName(DeviceContext& ctx, const uint8_t name[10]) {
  if (IsStructured(ctx)) return StructuredWrite(ctx, structured::kWriteGasTypeName, name);
  if (IsServiceModel(ctx)) return WriteCell(ctx, reg::kGasTypeName, name);
  return kNoDeviceType;
}

Result ReadCalibrationGasName(DeviceContext& ctx, int selector, uint8_t out[10]) {
  // The selector is checked before the device type, so 2 gives kOutOfRange even when no device is
  // identified.
  if (selector != 0 && selector != 1) return kOutOfRange;
  if (IsStructured(ctx)) {
    const uint8_t s = static_cast<uint8_t>(selector);
    return StructuredRead(ctx, structured::kReadCalibrationGasName, out, 10, &s);
  }
  if (!IsServiceModel(ctx)) return kNoDeviceType;
  // The service models have only the first calibration gas, so selector 1 on them gives
  // kNotForDeviceType.
  if (selector != 0) return kNotForDeviceType;
  return ReadCell(ctx, reg::kCalibrationGasName, out);
}

Result ReadTwoDirectionFlag(DeviceContext& ctx, bool& set) {
  uint8_t data[4] = {};
  Result code;
  if (IsStructured(ctx)) {
    code = StructuredRead(ctx, structured::kReadTwoDirectionFlag, data, 4);
    // The structured model counts any non-zero first byte as set; the register route below looks
    // at bit 0 only.
    if (code == kOk) set = data[0] != 0;
    return code;
  }
  if (!IsServiceModel(ctx)) return kNoDeviceType;
  code = ReadCell(ctx, reg::kTwoDirection, data);
  if (code == kOk) set = (data[0] & 0x01) != 0;
  return code;
}

Result WriteAmbientPressure(DeviceContext& ctx, float bar) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  uint8_t data[4];
  // The pressure goes to the sensor as a little-endian float in bar, through the retried register
  // write, for any known type.
  WriteFloatLE(data, bar);
  const MemoryCell& cell = reg::kAmbientPressure;
  return WriteRegistersRetried(ctx, cell.bank, cell.address, data, cell.length);
}

Result WritePressureOffset(DeviceContext& ctx, float bar) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  uint8_t data[4];
  WriteFloatLE(data, bar);
  const MemoryCell& cell = reg::kPressureOffset;
  return WriteRegistersRetried(ctx, cell.bank, cell.address, data, cell.length);
}

Result StartZeroCalibration(DeviceContext& ctx) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  // The prefix awaits no reply; the write that follows it tells.
  if (IsSecond(ctx)) (void)ForwardPrefix(ctx);
  // Every known type, including the main model, starts the calibration with the structured
  // command, which has no payload and four reply data bytes.
  return StructuredWrite(ctx, structured::kStartZeroCalibration, nullptr);
}

}  // namespace device
