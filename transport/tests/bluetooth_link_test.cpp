// The Bluetooth channel on the fake stack: connect, send-all, split replies, the repeat and the
// reconnection of a silent sensor.
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

using Events = std::vector<std::string>;
constexpr uint64_t kSensor = 0x0011223344AAULL;
const Bytes kRequest = {'J', 0x03, 0x30, 0x08, 0x02, 0x79};

class BluetoothTest : public TransportTest {
 protected:
  void SetUp() override {
    sock = ConnectBluetooth(t, kSensor);
    ASSERT_NE(sock, platform::kInvalidBtSocket);
  }
  Result Send(const Bytes& b = kRequest) {
    return SendRequest(t, b.data(), static_cast<int>(b.size()));
  }
  platform::BtSocket sock = platform::kInvalidBtSocket;
};

TEST_F(BluetoothTest, ConnectSelectsTheChannelAndKeepsTheLink) {
  EXPECT_EQ(t.state.mode, CommMode::Bluetooth);
  EXPECT_EQ(t.state.socket, sock);
  EXPECT_EQ(t.state.bluetooth_link.address, kSensor);
  EXPECT_EQ(t.state.bluetooth_link.channel, 1);
  EXPECT_EQ(t.state.bluetooth_link.socket, sock);
  EXPECT_EQ(bt.events().back(), "connect 100 0011223344AA 1 ok");
  EXPECT_EQ(Now(), 1000u + 1600);
}

TEST(BluetoothConnect, ProgressStepsAroundTheSettlingPause) {
  platform::FakeClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialOpener opener;
  platform::FakeBluetoothStack bt(clock);
  Transport t(clock, pump, boxes, opener, bt);
  std::vector<uint64_t> steps;
  ConnectBluetooth(t, kSensor, [&] { steps.push_back(clock.Now()); });
  EXPECT_EQ(steps, (std::vector<uint64_t>{1000, 2600}));
}

TEST(BluetoothConnect, FailuresShowTheirMessages) {
  platform::FakeClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialOpener opener;
  platform::FakeBluetoothStack bt(clock);
  Transport t(clock, pump, boxes, opener, bt);
  NoticeLog told(t);
  bt.fail_create = true;
  EXPECT_EQ(ConnectBluetooth(t, kSensor), platform::kInvalidBtSocket);
  bt.fail_create = false;
  bt.refuse_connects = 1;
  EXPECT_EQ(ConnectBluetooth(t, kSensor), platform::kInvalidBtSocket);
  EXPECT_EQ(told.kinds, (Kinds{Kind::kBluetoothSocketFailed, Kind::kBluetoothConnectFailed}));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(bt.is_open(bt.last_socket()));
  EXPECT_EQ(t.state.mode, CommMode::ServiceKit);
}

TEST_F(BluetoothTest, LargeRequestIsSentCompletelyInChunks) {
  bt.max_send_chunk = 4;
  Bytes big(150);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  uint64_t start = Now();
  ASSERT_EQ(Send(big), kOk);
  EXPECT_EQ(bt.sends().size(), 38u);
  EXPECT_EQ(bt.AllSentBytes(), big);
  EXPECT_EQ(bt.sends()[0].at_ms, start + 10);
}

TEST_F(BluetoothTest, SendErrorIsMinus8) {
  bt.fail_send = true;
  EXPECT_EQ(Send(), kBluetoothSendError);
}

TEST_F(BluetoothTest, SplitReplyIsDeliveredWhole) {
  uint64_t start = Now();
  bt.ScheduleDelivery(sock, {1, 2, 3}, start + 300);
  bt.ScheduleDelivery(sock, {4, 5}, start + 380);
  Send();
  uint8_t out[5];
  EXPECT_EQ(ReceiveReply(t, out, 5), Received::Bytes(5));
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(bt.sends().size(), 1u);
  EXPECT_EQ(Now(), start + 380);
}

TEST_F(BluetoothTest, IncompleteReplyRepeatsAfter100MsWithA500MsWindow) {
  bt.ReplyToSend(0, {1, 2}, 50);          // cut off
  bt.ReplyToSend(1, {7, 8, 9, 10}, 450);  // inside the 500 ms window of the repeat
  Send();
  uint64_t sent = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{7, 8, 9, 10}));
  ASSERT_EQ(bt.sends().size(), 2u);
  // readable at 50, window of 200 from there, 100 ms pause, the send's 10 ms pause
  EXPECT_EQ(bt.sends()[1].at_ms, sent + 50 + 201 + 100 + 10);
}

TEST_F(BluetoothTest, ReplyStoppingHalfWayEndsWithMinus1) {
  bt.ReplyToSend(0, {1, 2}, 50);
  bt.ReplyToSend(1, {1, 2}, 50);
  Send();
  uint64_t sent = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kNoReply);
  EXPECT_EQ(Now(), sent + 50 + 201 + 100 + 10 + 501);
}

TEST_F(BluetoothTest, SensorClosingTheConnectionDoesNotBlock) {
  bt.ReplyToSend(0, {1}, 50);
  bt.ClosePeer(sock, Now() + 60);
  Send();
  uint64_t sent = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kNoReply);
  EXPECT_EQ(Now(), sent + 50 + 201 + 100 + 10 + 501);
}

TEST_F(BluetoothTest, QuitDuringTheReadLoop) {
  bt.ReplyToSend(0, {1}, 50);
  pump.on_dispatch = [] { return platform::PumpResult::kQuit; };
  Send();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kQuit);
}

TEST_F(BluetoothTest, SilentSensorIsReconnectedThreeTimesThenMinus7) {
  Send();
  uint64_t start = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kBluetoothLost);
  // Each attempt: close, 1 s, connect, 2 s, re-send (10 ms), 1 s for the first byte.
  EXPECT_EQ(Now() - start, 1000u + 3 * (1000 + 2000 + 10 + 1000));
  EXPECT_EQ(bt.sends().size(), 4u);
  EXPECT_EQ(bt.sends()[1].at_ms - start, 1000u + 1000 + 2000 + 10);
  EXPECT_TRUE(told.kinds.empty());
  EXPECT_EQ(t.state.socket, bt.last_socket());
  EXPECT_EQ(t.state.bluetooth_link.socket, bt.last_socket());
  EXPECT_FALSE(bt.is_open(sock));
  EXPECT_EQ(bt.AllSentBytes().size(), 4 * kRequest.size());
}

TEST_F(BluetoothTest, SensorAnsweringAfterAReconnectIsReceived) {
  bt.ReplyToSend(1, {4, 3, 2, 1}, 30);  // to the re-send on the new socket
  Send();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(bt.sends()[1].socket, t.state.socket);
  EXPECT_NE(t.state.socket, sock);
}

TEST_F(BluetoothTest, SensorGoneShowsOneMessagePerFailedReconnect) {
  bt.refuse_connects = 3;
  Send();
  uint64_t start = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kBluetoothLost);
  EXPECT_EQ(told.kinds, (Kinds{Kind::kBluetoothConnectFailed, Kind::kBluetoothConnectFailed,
                               Kind::kBluetoothConnectFailed}));
  // No socket is left to wait on: each attempt takes its 1 s close pause and the send pause.
  EXPECT_EQ(Now() - start, 1000u + 3 * (1000 + 10));
  EXPECT_EQ(t.state.socket, platform::kInvalidBtSocket);
}

TEST_F(BluetoothTest, QuitWhileReadingAfterAReconnectEndsTheCall) {
  bt.ReplyToSend(1, {1}, 30);  // part of a reply on the new socket
  // The quit comes once the request has gone out again on the new socket.
  pump.on_dispatch = [this] {
    return bt.sends().size() >= 2 ? platform::PumpResult::kQuit : platform::PumpResult::kIdle;
  };
  Send();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kQuit);
  EXPECT_EQ(bt.sends().size(), 2u);  // no further reconnects
}

// The wait for the first byte keeps the window live too: a quit there ends the call at once,
// without the reconnects of a silent sensor.
TEST_F(BluetoothTest, QuitWhileWaitingForTheFirstByteEndsTheCallAtOnce) {
  pump.on_dispatch = [] { return platform::PumpResult::kQuit; };
  Send();
  const uint64_t start = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kQuit);
  EXPECT_EQ(Now(), start);
  EXPECT_EQ(bt.sends().size(), 1u);
}

TEST_F(BluetoothTest, ReceiveAfterReconnectHasNoRepeat) {
  bt.ReplyToSend(0, {1, 2}, 50);
  Send();
  uint64_t sent = Now();
  uint8_t out[4];
  EXPECT_EQ(ReceiveAfterReconnect(t, out, 4), kNoReply);
  EXPECT_EQ(Now(), sent + 50 + 201);
  EXPECT_EQ(bt.sends().size(), 1u);
}

}  // namespace
}  // namespace transport
