#pragma once
// Address text the host's socket library reads. Built from the file the build chose.
#include <string>

namespace platform {

// True when `host` is an IPv6 address in text ("::1", "fe80::2"), without brackets.
bool IsIpv6Address(const std::string& host);

}  // namespace platform
