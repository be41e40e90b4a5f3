#pragma once
// A network serial port as a COM name may stand for it: "tcp://HOST:PORT" (the bytes of the line
// as they are, the usual mode of serial device servers) or "rfc2217://HOST:PORT" (Telnet with COM
// port control, so that the program sets the remote line as it sets a local one). HOST is a
// host name, an IPv4 address or an IPv6 address in brackets ("[::1]").
#include <string>

namespace platform {

enum class NetworkMode { kRaw, kRfc2217 };

struct NetworkAddress {
  NetworkMode mode = NetworkMode::kRaw;
  std::string host;  // without brackets
  int port = 0;
};

// True when `text` starts as a network port does ("tcp://" or "rfc2217://"), well formed or not.
bool LooksLikeNetworkPort(const std::string& text);
// Parses and checks a network port; false with a message for the user in `error` that names what
// is wrong. Host names are checked for their characters only (letters, digits, '-', '.'): a name
// is handed to the resolver and never to a shell or a file.
bool ParseNetworkAddress(const std::string& text, NetworkAddress& out, std::string& error);
// The same from its parts, as the properties dialog has them.
bool CheckNetworkParts(const std::string& host, const std::string& port, NetworkAddress& out,
                       std::string& error);
// "tcp://host:port" or "rfc2217://[::1]:port".
std::string NetworkAddressText(const NetworkAddress& address);

}  // namespace platform
