// The option-module blocks and the typed numbers of the settings dialogs.
#include "outputs/settings/bus_blocks.h"

#include <gtest/gtest.h>

namespace outputs {
namespace {

TEST(HartIdentity, FieldsAsTheDialogShowsThem) {
  // Bytes 9 to 11 form the device ID, printed last byte first: 0x12, 0x34, 0x56 give "563412".
  const uint8_t id[12] = {254, 0x26, 0, 5, 5, 12, 34, 0x29, 3, 0x12, 0x34, 0x56};
  HartIdentityTexts t = FormatHartIdentity(id, false);
  EXPECT_EQ(t.fixed_value, "254");
  EXPECT_EQ(t.manufacturer, "38");
  EXPECT_EQ(t.device_type, "0");
  EXPECT_EQ(t.universal_revision, "0.5");
  EXPECT_EQ(t.device_revision, "1.2");
  EXPECT_EQ(t.software_version, "3.4");
  EXPECT_EQ(t.hardware_version, "5.1");
  EXPECT_EQ(t.flags, "3");
  EXPECT_EQ(t.device_id, "563412");
  // The second argument picks the case of the hex digits: false gives upper case, true lower case.
  const uint8_t hex[12] = {254, 0, 0, 5, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(FormatHartIdentity(hex, false).device_id, "EFCDAB");
  EXPECT_EQ(FormatHartIdentity(hex, true).device_id, "efcdab");
}

TEST(ModbusBlock, FieldsAtTheirOffsetsLittleEndian) {
  ModbusSettings s;
  // Every field gets distinct bytes so that the expected block shows each one little-endian at its
  // offset: slave 0x0102 opens the block as 02 01, and the baud rate 0x03040506 follows as 06 05
  // 04 03.
  s.slave = 0x0102;
  s.baud_rate = 0x03040506;
  s.baud_index = 0x0708;
  s.parity = 0x090A;
  s.response_timeout = 0x0B0C;
  s.response_delay = 0x0D0E;
  s.spacing_us = 0x0F101112;
  s.spacing_half_chars = 0x1314;
  s.mode = 0x1516;
  const Block b = EncodeModbusBlock(s);
  const Block expected = {0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x08, 0x07, 0x0A, 0x09, 0x0C,
                          0x0B, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0x0F, 0x14, 0x13, 0x16, 0x15};
  EXPECT_EQ(b, expected);
  // Decoding and encoding again gives back the same 22 bytes.
  EXPECT_EQ(EncodeModbusBlock(DecodeModbusBlock(b.data())), b);
}

TEST(ModbusBlock, ShortBlockIndexEightStandsForTheHighestRate) {
  // Byte 0 is the slave and byte 5 the spacing in half characters; the rate index in byte 1, here
  // 8, decodes to 115200 and encodes back unchanged.
  const uint8_t bytes[7] = {7, 8, 3, 10, 5, 9, 0};
  ModbusSettings s = DecodeShortModbusBlock(bytes);
  EXPECT_EQ(s.baud_rate, 115200u);
  EXPECT_EQ(s.slave, 7);
  EXPECT_EQ(s.spacing_half_chars, 9);
  const auto back = EncodeShortModbusBlock(s);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes));
  const uint8_t nine_six[7] = {1, 3, 0, 0, 0, 7, 0};
  EXPECT_EQ(DecodeShortModbusBlock(nine_six).baud_rate, 9600u);
}

TEST(MBusBlock, FieldsAtTheirOffsetsLittleEndian) {
  MBusSettings s;
  s.primary_address = 250;
  // In the expected block -2 takes four bytes, FE FF FF FF; 2400 becomes 60 09 00 00, 3000000000
  // becomes 00 5E D0 B2, and 500 becomes F4 01.
  s.secondary_address = -2;
  s.manufacturer = 0x15C4;
  s.version = 1;
  s.baud_rate = 2400;
  s.fabrication_number = 3000000000u;
  s.response_delay = 20;
  s.response_timeout = 500;
  s.receive_timeout = 0xFFFF;
  const Block b = EncodeMBusBlock(s);
  const Block expected = {250, 0xFE, 0xFF, 0xFF, 0xFF, 0xC4, 0x15, 1,    0x60, 0x09, 0,
                          0,   0x00, 0x5E, 0xD0, 0xB2, 20,   0,    0xF4, 0x01, 0xFF, 0xFF};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(EncodeMBusBlock(DecodeMBusBlock(b.data())), b);
  // The position in the M-Bus baud rate list; a rate not in that list, such as 19200, gives -1.
  EXPECT_EQ(MBusBaudPosition(300), 0);
  EXPECT_EQ(MBusBaudPosition(9600), 5);
  EXPECT_EQ(MBusBaudPosition(19200), -1);
}

}  // namespace
}  // namespace outputs
