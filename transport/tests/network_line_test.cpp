// What a line behind a serial device server changes in the serial channels, in virtual time: the
// port's time-out margin lengthens every reply window (the pauses before sending stay), and a
// connection the port reopened quietly lets a lone exchange go on but ends a write sequence.
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

const Bytes kRequest = {'J', 0x03, 0x30, 0x08, 0x02, 0x79};

struct ChannelCase {
  const char* name;
  void (*select)(Transport&);
  int reply_len;         // asked of ReceiveReply
  uint64_t no_reply_ms;  // send to kNoReply without a margin, pauses included
  int windows;           // reply windows in that time
};

const uint8_t kHartAddress[5] = {0x80, 0, 0, 0, 0};

const ChannelCase kChannels[] = {
    {"ServiceKit", [](Transport& t) { SelectServiceKit(t); }, 4, 10 + 501 + 120 + 10 + 501, 2},
    {"Modbus", [](Transport& t) { SelectModbus(t, 1); }, 4, 10 + 501 + 1000 + 10 + 501, 2},
    {"Hart", [](Transport& t) { SelectHart(t, kHartAddress); }, 4, 10 + 501 + 120 + 10 + 501, 2},
};

class NetworkLine : public TransportTest, public ::testing::WithParamInterface<ChannelCase> {
 protected:
  void SetUp() override {
    OpenCom1();
    GetParam().select(t);
  }
  uint64_t SendAndMissReply() {
    const uint64_t start = Now();
    EXPECT_EQ(SendRequest(t, kRequest.data(), static_cast<int>(kRequest.size())), kOk);
    uint8_t out[kBufferSize];
    EXPECT_EQ(ReceiveReply(t, out, GetParam().reply_len), kNoReply);
    return Now() - start;
  }
};

TEST_P(NetworkLine, MarginLengthensEveryReplyWindowAndNoPause) {
  const uint64_t plain = SendAndMissReply();
  EXPECT_EQ(plain, GetParam().no_reply_ms);
  com1.ClearRecords();
  com1.timeout_margin_ms = 200;
  const uint64_t start = Now();
  const uint64_t with_margin = SendAndMissReply();
  EXPECT_EQ(with_margin, plain + 200u * GetParam().windows);
  // The pause before sending is the channel's own, margin or not.
  ASSERT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(com1.writes()[0].at_ms - start, 10u);
}

INSTANTIATE_TEST_SUITE_P(Channels, NetworkLine, ::testing::ValuesIn(kChannels),
                         [](const auto& info) { return std::string(info.param.name); });

class ReopenedLine : public TransportTest {
 protected:
  void SetUp() override {
    OpenCom1();
    SelectServiceKit(t);
  }
};

// The connection drops and the port reopens it while the request is on its way; the reply comes
// after the repeat over the new connection.
class DroppingServer : public platform::SerialPeer {
 public:
  void OnWrite(platform::FakeSerialPort& port, const uint8_t*, int) override {
    if (++writes == 1)
      port.reopened = true;
    else
      port.ScheduleDelivery({'A', 1, 2, 3}, port.clock().Now() + 20);
  }
  int writes = 0;
};

TEST_F(ReopenedLine, LoneExchangeGoesOnOverTheNewConnection) {
  DroppingServer server;
  com1.SetPeer(&server);
  ASSERT_EQ(SendRequest(t, kRequest.data(), static_cast<int>(kRequest.size())), kOk);
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  EXPECT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(t.state.link_reopens, 1u);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReopenedLine, WriteSequenceEndsAtOnceAndSendsNothingMore) {
  DroppingServer server;
  com1.SetPeer(&server);
  t.state.write_sequence = true;
  const uint64_t start = Now();
  ASSERT_EQ(SendRequest(t, kRequest.data(), static_cast<int>(kRequest.size())), kOk);
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kReadFailure);
  EXPECT_EQ(com1.writes().size(), 1u);  // no repeat over the new connection
  EXPECT_LT(Now() - start, 20u);
  EXPECT_EQ(t.state.link_reopens, 1u);
}

}  // namespace
}  // namespace transport
