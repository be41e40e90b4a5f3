// The Modbus channel on the fake serial device: frames, the forward rule, repeats and the CRC.
#include "transport/modbus_frame.h"
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

// Builds a reply frame as slave, function, byte count, data, then the CRC of all of those, low
// byte first. The count is cast to uint8_t, so more than 255 data bytes would wrap. Example:
// Reply(17, {1, 2}) gives seven bytes: 17, 0x42, 2, 1, 2 and the two CRC bytes.
Bytes Reply(uint8_t slave, const Bytes& data, uint8_t function = 0x42) {
  Bytes f = {slave, function, static_cast<uint8_t>(data.size())};
  for (uint8_t b : data) f.push_back(b);
  uint16_t crc = ModbusCrc16(f.data(), static_cast<int>(f.size()));
  f.push_back(crc & 0xFF);
  f.push_back(crc >> 8);
  return f;
}

class ModbusTest : public TransportTest {
 protected:
  // Every test in this suite starts with COM1 open at 19200 baud, even parity, and with slave 17
  // selected.
  void SetUp() override {
    OpenCom1("COM1:19200,E,8,1");
    SelectModbus(t, 17);
  }
  Result Send(const Bytes& b) { return SendRequest(t, b.data(), static_cast<int>(b.size())); }
};

TEST_F(ModbusTest, RequestFrameOfSlave17) {
  ASSERT_EQ(Send({0x32, 0x10, 0x00}), kOk);
  ASSERT_EQ(com1.writes().size(), 1u);
  // 0x11 is slave 17 and 0x03 is the request length. The three request bytes follow, then the two
  // CRC bytes.
  EXPECT_EQ(com1.writes()[0].bytes, (Bytes{0x11, 0x42, 0x03, 0x32, 0x10, 0x00, 0xD7, 0x1E}));
}

TEST_F(ModbusTest, ForwardRuleAndArmedFlag) {
  SelectModbus(t, 1);
  ASSERT_EQ(Send({0x56, 0x01, 0x02}), kOk);
  // A request that starts with 0x56 goes out with function 0x46 in place of the default 0x42. The
  // 0x56 itself is not carried in the data.
  EXPECT_EQ(com1.writes()[0].bytes, (Bytes{0x01, 0x46, 0x03, 0x01, 0x02, 0x7C, 0xD9}));
  // A lone prefix sends nothing and leaves the last request alone.
  ASSERT_EQ(Send({0x56}), kOk);
  EXPECT_EQ(com1.writes().size(), 1u);
  EXPECT_TRUE(t.state.modbus_0x46_armed);
  EXPECT_EQ(t.state.last_request_len, 3);
  // The next request after an armed prefix goes out with 0x46 and clears the flag.
  ASSERT_EQ(Send({0x4A, 0x00}), kOk);
  EXPECT_EQ(com1.writes()[1].bytes, (Bytes{0x01, 0x46, 0x02, 0x4A, 0x00, 0x9A, 0x28}));
  EXPECT_FALSE(t.state.modbus_0x46_armed);
  ASSERT_EQ(Send({0x4A, 0x00}), kOk);
  // Once the flag is used up, the default function 0x42 comes back.
  EXPECT_EQ(com1.writes()[2].bytes[1], 0x42);
}

TEST_F(ModbusTest, ReplyWithOtherSlaveAndFunctionIsAccepted) {
  // Neither the slave nor the function of the reply is checked against the request. Only the data
  // after the three header bytes reaches the caller.
  com1.ReplyToWrite(0, Reply(9, {0xAA, 0xBB, 0xCC}, 0x43), 20);
  Send({0x32, 0x10, 0x00});
  uint8_t out[3];
  EXPECT_EQ(ReceiveReply(t, out, 3), Received::Bytes(3));
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST_F(ModbusTest, SwappedCrcIsRejectedSilently) {
  Bytes r = Reply(17, {1, 2});
  std::swap(r[r.size() - 1], r[r.size() - 2]);
  com1.ReplyToWrite(0, r, 20);
  Send({0x32});
  uint8_t out[2];
  // A bad CRC shows up only in the return value. No notice reaches the user.
  EXPECT_EQ(ReceiveReply(t, out, 2), kChecksumWrong);
  EXPECT_TRUE(told.kinds.empty());
}

TEST_F(ModbusTest, NoReplySendsTheIdenticalFrameTwice15SecondsApart) {
  SelectModbus(t, 1);
  Send({0x56});
  Send({0x4A, 0x00});
  uint64_t start = com1.writes()[0].at_ms;
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kNoReply);
  ASSERT_EQ(com1.writes().size(), 2u);
  // The repeat keeps function 0x46 although the flag was used up.
  EXPECT_EQ(com1.writes()[1].bytes, com1.writes()[0].bytes);
  // The first window is 501 ms, Modbus waits 1000 ms before the repeat (where the service kit
  // waits 120 ms), and the send adds its 10 ms pause.
  EXPECT_EQ(com1.writes()[1].at_ms - start, 501u + 1000 + 10);
  EXPECT_EQ(Now() - start, 501u + 1000 + 10 + 501);
}

TEST_F(ModbusTest, ExceptionReplyIsNeverComplete) {
  // 0xC2 is 0x42 with the top bit set. This five-byte frame can never supply the four data bytes
  // asked for, so both windows run out.
  com1.ReplyToWrite(0, {0x11, 0xC2, 0x01, 0x00, 0x00}, 20);
  Send({0x32});
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), kNoReply);
}

TEST_F(ModbusTest, WindowIsServicedOnlyOnceAfterTheRepeat) {
  pump.max_block_ms = 10;
  Send({0x32});
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kNoReply);
  // Over a whole no-reply wait with 10 ms blocks, the pump is called only once rather than once
  // per block.
  EXPECT_EQ(pump.calls, 1);
  pump.on_dispatch = [] { return platform::PumpResult::kQuit; };
  EXPECT_EQ(ReceiveReply(t, out, 2), kQuit);
  EXPECT_EQ(pump.calls, 2);
}

TEST_F(ModbusTest, ReplyToTheRepeatCountsFromItsStart) {
  Bytes r = Reply(17, {5, 6});
  // The first reply is cut off after its header. The test expects {5, 6}, so those three bytes
  // must not be taken as the start of the reply to the repeat, or the data would come out shifted.
  com1.ReplyToWrite(0, Bytes(r.begin(), r.begin() + 3), 20);  // cut off
  com1.ReplyToWrite(1, r, 20);
  Send({0x32});
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), Received::Bytes(2));
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{5, 6}));
}

TEST_F(ModbusTest, PortNotOpenAndReadFailure) {
  Send({0x32});
  com1.fail_reads = true;
  uint8_t out[2];
  EXPECT_EQ(ReceiveReply(t, out, 2), kReadFailure);
  ReleaseComPort(t);
  // Once the port is released, both send and receive report kPortNotOpen.
  EXPECT_EQ(Send({0x32}), kPortNotOpen);
  EXPECT_EQ(ReceiveReply(t, out, 2), kPortNotOpen);
}

}  // namespace
}  // namespace transport
