// The service-kit channel, its line switching and the structured exchange, in virtual time.
#include <optional>

#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

using Events = std::vector<std::string>;
const Bytes kRequest = {'J', 0x03, 0x30, 0x08, 0x02, 0x79};

// A sensor on the line: answers every request with its first byte and 0x06, after 5 ms.
class EchoSensor : public platform::SerialPeer {
 public:
  // Empty writes get no answer. Otherwise the echo is scheduled 5 ms after the write.
  void OnWrite(platform::FakeSerialPort& port, const uint8_t* data, int len) override {
    if (len > 0) port.ScheduleDelivery({data[0], 0x06}, port.clock().Now() + 5);
  }
};

class ServiceKitTest : public TransportTest {
 protected:
  void SetUp() override {
    OpenCom1();
    SelectServiceKit(t);
  }
  Result Send(const Bytes& b = kRequest) {
    return SendRequest(t, b.data(), static_cast<int>(b.size()));
  }
  EchoSensor sensor;
};

TEST_F(ServiceKitTest, SendWritesTheRequestAfterTheShortPause) {
  uint64_t start = Now();
  ASSERT_EQ(Send(), kOk);
  ASSERT_EQ(com1.writes().size(), 1u);
  EXPECT_EQ(com1.writes()[0].bytes, kRequest);
  EXPECT_EQ(com1.writes()[0].at_ms, start + 10);
  // The send waits until the bytes have gone out and then discards input. Anything that arrived
  // before this point is lost.
  EXPECT_EQ(com1.events(), (Events{"wait sent", "discard in"}));
  EXPECT_EQ(Bytes(t.state.last_request, t.state.last_request + t.state.last_request_len), kRequest);
}

TEST_F(ServiceKitTest, LongRequestsAreCutTo200Bytes) {
  Bytes big(250, 0x41);
  ASSERT_EQ(Send(big), kOk);
  // The 250-byte request is cut to 200 bytes before it is written.
  EXPECT_EQ(com1.writes()[0].bytes.size(), 200u);
}

TEST_F(ServiceKitTest, ReplyInTime) {
  com1.ReplyToWrite(0, {'A', 1, 2, 3, 4}, 30);
  ASSERT_EQ(Send(), kOk);
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  // The reply has five bytes but only four are asked for, so only the first four are copied. No
  // repeat is sent.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{'A', 1, 2, 3}));
  EXPECT_EQ(com1.writes().size(), 1u);
}

TEST_F(ServiceKitTest, RefusalReturnsMinus3WithTheReply) {
  com1.ReplyToWrite(0, {'?', 0x11}, 20);
  Send();
  uint8_t out[2] = {};
  // A reply that starts with '?' returns kRefusalReply, and its bytes are still copied into out.
  EXPECT_EQ(ReceiveReply(t, out, 2), kRefusalReply);
  EXPECT_EQ(out[0], '?');
  EXPECT_EQ(out[1], 0x11);
}

TEST_F(ServiceKitTest, NoReplyRepeatsOnceThenFails) {
  uint64_t start = Now();
  Send();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kNoReply);
  ASSERT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(com1.writes()[1].bytes, kRequest);
  uint64_t first_expiry = start + 10 + 501;
  // 120 ms after the first window, then the send's own 10 ms pause.
  EXPECT_EQ(com1.writes()[1].at_ms, first_expiry + 120 + 10);
  // The first write goes out at start+10 and its window ends at start+511. After a 120 ms gap the
  // repeat is written at start+641, and its own 501 ms window ends at start+1142.
  EXPECT_EQ(Now() - start, 10u + 501 + 120 + 10 + 501);  // a little over 1.1 s
}

TEST_F(ServiceKitTest, ReplyAt700MsComesInAfterTheRepeat) {
  // The reply arrives at start+710. The repeat's discard at start+641 comes before that, so the
  // reply lands in the second window.
  com1.ReplyToWrite(0, {'A', 'B', 'C'}, 700);
  Send();
  uint8_t out[3];
  EXPECT_EQ(ReceiveReply(t, out, 3), Received::Bytes(3));
  EXPECT_EQ(com1.writes().size(), 2u);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{'A', 'B', 'C'}));
}

TEST_F(ServiceKitTest, LateStartOfAReplyIsJoinedByWhatFollowsTheRepeat) {
  uint64_t start = Now();
  // 'A' and 'B' arrive within the first window but are too few. They are kept across the repeat,
  // and 'C' and 'D' at start+800 complete the reply.
  com1.ScheduleDelivery({'A', 'B'}, start + 300);
  com1.ScheduleDelivery({'C', 'D'}, start + 800);
  Send();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{'A', 'B', 'C', 'D'}));
}

TEST_F(ServiceKitTest, ReplyLongerThanTheBufferCannotBeAskedFor) {
  Send();
  uint8_t out[201];
  uint64_t start = Now();
  // 201 bytes is more than the 200-byte buffer, so the call returns at once without reading.
  EXPECT_EQ(ReceiveReply(t, out, 201), kNoReply);
  EXPECT_EQ(Now(), start);
  SelectModbus(t, 1);
  // Under Modbus the frame adds five bytes around the data: slave, function, count and two CRC
  // bytes. So 196 + 5 = 201 is also refused, and nothing is repeated.
  EXPECT_EQ(ReceiveReply(t, out, 196), kNoReply);
  EXPECT_EQ(com1.writes().size(), 1u);
}

TEST_F(ServiceKitTest, PortNotOpenSendsNothing) {
  ReleaseComPort(t);
  uint8_t out[4];
  uint64_t start = Now();
  EXPECT_EQ(Send(), kPortNotOpen);
  EXPECT_EQ(ReceiveReply(t, out, 4), kPortNotOpen);
  EXPECT_EQ(Now(), start);
  EXPECT_TRUE(com1.writes().empty());
}

TEST_F(ServiceKitTest, QuitDuringTheWaitEndsIt) {
  int calls = 0;
  pump.on_dispatch = [&] {
    return ++calls == 3 ? platform::PumpResult::kQuit : platform::PumpResult::kIdle;
  };
  pump.max_block_ms = 50;
  Send();
  uint64_t start = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kQuit);
  // With 50 ms blocks, the third dispatch quits at 100 ms.
  EXPECT_EQ(Now() - start, 100u);  // two blocks of 50 ms between three dispatches
}

TEST_F(ServiceKitTest, WaitingKeepsDispatchingWithoutSpinning) {
  pump.max_block_ms = 10;
  com1.ReplyToWrite(0, {1, 2}, 300);
  Send();
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), Received::Bytes(2));
  // The reply comes about 300 ms after the write, and with 10 ms blocks that gives about 30
  // dispatches. This shows the wait blocks in the pump instead of looping.
  EXPECT_GE(pump.calls, 29);
  EXPECT_LE(pump.calls, 31);
}

TEST_F(ServiceKitTest, MessageThatClosesThePortEndsTheWait) {
  pump.on_dispatch = [&] {
    // A message handled during the wait releases the port. The wait then stops with kPortNotOpen.
    ReleaseComPort(t);
    return platform::PumpResult::kDispatched;
  };
  Send();
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kPortNotOpen);
}

TEST_F(ServiceKitTest, ReadFailureOfThePort) {
  Send();
  com1.fail_reads = true;
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kReadFailure);
}

TEST_F(ServiceKitTest, PeerAnswersEveryRequest) {
  com1.SetPeer(&sensor);
  uint8_t out[2];
  // Consecutive exchanges each get their own echo, so no bytes from a previous exchange are left
  // over.
  for (uint8_t c : {'V', 'J', 'I'}) {
    const uint8_t req[1] = {c};
    ASSERT_EQ(SendRequest(t, req, 1), kOk);
    ASSERT_EQ(ReceiveReply(t, out, 2), Received::Bytes(2));
    EXPECT_EQ(out[0], c);
  }
}

TEST_F(ServiceKitTest, InstantReplyIsLostToTheDiscardAfterSending) {
  // Replies scheduled 0 ms after each write arrive before the discard that follows sending. Both
  // windows therefore stay empty.
  com1.ReplyToWrite(0, {1, 2}, 0);
  com1.ReplyToWrite(1, {3, 4}, 0);
  Send();
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kNoReply);
}

// --- line switching ------------------------------------------------------------------------------

class ServiceLineTest : public TransportTest {};

TEST_F(ServiceLineTest, Line2OpensAt1200ResetsTheTypeAndDrains) {
  int resets = 0;
  t.on_device_type_reset = [&] {
    ++resets;
    // The device type is reset while COM1 is still closed.
    EXPECT_FALSE(com1.is_open());  // reset before opening
  };
  uint64_t start = Now();
  EXPECT_EQ(SwitchServiceLine(t, 2), kOk);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(t.state.service_line, 2);
  EXPECT_TRUE(com1.is_open());
  EXPECT_EQ(com1.settings().baud, 1200);
  EXPECT_TRUE(com1.dtr());
  EXPECT_TRUE(com1.rts());
  // The 100 ms comes before the 1301 ms drain of a silent line.
  EXPECT_EQ(Now() - start, 100u + 1301);
}

TEST_F(ServiceLineTest, Line2UnderTheOverrideLeavesBothLinesCleared) {
  t.state.line_override = true;
  EXPECT_EQ(SwitchServiceLine(t, 2), kOk);
  EXPECT_FALSE(com1.dtr());
  EXPECT_FALSE(com1.rts());
}

TEST_F(ServiceLineTest, Line0And1UseTheirSettingsAndPorts) {
  t.state.port_a = 0;
  t.state.port_b = 1;
  t.state.port_selector = 1;
  EXPECT_EQ(SwitchServiceLine(t, 0), kOk);
  EXPECT_EQ(opener.opened.back(), "COM1");
  EXPECT_EQ(com1.settings().baud, 9600);
  EXPECT_EQ(com1.settings().data_bits, 7);
  EXPECT_EQ(com1.settings().parity, platform::Parity::kOdd);
  EXPECT_TRUE(com1.dtr());
  EXPECT_FALSE(com1.rts());
  // Switching closes line 0 with DTR cleared; line 1 goes to port B.
  uint64_t start = Now();
  EXPECT_EQ(SwitchServiceLine(t, 1), kOk);
  EXPECT_EQ(Now() - start, 200u);
  EXPECT_FALSE(com1.is_open());
  EXPECT_FALSE(com1.dtr());
  EXPECT_EQ(opener.opened.back(), "COM2");
  EXPECT_EQ(com2.settings().baud, 4800);
  EXPECT_FALSE(com2.dtr());
  EXPECT_TRUE(com2.rts());
}

TEST_F(ServiceLineTest, FailedOpenStillWaitsOutTheDrain) {
  com1.refuse_open = true;
  uint64_t start = Now();
  // Even when the open fails, the pause and the drain still run, and the line number is recorded.
  EXPECT_EQ(SwitchServiceLine(t, 2), kLineNotOpened);
  EXPECT_EQ(Now() - start, 100u + 1301);
  EXPECT_EQ(t.state.service_line, 2);
}

TEST_F(ServiceLineTest, UnknownLineClosesTheCurrentOne) {
  ASSERT_EQ(SwitchServiceLine(t, 1), kOk);
  // An unknown line closes the current one but still records the number 3.
  EXPECT_EQ(SwitchServiceLine(t, 3), kLineNotOpened);
  EXPECT_FALSE(com1.is_open());
  EXPECT_EQ(t.state.service_line, 3);
  CloseServiceLine(t);  // nothing to close
  EXPECT_TRUE(told.kinds.empty());
}

TEST_F(ServiceLineTest, CloseServiceLineKeepsTheLineNumber) {
  ASSERT_EQ(SwitchServiceLine(t, 2), kOk);
  CloseServiceLine(t);
  EXPECT_FALSE(com1.is_open());
  EXPECT_EQ(t.state.service_line, 2);
}

// --- structured exchange -------------------------------------------------------------------------

class StructuredExchangeTest : public ServiceKitTest {};

TEST_F(StructuredExchangeTest, CompleteReply) {
  com1.ReplyToWrite(0, {1, 2, 3}, 30);
  const uint8_t req[2] = {0x10, 0x20};
  uint8_t reply[3];
  uint64_t start = Now();
  EXPECT_EQ(StructuredExchange(t, req, reply, 2, 3), kOk);
  // The exchange waits 20 ms before sending, and the send adds its own 10 ms pause.
  EXPECT_EQ(com1.writes()[0].at_ms, start + 20 + 10);
  EXPECT_FALSE(t.state.exchange_busy);
}

TEST_F(StructuredExchangeTest, LongRequestsWaitPerByteBeforeReading) {
  Bytes req(25, 0x33);
  uint8_t reply[1];
  uint64_t start = Now();
  EXPECT_EQ(StructuredExchange(t, req.data(), reply, 25, 0), kOk);
  EXPECT_EQ(Now() - start, 30u);  // no reply asked for: no per-byte wait either
  com1.ReplyToWrite(1, {9}, 5);
  start = Now();
  EXPECT_EQ(StructuredExchange(t, req.data(), reply, 25, 1), kOk);
  // The 250 ms is 10 ms for each of the 25 request bytes. It is only spent when a reply is asked
  // for.
  EXPECT_EQ(Now() - start, 20u + 10 + 250 + 20);
}

TEST_F(StructuredExchangeTest, ShortReplyAndSendFailure) {
  com1.ReplyToWrite(0, {1, 2}, 10);
  const uint8_t req[1] = {0x10};
  uint8_t reply[3];
  EXPECT_EQ(StructuredExchange(t, req, reply, 1, 3), kNoReply);
  ReleaseComPort(t);
  EXPECT_EQ(StructuredExchange(t, req, reply, 1, 3), kPortNotOpen);
  // The busy flag is cleared after a short reply and after a failed send alike.
  EXPECT_FALSE(t.state.exchange_busy);
}

TEST_F(StructuredExchangeTest, SecondExchangeWhileOneWaitsIsRefusedAfter500Ms) {
  // A second exchange started from a dispatch while the first one waits gives up after 500 ms with
  // kNoReply. It writes nothing, and the outer exchange still gets its reply.
  com1.ReplyToWrite(0, {1, 2, 3}, 200);
  const uint8_t req[1] = {0x10};
  uint8_t reply[3];
  std::optional<Result> inner;
  uint64_t inner_took = 0;
  pump.max_block_ms = 50;
  pump.on_dispatch = [&] {
    if (!inner) {
      uint64_t start = Now();
      uint8_t r2[3];
      inner = StructuredExchange(t, req, r2, 1, 3);
      inner_took = Now() - start;
    }
    return platform::PumpResult::kIdle;
  };
  EXPECT_EQ(StructuredExchange(t, req, reply, 1, 3), kOk);
  EXPECT_EQ(inner, kNoReply);
  EXPECT_EQ(inner_took, 500u);
  EXPECT_EQ(com1.writes().size(), 1u);
}

}  // namespace
}  // namespace transport

namespace transport {
namespace {

TEST_F(TransportTest, TrafficHookSeesEveryChunkBothWays) {
  std::vector<std::string> log;
  // Each chunk is logged as its time, the channel, a direction mark (> for sent, < for received)
  // and hex bytes. The received chunk comes 30 ms after the sent one.
  t.traffic = [&](const TrafficRecord& r) { log.push_back(FormatTraffic(r)); };
  OpenCom1();
  SelectServiceKit(t);
  com1.ReplyToWrite(0, {0x41, 0x0D}, 30);
  const uint8_t req[2] = {'V', 0xFF};
  SendRequest(t, req, 2);
  uint8_t out[2];
  ASSERT_EQ(ReceiveReply(t, out, 2), Received::Bytes(2));
  EXPECT_EQ(log,
            (std::vector<std::string>{"1010 service-kit > 56 FF", "1040 service-kit < 41 0D"}));
}

}  // namespace
}  // namespace transport
