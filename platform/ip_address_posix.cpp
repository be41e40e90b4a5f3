/*
 * Accepts text only when inet_pton parses it as IPv6.
 */
#include <arpa/inet.h>

#include "platform/ip_address.h"

namespace platform {

bool IsIpv6Address(const std::string& host) {
  in6_addr a;
  return inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

}  // namespace platform
