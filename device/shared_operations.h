#pragma once
// Device operations that several dialogs share, each choosing its command by device type. Types
// without a route give kNoDeviceType (nothing identified) or kNotForDeviceType.
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"

namespace device {

enum class Counter { kStandard, kReverse };

Result SetConsumptionCounter(DeviceContext& ctx, Counter counter, uint32_t value);
// Enters update mode first (not for the structured model); the caller leaves it.
Result WriteDeviceName(DeviceContext& ctx, const uint8_t name[16]);
// Enters update mode first (not for the structured model); the write is retried once.
Result ClearErrorCode(DeviceContext& ctx, const uint8_t code[4]);
Result ReadOptionModuleId(DeviceContext& ctx, uint16_t& id);
Result ReadMBusBlock(DeviceContext& ctx, uint8_t out[22]);
Result WriteMBusBlock(DeviceContext& ctx, const uint8_t block[22]);
Result ReadModbusBlock(DeviceContext& ctx, uint8_t out[22]);
Result WriteModbusBlock(DeviceContext& ctx, const uint8_t block[22]);
// The structured model has none: 0 and `out` untouched.
Result ReadModbusInfoBlock(DeviceContext& ctx, uint8_t out[26]);
Result ReadHartModuleIdentity(DeviceContext& ctx, uint8_t out[12]);
// Passes the transport's -3, -4, -5 and -12 through unchanged.
Result ReadHartPollingAddress(DeviceContext& ctx, uint8_t& address);
Result WriteHartPollingAddress(DeviceContext& ctx, uint8_t address);
Result WriteHartPreambles(DeviceContext& ctx, uint8_t preambles);
Result ReadDisplaySettings(DeviceContext& ctx, uint8_t& flags, uint8_t& value);
// Main model only.
Result WriteDisplaySettings(DeviceContext& ctx, uint8_t flags, uint8_t value);
Result ReadInsertionDepth(DeviceContext& ctx, float& depth_mm);
Result WriteInsertionDepth(DeviceContext& ctx, float depth_mm);
// Non-center installation flag: bit 0 of the first data byte.
Result ReadNonCenterInstallation(DeviceContext& ctx, bool& set);
Result WriteNonCenterInstallation(DeviceContext& ctx, bool set);
// The cut-off velocity as the sensor keeps it (the structured model answers 0x4D).
Result ReadCutOff(DeviceContext& ctx, float& value);
Result WriteCutOff(DeviceContext& ctx, float value);
Result ReadMaximumVelocity(DeviceContext& ctx, float& value);
Result ReadGasTypeName(DeviceContext& ctx, uint8_t out[10]);
Result WriteGasTypeName(DeviceContext& ctx, const uint8_t name[10]);
// Selector 0: the calibration gas; 1: the second calibration gas (structured model only).
Result ReadCalibrationGasName(DeviceContext& ctx, int selector, uint8_t out[10]);
Result ReadTwoDirectionFlag(DeviceContext& ctx, bool& set);
// Bar, register bank 8; both writes are retried once.
Result WriteAmbientPressure(DeviceContext& ctx, float bar);
Result WritePressureOffset(DeviceContext& ctx, float bar);
Result StartZeroCalibration(DeviceContext& ctx);

}  // namespace device
