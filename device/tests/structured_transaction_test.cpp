/*
 * Drives StructuredRead and StructuredWrite through the fake serial port and checks the request
 * bytes, the returned codes, what reaches the output buffer, and the context's unit address and
 * last error. ScriptedReplies takes the fixture's place as com1's peer once Script() is called. It
 * records every request and answers each one with the next scripted reply five clock ticks later,
 * and stays silent once the script runs out. Envelope builds those replies. The last test skips
 * Script(), so the fixture's own sensor answers it.
 */
#include "device/structured_transaction.h"

#include "device/checksum.h"
#include "device/result_codes.h"
#include "device/tests/device_fixture.h"

namespace device {
namespace {

using testing::Bytes;
using testing::DeviceTest;
using testing::FakeSensor;
using testing::Hex;
using testing::ToHex;

// Replies scripted byte for byte, one per request, for the envelope cases the sensor would not
// produce by itself.
class ScriptedReplies : public platform::SerialPeer {
 public:
  // A request beyond the scripted replies gets no delivery at all, which is how silence is
  // produced.
  void OnWrite(platform::FakeSerialPort& port, const uint8_t* data, int len) override {
    requests.emplace_back(data, data + len);
    if (next < replies.size()) port.ScheduleDelivery(replies[next++], port.clock().Now() + 5);
  }
  std::vector<Bytes> replies;
  std::vector<Bytes> requests;
  size_t next = 0;
};

// The length byte is the body plus 4; Checksum8 covers address, length and body, and the closing
// 00 follows it. A four-byte read reply is therefore nine bytes, with the checksum at index 7.
Bytes Envelope(uint8_t address, Bytes body) {
  Bytes e;
  e.push_back(address);
  e.push_back(static_cast<uint8_t>(body.size() + 4));
  for (uint8_t b : body) e.push_back(b);
  e.push_back(Checksum8(e.data(), static_cast<int>(e.size())));
  e.push_back(0x00);
  return e;
}

class StructuredTransactionTest : public DeviceTest {
 protected:
  // Must run before the operation, or the fixture's sensor answers instead.
  void Script() { com1.SetPeer(&scripted); }
  ScriptedReplies scripted;
};

TEST_F(StructuredTransactionTest, SerialNumberRead) {
  Script();
  scripted.replies = {Envelope(0x01, {0x3E, 0x39, 0x30, 0x00, 0x00})};
  uint8_t out[4] = {};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kOk);
  ASSERT_EQ(scripted.requests.size(), 1u);
  EXPECT_EQ(ToHex(scripted.requests[0]), "01 07 01 FF 03 F5 00");
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x39, 0x30, 0x00, 0x00}));
}

TEST_F(StructuredTransactionTest, UnitAddressOfTheContext) {
  Script();
  ctx.structured.unit_address = 0x11;
  scripted.replies = {Envelope(0x11, {0x3E, 1, 2, 3, 4})};
  uint8_t out[4] = {};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kOk);
  EXPECT_EQ(scripted.requests[0][0], 0x11);
}

TEST_F(StructuredTransactionTest, WrongChecksumIsRetriedOnce) {
  Script();
  Bytes bad = Envelope(0x01, {0x3E, 1, 2, 3, 4});
  // Index 7 is the checksum of a nine-byte reply; flipping one bit spoils only the sum.
  bad[7] ^= 0x01;
  scripted.replies = {bad, Envelope(0x01, {0x3E, 1, 2, 3, 4})};
  uint8_t out[4] = {};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kOk);
  EXPECT_EQ(scripted.requests.size(), 2u);
  // The retry repeats the identical request.
  EXPECT_EQ(scripted.requests[0], scripted.requests[1]);
  EXPECT_EQ(out[3], 4);
}

TEST_F(StructuredTransactionTest, TwoWrongChecksumsFail) {
  Script();
  Bytes bad = Envelope(0x01, {0x3E, 1, 2, 3, 4});
  bad[7] ^= 0x01;
  scripted.replies = {bad, bad};
  // The 7s show that a failed read writes nothing to the output.
  uint8_t out[4] = {7, 7, 7, 7};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kEnvelopeChecksumWrong);
  EXPECT_EQ(scripted.requests.size(), 2u);
  EXPECT_EQ(out[0], 7);
}

TEST_F(StructuredTransactionTest, RefusalStoresTheErrorCode) {
  Script();
  // Status 0x3F is a refusal. Its four data bytes, low byte first, become last_error 0x12345678,
  // and no retry follows.
  scripted.replies = {Envelope(0x01, {0x3F, 0x78, 0x56, 0x34, 0x12})};
  uint8_t out[4] = {7, 7, 7, 7};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kStructuredRefused);
  EXPECT_EQ(ctx.structured.last_error, 0x12345678u);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(scripted.requests.size(), 1u);
}

TEST_F(StructuredTransactionTest, UnknownStatusIsARefusal) {
  Script();
  // A status that is neither 0x3E nor 0x3F also counts as a refusal, and its data bytes are not
  // stored as an error.
  scripted.replies = {Envelope(0x01, {0x00, 1, 2, 3, 4})};
  uint8_t out[4] = {};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kStructuredRefused);
  EXPECT_EQ(ctx.structured.last_error, 0u);
}

TEST_F(StructuredTransactionTest, ShortOutputTakesTheFirstBytes) {
  Script();
  scripted.replies = {Envelope(0x01, {0x3E, 0xAA, 0xBB, 0xCC, 0xDD})};
  uint8_t out[4] = {0, 0, 0, 0};
  // Asking for 2 bytes copies only the first two data bytes and leaves the rest of out untouched.
  EXPECT_EQ(StructuredRead(ctx, structured::kReadMainIdentifier, out, 2), kOk);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xAA, 0xBB, 0x00, 0x00}));
}

TEST_F(StructuredTransactionTest, SilenceGivesMinusOneAfterTwoAttempts) {
  Script();
  uint8_t out[4] = {};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kTransportNoReply);
  // Each attempt: the transport sends and repeats once.
  EXPECT_EQ(scripted.requests.size(), 4u);
}

TEST_F(StructuredTransactionTest, WrongAddressThenGood) {
  Script();
  scripted.replies = {Envelope(0x02, {0x3E, 1, 2, 3, 4}), Envelope(0x01, {0x3E, 1, 2, 3, 4})};
  uint8_t out[4] = {};
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kOk);
  // next is already 2, so these two new replies answer both attempts of the second call.
  scripted.replies.push_back(Envelope(0x02, {0x3E, 1, 2, 3, 4}));
  scripted.replies.push_back(Envelope(0x02, {0x3E, 1, 2, 3, 4}));
  EXPECT_EQ(StructuredRead(ctx, structured::kReadSerialNumber, out, 4), kEnvelopeAddressWrong);
}

// The start of the zero-flow calibration is answered like every write: status and four bytes.
TEST_F(StructuredTransactionTest, ZeroCalibrationStartWaitsForNineBytes) {
  Script();
  scripted.replies = {Envelope(0x01, {0x3E, 9, 9, 9, 9})};
  EXPECT_EQ(StructuredWrite(ctx, structured::kStartZeroCalibration, nullptr), kOk);
  EXPECT_EQ(ToHex(scripted.requests[0]), "01 07 09 03 73 79 00");
}

TEST_F(StructuredTransactionTest, WritesCarryTheirPayload) {
  const uint8_t name[16] = {'S', 'e', 'n', 's', 'o', 'r'};
  EXPECT_EQ(StructuredWrite(ctx, structured::kWriteDeviceName, name), kOk);
  ASSERT_EQ(sensor.requests.size(), 1u);
  // 0x17 = 23: a 19-byte body (09 03 52 and the 16-byte name) plus 4.
  EXPECT_EQ(ToHex(sensor.requests[0]),
            "01 17 09 03 52 53 65 6E 73 6F 72 00 00 00 00 00 00 00 00 00 00 10 00");
}

}  // namespace
}  // namespace device
