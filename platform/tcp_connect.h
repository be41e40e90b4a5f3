#pragma once
// The connect of a network serial port, as the host's socket library makes it. Built from the
// file the build chose.
#include <string>

#include "platform/serial_network.h"

namespace platform {

// A non-blocking TCP stream socket connected to the address's host and port: one attempt per
// address the host name resolves to, each within `timeout_ms`, waiting through `wait` (empty: a
// plain wait on the socket). Small writes go out at once (no Nagle delay). The socket, or -1 with
// the failure of the last attempt in `failure` and what the host said in `detail`.
int ConnectTcp(const NetworkAddress& address, const NetworkWait& wait, int timeout_ms,
               OpenFailure& failure, std::string& detail);

}  // namespace platform
