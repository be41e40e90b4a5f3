// The Telnet COM port control codec: escaping, the answers owed to the other end's negotiation,
// the reports inside subnegotiations, each whether the bytes come whole or one at a time.
#include "platform/telnet_com_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::telnet {
namespace {

using Bytes = std::vector<uint8_t>;

// Only 0xFF is doubled. The other high bytes in the last case pass through unchanged, and an empty
// input gives empty output.
TEST(TelnetEscape, DoublesEveryIacAndNothingElse) {
  const struct {
    Bytes in, out;
  } kCases[] = {
      {{}, {}},
      {{0x01, 0x02}, {0x01, 0x02}},
      {{0xFF}, {0xFF, 0xFF}},
      {{0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {{0xFE, 0xFA, 0xF0}, {0xFE, 0xFA, 0xF0}},
  };
  // EscapeData takes a pointer and an int count, so the vector size is narrowed to int.
  for (const auto& c : kCases)
    EXPECT_EQ(EscapeData(c.in.data(), static_cast<int>(c.in.size())), c.out);
}

// One decoder scenario, checked against everything a Feed reports.
struct DecodeCase {
  const char* name;
  Role role;
  // The bytes arriving from the other end.
  Bytes feed;
  // Payload bytes left once commands are taken out.
  Bytes data;
  // Negotiation replies the decoder owes the other end.
  Bytes answers;
  // Option subnegotiation reports in arrival order, each as a code and its unescaped value bytes.
  std::vector<ServerReport> reports;
  // What ComPortAgreed must say after the whole feed.
  bool agreed;
};

// Replies appear only where the state of an option changes. A DO for an option already on needs no
// answer; DONT switches it off, so a later DO is answered again. In the baud report, the four
// value bytes 0x00 0x00 0x25 0x80 are 9600 big-endian, kept raw. Data after SE is still data.
const DecodeCase kDecodeCases[] = {
    {"PlainData", Role::kClient, {0x4A, 0x03, 0x10}, {0x4A, 0x03, 0x10}, {}, {}, false},
    {"EscapedIacIsOneDataByte", Role::kClient, {0xFF, 0xFF, 0x05}, {0xFF, 0x05}, {}, {}, false},
    {"NopInsideDataIsDropped",
     Role::kClient,
     {0x01, 0xFF, 0xF1, 0x02},
     {0x01, 0x02},
     {},
     {},
     false},
    {"DoComPortConfirmsOurs", Role::kClient, {0xFF, kDo, kOptionComPort}, {}, {}, {}, true},
    {"DoBinaryConfirmsOursTwice", Role::kClient, {0xFF, kDo, 0, 0xFF, kDo, 0}, {}, {}, {}, false},
    {"DoEchoIsRefused", Role::kClient, {0xFF, kDo, 1}, {}, {0xFF, kWont, 1}, {}, false},
    {"WillEchoIsRefused", Role::kClient, {0xFF, kWill, 1}, {}, {0xFF, kDont, 1}, {}, false},
    {"WillBinaryConfirmsOurDo", Role::kClient, {0xFF, kWill, 0}, {}, {}, {}, false},
    {"BinaryAgainAfterDont",
     Role::kClient,
     {0xFF, kDont, 0, 0xFF, kDo, 0},
     {},
     {0xFF, kWill, 0},
     {},
     false},
    {"DontComPortEndsIt", Role::kClient, {0xFF, kDo, 44, 0xFF, kDont, 44}, {}, {}, {}, false},
    {"BaudRateReport",
     Role::kClient,
     {0xFF, kSb, 44, 101, 0x00, 0x00, 0x25, 0x80, 0xFF, kSe, 0x07},
     {0x07},
     {},
     {{101, {0x00, 0x00, 0x25, 0x80}}},
     false},
    {"ReportWithEscapedIac",
     Role::kClient,
     {0xFF, kSb, 44, 103, 0xFF, 0xFF, 0xFF, kSe},
     {},
     {},
     {{103, {0xFF}}},
     false},
    {"OtherSubnegotiationIgnored",
     Role::kClient,
     {0xFF, kSb, 24, 1, 0xFF, kSe, 0x09},
     {0x09},
     {},
     {},
     false},
    {"ServerAgreesToComPort",
     Role::kServer,
     {0xFF, kWill, 44, 0xFF, kDo, 0, 0xFF, kWill, 0},
     {},
     {0xFF, kDo, 44, 0xFF, kWill, 0, 0xFF, kDo, 0},
     {},
     true},
    {"ServerRefusesToDoComPortItself",
     Role::kServer,
     {0xFF, kDo, 44},
     {},
     {0xFF, kWont, 44},
     {},
     false},
    {"ServerTakesParity",
     Role::kServer,
     {0xFF, kSb, 44, kSetParity, 3, 0xFF, kSe},
     {},
     {},
     {{kSetParity, {3}}},
     false},
};

class TelnetDecode : public ::testing::TestWithParam<DecodeCase> {};

// A fresh decoder for each pass shows that a command split across Feed calls decodes the same as
// when it arrives whole; the decoder must keep its partial state between calls.
TEST_P(TelnetDecode, WholeAndByteByByte) {
  const DecodeCase& c = GetParam();
  for (bool bytewise : {false, true}) {
    Decoder d(c.role);
    Bytes data, answers;
    std::vector<ServerReport> reports;
    if (bytewise) {
      // Output vectors are appended to across calls, so results accumulate exactly as with one
      // call.
      for (uint8_t b : c.feed) d.Feed(&b, 1, data, answers, reports);
    } else {
      d.Feed(c.feed.data(), static_cast<int>(c.feed.size()), data, answers, reports);
    }
    EXPECT_EQ(data, c.data) << (bytewise ? "byte by byte" : "whole");
    EXPECT_EQ(answers, c.answers) << (bytewise ? "byte by byte" : "whole");
    EXPECT_EQ(reports, c.reports) << (bytewise ? "byte by byte" : "whole");
    EXPECT_EQ(d.ComPortAgreed(), c.agreed) << (bytewise ? "byte by byte" : "whole");
  }
}

// Each case's name becomes the test name, so names must be unique and usable as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, TelnetDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Five subnegotiations in fixed order: baud rate, data size, parity, stop bits, flow control. The
// baud rate is four big-endian bytes, so 9600 goes out as 0x00 0x00 0x25 0x80.
TEST(TelnetCommands, LineSettingsGoOutAsRfc2217Commands) {
  const Bytes got = LineSettingsCommands({9600, 8, Parity::kEven, 1});
  const Bytes want{0xFF, kSb, 44, 1, 0x00, 0x00, 0x25, 0x80, 0xFF, kSe,  // baud rate
                   0xFF, kSb, 44, 2, 8,    0xFF, kSe,                    // data size
                   0xFF, kSb, 44, 3, 3,    0xFF, kSe,                    // even parity
                   0xFF, kSb, 44, 4, 1,    0xFF, kSe,                    // one stop bit
                   0xFF, kSb, 44, 5, 1,    0xFF, kSe};                   // no flow control
  EXPECT_EQ(got, want);
  // A value byte of 0xFF is escaped inside the subnegotiation too.
  EXPECT_EQ(ComPortCommand(kSetBaudRate, {0x00, 0x00, 0x00, 0xFF}),
            (Bytes{0xFF, kSb, 44, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, kSe}));
}

// The client's opening negotiation is played against a server decoder until neither side owes a
// reply; one `data` and `reports` are shared so any stray payload from either side shows up.
TEST(TelnetCommands, ClientAndServerDecodersAgreeWithoutLooping) {
  Decoder client(Role::kClient);
  Decoder server(Role::kServer);
  Bytes to_server = OpeningNegotiation();
  Bytes data;
  std::vector<ServerReport> reports;
  // Each end answers the other until nothing more is owed: a few rounds at most.
  for (int round = 0; round < 4 && !to_server.empty(); ++round) {
    Bytes to_client;
    server.Feed(to_server.data(), static_cast<int>(to_server.size()), data, to_client, reports);
    // The client appends its replies to to_server, so the bytes just delivered must be cleared
    // first or they would be resent next round.
    to_server.clear();
    client.Feed(to_client.data(), static_cast<int>(to_client.size()), data, to_server, reports);
  }
  // An empty queue after the loop means the exchange settled within four rounds rather than being
  // cut off while still going.
  EXPECT_TRUE(to_server.empty());
  EXPECT_TRUE(client.ComPortAgreed());
  EXPECT_TRUE(server.ComPortAgreed());
  EXPECT_TRUE(data.empty());
}

}  // namespace
}  // namespace platform::telnet
