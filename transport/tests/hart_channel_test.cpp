// The HART channel on the fake serial device: long frames with command 128, command 0 by polling
// address, delimiter search, checksums and repeats.
#include <algorithm>
#include <cstring>

#include "transport/hart_frame.h"
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

using Events = std::vector<std::string>;
const uint8_t kAddress[5] = {0x26, 0x4F, 0x01, 0x02, 0x03};
const Bytes kRequest = {'J', 0x03, 0x30, 0x08, 0x02, 0x79};

// A long-frame reply: `lead` bytes ahead of the delimiter, then the frame with its checksum.
Bytes LongReply(const Bytes& data, Bytes lead = {}, uint8_t code = 0) {
  Bytes f = std::move(lead);
  size_t d = f.size();
  Bytes head = {0x86, 0xA6, 0x4F, 1, 2, 3, 0x80, static_cast<uint8_t>(data.size() + 2), code, 0x40};
  f.insert(f.end(), head.begin(), head.end());
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(HartChecksum(f.data() + d, static_cast<int>(f.size() - d)));
  return f;
}

Bytes Command0Reply(uint8_t polling, const Bytes& data12) {
  Bytes f = {0xFF, 0xFF, 0x06, static_cast<uint8_t>(0x80 | polling), 0x00, 14, 0x00, 0x00};
  f.insert(f.end(), data12.begin(), data12.end());
  f.push_back(HartChecksum(f.data() + 2, static_cast<int>(f.size() - 2)));
  return f;
}

const Bytes kIdentity = {254, 0x26, 0x4F, 5, 5, 1, 1, 1, 0, 0x0A, 0x0B, 0x0C};

class HartTest : public TransportTest {
 protected:
  void SetUp() override {
    OpenCom1("COM1:1200,o,8,1");
    SelectHart(t, kAddress);
    t.state.hart_preambles = 5;
  }
  Result Send() { return SendRequest(t, kRequest.data(), static_cast<int>(kRequest.size())); }
};

TEST_F(HartTest, SendWrapsTheRequestInALongFrame) {
  ASSERT_EQ(Send(), kOk);
  ASSERT_EQ(com1.writes().size(), 1u);
  EXPECT_EQ(com1.writes()[0].bytes,
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xA6, 0x4F, 0x01, 0x02,
                   0x03, 0x80, 0x06, 'J',  0x03, 0x30, 0x08, 0x02, 0x79, 0xE7}));
  // The last request is the service request without its envelope.
  EXPECT_EQ(Bytes(t.state.last_request, t.state.last_request + t.state.last_request_len), kRequest);
  EXPECT_EQ(com1.events(), (Events{"wait sent", "discard in"}));
}

TEST_F(HartTest, ReplyAfterPreamblesAndNoise) {
  com1.ReplyToWrite(0, LongReply({'A', 'B', 'C', 'D'}, {0xFF, 0xFF, 0xFF, 0x5A}), 40);
  Send();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{'A', 'B', 'C', 'D'}));
  EXPECT_TRUE(told.kinds.empty());
}

TEST_F(HartTest, DelimiterAtPosition25IsTheLastAccepted) {
  com1.ReplyToWrite(0, LongReply({1, 2}, Bytes(25, 0xFF)), 40);
  com1.ReplyToWrite(1, LongReply({1, 2}, Bytes(26, 0xFF)), 40);
  uint8_t out[2];
  Send();
  EXPECT_EQ(ReceiveReply(t, out, 2), Received::Bytes(2));
  Send();
  EXPECT_EQ(ReceiveReply(t, out, 2), kNoFrameStart);
}

TEST_F(HartTest, DataLengthComesFromTheReplysOwnCount) {
  // Asked for 2 bytes, the sensor sends 3: complete by the expected count, the checksum found by
  // the frame's own count once the rest has come in with the same read.
  com1.ReplyToWrite(0, LongReply({7, 8, 9}), 40);
  Send();
  uint8_t out[3] = {};
  EXPECT_EQ(ReceiveReply(t, out, 2), Received::Bytes(3));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], 0);  // the caller's two bytes only
}

TEST_F(HartTest, WrongChecksumShowsTheMessage) {
  Bytes reply = LongReply({1, 2, 3});
  reply.back() ^= 0x01;
  com1.ReplyToWrite(0, reply, 40);
  Send();
  uint8_t out[3];
  EXPECT_EQ(ReceiveReply(t, out, 3), kChecksumWrong);
  EXPECT_EQ(told.kinds, Kinds{Kind::kHartChecksumWrong});
}

TEST_F(HartTest, ResponseCodeErrorIsShownButTheReplyDelivered) {
  com1.ReplyToWrite(0, LongReply({1, 2}, {}, 0x82), 40);
  Send();
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), Received::Bytes(2));
  EXPECT_EQ(told.kinds, Kinds{Kind::kHartCommunicationError});
}

TEST_F(HartTest, NoReplyRepeatsTheFramedRequestOnce) {
  uint64_t start = Now();
  Send();
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kNoReply);
  ASSERT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(com1.writes()[1].bytes, com1.writes()[0].bytes);
  EXPECT_EQ(com1.writes()[1].at_ms - com1.writes()[0].at_ms, 501u + 120 + 10);
  EXPECT_EQ(Now() - start, 10u + 501 + 120 + 10 + 501);
}

TEST_F(HartTest, ReplyToTheRepeatIsReceivedWhole) {
  // The first reply is cut off; the buffer starts afresh with the repeat's reply.
  Bytes full = LongReply({1, 2, 3});
  com1.ReplyToWrite(0, Bytes(full.begin(), full.begin() + 6), 40);
  com1.ReplyToWrite(1, full, 40);
  Send();
  uint8_t out[3];
  EXPECT_EQ(ReceiveReply(t, out, 3), Received::Bytes(3));
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
}

TEST_F(HartTest, QuitAndPortNotOpen) {
  Send();
  pump.on_dispatch = [] { return platform::PumpResult::kQuit; };
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kQuit);
  ReleaseComPort(t);
  EXPECT_EQ(Send(), kPortNotOpen);
  EXPECT_EQ(ReceiveReply(t, out, 2), kPortNotOpen);
}

TEST_F(HartTest, ExpectedFrameLongerThanTheBufferEndsWithoutAReply) {
  // A flood of preambles: the buffer fills and the rest is dropped; the call still ends on time.
  com1.ReplyToWrite(0, Bytes(300, 0xFF), 40);
  Send();
  uint64_t start = Now();
  uint8_t out[195];
  EXPECT_EQ(ReceiveReply(t, out, 195), kNoReply);
  EXPECT_EQ(Now() - start, 501u + 120 + 10 + 501);
}

TEST_F(HartTest, PreambleCountsOutsideTheHartRangeAreClamped) {
  t.state.hart_preambles = 25;
  Send();
  t.state.hart_preambles = -3;
  Send();
  ASSERT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(com1.writes()[0].bytes.size(), 20u + 9 + kRequest.size());
  EXPECT_EQ(com1.writes()[0].bytes[20], 0x82);
  EXPECT_EQ(com1.writes()[1].bytes[0], 0x82);
}

TEST_F(HartTest, ReadIdentityByPollingAddress) {
  com1.ReplyToWrite(0, Command0Reply(3, kIdentity), 60);
  uint8_t id[12];
  uint64_t start = Now();
  EXPECT_EQ(ReadHartIdentity(t, id, 3, 5), kOk);
  EXPECT_EQ(Bytes(id, id + 12), kIdentity);
  ASSERT_EQ(com1.writes().size(), 1u);
  EXPECT_EQ(com1.writes()[0].bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x83, 0, 0, 0x81}));
  EXPECT_EQ(com1.writes()[0].at_ms, start + 10);
  // A raw frame leaves the receive queue alone.
  EXPECT_EQ(com1.events(), (Events{"wait sent", "discard out"}));
}

TEST_F(HartTest, IdentityRefusesPreambleCountsOutside2To20) {
  uint8_t id[12];
  EXPECT_EQ(ReadHartIdentity(t, id, 0, 1), kBadPreambleCount);
  EXPECT_EQ(ReadHartIdentity(t, id, 0, 21), kBadPreambleCount);
  EXPECT_TRUE(com1.writes().empty());
}

TEST_F(HartTest, IdentityOnAClosedPortShowsTheWriteFailure) {
  ReleaseComPort(t);
  uint8_t id[12];
  EXPECT_EQ(ReadHartIdentity(t, id, 0, 5), kPortNotOpen);
  EXPECT_EQ(told.kinds, Kinds{Kind::kHartRequestNotWritten});
}

TEST_F(HartTest, IdentitySilenceRepeatsAfter800MsWindows) {
  uint8_t id[12];
  uint64_t start = Now();
  EXPECT_EQ(ReadHartIdentity(t, id, 0, 5), kNoReply);
  ASSERT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(com1.writes()[1].bytes, com1.writes()[0].bytes);
  // write (10), pause (10), window (801), 120, write (10), window (801)
  EXPECT_EQ(com1.writes()[1].at_ms - start, 10u + 10 + 801 + 120 + 10);
  EXPECT_EQ(Now() - start, 10u + 10 + 801 + 120 + 10 + 801);
}

TEST_F(HartTest, IdentityWithAWrongChecksumOrTooFewBytes) {
  Bytes bad = Command0Reply(0, kIdentity);
  bad.back() ^= 0xFF;
  com1.ReplyToWrite(0, bad, 60);
  uint8_t id[12];
  EXPECT_EQ(ReadHartIdentity(t, id, 0, 5), kChecksumWrong);
  EXPECT_EQ(told.kinds, Kinds{Kind::kHartChecksumWrong});
  // A valid short frame with only 4 data bytes.
  Bytes small = {0x06, 0x80, 0x00, 6, 0, 0, 1, 2, 3, 4};
  small.push_back(HartChecksum(small.data(), static_cast<int>(small.size())));
  small.resize(19, 0xFF);
  com1.ReplyToWrite(1, small, 60);
  EXPECT_EQ(ReadHartIdentity(t, id, 0, 5), kReplyLengthWrong);
}

// A whole, well-checked command-0 reply with another data count than 12 identifies nothing: the
// count is never passed on as the result (0 data bytes would read as success).
TEST_F(HartTest, IdentityWithAnotherDataCountIdentifiesNothing) {
  auto reply = [](int data_count) {
    Bytes f = {0x06, 0x80, 0x00, static_cast<uint8_t>(data_count + 2), 0, 0};
    for (int i = 0; i < data_count; ++i) f.push_back(static_cast<uint8_t>(0x30 + i));
    f.push_back(HartChecksum(f.data(), static_cast<int>(f.size())));
    f.resize(std::max<size_t>(f.size(), 19), 0xFF);
    return f;
  };
  struct Case {
    int data_count;
    Result identity;  // ReadHartIdentity
    Result exact;     // ReadHartIdentityExact
  };
  const Case cases[] = {
      {0, kReplyLengthWrong, kReplyLengthWrong},
      {4, kReplyLengthWrong, kReplyLengthWrong},
      {12, kOk, kOk},
      {13, kOk, kReplyLengthWrong},
  };
  int write = 0;
  for (const Case& c : cases) {
    uint8_t id[12];
    std::memset(id, 0xEE, sizeof id);
    com1.ReplyToWrite(write++, reply(c.data_count), 60);
    EXPECT_EQ(ReadHartIdentity(t, id, 0, 5), c.identity) << c.data_count;
    EXPECT_EQ(id[0], c.identity == kOk ? 0x30 : 0xEE) << c.data_count;
    std::memset(id, 0xEE, sizeof id);
    com1.ReplyToWrite(write++, reply(c.data_count), 60);
    EXPECT_EQ(ReadHartIdentityExact(t, 0, 5, id), c.exact) << c.data_count;
    EXPECT_EQ(id[0], c.exact == kOk ? 0x30 : 0xEE) << c.data_count;
  }
}

// A search or a connect sends command 0 while the transport still holds the channel used before
// (the service kit, say): its frames are told as HART all the same, both ways.
TEST_F(TransportTest, Command0TrafficIsToldAsHartWhateverChannelCameBefore) {
  std::vector<std::string> log;
  t.traffic = [&](const TrafficRecord& r) { log.push_back(FormatTraffic(r)); };
  OpenCom1("COM1:1200,o,8,1");
  SelectServiceKit(t);
  com1.ReplyToWrite(0, Command0Reply(0, kIdentity), 60);
  uint8_t id[12];
  ASSERT_EQ(ReadHartIdentityExact(t, 0, 5, id), kOk);
  ASSERT_GE(log.size(), 2u);
  for (const std::string& line : log) EXPECT_NE(line.find(" HART "), std::string::npos) << line;
}

TEST_F(HartTest, WriteRawFrameRecordsItForRepeats) {
  const uint8_t frame[4] = {0x02, 0x80, 0x00, 0x00};
  EXPECT_EQ(WriteRawFrame(t, frame, 4), kOk);
  EXPECT_EQ(t.state.last_request_len, 4);
  uint8_t out[19];
  EXPECT_EQ(ReadShortReply(t, out, 19), kNoReply);
  EXPECT_EQ(com1.writes()[1].bytes, Bytes(frame, frame + 4));
}

}  // namespace
}  // namespace transport
