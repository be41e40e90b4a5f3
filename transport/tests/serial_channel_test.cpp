// Opening, closing, modem lines, single bytes and the quiet-line wait on the fake serial device.
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

using Events = std::vector<std::string>;

// Opening resets last_request_len. It also discards both buffers before it configures the line,
// and it clears DTR a second time after the final input discard.
TEST_F(TransportTest, OpenConfiguresTheLineAndClearsDtr) {
  t.state.last_request_len = 5;
  ASSERT_EQ(OpenComPort(t, "COM1:1200,o,8,1"), kOk);
  EXPECT_EQ(t.state.last_request_len, 0);
  EXPECT_EQ(com1.events(), (Events{"open", "discard out", "discard in", "configure 1200,o,8,1",
                                   "dtr 0", "rts 1", "discard in", "dtr 0"}));
  EXPECT_FALSE(com1.dtr());
  EXPECT_TRUE(com1.rts());
  EXPECT_EQ(opener.opened, (Events{"COM1"}));
}

TEST_F(TransportTest, OpenFailsForAMissingOrBusyPort) {
  // There is no fake device behind COM5. Neither this failure nor a refused open produces a user
  // notice.
  EXPECT_EQ(OpenComPort(t, "COM5:1200,N,8,1"), kPortNotOpen);
  EXPECT_EQ(t.state.port, nullptr);
  com1.refuse_open = true;
  EXPECT_EQ(OpenComPort(t, "COM1:1200,N,8,1"), kPortNotOpen);
  EXPECT_TRUE(told.kinds.empty());
}

TEST_F(TransportTest, OpeningAnotherPortReleasesTheFirst) {
  OpenCom1();
  ASSERT_EQ(OpenComPort(t, "COM2:4800,N,8,1"), kOk);
  EXPECT_FALSE(com1.is_open());
  EXPECT_TRUE(com2.is_open());
}

// A port that cannot do parity falls back to no parity and 8 data bits, even though 7 bits with
// odd parity were asked for. Bytes that were waiting before the open are thrown away.
TEST_F(TransportTest, PortWithoutParityOrModemLinesStillOpens) {
  com1.no_parity = true;
  com1.no_modem_lines = true;
  com1.ScheduleDelivery({1, 2, 3}, 0);  // stale bytes from before the open
  ASSERT_EQ(OpenComPort(t, "COM1:9600,o,7,1"), kOk);
  EXPECT_EQ(com1.settings().parity, platform::Parity::kNone);
  EXPECT_EQ(com1.settings().data_bits, 8);
  uint8_t b;
  EXPECT_EQ(ReadInputByte(t, &b), 0);
}

TEST_F(TransportTest, CloseTwiceShowsTheMessageOnce) {
  OpenCom1();
  EXPECT_EQ(CloseComPort(t), kOk);
  EXPECT_FALSE(com1.is_open());
  EXPECT_TRUE(told.kinds.empty());
  // A second close returns kCloseNotOpen and produces one notice. The release that follows adds no
  // further notice.
  EXPECT_EQ(CloseComPort(t), kCloseNotOpen);
  EXPECT_EQ(told.kinds, Kinds{Kind::kCloseWithoutPort});
  ReleaseComPort(t);
  EXPECT_EQ(told.kinds.size(), 1u);
}

TEST_F(TransportTest, ModemLinesFollowRequestsWithoutTheOverride) {
  OpenCom1();
  SetModemLine(t, ModemLineFunction::kSetDtr);
  SetModemLine(t, ModemLineFunction::kSetRts);
  EXPECT_TRUE(com1.dtr());
  EXPECT_TRUE(com1.rts());
  SetModemLine(t, ModemLineFunction::kClearRts);
  EXPECT_TRUE(com1.dtr());
  EXPECT_FALSE(com1.rts());
}

TEST_F(TransportTest, OverrideTurnsEveryModemLineRequestIntoClearingBoth) {
  t.state.line_override = true;
  OpenCom1();
  SetModemLine(t, ModemLineFunction::kSetRts);
  // Under the override, a request to set RTS becomes two events that clear both DTR and RTS.
  EXPECT_EQ(com1.events(), (Events{"dtr 0", "rts 0"}));
  EXPECT_FALSE(com1.dtr());
  EXPECT_FALSE(com1.rts());
}

TEST_F(TransportTest, ReadInputByteTakesOneWaitingByte) {
  uint8_t b = 0;
  // The result is 0 in each of these cases: port not open, no byte waiting, or a failed read.
  EXPECT_EQ(ReadInputByte(t, &b), 0);  // not open
  OpenCom1();
  EXPECT_EQ(ReadInputByte(t, &b), 0);
  com1.ScheduleDelivery({7, 8}, Now());
  EXPECT_EQ(ReadInputByte(t, &b), 1);
  EXPECT_EQ(b, 7);
  com1.fail_reads = true;
  EXPECT_EQ(ReadInputByte(t, &b), 0);
}

TEST_F(TransportTest, DrainOnASilentLineReturnsAfter1300Ms) {
  OpenCom1();
  com1.ScheduleDelivery({1, 2, 3}, Now());  // already waiting: discarded at once
  uint64_t start = Now();
  DrainInput(t);
  // A silent line is waited out for 1301 ms. Bytes that are already waiting are discarded without
  // delay.
  EXPECT_EQ(Now() - start, 1301u);
  EXPECT_EQ(com1.pending_deliveries(), 0);
}

TEST_F(TransportTest, DrainReturns100MsAfterTheLastByteOfABurst) {
  OpenCom1();
  uint64_t start = Now();
  for (int i = 0; i < 5; ++i) com1.ScheduleDelivery({0x55}, start + 400 + 30 * i);
  DrainInput(t);
  // The burst arrives at start+400 through start+520. The drain returns 101 ms after the last
  // byte, at start+621.
  EXPECT_EQ(Now(), start + 400 + 120 + 101);
  uint8_t b;
  EXPECT_EQ(ReadInputByte(t, &b), 0);
}

TEST_F(TransportTest, DrainGivesUpOnASensorThatNeverStops) {
  OpenCom1();
  uint64_t start = Now();
  for (int i = 0; i < 1000; ++i) com1.ScheduleDelivery({0x55}, start + 50 * i);
  // A byte every 50 ms never leaves a quiet gap, so the wait stops at the kDrainMaxMs cap.
  DrainInput(t);
  EXPECT_EQ(Now() - start, static_cast<uint64_t>(kDrainMaxMs));
}

TEST_F(TransportTest, DrainWithoutAPortSitsOutTheFirstWindow) {
  uint64_t start = Now();
  DrainInput(t);
  // The drain takes the full 1301 ms even when no port is open.
  EXPECT_EQ(Now() - start, 1301u);
}

}  // namespace
}  // namespace transport
