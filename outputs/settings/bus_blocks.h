#pragma once
// The option-module settings blocks as plain records: the Modbus module's 22-byte block and the
// second model's 7-byte short block, the M-Bus module's 22-byte block, and the HART module's
// identity as the communication settings dialog shows it. Pure functions, no I/O.
#include <array>
#include <cstdint>
#include <string>

#include "device/memory_map.h"
#include "transport/mode_string.h"

namespace outputs {

inline constexpr int kBlockSize = 22;
using Block = std::array<uint8_t, kBlockSize>;

// --- Modbus module ---------------------------------------------------------------------------
// Rates of the baud-rate indexes 0 to 7; index 8 means the 32-bit rate of the block.
using transport::kModbusBaudRates;
inline constexpr int kModbusBaudIndexes = 8;
inline constexpr int kModbusCustomBaudIndex = 8;
inline constexpr int32_t kModbusCustomBaudDefault = 115200;
inline constexpr const char* kModbusParityTexts[] = {"8,E,1", "8,O,1", "8,N,2", "8,N,1"};
inline constexpr const char* kModbusModeTexts[] = {"RTU", "ASCII"};
inline constexpr int kModbusAsciiMode = 1;

struct ModbusSettings {
  uint16_t slave = 0;
  uint32_t baud_rate = 0;
  uint16_t baud_index = 0;
  uint16_t parity = 0;
  uint16_t response_timeout = 0;  // 0.1 s
  uint16_t response_delay = 0;    // ms
  uint32_t spacing_us = 0;
  uint16_t spacing_half_chars = 0;
  uint16_t mode = 0;
};

ModbusSettings DecodeModbusBlock(const uint8_t block[kBlockSize]);
Block EncodeModbusBlock(const ModbusSettings& s);

// The second model keeps its Modbus settings in seven one-byte fields
// (device::reg::kShortModbusBlock) on the service-kit and Modbus channels. They are read as a
// 22-byte window, of which the first seven bytes count, and written as seven bytes.
inline constexpr int kShortModbusReadLength = kBlockSize;
ModbusSettings DecodeShortModbusBlock(const uint8_t* bytes);
std::array<uint8_t, 7> EncodeShortModbusBlock(const ModbusSettings& s);

// --- M-Bus module ----------------------------------------------------------------------------
inline constexpr uint32_t kMBusBaudRates[] = {300, 600, 1200, 2400, 4800, 9600};
inline constexpr int kMBusBaudCount = 6;

struct MBusSettings {
  uint8_t primary_address = 0;
  int32_t secondary_address = 0;
  uint16_t manufacturer = 0;
  uint8_t version = 0;
  uint32_t baud_rate = 0;
  uint32_t fabrication_number = 0;
  uint16_t response_delay = 0;
  uint16_t response_timeout = 0;
  uint16_t receive_timeout = 0;
};

MBusSettings DecodeMBusBlock(const uint8_t block[kBlockSize]);
Block EncodeMBusBlock(const MBusSettings& s);
// The list position of a rate, or -1 when the list does not hold it.
int MBusBaudPosition(uint32_t rate);

// --- HART module -----------------------------------------------------------------------------
inline constexpr int kHartIdentitySize = 12;
inline constexpr int kHartMinPreambles = 2;
inline constexpr int kHartMaxPreambles = 20;
inline constexpr int kHartMaxPollingAddress = 15;

// The identity's fields as the dialog shows them.
struct HartIdentityTexts {
  std::string fixed_value, manufacturer, device_type, universal_revision, device_revision,
      software_version, hardware_version, flags, device_id;
};
// `lower_case_id`: the device identification in lower-case hexadecimal, as the service-kit and
// Modbus channels have always shown it.
HartIdentityTexts FormatHartIdentity(const uint8_t identity[kHartIdentitySize], bool lower_case_id);

// --- the area's record ------------------------------------------------------------------------
struct BusSettingsRecord {
  uint16_t option = 0;  // device::kOptionHart, device::kOptionModbus or an M-Bus module
  // HART module: the identity as read (its byte 3 is the number of preambles) and the polling
  // address.
  std::array<uint8_t, kHartIdentitySize> hart_identity{};
  uint8_t polling_address = 0;
  // Modbus module: the block as read (the second model's short block on the service-kit and
  // Modbus channels: its first 7 bytes) and what it says.
  Block modbus_block{};
  bool short_block = false;
  ModbusSettings modbus;
  // M-Bus module: the block as read.
  Block mbus_block{};
};

// Whether `option` is an M-Bus module (with or without the pivoting analog output).
bool IsMBusModule(uint16_t option);

// The record of a Modbus write of `s`: the block exactly as it is sent (the second model's short
// block on the service-kit and Modbus channels: `short_block`).
BusSettingsRecord ModbusWriteRecord(const ModbusSettings& s, bool short_block);

}  // namespace outputs
