/*
 * Checks the byte-level helpers against worked hex examples: the 8-bit checksum and its check, the
 * conversion between IEEE single floats and the device's four-byte float layout in both
 * directions, and little-endian integer and double access. Expected bytes are written as hex text
 * through Hex and ToHex, so each case reads like a frame table.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/tests/hex.h"

namespace device {
namespace {

using testing::Hex;
using testing::ToHex;

TEST(Checksum8, Examples) {
  EXPECT_EQ(Checksum8(nullptr, 0), 0x00);
  const uint8_t one = 0x01;
  EXPECT_EQ(Checksum8(&one, 1), 0xFF);
  auto frame = Hex("4A 03 00 04 10");
  // The checksum makes the covered bytes sum to zero mod 256: 0x4A + 0x03 + 0x00 + 0x04 + 0x10 =
  // 0x61, and 0x100 - 0x61 = 0x9F.
  EXPECT_EQ(Checksum8(frame.data(), 5), 0x9F);
  // The covered bytes and the checksum sum to zero whatever the bytes are.
  auto all = Hex("FF FF FF 80 7F 01");
  uint8_t sum = Checksum8(all.data(), 6);
  for (uint8_t b : all) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
}

TEST(Checksum8, FollowsTest) {
  auto reply = Hex("4A 03 00 04 10 9F");
  EXPECT_TRUE(ChecksumFollows(reply.data(), 5));
  // One changed checksum byte is enough for ChecksumFollows to fail.
  reply[5] = 0xA0;
  EXPECT_FALSE(ChecksumFollows(reply.data(), 5));
}

struct FloatCase {
  float value;
  const char* ieee;
  const char* device;
};

TEST(DeviceFloat, WorkedExamples) {
  // The ieee column is the little-endian float. The device column is exponent, then sign bit with
  // the top seven mantissa bits, then the low 16 mantissa bits high byte first. For example,
  // 273.15f is 0x43889333: exponent 0x87, then 0x08, 0x93, 0x33.
  const FloatCase cases[] = {
      {1.0f, "00 00 80 3F", "7F 00 00 00"},     {-1.0f, "00 00 80 BF", "7F 80 00 00"},
      {0.9f, "66 66 66 3F", "7E 66 66 66"},     {-0.5f, "00 00 00 BF", "7E 80 00 00"},
      {100.0f, "00 00 C8 42", "85 48 00 00"},   {273.15f, "33 93 88 43", "87 08 93 33"},
      {1013.25f, "00 50 7D 44", "88 7D 50 00"}, {0.0f, "00 00 00 00", "00 00 00 00"},
      {-0.0f, "00 00 00 80", "00 80 00 00"},
  };
  for (const FloatCase& c : cases) {
    uint8_t ieee[4];
    WriteFloatLE(ieee, c.value);
    EXPECT_EQ(ToHex(ieee, 4), c.ieee) << c.value;
    DeviceFloatBytes packed = PackDeviceFloat(c.value);
    EXPECT_EQ(ToHex(packed.data(), 4), c.device) << c.value;
    auto device = Hex(c.device);
    // Compared as bit patterns, so that -0.0 and +0.0 count as different.
    EXPECT_EQ(std::bit_cast<uint32_t>(UnpackDeviceFloat(device.data())),
              std::bit_cast<uint32_t>(c.value))
        << c.value;
  }
  auto negative_zero = Hex("00 80 00 00");
  float z = UnpackDeviceFloat(negative_zero.data());
  // A float comparison treats -0.0 as equal to 0.0, so signbit is what shows that the sign
  // survived.
  EXPECT_EQ(z, 0.0f);
  EXPECT_TRUE(std::signbit(z));
}

// The top 16 bits of the IEEE word decide bytes 0 and 1, the low 16 bits are copied to bytes 2
// and 3 unchanged; every high half with a spread of low halves therefore covers every input.
TEST(DeviceFloat, RoundTripIsBitExactForEveryPattern) {
  // The low halves cover zero, single low bits, a whole low byte, an alternating pattern, the top
  // bit and all ones.
  const uint32_t lows[] = {0x0000, 0x0001, 0x00FF, 0x5A5A, 0x8000, 0xFFFF};
  // 65536 high halves times 6 low halves; ASSERT ends the test at the first mismatch instead of
  // reporting thousands.
  for (uint32_t high = 0; high <= 0xFFFF; ++high) {
    for (uint32_t low : lows) {
      const uint32_t bits = (high << 16) | low;
      DeviceFloatBytes b = PackDeviceFloatBits(bits);
      ASSERT_EQ(UnpackDeviceFloatBits(b.data()), bits);
      ASSERT_EQ(b[2], static_cast<uint8_t>(low >> 8));
      ASSERT_EQ(b[3], static_cast<uint8_t>(low));
      // The cast to uint8_t drops the sign bit at bit 8 of bits >> 23, leaving the eight exponent
      // bits in byte 0.
      ASSERT_EQ(b[0], static_cast<uint8_t>(bits >> 23));
    }
  }
}

TEST(DeviceFloat, SpecialValuesPassThrough) {
  // Infinities, NaNs, denormals and all-ones go through a float value and must come back with
  // identical bits.
  const uint32_t patterns[] = {0x7F800000, 0xFF800000, 0x7FC00000, 0x7F800001,
                               0xFFFFFFFF, 0x00000001, 0x807FFFFF, 0x00400000};
  for (uint32_t bits : patterns) {
    DeviceFloatBytes b = PackDeviceFloat(std::bit_cast<float>(bits));
    EXPECT_EQ(std::bit_cast<uint32_t>(UnpackDeviceFloat(b.data())), bits) << std::hex << bits;
  }
  // +infinity: exponent FF, sign clear, mantissa zero.
  EXPECT_EQ(ToHex(PackDeviceFloatBits(0x7F800000).data(), 4), "FF 00 00 00");
  // Smallest negative denormal.
  EXPECT_EQ(ToHex(PackDeviceFloatBits(0x80000001).data(), 4), "00 80 00 01");
}

TEST(LittleEndian, ReadsAndWrites) {
  // E8 03 00 00 read little-endian is 0x000003E8 = 1000.
  auto b = Hex("E8 03 00 00 34 12");
  EXPECT_EQ(ReadU32(b.data()), 1000u);
  EXPECT_EQ(ReadU16(b.data() + 4), 0x1234);
  uint8_t out[4];
  WriteU32(out, 0x11223344);
  EXPECT_EQ(ToHex(out, 4), "44 33 22 11");
  WriteU16(out, 0xBEEF);
  EXPECT_EQ(ToHex(out, 2), "EF BE");
  // 1.0 as a double: 00 00 00 00 00 00 F0 3F.
  auto one = Hex("00 00 00 00 00 00 F0 3F");
  EXPECT_EQ(ReadDoubleLE(one.data()), 1.0);
}

}  // namespace
}  // namespace device
