// Network ports as the command line, the COM mapping file and the properties dialog give them.
#include "platform/network_address.h"

#include <gtest/gtest.h>

#include "platform/serial_network.h"

namespace platform {
namespace {

// Each case is parsed and then printed back with NetworkAddressText, so parsing and printing must
// be exact inverses for these texts. The brackets of an IPv6 address live only in the text:
// "[::1]" is stored as host "::1" and must come back with its brackets.
TEST(NetworkAddress, WellFormedPortsParseAndPrintBack) {
  const struct {
    const char* text;
    NetworkMode mode;
    const char* host;
    int port;
  } kCases[] = {
      {"tcp://127.0.0.1:4001", NetworkMode::kRaw, "127.0.0.1", 4001},
      {"rfc2217://[::1]:4002", NetworkMode::kRfc2217, "::1", 4002},
      {"tcp://device-server.plant.local:23", NetworkMode::kRaw, "device-server.plant.local", 23},
      {"rfc2217://10.0.0.5:65535", NetworkMode::kRfc2217, "10.0.0.5", 65535},
  };
  for (const auto& c : kCases) {
    NetworkAddress a;
    std::string error;
    // ASSERT ends the whole test at the first text that fails to parse, so the cases after it go
    // unchecked until it passes.
    ASSERT_TRUE(ParseNetworkAddress(c.text, a, error)) << c.text << ": " << error;
    EXPECT_EQ(a.mode, c.mode) << c.text;
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
    EXPECT_EQ(NetworkAddressText(a), c.text);
  }
}

// Each refusal is matched by a fragment of its message, so a message may say more but must keep
// these words. Host fields shaped like shell commands, paths or options must be refused as hosts,
// not passed on.
TEST(NetworkAddress, BadInputIsRefusedWithAMessageNamingIt) {
  const struct {
    const char* text;
    const char* message_part;
  } kCases[] = {
      {"tcp://server", "needs HOST:PORT"},
      {"tcp://server:0", "from 1 to 65535, not \"0\""},
      {"tcp://server:70000", "from 1 to 65535"},
      {"tcp://server:40a1", "not \"40a1\""},
      {"tcp://server:", "not \"\""},
      {"tcp://:4001", "please enter the device server's host"},
      {"tcp://;rm -rf ~:23", "is no host name or address"},
      {"tcp://../../etc/passwd:23", "is no host name or address"},
      {"tcp://$(reboot):23", "is no host name or address"},
      {"tcp://-oProxyCommand:23", "is no host name or address"},
      {"tcp://::1:4001", "IPv6 address in brackets"},
      {"rfc2217://[fe80::zz]:4001", "is no IPv6 address"},
      {"rfc2217://[::1]4001", "[ADDRESS]:PORT"},
      {"telnet://server:23", "starts with tcp:// or rfc2217://"},
  };
  for (const auto& c : kCases) {
    NetworkAddress a;
    std::string error;
    EXPECT_FALSE(ParseNetworkAddress(c.text, a, error)) << c.text;
    // The check is a substring search, so an empty error fails it for every case.
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << ": " << error;
  }
}

TEST(NetworkAddress, OnlyTheTwoSchemesLookLikeNetworkPorts) {
  EXPECT_TRUE(LooksLikeNetworkPort("tcp://x"));
  EXPECT_TRUE(LooksLikeNetworkPort("rfc2217://x"));
  EXPECT_FALSE(LooksLikeNetworkPort("/dev/ttyUSB0"));
  EXPECT_FALSE(LooksLikeNetworkPort("/dev/serial/by-id/usb-tcp://x"));
}

// The margin is the round trip rounded up to a whole multiple of 10 ms, never below 10. For
// example, 10.0 stays 10, 10.01 becomes 20, 203.4 becomes 210, and 0 or a negative -3 give the
// floor of 10.
TEST(NetworkMargin, RoundTripRoundsUpToWholeStepsOfTenMilliseconds) {
  const struct {
    double round_trip_ms;
    int margin_ms;
  } kCases[] = {{0.0, 10}, {0.08, 10}, {10.0, 10}, {10.01, 20}, {203.4, 210}, {-3, 10}};
  for (const auto& c : kCases)
    EXPECT_EQ(MarginOfRoundTrip(c.round_trip_ms), c.margin_ms) << c.round_trip_ms;
}

// One OpenError is reused for both calls, so the second call must overwrite both kind and device
// rather than keep the first failure.
TEST(NetworkOpen, RefusedAndUnresolvedNameTheHostAndPort) {
  // Port 1 of the loopback interface has no listener; a name under .invalid never resolves.
  NetworkAddress a{NetworkMode::kRaw, "127.0.0.1", 1};
  OpenError e;
  EXPECT_EQ(OpenNetworkSerialPort(a, e), nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kRefused);
  // The device is reported in the same text form that ParseNetworkAddress accepts.
  EXPECT_EQ(e.device, "tcp://127.0.0.1:1");
  NetworkAddress b{NetworkMode::kRfc2217, "no-such-host.invalid", 4001};
  EXPECT_EQ(OpenNetworkSerialPort(b, e), nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kHostNotFound);
  EXPECT_EQ(e.device, "rfc2217://no-such-host.invalid:4001");
}

}  // namespace
}  // namespace platform
