#pragma once
// Device operations that several dialogs share, each choosing its command by device type. Types
// without a route give kNoDeviceType (nothing identified) or kNotForDeviceType.
#include <cstdint>

#include "device/device_context.h"

namespace device {

enum class Counter { kStandard, kReverse };

int SetConsumptionCounter(DeviceContext& ctx, Counter counter, uint32_t value);
// Enters update mode first (not for the structured model); the caller leaves it.
int WriteDeviceName(DeviceContext& ctx, const uint8_t name[16]);
// Enters update mode first (not for the structured model); the write is retried once.
int ClearErrorCode(DeviceContext& ctx, const uint8_t code[4]);
int ReadOptionModuleId(DeviceContext& ctx, uint16_t& id);
int ReadMBusBlock(DeviceContext& ctx, uint8_t out[22]);
int WriteMBusBlock(DeviceContext& ctx, const uint8_t block[22]);
int ReadModbusBlock(DeviceContext& ctx, uint8_t out[22]);
int WriteModbusBlock(DeviceContext& ctx, const uint8_t block[22]);
// The structured model has none: 0 and `out` untouched.
int ReadModbusInfoBlock(DeviceContext& ctx, uint8_t out[26]);
int ReadHartModuleIdentity(DeviceContext& ctx, uint8_t out[12]);
// Passes the transport's -3, -4, -5 and -12 through unchanged.
int ReadHartPollingAddress(DeviceContext& ctx, uint8_t& address);
int WriteHartPollingAddress(DeviceContext& ctx, uint8_t address);
int WriteHartPreambles(DeviceContext& ctx, uint8_t preambles);
int ReadDisplaySettings(DeviceContext& ctx, uint8_t& flags, uint8_t& value);
// Main model only.
int WriteDisplaySettings(DeviceContext& ctx, uint8_t flags, uint8_t value);
int ReadInsertionDepth(DeviceContext& ctx, float& depth_mm);
int WriteInsertionDepth(DeviceContext& ctx, float depth_mm);
// Non-center installation flag: bit 0 of the first data byte.
int ReadNonCenterInstallation(DeviceContext& ctx, bool& set);
int WriteNonCenterInstallation(DeviceContext& ctx, bool set);
// The cut-off velocity as the sensor keeps it (the structured model answers 0x4D).
int ReadCutOff(DeviceContext& ctx, float& value);
int WriteCutOff(DeviceContext& ctx, float value);
int ReadMaximumVelocity(DeviceContext& ctx, float& value);
int ReadGasTypeName(DeviceContext& ctx, uint8_t out[10]);
int WriteGasTypeName(DeviceContext& ctx, const uint8_t name[10]);
// Selector 0: the calibration gas; 1: the second calibration gas (structured model only).
int ReadCalibrationGasName(DeviceContext& ctx, int selector, uint8_t out[10]);
int ReadTwoDirectionFlag(DeviceContext& ctx, bool& set);
// Bar, register bank 8; both writes are retried once.
int WriteAmbientPressure(DeviceContext& ctx, float bar);
int WritePressureOffset(DeviceContext& ctx, float bar);
int StartZeroCalibration(DeviceContext& ctx);

}  // namespace device
