/*
 * Checks the service-kit request builders and reply checkers with no transport involved. Each
 * builder is compared byte for byte with a known frame and with the reply length it expects. The
 * size limits are probed at the largest accepted and smallest rejected size. The reply checkers
 * get handmade replies whose checksum is recomputed, so only the byte under test differs.
 */
#include "device/service_frames.h"

#include <gtest/gtest.h>

#include "device/result_codes.h"
#include "device/tests/hex.h"
#include "transport/codes.h"

namespace device {
namespace {

using testing::Hex;
using testing::ToHex;

// Renders only the first length bytes of the buffer, so bytes past the frame never enter the
// comparison.
std::string Sent(const ServiceRequest& r) {
  return ToHex(r.bytes.data(), r.length);
}

TEST(ServiceFrames, WorkedRequestFrames) {
  const uint8_t zeros[4] = {0, 0, 0, 0};
  const uint8_t payload[3] = {0x09, 0x03, 0x1D};
  // reply_length is the byte count the builder waits for; the 16-register device-name read, for
  // instance, expects 19.
  struct Case {
    const char* what;
    ServiceRequest request;
    const char* bytes;
    int reply_length;
  } cases[] = {
      {"device name", BuildReadRegisters(4, 0, 16), "4A 03 00 04 10 9F", 19},
      {"channel 2 value", BuildReadChannelValue(2), "4A 02 02 00 01 B1", 8},
      {"channel 2 unit", BuildReadChannelUnit(2), "4A 01 02 00 01 B2", 5},
      {"information block", BuildReadInfoBlock(), "4A 00 00 00 00 B6", 17},
      {"error code write", BuildWriteRegisters(4, 40, zeros, 4), "49 01 28 04 04 00 00 00 00 86",
       1},
      {"heartbeat", BuildHeartbeat(), "49 06 00 00 08 10 11 12 13 14 15 16 17 0D", 1},
      {"forwarded request", BuildForwardRequest(payload, 3, 4), "56 01 07 09 03 1D CF 00", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sent(c.request), c.bytes) << c.what;
    EXPECT_EQ(c.request.reply_length, c.reply_length) << c.what;
  }
}

TEST(ServiceFrames, OtherCommandLayouts) {
  const uint8_t data[2] = {0xAB, 0xCD};
  struct Case {
    ServiceRequest request;
    const char* bytes;
    int reply_length;
  } cases[] = {
      {BuildIdentify(), "39", 6},
      {BuildReadParameters(236, 4), "32 04 EC", 5},
      {BuildWriteParameters(69, data, 2), "31 02 45 AB CD", 1},
      {BuildReadFloatMemory(202, 8), "46 08 CA", 9},
      {BuildWriteFloatMemory(120, data, 2), "45 02 78 AB CD", 1},
      {BuildReadChannelQuick(3), "35 03", 5},
      {BuildReadRuntime(3, 4), "4A 05 03 00 04 AA", 7},
      {BuildForwardPrefix(), "56", 0},
      {BuildSetStandardCounter(1000), "42 E8 03 00 00", 1},
      {BuildEnterUpdateMode(), "37 A5 5A", 1},
      {BuildLeaveUpdateMode(), "38 A5 5A", 0},
      {BuildRaw(data, 2), "AB CD", 1},
      {BuildBluetoothText("SET\r\n", 5), "49 05 00 00 05 53 45 54 0D 0A AA", 1},
  };
  // Only the forward prefix and the update-mode leave expect 0 reply bytes; every other layout
  // here expects at least one.
  for (const Case& c : cases) {
    EXPECT_EQ(Sent(c.request), c.bytes);
    EXPECT_EQ(c.request.reply_length, c.reply_length) << c.bytes;
  }
}

// The 'V' checksum leaves the prefix out: over the whole frame it would be 0x79.
TEST(ServiceFrames, ForwardChecksumSkipsThePrefix) {
  const uint8_t payload[3] = {0x09, 0x03, 0x1D};
  ServiceRequest r = BuildForwardRequest(payload, 3, 4);
  EXPECT_EQ(r.bytes[6], 0xCF);
  // Worked: 0x56+0x01+0x07+0x09+0x03+0x1D is 0x87, negated 0x79. Without the 0x56 prefix the sum
  // is 0x31, negated 0xCF, the byte at index 6.
  uint8_t sum = 0;
  for (int i = 0; i < 6; ++i) sum = static_cast<uint8_t>(sum + r.bytes[i]);
  EXPECT_EQ(static_cast<uint8_t>(-sum), 0x79);
}

TEST(ServiceFrames, UpdateModeRequestsShareTheGuardBytes) {
  ServiceRequest enter = BuildEnterUpdateMode();
  ServiceRequest leave = BuildLeaveUpdateMode();
  ASSERT_EQ(enter.length, 3);
  ASSERT_EQ(leave.length, 3);
  // Enter and leave differ only in their command byte; the two bytes after it must match.
  EXPECT_EQ(enter.bytes[1], leave.bytes[1]);
  EXPECT_EQ(enter.bytes[2], leave.bytes[2]);
}

// Requests that would not fit in the 80-byte frames are not built at all.
TEST(ServiceFrames, LimitsOfTheFrameBuffers) {
  uint8_t data[100] = {};
  struct Case {
    ServiceRequest largest;
    ServiceRequest too_large;
  } cases[] = {
      {BuildReadRegisters(4, 0, 77), BuildReadRegisters(4, 0, 78)},
      {BuildReadRuntime(3, 77), BuildReadRuntime(3, 78)},
      {BuildWriteRegisters(8, 0, data, 74), BuildWriteRegisters(8, 0, data, 75)},
      {BuildReadParameters(0, 79), BuildReadParameters(0, 80)},
      {BuildReadFloatMemory(0, 79), BuildReadFloatMemory(0, 80)},
      {BuildWriteParameters(0, data, 77), BuildWriteParameters(0, data, 78)},
      {BuildWriteFloatMemory(0, data, 77), BuildWriteFloatMemory(0, data, 78)},
      {BuildForwardRequest(data, 75, 75), BuildForwardRequest(data, 76, 1)},
      {BuildForwardRequest(data, 1, 75), BuildForwardRequest(data, 1, 76)},
      {BuildRaw(data, 80), BuildRaw(data, 81)},
      {BuildBluetoothText("", 0), BuildBluetoothText(reinterpret_cast<char*>(data), 75)},
  };
  // Each largest request fills the 80-byte buffer exactly. A 77-register read expects 3 more reply
  // bytes, a 74-byte register write adds 6 frame bytes, and a 75-byte forward payload adds 5. Each
  // rejected build comes back with length 0.
  for (const Case& c : cases) {
    EXPECT_GT(c.largest.length, 0);
    EXPECT_LE(c.largest.length, kFrameBufferSize);
    EXPECT_LE(c.largest.reply_length, kFrameBufferSize);
    EXPECT_EQ(c.too_large.length, 0);
  }
  // A negative count is rejected like an oversized one, with length 0.
  EXPECT_EQ(BuildReadRegisters(4, 0, -1).length, 0);
}

TEST(ReplyChecks, RefusalAndChecksum) {
  auto good = Hex("3E 00 41 42 C5");
  // A reply passes when all its bytes, checksum included, sum to zero modulo 256: 0x3E+0x41+0x42
  // is 0xC1, so the checksum is 0x3F.
  good[4] = static_cast<uint8_t>(-(0x3E + 0x41 + 0x42));
  EXPECT_EQ(CheckChecksummedReply(good.data(), 5), kOk);
  auto off_by_one = good;
  off_by_one[4] = static_cast<uint8_t>(off_by_one[4] + 1);
  EXPECT_EQ(CheckChecksummedReply(off_by_one.data(), 5), kChecksumMismatch);
  // A refusal is a refusal even when its checksum is right.
  auto refused = Hex("3F 00 41 42 00");
  refused[4] = static_cast<uint8_t>(-(0x3F + 0x41 + 0x42));
  EXPECT_EQ(CheckChecksummedReply(refused.data(), 5), kRefused);
  // CheckAcknowledge takes no length and accepts a lone byte, so it judges by the first byte.
  EXPECT_EQ(CheckAcknowledge(refused.data()), kRefused);
  EXPECT_EQ(CheckAcknowledge(good.data()), kOk);
  // Any first byte but '?' is an acceptance.
  const uint8_t other = 0x00;
  EXPECT_EQ(CheckAcknowledge(&other), kOk);
}

TEST(ReplyChecks, ForwardReply) {
  // 01 09 3E, four data bytes, checksum, 00.
  auto reply = Hex("01 09 3E 00 00 F0 41 00 00");
  // The checksum makes bytes 0 through 7 sum to zero; the trailing 00 leaves that sum unchanged.
  reply[7] = static_cast<uint8_t>(-(0x01 + 0x09 + 0x3E + 0xF0 + 0x41));
  EXPECT_EQ(CheckForwardReply(reply.data(), 4), kOk);
  // A refusing status byte (and any other than the accept byte) is no data and no done write.
  for (uint8_t status_byte : {0x3F, 0x00, 0x03}) {
    auto status = reply;
    status[2] = status_byte;
    // The checksum is recomputed for each status, so only the status byte decides the result.
    status[7] = static_cast<uint8_t>(-(0x01 + 0x09 + status_byte + 0xF0 + 0x41));
    EXPECT_EQ(CheckForwardReply(status.data(), 4), kForwardRefused) << int(status_byte);
  }
  // With the accepting status, one flipped checksum bit yields a mismatch instead.
  reply[7] ^= 1;
  EXPECT_EQ(CheckForwardReply(reply.data(), 4), kChecksumMismatch);
}

TEST(ReplyChecks, ReceiveFailures) {
  // Only a transport time-out keeps its meaning as kNoReply; every other listed transport result,
  // success included, becomes kRefused.
  EXPECT_EQ(CommandCodeFromReceive(transport::kNoReply), kNoReply);
  for (transport::Result rc :
       {transport::kOk, transport::kReadFailure, transport::kQuit, transport::kPortNotOpen,
        transport::kBluetoothLost, transport::kBluetoothSendError, transport::kChecksumWrong}) {
    EXPECT_EQ(CommandCodeFromReceive(rc), kRefused) << rc;
  }
}

}  // namespace
}  // namespace device
