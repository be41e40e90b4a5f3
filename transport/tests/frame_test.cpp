// Byte-exact frames, checksums and mode strings, against the worked examples.
#include <gtest/gtest.h>

#include "transport/codes.h"
#include "transport/hart_frame.h"
#include "transport/modbus_frame.h"
#include "transport/mode_string.h"

namespace transport {
namespace {

using Bytes = std::vector<uint8_t>;

// The expected frame reads, in order: five 0xFF preambles, the delimiter 0x82, the five address
// bytes with the first one's top bit set (0x26 becomes 0xA6), 0x80 and the request length 0x06,
// the six request bytes, and the frame checksum 0xE7.
TEST(HartFrame, LongRequestWithFivePreambles) {
  const uint8_t address[5] = {0x26, 0x4F, 0x01, 0x02, 0x03};
  const Bytes request = {'J', 0x03, 0x30, 0x08, 0x02, 0x79};  // 0x79: the request's own checksum
  Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xA6, 0x4F, 0x01, 0x02,
                    0x03, 0x80, 0x06, 'J',  0x03, 0x30, 0x08, 0x02, 0x79, 0xE7};
  // Five preambles, one delimiter, five address bytes, two command and count bytes, six request
  // bytes and one checksum add up to the 20 bytes of `expected`.
  EXPECT_EQ(EncodeHartLongRequest(address, 5, request.data(), 6), expected);
  // The checksum is the XOR of the 14 bytes from the delimiter through the last request byte.
  EXPECT_EQ(HartChecksum(expected.data() + 5, 14), 0xE7);
}

TEST(HartFrame, NoPreamblesStartsWithTheDelimiter) {
  const uint8_t address[5] = {0x3F, 1, 2, 3, 4};
  const uint8_t request[1] = {'V'};
  // With no preambles the frame is 1 delimiter + 5 address + 2 + 1 request byte + 1 checksum = 10
  // bytes.
  Bytes f = EncodeHartLongRequest(address, 0, request, 1);
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(f[0], 0x82);
  // 0x3F with its top bit set gives 0xBF; only the first address byte is changed this way.
  EXPECT_EQ(f[1], 0xBF);
}

TEST(HartFrame, AddressFromCommand0MasksTheManufacturer) {
  const uint8_t data[12] = {254, 0x26, 0x4F, 5, 5, 1, 1, 1, 0, 0x0A, 0x0B, 0x0C};
  uint8_t address[5];
  // The address is built from identity bytes 1 and 2 (0x26, 0x4F) and the last three bytes (0x0A,
  // 0x0B, 0x0C); bytes 3 through 8 do not appear in it.
  HartLongAddressFromCommand0(data, address);
  EXPECT_EQ(Bytes(address, address + 5), (Bytes{0x26, 0x4F, 0x0A, 0x0B, 0x0C}));
  // Even with no preambles and no request, the first address byte is sent with its top bit set, so
  // 0x26 goes out as 0xA6.
  Bytes f = EncodeHartLongRequest(address, 0, nullptr, 0);
  EXPECT_EQ(f[1], 0xA6);
}

TEST(HartFrame, Command0RequestByPollingAddress) {
  // The second argument is the preamble count: 3 gives three 0xFF bytes and 2 gives two. The
  // checksum covers only the bytes from 0x02 on, so 0x02 ^ 0x85 ^ 0 ^ 0 = 0x87, and for the second
  // frame 0x02 ^ 0x8F = 0x8D.
  EXPECT_EQ(EncodeHartCommand0Request(5, 3),
            (Bytes{0xFF, 0xFF, 0xFF, 0x02, 0x85, 0x00, 0x00, 0x87}));
  // Only the low four bits of the polling address are sent.
  EXPECT_EQ(EncodeHartCommand0Request(0x1F, 2), (Bytes{0xFF, 0xFF, 0x02, 0x8F, 0, 0, 0x8D}));
}

// One row of the delimiter search: the bytes received, the expected reply length, and the index
// the search should return, or -1 when it gives up.
struct StartCase {
  Bytes received;
  int expected;
  int at;
};

class HartStartTable : public ::testing::TestWithParam<StartCase> {};

TEST_P(HartStartTable, FindsTheDelimiterOrGivesUp) {
  const auto& c = GetParam();
  // The buffer is zeroed before the copy, so every position past the received bytes reads as zero,
  // which is what the last row relies on.
  uint8_t buf[200] = {};
  std::copy(c.received.begin(), c.received.end(), buf);
  EXPECT_EQ(FindHartReplyStart(buf, 200, c.expected, 0x86), c.at);
}

// In the third and fourth rows the expected length is 3, so only 0xFF may appear from position 3
// up to the delimiter. FF FF followed by 0x86 at index 5 is found, but 0x44 at index 3 ends the
// search with -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HartStartTable,
    ::testing::Values(StartCase{{0x86, 1, 2, 3}, 4, 0},
                      // Preambles and noise ahead of the delimiter are skipped.
                      StartCase{{0xFF, 0xFF, 0xFF, 0x11, 0x86, 0}, 5, 4},
                      // Beyond the expected length only preambles may precede it.
                      StartCase{{1, 2, 3, 0xFF, 0xFF, 0x86}, 3, 5},
                      StartCase{{1, 2, 3, 0x44, 0xFF, 0x86}, 3, -1},
                      // Nothing but noise: the first unreceived (zero) byte ends the search.
                      StartCase{{1, 2, 3}, 3, -1}));

// `known_start` is -1 while the delimiter has not been located; any other value is taken as the
// start without searching again. `start` and `complete` are the expected outcome.
struct CompleteCase {
  const char* what;
  Bytes received;
  int expected;
  int known_start;
  int start;
  bool complete;
};

// Lets gtest print the row's description instead of its raw bytes when a parameterised case fails.
void PrintTo(const CompleteCase& c, std::ostream* os) {
  *os << c.what;
}

class HartCompleteTable : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(HartCompleteTable, SaysWhetherTheFrameIsIn) {
  const auto& c = GetParam();
  const HartFrameProgress p = HartFrameComplete(c.received, c.expected, 0x86, c.known_start);
  EXPECT_EQ(p.start, c.start) << c.what;
  EXPECT_EQ(p.complete, c.complete) << c.what;
}

// Completeness is counted from the start: with the delimiter at 2 and an expected length of 4, the
// frame needs 2 + 4 = 6 bytes, so four received bytes are not enough. In the last row the place 2
// plus 4 needs 6 bytes, and the bytes themselves (all 9) are never examined.
INSTANTIATE_TEST_SUITE_P(
    Cases, HartCompleteTable,
    ::testing::Values(
        CompleteCase{"nothing yet", {}, 4, -1, -1, false},
        CompleteCase{"fewer than expected: not even looked for", {0x86, 1, 2}, 4, -1, -1, false},
        CompleteCase{"delimiter first, all in", {0x86, 1, 2, 3}, 4, -1, 0, true},
        CompleteCase{"more than expected", {0x86, 1, 2, 3, 4}, 4, -1, 0, true},
        CompleteCase{"two preambles ahead: located, two bytes to come",
                     {0xFF, 0xFF, 0x86, 1},
                     4,
                     -1,
                     2,
                     false},
        CompleteCase{"two preambles ahead, all in", {0xFF, 0xFF, 0x86, 1, 2, 3}, 4, -1, 2, true},
        CompleteCase{
            "noise then preambles past E", {1, 2, 3, 0xFF, 0xFF, 0x86, 7, 8}, 3, -1, 5, true},
        CompleteCase{"noise past E ends the search", {1, 2, 3, 0x44, 0xFF, 0x86}, 3, -1, -1, false},
        CompleteCase{
            "only preambles past E: may still come", {1, 2, 3, 0xFF, 0xFF}, 3, -1, -1, false},
        // After a repeat the place found before holds: nothing is looked for again.
        CompleteCase{"known place, short", {0x86, 1, 2, 3}, 4, 2, 2, false},
        CompleteCase{"known place, all in", {9, 9, 9, 9, 9, 9}, 4, 2, 2, true}));

// Builds a long reply with `noise` 0xFF bytes in front and a ten-byte header whose count byte is
// the data length plus 2, for the response code and status byte. The header is followed by the
// data and the XOR checksum.
Bytes LongReply(const Bytes& data, uint8_t code = 0, int noise = 0) {
  Bytes f(static_cast<size_t>(noise), 0xFF);
  size_t d = f.size();
  Bytes head = {0x86, 0xA6, 0x4F, 1, 2, 3, 0x80, static_cast<uint8_t>(data.size() + 2), code, 0};
  f.insert(f.end(), head.begin(), head.end());
  f.insert(f.end(), data.begin(), data.end());
  // `d` is the index of the delimiter, so the checksum covers the bytes from the delimiter to the
  // last data byte and leaves the leading 0xFF bytes out.
  f.push_back(HartChecksum(f.data() + d, static_cast<int>(f.size() - d)));
  return f;
}

TEST(HartFrame, DecodeLongReply) {
  uint8_t buf[200] = {};
  Bytes f = LongReply({'A', 'B', 'C'}, 0, 3);
  std::copy(f.begin(), f.end(), buf);
  HartReply r;
  ASSERT_EQ(DecodeHartReply(buf, 200, HartFrameKind::kLong, 25, &r), kOk);
  // With three leading bytes the delimiter sits at 3 and the data follows the ten header bytes, at
  // 3 + 10 = 13. The count 5, less the code and status bytes, gives data_len 3.
  EXPECT_EQ(r.data_offset, 13);
  EXPECT_EQ(r.data_len, 3);
  // Flipping one bit of the checksum byte alone turns the same frame into kChecksumWrong.
  buf[f.size() - 1] ^= 1;
  EXPECT_EQ(DecodeHartReply(buf, 200, HartFrameKind::kLong, 25, &r), kChecksumWrong);
}

TEST(HartFrame, DecodeRejectsMalformedReplies) {
  HartReply r;
  uint8_t buf[200] = {};
  // Delimiter past position 25.
  Bytes f = LongReply({1}, 0, 26);
  std::copy(f.begin(), f.end(), buf);
  // 26 leading bytes put the delimiter at index 26, one past the limit of 25 passed to the
  // decoder.
  EXPECT_EQ(DecodeHartReply(buf, 200, HartFrameKind::kLong, 25, &r), kNoFrameStart);
  // A count that would put the checksum past the buffer cannot be checked.
  uint8_t big[200] = {0x86, 0, 0, 0, 0, 0, 0x80, 250};
  // With the count byte at index 7, a count of 250 would put the checksum at 8 + 250 = 258, past
  // the 200-byte buffer.
  EXPECT_EQ(DecodeHartReply(big, 200, HartFrameKind::kLong, 25, &r), kChecksumWrong);
  // A count too short for the response code and device status.
  uint8_t tiny[200] = {0x86, 0, 0, 0, 0, 0, 0x80, 1, 0x33};
  // The checksum covers bytes 0 through 8 and sits at index 9, right after the single counted byte
  // 0x33. The frame is therefore whole and correctly checked, and the rejection comes from the
  // count of 1 alone.
  tiny[9] = HartChecksum(tiny, 9);
  EXPECT_EQ(DecodeHartReply(tiny, 200, HartFrameKind::kLong, 25, &r), kNoFrameStart);
}

TEST(ModbusCrc, CheckValues) {
  const char* digits = "123456789";
  // 0x4B37 is the usual check value of the Modbus CRC-16 over the ASCII digits 1 to 9.
  EXPECT_EQ(ModbusCrc16(reinterpret_cast<const uint8_t*>(digits), 9), 0x4B37);
  const uint8_t read[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(ModbusCrc16(read, 6), 0x0A84);
}

// The pair the program, the virtual sensor and the benchmark all frame with: low byte first.
TEST(ModbusCrc, AppendThenMatch) {
  std::vector<uint8_t> frame = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  // The CRC 0x0A84 is appended low byte first, as 0x84 then 0x0A.
  AppendModbusCrc(frame);
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  EXPECT_TRUE(ModbusCrcMatches(frame.data(), 8));
  frame[7] ^= 1;
  EXPECT_FALSE(ModbusCrcMatches(frame.data(), 8));
  // A length of 1 leaves no room for the two CRC bytes, so it does not match.
  EXPECT_FALSE(ModbusCrcMatches(frame.data(), 1));
}

TEST(ModbusFrame, ServiceRequestOfSlave17) {
  const uint8_t req[] = {0x32, 0x10, 0x00};
  ModbusRequest r = EncodeModbusRequest(17, false, req, 3);
  EXPECT_TRUE(r.transmit);
  EXPECT_FALSE(r.armed_after);
  // The frame is: slave 17 (0x11), 0x42, the request length 3, the three request bytes, and the
  // two CRC bytes.
  EXPECT_EQ(r.frame, (Bytes{0x11, 0x42, 0x03, 0x32, 0x10, 0x00, 0xD7, 0x1E}));
}

TEST(ModbusFrame, ForwardRequestDropsItsPrefixButCountsIt) {
  const uint8_t req[] = {0x56, 0x01, 0x02};
  ModbusRequest r = EncodeModbusRequest(1, false, req, 3);
  // The count byte is 3, the whole request length including the 0x56 prefix, although only 0x01
  // 0x02 follow it.
  EXPECT_EQ(r.frame, (Bytes{0x01, 0x46, 0x03, 0x01, 0x02, 0x7C, 0xD9}));
  // A forward request also disarms a pending lone prefix.
  EXPECT_FALSE(EncodeModbusRequest(1, true, req, 3).armed_after);
}

TEST(ModbusFrame, LonePrefixArmsTheNextRequest) {
  const uint8_t prefix[] = {0x56};
  ModbusRequest lone = EncodeModbusRequest(1, false, prefix, 1);
  EXPECT_FALSE(lone.transmit);
  EXPECT_TRUE(lone.armed_after);
  EXPECT_TRUE(lone.frame.empty());
  const uint8_t next[] = {0x4A, 0x00};
  ModbusRequest r = EncodeModbusRequest(1, lone.armed_after, next, 2);
  // Once armed by the lone prefix, the next request is sent under 0x46 with its own length 2 and
  // both of its bytes, and the arming is used up.
  EXPECT_EQ(r.frame, (Bytes{0x01, 0x46, 0x02, 0x4A, 0x00, 0x9A, 0x28}));
  EXPECT_FALSE(r.armed_after);
}

TEST(ModbusFrame, DecodeChecksTheCrcOnly) {
  Bytes reply = {0x05, 0x43, 0x02, 0xAB, 0xCD};  // other slave and function: still accepted
  uint16_t crc = ModbusCrc16(reply.data(), 5);
  reply.push_back(crc & 0xFF);
  reply.push_back(crc >> 8);
  uint8_t out[2];
  // The result counts the two data bytes after the three header bytes. The slave and function
  // bytes are not compared with anything.
  EXPECT_EQ(DecodeModbusReply(reply.data(), 2, out), Received::Bytes(2));
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0xAB, 0xCD}));
  // Swapping the two CRC bytes stores the CRC high byte first, and the check fails.
  std::swap(reply[5], reply[6]);
  EXPECT_EQ(DecodeModbusReply(reply.data(), 2, out), kChecksumWrong);
}

struct ModeCase {
  const char* mode;
  int baud;
  platform::Parity parity;
  int data_bits;
  int stop_bits;
};

class ModeStringTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeStringTable, Parses) {
  const auto& c = GetParam();
  auto s = ParseModeSettings(c.mode);
  EXPECT_EQ(s.baud, c.baud);
  EXPECT_EQ(s.parity, c.parity);
  EXPECT_EQ(s.data_bits, c.data_bits);
  EXPECT_EQ(s.stop_bits, c.stop_bits);
}

using platform::Parity;
// The rows show that the parity letter is read in either case and any other letter gives none
// ("x"). Data bits other than 8 give 7, and stop bits other than 2 give 1, so "9,3" reads as 7 and
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeStringTable,
    ::testing::Values(ModeCase{"COM1:1200,o,8,1", 1200, Parity::kOdd, 8, 1},
                      ModeCase{"COM3:9600,o,7,1", 9600, Parity::kOdd, 7, 1},
                      ModeCase{"COM2:4800,N,8,1", 4800, Parity::kNone, 8, 1},
                      ModeCase{"COM9:115200,N,8,2", 115200, Parity::kNone, 8, 2},
                      ModeCase{"COM1:19200,E,8,1", 19200, Parity::kEven, 8, 1},
                      ModeCase{"COM1:38400,O,8,1", 38400, Parity::kOdd, 8, 1},
                      ModeCase{"COM1:600,e,8,1", 600, Parity::kEven, 8, 1},
                      ModeCase{"COM1:57600,x,8,1", 57600, Parity::kNone, 8, 1},
                      ModeCase{"COM1:2400,N,9,3", 2400, Parity::kNone, 7, 1},
                      // Unknown rates give 300 baud.
                      ModeCase{"COM1:14400,N,8,1", 300, Parity::kNone, 8, 1},
                      ModeCase{"COM1:300,N,8,1", 300, Parity::kNone, 8, 1},
                      // Truncated strings read missing characters as "anything else".
                      ModeCase{"COM1:9600", 9600, Parity::kNone, 7, 1},
                      ModeCase{"", 300, Parity::kNone, 7, 1}));

TEST(ModeString, PortName) {
  // The port name is everything before the colon, or the whole string when there is no colon.
  EXPECT_EQ(PortNameOfMode("COM7:1200,N,8,1"), "COM7");
  EXPECT_EQ(PortNameOfMode("COM7"), "COM7");
}

}  // namespace
}  // namespace transport

namespace transport {
namespace {

// Whatever the line delivers, the decoders stay inside their buffers and give a defined answer.
TEST(FrameDecoders, ArbitraryBytesNeverLeaveTheBuffer) {
  // A fixed seed feeds the same bytes on every run, so a failure repeats.
  uint32_t seed = 12345;
  auto next = [&] {
    // A linear congruential step; the top byte of the state is the output.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<uint8_t>(seed >> 24);
  };
  for (int round = 0; round < 5000; ++round) {
    uint8_t buf[200];
    for (auto& b : buf) b = next();
    // Bias towards the interesting bytes.
    if (round % 3 == 0) buf[next() % 30] = 0x86;
    if (round % 5 == 0) buf[next() % 30] = 0x06;
    HartReply r;
    for (auto kind : {HartFrameKind::kLong, HartFrameKind::kShort}) {
      // next() supplies a random delimiter-position limit of 0 to 255 for each decode.
      const Result code = DecodeHartReply(buf, 200, kind, next(), &r);
      ASSERT_TRUE(code == kOk || code == kNoFrameStart || code == kChecksumWrong);
      if (code == kOk) {
        EXPECT_GE(r.data_len, 0);
        // On success, the data window must lie entirely within the 200 bytes.
        EXPECT_LE(r.data_offset + r.data_len, 200);
      }
    }
    // The expected length ranges from 0 to 219, so it can exceed the buffer; the returned index
    // must still stay below 200.
    int at = FindHartReplyStart(buf, 200, next() % 220, 0x86);
    EXPECT_LT(at, 200);
    uint8_t out[195];
    // n ranges from 0 to 195, so the 3 header bytes, the n data bytes and the 2 CRC bytes (at most
    // 200) stay inside `buf`.
    int n = next() % 196;
    const Received m = DecodeModbusReply(buf, n, out);
    // Since only the CRC is checked, every input yields either n bytes or a wrong checksum.
    EXPECT_TRUE(m == Received::Bytes(n) || m == kChecksumWrong);
  }
}

}  // namespace
}  // namespace transport
