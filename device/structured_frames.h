#pragma once
// The structured command set on the wire: request bodies, the envelope around them and the check
// of a reply envelope, as pure functions shared by the program and the simulated sensor.
#include <array>
#include <cstdint>

#include "device/result_codes.h"

namespace device {

inline constexpr int kStructuredPayloadMax = 37;
inline constexpr int kStructuredRequestBufferSize = 256;
inline constexpr int kStructuredReplyBufferSize = 259;
// Envelope bytes around a body: unit address, length, checksum, closing zero.
inline constexpr int kEnvelopeOverhead = 4;
// The length byte counts the whole envelope, so a body may hold at most this many bytes.
inline constexpr int kStructuredBodyMax = 255 - kEnvelopeOverhead;

// One command of the structured set: command number, operation, payload length and the number of
// reply data bytes after the status byte.
struct StructuredCommand {
  uint16_t command;
  uint8_t operation;
  uint8_t payload_length;
  uint8_t reply_data;
};

// A request body ready for a transaction.
struct StructuredRequest {
  uint16_t command = 0;
  uint8_t operation = 0;
  std::array<uint8_t, kStructuredPayloadMax> payload{};
  int payload_length = 0;
  int reply_data = 0;  // d: data bytes after the status byte
  int BodyLength() const { return 3 + payload_length; }
  int ReplyBodyLength() const { return 1 + reply_data; }
};

// The request of `command` with the caller's payload of exactly its payload length.
StructuredRequest MakeStructuredRequest(const StructuredCommand& command,
                                        const uint8_t* payload = nullptr);
// The same with a payload of one selector byte.
StructuredRequest MakeStructuredRequest(const StructuredCommand& command, uint8_t selector);
// The measured-value read of `count` channels from `channel` on (7 data bytes per channel).
StructuredRequest MakeReadChannelsRequest(uint8_t channel, uint8_t count);

// Writes the body (command little-endian, operation, payload) to `out`; returns its length.
int EncodeStructuredBody(const StructuredRequest& request, uint8_t* out);

// Wraps `body` in an envelope: unit address, body length + 4, body, Checksum8 of all of these,
// 0x00. Returns the envelope length, or 0 when it would not fit in `capacity` or in the length
// byte.
int BuildEnvelope(uint8_t unit_address, const uint8_t* body, int body_length, uint8_t* out,
                  int capacity);

// Checks the `received` bytes of a reply envelope against the unit address. Returns 0 when the
// bytes hold a valid envelope (its body starts at byte 2), else one of the kEnvelope... codes.
// A complete shorter envelope at the start of the bytes is accepted as well.
Result CheckEnvelope(const uint8_t* bytes, int received, uint8_t unit_address);

// Commands the program sends, by what they carry. A setting that is read and written uses two
// neighbouring operations.
namespace structured {
inline constexpr uint16_t kIdentity = 0xFF01;
inline constexpr uint16_t kMeasuredValues = 0x0104;
inline constexpr uint16_t kModuleSettings = 0x0109;
inline constexpr uint16_t kParameters = 0x0309;
inline constexpr uint16_t kModbusModule = 0x0602;

inline constexpr StructuredCommand kReadSerialNumber{kIdentity, 0x03, 0, 4};
inline constexpr StructuredCommand kReadMainIdentifier{kIdentity, 0x07, 0, 4};
inline constexpr StructuredCommand kReadMainHardwareVersion{kIdentity, 0x09, 0, 4};
inline constexpr StructuredCommand kReadItemNumber{kIdentity, 0x24, 0, 4};
inline constexpr StructuredCommand kReadProductionDate{kIdentity, 0x26, 0, 8};
// Payload channel and count; 7 data bytes per channel (value, decimals, unit, status).
inline constexpr StructuredCommand kReadChannels{kMeasuredValues, 0x01, 2, 7};
inline constexpr StructuredCommand kReadMBusBlock{kModuleSettings, 0x09, 0, 22};
inline constexpr StructuredCommand kWriteMBusBlock{kModuleSettings, 0x0A, 22, 4};
inline constexpr StructuredCommand kReadCalibrationDate{kModuleSettings, 0x0B, 1, 8};
inline constexpr StructuredCommand kReadOutputConfiguration{kModuleSettings, 0x0E, 0, 37};
inline constexpr StructuredCommand kReadFlowSettingsByte{kModuleSettings, 0x12, 0, 4};
inline constexpr StructuredCommand kWriteFlowSettingsByte{kModuleSettings, 0x13, 1, 4};
inline constexpr StructuredCommand kReadPipeDiameter{kParameters, 0x04, 0, 4};
inline constexpr StructuredCommand kWritePipeDiameter{kParameters, 0x05, 4, 4};
inline constexpr StructuredCommand kReadGasConstant{kParameters, 0x06, 0, 5};
inline constexpr StructuredCommand kWriteGasConstant{kParameters, 0x07, 5, 4};
inline constexpr StructuredCommand kReadFlowUnit{kParameters, 0x09, 0, 4};
inline constexpr StructuredCommand kWriteFlowUnit{kParameters, 0x0A, 1, 4};
inline constexpr StructuredCommand kSetConsumptionCounter{kParameters, 0x0D, 5, 4};
inline constexpr StructuredCommand kReadTwoDirectionFlag{kParameters, 0x11, 0, 4};
inline constexpr StructuredCommand kReadReferencePressure{kParameters, 0x12, 0, 4};
inline constexpr StructuredCommand kWriteReferencePressure{kParameters, 0x13, 4, 4};
inline constexpr StructuredCommand kReadReferenceTemperature{kParameters, 0x14, 0, 4};
inline constexpr StructuredCommand kWriteReferenceTemperature{kParameters, 0x15, 4, 4};
inline constexpr StructuredCommand kReadOptionModule{kParameters, 0x16, 0, 4};
inline constexpr StructuredCommand kReadScale{kParameters, 0x18, 0, 9};
inline constexpr StructuredCommand kWriteScale{kParameters, 0x19, 9, 4};
inline constexpr StructuredCommand kReadInsertionDepth{kParameters, 0x1A, 0, 4};
inline constexpr StructuredCommand kWriteInsertionDepth{kParameters, 0x1B, 4, 4};
inline constexpr StructuredCommand kWriteNonCenterInstallation{kParameters, 0x1C, 1, 4};
inline constexpr StructuredCommand kReadNonCenterInstallation{kParameters, 0x1D, 0, 4};
inline constexpr StructuredCommand kReadCalibrationGas{kParameters, 0x1E, 1, 5};
inline constexpr StructuredCommand kReadOutputFactor{kParameters, 0x20, 0, 4};
inline constexpr StructuredCommand kWriteOutputFactor{kParameters, 0x21, 1, 4};
inline constexpr StructuredCommand kReadMaximumVelocity{kParameters, 0x2C, 1, 4};
inline constexpr StructuredCommand kReadFlowSettingsFlag{kParameters, 0x30, 0, 4};
inline constexpr StructuredCommand kWriteFlowSettingsFlag{kParameters, 0x31, 1, 4};
inline constexpr StructuredCommand kReadFlowSettingsValue34{kParameters, 0x34, 0, 4};
inline constexpr StructuredCommand kWriteFlowSettingsValue34{kParameters, 0x35, 4, 4};
inline constexpr StructuredCommand kReadFlowSettingsSingle38{kParameters, 0x38, 1, 4};
inline constexpr StructuredCommand kWriteFlowSettingsSingle38{kParameters, 0x39, 5, 4};
inline constexpr StructuredCommand kReadTemperatureAndValue{kParameters, 0x3A, 1, 8};
inline constexpr StructuredCommand kReadFlowSettingsValue46{kParameters, 0x46, 0, 4};
inline constexpr StructuredCommand kWriteFlowSettingsValue46{kParameters, 0x47, 4, 4};
// Read and write of a setting are neighbouring operations: the cut-off is read with 0x4D.
inline constexpr StructuredCommand kReadCutOff{kParameters, 0x4D, 0, 4};
inline constexpr StructuredCommand kWriteCutOff{kParameters, 0x4E, 4, 4};
inline constexpr StructuredCommand kReadDeviceName{kParameters, 0x51, 0, 16};
inline constexpr StructuredCommand kWriteDeviceName{kParameters, 0x52, 16, 4};
inline constexpr StructuredCommand kReadErrorCode{kParameters, 0x57, 0, 4};
inline constexpr StructuredCommand kWriteErrorCode{kParameters, 0x58, 4, 4};
inline constexpr StructuredCommand kReadTemperatureExtremes{kParameters, 0x59, 0, 16};
inline constexpr StructuredCommand kReadHours{kParameters, 0x5B, 1, 4};
inline constexpr StructuredCommand kReadCalibrationGasName{kParameters, 0x5D, 1, 10};
inline constexpr StructuredCommand kReadGasTypeName{kParameters, 0x5F, 0, 10};
inline constexpr StructuredCommand kWriteGasTypeName{kParameters, 0x60, 10, 4};
inline constexpr StructuredCommand kReadVelocityUnit{kParameters, 0x65, 0, 4};
inline constexpr StructuredCommand kWriteVelocityUnit{kParameters, 0x66, 1, 4};
inline constexpr StructuredCommand kReadConsumptionUnit{kParameters, 0x67, 0, 4};
inline constexpr StructuredCommand kWriteConsumptionUnit{kParameters, 0x68, 1, 4};
inline constexpr StructuredCommand kReadMaximumVelocitySelector{kParameters, 0x71, 0, 4};
inline constexpr StructuredCommand kStartZeroCalibration{kParameters, 0x73, 0, 4};
inline constexpr StructuredCommand kReadModbusBlock{kModbusModule, 0x02, 0, 22};
inline constexpr StructuredCommand kWriteModbusBlock{kModbusModule, 0x01, 22, 4};

// Selectors of the commands that take one.
inline constexpr uint8_t kCounterStandard = 0;
inline constexpr uint8_t kCounterReverse = 1;
inline constexpr uint8_t kHoursSinceReset = 0;
inline constexpr uint8_t kOperatingHours = 1;
inline constexpr uint8_t kLastCalibrationDate = 0;

// Every command above, for the simulated sensor and for table tests.
extern const std::array<StructuredCommand, 63> kCommandsUsed;
}  // namespace structured

}  // namespace device
