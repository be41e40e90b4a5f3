#include "device/structured_frames.h"

#include <gtest/gtest.h>

#include <set>

#include "device/checksum.h"
#include "device/result_codes.h"
#include "device/tests/hex.h"

namespace device {
namespace {

using testing::Hex;
using testing::ToHex;

std::string Envelope(uint8_t address, const StructuredRequest& r) {
  uint8_t body[kStructuredRequestBufferSize];
  uint8_t out[kStructuredRequestBufferSize];
  int b = EncodeStructuredBody(r, body);
  int n = BuildEnvelope(address, body, b, out, sizeof out);
  return ToHex(out, n);
}

TEST(StructuredFrames, SerialNumberRequest) {
  StructuredRequest r = MakeStructuredRequest(structured::kReadSerialNumber);
  EXPECT_EQ(Envelope(0x01, r), "01 07 01 FF 03 F5 00");
  EXPECT_EQ(r.ReplyBodyLength() + kEnvelopeOverhead, 9);
}

TEST(StructuredFrames, BodiesWithPayloads) {
  EXPECT_EQ(
      Envelope(0x01, MakeStructuredRequest(structured::kReadHours, structured::kOperatingHours)),
      "01 08 09 03 5B 01 8F 00");
  EXPECT_EQ(Envelope(0x01, MakeReadChannelsRequest(3, 1)), "01 09 04 01 01 03 01 EC 00");
  EXPECT_EQ(MakeReadChannelsRequest(0, 2).reply_data, 14);
  const uint8_t counter[5] = {structured::kCounterReverse, 0xE8, 0x03, 0x00, 0x00};
  EXPECT_EQ(Envelope(0x07, MakeStructuredRequest(structured::kSetConsumptionCounter, counter)),
            "07 0C 09 03 0D 01 E8 03 00 00 E8 00");
}

TEST(StructuredFrames, EveryCommandUsedFitsTheBuffers) {
  std::set<uint32_t> seen;
  for (const StructuredCommand& c : structured::kCommandsUsed) {
    EXPECT_TRUE(seen.insert((uint32_t{c.command} << 8) | c.operation).second)
        << std::hex << c.command << "/" << int(c.operation);
    EXPECT_LE(c.payload_length, kStructuredPayloadMax);
    EXPECT_GE(c.reply_data, 4) << std::hex << c.command << "/" << int(c.operation);
    EXPECT_LE(c.reply_data + 1 + kEnvelopeOverhead, kStructuredReplyBufferSize);
  }
}

TEST(StructuredFrames, EnvelopeRefusesWhatDoesNotFit) {
  uint8_t body[300] = {};
  uint8_t out[300];
  EXPECT_EQ(BuildEnvelope(1, body, kStructuredBodyMax, out, sizeof out), 255);
  EXPECT_EQ(BuildEnvelope(1, body, kStructuredBodyMax + 1, out, sizeof out), 0);
  EXPECT_EQ(BuildEnvelope(1, body, 10, out, 13), 0);
}

std::vector<uint8_t> WithChecksum(std::vector<uint8_t> v, int checksum_at) {
  v[checksum_at] = Checksum8(v.data(), checksum_at);
  return v;
}

struct EnvelopeCase {
  const char* what;
  std::vector<uint8_t> bytes;
  Result expected;
};

TEST(StructuredFrames, EnvelopeCheckBranches) {
  // A good 4-byte read reply: 01 09 3E d d d d cs 00.
  const auto good = WithChecksum(Hex("01 09 3E 11 22 33 44 00 00"), 7);
  auto wrong_checksum = good;
  wrong_checksum[7] ^= 0x01;
  auto wrong_address = WithChecksum(Hex("02 09 3E 11 22 33 44 00 00"), 7);
  // Sum over everything still zero but not terminated: move the checksum weight into the end.
  auto not_terminated = good;
  not_terminated[8] = 0x10;
  not_terminated[7] = static_cast<uint8_t>(not_terminated[7] - 0x10);
  auto wrong_length = WithChecksum(Hex("01 0A 3E 11 22 33 44 00 00"), 7);
  // A complete 5-byte envelope (status only) followed by noise.
  auto shorter_first = Hex("01 05 3E 00 00 AA BB CC DD");
  shorter_first[3] = Checksum8(shorter_first.data(), 3);
  auto shorter_wrong_address = shorter_first;
  shorter_wrong_address[0] = 0x02;
  shorter_wrong_address[3] = Checksum8(shorter_wrong_address.data(), 3);
  auto shorter_unterminated = Hex("01 05 3E 00 01 AA BB CC DD");
  shorter_unterminated[3] = static_cast<uint8_t>(Checksum8(shorter_unterminated.data(), 3) - 1);
  // Length byte beyond the bytes received: no envelope can be complete.
  auto length_beyond = Hex("01 20 3E 11 22 33 44 55 66");
  // Length byte 0 with a matching (empty) sum: there is no closing byte to look at.
  auto length_zero = Hex("01 00 3E 11 22 33 44 55 66");
  // Length byte 2 that sums to zero over the first two bytes.
  auto length_two = Hex("FE 02 3E 11 22 33 44 55 66");

  const EnvelopeCase cases[] = {
      {"good", good, kOk},
      {"checksum", wrong_checksum, kEnvelopeChecksumWrong},
      {"address", wrong_address, kEnvelopeAddressWrong},
      {"terminator", not_terminated, kEnvelopeNotTerminated},
      {"length byte", wrong_length, kEnvelopeLengthWrong},
      {"shorter envelope first", shorter_first, kOk},
      {"shorter, wrong address", shorter_wrong_address, kEnvelopeAddressWrong},
      {"shorter, unterminated", shorter_unterminated, kEnvelopeNotTerminated},
      {"length beyond", length_beyond, kEnvelopeChecksumWrong},
      {"length zero", length_zero, kEnvelopeTooShort},
  };
  for (const EnvelopeCase& c : cases) {
    EXPECT_EQ(CheckEnvelope(c.bytes.data(), static_cast<int>(c.bytes.size()), 0x01), c.expected)
        << c.what;
  }
  EXPECT_EQ(CheckEnvelope(length_two.data(), 9, 0xFE), kEnvelopeNotTerminated);
}

// When everything sums to zero the length byte must match what came and be at least 4.
TEST(StructuredFrames, EnvelopeCheckWholeSumBranchCodes) {
  // 9 bytes that sum to zero, end with 00, right address, length byte 8.
  auto v = Hex("01 08 3E 11 22 33 44 00 00");
  v[7] = Checksum8(v.data(), 7);
  EXPECT_EQ(CheckEnvelope(v.data(), 9, 0x01), kEnvelopeLengthWrong);
  // Length byte 3 with everything summing to zero: the length test comes first.
  auto w = Hex("01 03 3E 11 22 33 44 00 00");
  w[7] = Checksum8(w.data(), 7);
  EXPECT_EQ(CheckEnvelope(w.data(), 9, 0x01), kEnvelopeLengthWrong);
  EXPECT_EQ(CheckEnvelope(w.data(), 3, 0x01), kEnvelopeTooShort);
}

}  // namespace
}  // namespace device
