#include "platform/network_address.h"

#include <cctype>

#include "platform/ip_address.h"

namespace platform {

namespace {

constexpr char kRawScheme[] = "tcp://";
constexpr char kRfc2217Scheme[] = "rfc2217://";
// 253 characters, the longest text form of a DNS name.
constexpr size_t kLongestHostName = 253;

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsHostName(const std::string& host) {
  if (host.empty() || host.size() > kLongestHostName) return false;
  // Only a leading '-' or '.' and the characters are checked, not the length of each label.
  if (host.front() == '-' || host.front() == '.') return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

bool LooksLikeNetworkPort(const std::string& text) {
  return StartsWith(text, kRawScheme) || StartsWith(text, kRfc2217Scheme);
}

bool CheckNetworkParts(const std::string& host, const std::string& port, NetworkAddress& out,
                       std::string& error) {
  if (host.empty()) {
    error = "Network port: please enter the device server's host name or address.";
    return false;
  }
  // An unbracketed IPv6 address typed into the dialog passes here through IsIpv6Address.
  if (!IsHostName(host) && !IsIpv6Address(host)) {
    error = "Network port: \"" + host.substr(0, 64) +
            "\" is no host name or address (a name has letters, digits, '-' and '.'; an IPv6 "
            "address is written as [::1] on the command line).";
    return false;
  }
  // At most five digits keeps stoi within int: "99999" reaches the range check and fails it, while
  // a sign or a space never reaches stoi.
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  const int number = digits ? std::stoi(port) : 0;
  if (number < 1 || number > 65535) {
    error = "Network port: the TCP port of " + host.substr(0, 64) +
            " must be a number from 1 to 65535, not \"" + port.substr(0, 16) + "\".";
    return false;
  }
  out.host = host;
  out.port = number;
  return true;
}

bool ParseNetworkAddress(const std::string& text, NetworkAddress& out, std::string& error) {
  std::string rest;
  if (StartsWith(text, kRawScheme)) {
    out.mode = NetworkMode::kRaw;
    rest = text.substr(std::char_traits<char>::length(kRawScheme));
  } else if (StartsWith(text, kRfc2217Scheme)) {
    out.mode = NetworkMode::kRfc2217;
    rest = text.substr(std::char_traits<char>::length(kRfc2217Scheme));
  } else {
    error = "a network port starts with tcp:// or rfc2217://";
    return false;
  }
  std::string host;
  std::string port;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    // In "[::1]:4002" the ']' is at 4 and the ':' at 5; "[::1]" alone or "[::1]4002" is refused.
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      error = "Network port: write an IPv6 address as [ADDRESS]:PORT, as in rfc2217://[::1]:4002.";
      return false;
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
    if (!IsIpv6Address(host)) {
      error = "Network port: \"" + host.substr(0, 64) + "\" is no IPv6 address.";
      return false;
    }
  } else {
    // The last colon splits, so any colon left in the host marks an unbracketed IPv6 address,
    // which is refused below.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos) {
      error = "Network port: \"" + text.substr(0, 80) +
              "\" needs HOST:PORT, as in tcp://10.0.0.5:4001.";
      return false;
    }
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      error = "Network port: write an IPv6 address in brackets, as in rfc2217://[::1]:4002.";
      return false;
    }
  }
  return CheckNetworkParts(host, port, out, error);
}

std::string NetworkAddressText(const NetworkAddress& a) {
  // Any colon in the host marks IPv6, so the brackets go back on.
  const std::string host = a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;
  return std::string(a.mode == NetworkMode::kRfc2217 ? kRfc2217Scheme : kRawScheme) + host + ":" +
         std::to_string(a.port);
}

}  // namespace platform
