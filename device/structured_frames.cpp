/*
 * Turns entries of the structured command table into request bodies, wraps a body in the addressed
 * envelope and checks a received envelope. A request passes through MakeStructuredRequest, then
 * EncodeStructuredBody, then BuildEnvelope; a reply passes through CheckEnvelope before its body
 * is read from byte 2. The functions keep no state, so the program and the simulated sensor can
 * both use them.
 */
#include "device/structured_frames.h"

#include <cstring>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/result_codes.h"

namespace device {

StructuredRequest MakeStructuredRequest(const StructuredCommand& command, const uint8_t* payload) {
  StructuredRequest r;
  r.command = command.command;
  r.operation = command.operation;
  r.payload_length = command.payload_length;
  r.reply_data = command.reply_data;
  // A null payload or a zero payload length leaves the payload zero-filled from the struct's
  // initialiser.
  if (payload != nullptr && r.payload_length > 0) {
    std::memcpy(r.payload.data(), payload, r.payload_length);
  }
  return r;
}

StructuredRequest MakeStructuredRequest(const StructuredCommand& command, uint8_t selector) {
  StructuredRequest r = MakeStructuredRequest(command);
  // The selector always lands in byte 0; with a one-byte payload command this is the whole
  // payload.
  r.payload[0] = selector;
  return r;
}

StructuredRequest MakeReadChannelsRequest(uint8_t channel, uint8_t count) {
  const uint8_t payload[2] = {channel, count};
  StructuredRequest r = MakeStructuredRequest(structured::kReadChannels, payload);
  // The reply grows with the channel count. For example, count 3 gives 21 data bytes, a 22-byte
  // reply body and a 26-byte reply envelope. A count too large for the reply buffer is refused
  // later by StructuredTransaction with kTooLong.
  r.reply_data = structured::kReadChannels.reply_data * count;
  return r;
}

int EncodeStructuredBody(const StructuredRequest& request, uint8_t* out) {
  WriteU16(out, request.command);
  out[2] = request.operation;
  std::memcpy(out + 3, request.payload.data(), request.payload_length);
  // The return value matches what was written: two command bytes, one operation byte and
  // payload_length payload bytes.
  return request.BodyLength();
}

int BuildEnvelope(uint8_t unit_address, const uint8_t* body, int body_length, uint8_t* out,
                  int capacity) {
  const int total = body_length + kEnvelopeOverhead;
  // A body of three bytes (no payload) gives a seven-byte envelope: address, 7, the three body
  // bytes, the checksum at index 5 and the closing zero at index 6. The largest body, 251 bytes,
  // gives 255, which still fits the length byte.
  if (body_length < 0 || body_length > kStructuredBodyMax || total > capacity) return 0;
  out[0] = unit_address;
  out[1] = static_cast<uint8_t>(total);
  // memmove allows `body` and `out` to overlap.
  std::memmove(out + 2, body, body_length);
  out[total - 2] = Checksum8(out, total - 2);
  out[total - 1] = 0x00;
  return total;
}

Result CheckEnvelope(const uint8_t* bytes, int n, uint8_t a) {
  if (n < kEnvelopeOverhead) return kEnvelopeTooShort;
  uint8_t sum = 0;
  // A valid envelope sums to zero modulo 256 over all its bytes, checksum included.
  for (int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  if (sum == 0) {
    if (bytes[0] != a) return kEnvelopeAddressWrong;
    if (bytes[n - 1] != 0x00) return kEnvelopeNotTerminated;
    if (bytes[1] != n) return kEnvelopeLengthWrong;
    return kOk;
  }
  // The bytes as a whole do not sum to zero: a complete shorter envelope may still stand at the
  // start, followed by noise. Its length byte must lie within what was received.
  const int length = bytes[1];
  // Example: eight bytes received holding a seven-byte envelope plus one noise byte. The length
  // byte 7 is below 8, the first seven bytes sum to zero, and with the right address and a zero at
  // index 6 the envelope is accepted.
  if (length == n || length > n) return kEnvelopeChecksumWrong;
  sum = 0;
  for (int i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  if (sum != 0) return kEnvelopeChecksumWrong;
  if (bytes[0] != a) return kEnvelopeAddressWrong;
  // A length byte of 0 names no closing byte at all.
  if (length == 0) return kEnvelopeTooShort;
  if (bytes[length - 1] != 0x00) return kEnvelopeNotTerminated;
  if (length < kEnvelopeOverhead) return kEnvelopeTooShort;
  return kOk;
}

namespace structured {
// std::array fills any missing initialisers with zeroed commands, so this list must keep one entry
// for each command the header declares, in the header's order.
const std::array<StructuredCommand, 63> kCommandsUsed = {
    kReadSerialNumber,
    kReadMainIdentifier,
    kReadMainHardwareVersion,
    kReadItemNumber,
    kReadProductionDate,
    kReadChannels,
    kReadMBusBlock,
    kWriteMBusBlock,
    kReadCalibrationDate,
    kReadOutputConfiguration,
    kReadFlowSettingsByte,
    kWriteFlowSettingsByte,
    kReadPipeDiameter,
    kWritePipeDiameter,
    kReadGasConstant,
    kWriteGasConstant,
    kReadFlowUnit,
    kWriteFlowUnit,
    kSetConsumptionCounter,
    kReadTwoDirectionFlag,
    kReadReferencePressure,
    kWriteReferencePressure,
    kReadReferenceTemperature,
    kWriteReferenceTemperature,
    kReadOptionModule,
    kReadScale,
    kWriteScale,
    kReadInsertionDepth,
    kWriteInsertionDepth,
    kWriteNonCenterInstallation,
    kReadNonCenterInstallation,
    kReadCalibrationGas,
    kReadOutputFactor,
    kWriteOutputFactor,
    kReadMaximumVelocity,
    kReadFlowSettingsFlag,
    kWriteFlowSettingsFlag,
    kReadFlowSettingsValue34,
    kWriteFlowSettingsValue34,
    kReadFlowSettingsSingle38,
    kWriteFlowSettingsSingle38,
    kReadTemperatureAndValue,
    kReadFlowSettingsValue46,
    kWriteFlowSettingsValue46,
    kReadCutOff,
    kWriteCutOff,
    kReadDeviceName,
    kWriteDeviceName,
    kReadErrorCode,
    kWriteErrorCode,
    kReadTemperatureExtremes,
    kReadHours,
    kReadCalibrationGasName,
    kReadGasTypeName,
    kWriteGasTypeName,
    kReadVelocityUnit,
    kWriteVelocityUnit,
    kReadConsumptionUnit,
    kWriteConsumptionUnit,
    kReadMaximumVelocitySelector,
    kStartZeroCalibration,
    kReadModbusBlock,
    kWriteModbusBlock,
};
}  // namespace structured

}  // namespace device
