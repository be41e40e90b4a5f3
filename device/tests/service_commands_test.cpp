// The service commands over the service-kit channel, in virtual time.
#include "device/service_commands.h"

#include <cstring>

#include "device/checksum.h"
#include "device/measured_values.h"
#include "device/result_codes.h"
#include "device/tests/device_fixture.h"
#include "transport/codes.h"
#include "transport/hart_frame.h"

namespace device {
namespace {

using testing::Bytes;
using testing::DeviceTest;

class ServiceCommands : public DeviceTest {};

TEST_F(ServiceCommands, WorkedFramesGoOutUnchanged) {
  uint8_t name[16], value[4], status;
  uint16_t word;
  uint8_t block[14];
  const uint8_t zeros[4] = {};
  const uint8_t payload[3] = {0x09, 0x03, 0x1D};
  uint8_t data[4];
  ASSERT_EQ(ReadRegisters(ctx, 4, 0, 16, name), kOk);
  ASSERT_EQ(ReadChannelValue(ctx, 2, value, status), kOk);
  ASSERT_EQ(ReadChannelUnit(ctx, 2, word), kOk);
  ASSERT_EQ(ReadInfoBlock(ctx, block), kOk);
  ASSERT_EQ(WriteRegisters(ctx, 4, 40, zeros, 4), kOk);
  ASSERT_EQ(SendHeartbeat(ctx), kOk);
  ASSERT_EQ(ForwardRequest(ctx, payload, 3, data, 4), kOk);
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "4A 03 00 04 10 9F",
                        "4A 02 02 00 01 B1",
                        "4A 01 02 00 01 B2",
                        "4A 00 00 00 00 B6",
                        "49 01 28 04 04 00 00 00 00 86",
                        "49 06 00 00 08 10 11 12 13 14 15 16 17 0D",
                        "56 01 07 09 03 1D CF 00",
                    }));
}

TEST_F(ServiceCommands, ReadsCopyTheirData) {
  const char name[] = "Compressor 3";
  std::memcpy(&sensor.banks[4][0], name, sizeof name);
  sensor.params[236] = 0x39;
  sensor.params[237] = 0x30;
  sensor.floats[120] = 0x42;
  sensor.header = 0x5A;
  uint8_t out[16] = {}, header = 0, serial[2] = {}, f = 0;
  ASSERT_EQ(ReadRegisters(ctx, 4, 0, 16, out, &header), kOk);
  EXPECT_STREQ(reinterpret_cast<char*>(out), name);
  EXPECT_EQ(header, 0x5A);
  ASSERT_EQ(ReadParameters(ctx, 236, 2, serial), kOk);
  EXPECT_EQ(serial[0], 0x39);
  EXPECT_EQ(serial[1], 0x30);
  ASSERT_EQ(ReadFloatMemory(ctx, 120, 1, &f), kOk);
  EXPECT_EQ(f, 0x42);
  uint8_t id[7];
  ASSERT_EQ(Identify(ctx, id), kOk);
  EXPECT_STREQ(reinterpret_cast<char*>(id), ">LU6.0");
}

TEST_F(ServiceCommands, WritesReachTheSensor) {
  const uint8_t bytes[3] = {1, 2, 3};
  ASSERT_EQ(WriteParameters(ctx, 69, bytes, 3), kOk);
  ASSERT_EQ(WriteFloatMemory(ctx, 72, bytes, 2), kOk);
  ASSERT_EQ(WriteRegisters(ctx, 8, 141, bytes, 1), kOk);
  ASSERT_EQ(SetStandardCounter(ctx, 1000), kOk);
  EXPECT_EQ(sensor.params[71], 3);
  EXPECT_EQ(sensor.floats[73], 2);
  EXPECT_EQ(sensor.banks[8][141], 1);
  EXPECT_EQ(Sent().back(), "42 E8 03 00 00");
}

// A refusal is 2 for every command that tests for it, even with a complete, correct reply, and
// the caller's output stays as it was.
TEST_F(ServiceCommands, RefusalLeavesOutputsUntouched) {
  sensor.refuse = {0, 1, 2, 3, 4, 5, 6, 7};
  uint8_t out[8];
  std::memset(out, 0xEE, sizeof out);
  uint16_t word = 0xBEEF;
  const uint8_t payload[3] = {0x09, 0x03, 0x1A};
  EXPECT_EQ(ReadRegisters(ctx, 4, 40, 4, out), kRefused);
  EXPECT_EQ(ReadParameters(ctx, 24, 1, out), kRefused);
  EXPECT_EQ(ReadFloatMemory(ctx, 40, 4, out), kRefused);
  EXPECT_EQ(ReadChannelUnit(ctx, 2, word), kRefused);
  EXPECT_EQ(ReadRuntime(ctx, 2, 1, out), kRefused);
  EXPECT_EQ(ForwardRequest(ctx, payload, 3, out, 4), kRefused);
  EXPECT_EQ(Identify(ctx, out), kRefused);
  EXPECT_EQ(EnterUpdateMode(ctx), kRefused);
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(word, 0xBEEF);
}

TEST_F(ServiceCommands, ChecksumMismatchLeavesOutputsUntouched) {
  sensor.bad_checksum = {0, 1, 2, 3, 4};
  uint8_t out[14];
  std::memset(out, 0xEE, sizeof out);
  uint8_t status = 0x77;
  uint16_t word = 0xBEEF;
  const uint8_t payload[3] = {0x09, 0x03, 0x1A};
  EXPECT_EQ(ReadRegisters(ctx, 4, 40, 4, out), kChecksumMismatch);
  EXPECT_EQ(ReadChannelValue(ctx, 2, out, status), kChecksumMismatch);
  EXPECT_EQ(ReadChannelUnit(ctx, 2, word), kChecksumMismatch);
  EXPECT_EQ(ReadInfoBlock(ctx, out), kChecksumMismatch);
  EXPECT_EQ(ForwardRequest(ctx, payload, 3, out, 4), kChecksumMismatch);
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(status, 0x77);
  EXPECT_EQ(word, 0xBEEF);
}

// Silence: the transport repeats once and gives up after a little over 1.1 s; the command says 1.
TEST_F(ServiceCommands, NoReplyIsOne) {
  sensor.silent = {0, 1};
  uint8_t out[4];
  const uint64_t start = Now();
  EXPECT_EQ(ReadRegisters(ctx, 4, 40, 4, out), kNoReply);
  EXPECT_EQ(sensor.requests.size(), 2u);
  EXPECT_GT(Now() - start, 1100u);
  EXPECT_LT(Now() - start, 1200u);
}

// The channel value read has no refusal test: a service-kit refusal comes back as the
// transport's own code, and a time-out as 1.
TEST_F(ServiceCommands, ChannelReadsPassReceiveFailuresThrough) {
  uint8_t value[4] = {9, 9, 9, 9}, status = 0;
  sensor.refuse = {0, 1};
  EXPECT_EQ(ReadChannelValue(ctx, 2, value, status), kTransportRefusalReply);
  EXPECT_EQ(ReadChannelQuick(ctx, 0, value), kTransportRefusalReply);
  EXPECT_EQ(value[0], 9);
  sensor.silent = {2, 3, 4, 5};
  EXPECT_EQ(ReadChannelValue(ctx, 2, value, status), kNoReply);
  EXPECT_EQ(ReadChannelQuick(ctx, 0, value), kNoReply);
  transport::ReleaseComPort(t);
  EXPECT_EQ(ReadChannelValue(ctx, 2, value, status), kPortNotOpen);
  EXPECT_EQ(ReadRegisters(ctx, 4, 0, 1, value), kRefused);
}

TEST_F(ServiceCommands, HeartbeatWantsTheAcknowledgeByte) {
  EXPECT_EQ(SendHeartbeat(ctx), kOk);
  sensor.refuse = {1};
  EXPECT_EQ(SendHeartbeat(ctx), kTransportRefusalReply);
  sensor.silent = {2, 3};
  EXPECT_EQ(SendHeartbeat(ctx), kTransportNoReply);
}

// On Bluetooth a '?' is just a byte: the heartbeat answered by it is refused (it once returned
// the byte count, 1, which read as kNoReply).
TEST_F(ServiceCommands, HeartbeatRefusedOverBluetoothIsARefusal) {
  const platform::BtSocket s = bt.CreateSocket();
  ASSERT_TRUE(bt.Connect(s, 0x0011223344556677ull, 1));
  transport::SelectBluetooth(t, s);
  bt.ReplyToSend(0, {'?'}, 5);
  EXPECT_EQ(SendHeartbeat(ctx), kRefused);
  bt.ReplyToSend(1, {'>'}, 5);
  EXPECT_EQ(SendHeartbeat(ctx), kOk);
  ASSERT_EQ(bt.sends().size(), 2u);
  EXPECT_EQ(testing::ToHex(bt.sends()[0].bytes), "49 06 00 00 08 10 11 12 13 14 15 16 17 0D");
}

// Asking for more than a frame holds sends nothing and says so.
TEST_F(ServiceCommands, OversizedRequestsAreRefusedBeforeSending) {
  uint8_t big[100] = {};
  EXPECT_EQ(ReadRegisters(ctx, 4, 0, 78, big), kTooLong);
  EXPECT_EQ(ReadRuntime(ctx, 0, 78, big), kTooLong);
  EXPECT_EQ(WriteRegisters(ctx, 8, 0, big, 75), kTooLong);
  EXPECT_EQ(ReadParameters(ctx, 0, 80, big), kTooLong);
  EXPECT_EQ(WriteParameters(ctx, 0, big, 78), kTooLong);
  EXPECT_EQ(ReadFloatMemory(ctx, 0, 80, big), kTooLong);
  EXPECT_EQ(WriteFloatMemory(ctx, 0, big, 78), kTooLong);
  EXPECT_EQ(ForwardRequest(ctx, big, 76, big, 4), kTooLong);
  EXPECT_EQ(ForwardRequest(ctx, big, 3, big, 76), kTooLong);
  EXPECT_EQ(SendRaw(ctx, big, 81), kTooLong);
  EXPECT_EQ(WriteRegistersRetried(ctx, 8, 0, big, 75), kTooLong);
  EXPECT_TRUE(sensor.requests.empty());
  EXPECT_TRUE(com1.writes().empty());
  // The largest reads fit and work.
  EXPECT_EQ(ReadRegisters(ctx, 4, 0, 77, big), kOk);
  EXPECT_EQ(ReadParameters(ctx, 0, 79, big), kOk);
}

TEST_F(ServiceCommands, RetriedWriteGoesOutAgain50MsLater) {
  const uint8_t zeros[4] = {};
  sensor.refuse = {0};
  EXPECT_EQ(WriteRegistersRetried(ctx, 4, 40, zeros, 4), kOk);
  ASSERT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(com1.writes()[0].bytes, com1.writes()[1].bytes);
  // Reply after 5 ms, then 50 ms, then the send's own 10 ms pause.
  EXPECT_EQ(com1.writes()[1].at_ms - com1.writes()[0].at_ms, 5u + 50 + 10);
  // Only one more try: the second result counts.
  sensor.refuse = {2, 3};
  EXPECT_EQ(WriteRegistersRetried(ctx, 4, 40, zeros, 4), kRefused);
  EXPECT_EQ(sensor.requests.size(), 4u);
  // A success needs no second try.
  EXPECT_EQ(WriteRegistersRetried(ctx, 4, 40, zeros, 4), kOk);
  EXPECT_EQ(sensor.requests.size(), 5u);
}

struct UpdateModeCase {
  int type;
  Result (*operation)(DeviceContext&);
  const char* sent;  // nothing when empty
};

TEST_F(ServiceCommands, UpdateModeVariantsByDeviceType) {
  const UpdateModeCase cases[] = {
      {4, EnterUpdateMode, "37 A5 5A"},
      {5, EnterUpdateMode, "37 A5 5A"},
      {6, EnterUpdateMode, "37 A5 5A"},
      {4, LeaveUpdateMode, "38 A5 5A"},
      {5, LeaveUpdateMode, "38 A5 5A"},
      {6, LeaveUpdateMode, ""},
      {4, EnterUpdateModeExceptStructured, "37 A5 5A"},
      {5, EnterUpdateModeExceptStructured, "37 A5 5A"},
      {6, EnterUpdateModeExceptStructured, ""},
      {4, LeaveUpdateModeAllTypes, "38 A5 5A"},
      {6, LeaveUpdateModeAllTypes, "38 A5 5A"},
  };
  for (const UpdateModeCase& c : cases) {
    sensor.requests.clear();
    SetType(c.type);
    EXPECT_EQ(c.operation(ctx), kOk);
    const std::string sent = sensor.requests.empty() ? "" : Sent()[0];
    EXPECT_EQ(sent, c.sent) << "type " << c.type;
    EXPECT_LE(sensor.requests.size(), 1u);
  }
}

TEST_F(ServiceCommands, LeaveUpdateModeWaitsForNothing) {
  SetType(4);
  const uint64_t start = Now();
  EXPECT_EQ(LeaveUpdateMode(ctx), kOk);
  EXPECT_EQ(Now() - start, 10u);  // the transport's pause before a transmission, nothing more
}

TEST_F(ServiceCommands, ForwardPrefixSendsOneByteAndWaitsForNothing) {
  const uint64_t start = Now();
  EXPECT_EQ(ForwardPrefix(ctx), kOk);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"56"}));
  EXPECT_EQ(Now() - start, 10u);
}

TEST_F(ServiceCommands, SendRawSaysWhetherTheReplyByteCame) {
  const uint8_t text[] = {0x49, 0x05, 0x00, 0x00, 0x00, 0xB2};
  uint8_t reply = 0;
  EXPECT_EQ(SendRaw(ctx, text, 6, &reply), kOk);
  EXPECT_EQ(reply, '>');
  sensor.silent = {1, 2};
  EXPECT_EQ(SendRaw(ctx, text, 6, &reply), kTransportNoReply);
}

TEST_F(ServiceCommands, ForwardedReplyDataIsCopied) {
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x1A)] = {0x00, 0x00, 0x48, 0x42};
  const uint8_t payload[3] = {0x09, 0x03, 0x1A};
  uint8_t data[4] = {};
  ASSERT_EQ(ForwardRequest(ctx, payload, 3, data, 4), kOk);
  EXPECT_EQ(Bytes(data, data + 4), (Bytes{0x00, 0x00, 0x48, 0x42}));
}

// A whole, well-checked reply whose status byte refuses: neither data nor a done write.
TEST_F(ServiceCommands, ForwardedRefusalIsItsOwnFailure) {
  sensor.structured_error = 3;
  uint8_t data[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  const uint8_t read[3] = {0x09, 0x03, 0x1D};
  EXPECT_EQ(ForwardRequest(ctx, read, 3, data, 4), kForwardRefused);
  EXPECT_EQ(Bytes(data, data + 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
  const uint8_t write[4] = {0x09, 0x03, 0x1C, 0x01};
  EXPECT_EQ(ForwardRequest(ctx, write, 4, data, 4), kForwardRefused);
}

TEST_F(ServiceCommands, HoursSinceResetNeedsTheWholeReply) {
  uint8_t out[4] = {1, 2, 3, 4};
  sensor.runtime[3] = 0x10;
  EXPECT_EQ(ReadRuntimeExact(ctx, 3, 4, out), kOk);
  EXPECT_EQ(out[0], 0x10);
  sensor.silent = {1, 2};
  EXPECT_EQ(ReadRuntimeExact(ctx, 3, 4, out), kTransportNoReply);
}

// Over HART the receive hands out the reply's own data count: a whole, well-checked frame that
// carries fewer bytes than the read asked for is no value, whatever that count is (0 included).
TEST_F(ServiceCommands, HoursSinceResetOverHartRefusesAShortReply) {
  const uint8_t address[5] = {0x26, 0x4F, 0x01, 0x02, 0x03};
  com1.SetPeer(nullptr);
  transport::SelectHart(t, address);
  t.state.hart_preambles = 5;
  // A long-frame reply with `data`, padded behind so that the read's expected length arrives.
  auto reply = [](const Bytes& data) {
    Bytes f = {0x86, 0xA6, 0x4F, 1, 2, 3, 0x80, static_cast<uint8_t>(data.size() + 2), 0, 0x40};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(transport::HartChecksum(f.data(), static_cast<int>(f.size())));
    f.resize(24, 0xFF);
    return f;
  };
  const Bytes whole = {
      '>',
      0x00,
      0x10,
      0x20,
      0x30,
      0x40,
      Checksum8(std::vector<uint8_t>{'>', 0x00, 0x10, 0x20, 0x30, 0x40}.data(), 6)};
  struct Case {
    Bytes data;
    Result result;
  };
  const Case cases[] = {
      {{}, kReplyLengthWrong}, {{'>', 0x00, 0x10}, kReplyLengthWrong}, {whole, kOk}};
  int write = 0;
  for (const Case& c : cases) {
    com1.ReplyToWrite(write++, reply(c.data), 40);
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(ReadRuntimeExact(ctx, 3, 4, out), c.result) << c.data.size();
    if (c.result != kOk)
      EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    else
      EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x10, 0x20, 0x30, 0x40}));
  }
  // The reads that pass receive failures through took a reply without data bytes for a value of
  // zeros (an all-zero reply passes its own checksum).
  uint8_t value[4] = {9, 9, 9, 9}, status = 9, byte = 9;
  com1.ReplyToWrite(write++, reply({}), 40);
  EXPECT_EQ(ReadChannelValue(ctx, 2, value, status), kRefused);
  com1.ReplyToWrite(write++, reply({}), 40);
  EXPECT_EQ(ReadChannelQuick(ctx, 0, value), kRefused);
  com1.ReplyToWrite(write++, reply({}), 40);
  EXPECT_EQ(ReadRuntimeByte(ctx, 3, byte), kRefused);
  EXPECT_EQ(Bytes(value, value + 4), (Bytes{9, 9, 9, 9}));
  EXPECT_EQ(status, 9);
  EXPECT_EQ(byte, 9);
}

// Any reply but '>' is a refused heartbeat: never its byte count, which would read as kNoReply
// and make a poll take a sensor that answered for a silent one.
TEST_F(ServiceCommands, HeartbeatAnsweredWithAnotherByteIsRefused) {
  sensor.replies[0] = {'x'};
  const Result code = SendHeartbeat(ctx);
  EXPECT_EQ(code, kRefused);
  EXPECT_FALSE(NothingCameBack(code));
  sensor.silent = {1, 2};
  EXPECT_TRUE(NothingCameBack(SendHeartbeat(ctx)));
  EXPECT_EQ(SendHeartbeat(ctx), kOk);
}

}  // namespace
}  // namespace device
