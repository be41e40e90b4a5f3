/*
 * Converts the option modules' settings blocks to and from plain records. It covers the 22-byte
 * Modbus block, the second model's seven-byte short Modbus block and the 22-byte M-Bus block, and
 * gives display texts for the 12-byte HART identity. Decoders read fields at fixed offsets, and
 * encoders write the same offsets into a zeroed block. ModbusWriteRecord picks the long or short
 * encoder.
 */
#include "outputs/settings/bus_blocks.h"

#include <algorithm>
#include <cstdio>

#include "device/device_float.h"

namespace outputs {

using device::ReadU16;
using device::ReadU32;
using device::WriteU16;
using device::WriteU32;

ModbusSettings DecodeModbusBlock(const uint8_t b[kBlockSize]) {
  ModbusSettings s;
  // Offsets: slave 0, 32-bit rate 2, index 6, parity 8, timeout 10, delay 12, 32-bit spacing 14,
  // half characters 18, mode 20.
  s.slave = ReadU16(b + 0);
  s.baud_rate = ReadU32(b + 2);
  s.baud_index = ReadU16(b + 6);
  s.parity = ReadU16(b + 8);
  s.response_timeout = ReadU16(b + 10);
  s.response_delay = ReadU16(b + 12);
  s.spacing_us = ReadU32(b + 14);
  s.spacing_half_chars = ReadU16(b + 18);
  s.mode = ReadU16(b + 20);
  return s;
}

Block EncodeModbusBlock(const ModbusSettings& s) {
  Block b{};
  WriteU16(b.data() + 0, s.slave);
  WriteU32(b.data() + 2, s.baud_rate);
  WriteU16(b.data() + 6, s.baud_index);
  WriteU16(b.data() + 8, s.parity);
  WriteU16(b.data() + 10, s.response_timeout);
  WriteU16(b.data() + 12, s.response_delay);
  WriteU32(b.data() + 14, s.spacing_us);
  WriteU16(b.data() + 18, s.spacing_half_chars);
  WriteU16(b.data() + 20, s.mode);
  return b;
}

ModbusSettings DecodeShortModbusBlock(const uint8_t* b) {
  ModbusSettings s;
  s.slave = b[0];
  s.baud_index = b[1];
  s.parity = b[2];
  s.response_timeout = b[3];
  s.response_delay = b[4];
  s.spacing_half_chars = b[5];
  s.mode = b[6];
  // The short block has no 32-bit rate; its index 8 stands for the highest rate.
  s.baud_rate = s.baud_index < kModbusBaudIndexes ? kModbusBaudRates[s.baud_index]
                                                  : static_cast<uint32_t>(kModbusCustomBaudDefault);
  return s;
}

std::array<uint8_t, 7> EncodeShortModbusBlock(const ModbusSettings& s) {
  // Each field keeps its low eight bits, so slave 300 goes out as 44. baud_rate is not sent.
  return {static_cast<uint8_t>(s.slave),
          static_cast<uint8_t>(s.baud_index),
          static_cast<uint8_t>(s.parity),
          static_cast<uint8_t>(s.response_timeout),
          static_cast<uint8_t>(s.response_delay),
          static_cast<uint8_t>(s.spacing_half_chars),
          static_cast<uint8_t>(s.mode)};
}

MBusSettings DecodeMBusBlock(const uint8_t b[kBlockSize]) {
  MBusSettings s;
  s.primary_address = b[0];
  // The bytes are taken as signed; the encoder casts back to the same bits.
  s.secondary_address = static_cast<int32_t>(ReadU32(b + 1));
  s.manufacturer = ReadU16(b + 5);
  s.version = b[7];
  s.baud_rate = ReadU32(b + 8);
  s.fabrication_number = ReadU32(b + 12);
  s.response_delay = ReadU16(b + 16);
  s.response_timeout = ReadU16(b + 18);
  s.receive_timeout = ReadU16(b + 20);
  return s;
}

Block EncodeMBusBlock(const MBusSettings& s) {
  Block b{};
  b[0] = s.primary_address;
  WriteU32(b.data() + 1, static_cast<uint32_t>(s.secondary_address));
  WriteU16(b.data() + 5, s.manufacturer);
  b[7] = s.version;
  WriteU32(b.data() + 8, s.baud_rate);
  WriteU32(b.data() + 12, s.fabrication_number);
  WriteU16(b.data() + 16, s.response_delay);
  WriteU16(b.data() + 18, s.response_timeout);
  WriteU16(b.data() + 20, s.receive_timeout);
  return b;
}

int MBusBaudPosition(uint32_t rate) {
  // 19200 is not listed and gives -1.
  for (int i = kMBusBaudCount - 1; i >= 0; --i) {
    if (kMBusBaudRates[i] == rate) return i;
  }
  return -1;
}

namespace {
std::string Format(const char* format, auto... args) {
  char text[32];
  // snprintf cuts output past 31 characters.
  std::snprintf(text, sizeof text, format, args...);
  return text;
}
}  // namespace

HartIdentityTexts FormatHartIdentity(const uint8_t id[kHartIdentitySize], bool lower_case_id) {
  HartIdentityTexts t;
  // Byte 3, the preamble count, is not shown.
  t.fixed_value = Format("%d", id[0]);
  t.manufacturer = Format("%d", id[1]);
  t.device_type = Format("%d", id[2]);
  // These bytes count tenths: 52 shows "5.2".
  t.universal_revision = Format("%.1f", id[4] / 10.0);
  t.device_revision = Format("%.1f", id[5] / 10.0);
  t.software_version = Format("%.1f", id[6] / 10.0);
  // The top five bits give the major and the low three the minor: 0x1A shows "3.2".
  t.hardware_version = Format("%d.%d", id[7] >> 3, id[7] & 7);
  t.flags = Format("%d", id[8]);
  // Byte 11 prints first: bytes 9 to 11 of 0x01, 0x02, 0x03 give "030201".
  t.device_id = Format(lower_case_id ? "%02x%02x%02x" : "%02X%02X%02X", id[11], id[10], id[9]);
  return t;
}

bool IsMBusModule(uint16_t option) {
  return option == device::kOptionMBus || option == device::kOptionMBusAnalogPivot;
}

BusSettingsRecord ModbusWriteRecord(const ModbusSettings& s, bool short_block) {
  BusSettingsRecord r;
  r.option = device::kOptionModbus;
  r.modbus = s;
  r.short_block = short_block;
  if (short_block) {
    const auto bytes = EncodeShortModbusBlock(s);
    // The remaining 15 bytes stay zero.
    std::copy(bytes.begin(), bytes.end(), r.modbus_block.begin());
  } else {
    r.modbus_block = EncodeModbusBlock(s);
  }
  return r;
}

}  // namespace outputs
