#pragma once
// A COM name that stands for a port of a serial device server on the network: raw TCP (the bytes
// of the line as they are) or RFC 2217 (Telnet with COM port control: the line settings, the
// modem lines and purges go to the remote port). The socket is non-blocking; the transport waits
// on its descriptor as on a local port's, so nothing above the host layer knows the difference.
//
// A connection that drops (the device server restarted, a network glitch) is reopened once,
// quietly, when the drop is seen; TakeReopened() then tells the transport, which decides whether
// the exchange under way may go on over the new connection.
#include <functional>
#include <memory>

#include "platform/message_pump.h"
#include "platform/network_address.h"
#include "platform/serial_port.h"

namespace platform {

// Waits until `fd` is writable (a connect has ended) or readable: 1 ready, 0 time-out, -1 given
// up (a quit message). The opener's own wait keeps a window live through its message pump.
using NetworkWait = std::function<int(int fd, bool writable, int timeout_ms)>;

inline constexpr int kNetworkConnectTimeoutMs = 3000;
// A reopen after a drop waits on its own, never dispatching messages (a message handled then
// could close the port under it): shorter, so that the window is held only briefly.
inline constexpr int kNetworkReopenTimeoutMs = 1500;
// The margin is the round trip rounded up to this step.
inline constexpr int kMarginStepMs = 10;

// Connects to the device server (every address the name resolves to, in turn, each within the
// connect time-out) and, in RFC 2217 mode, negotiates COM port control; the margin is the round
// trip of that first exchange (raw TCP: of the connect). Null with the reason in `error`.
std::unique_ptr<SerialPort> OpenNetworkSerialPort(const NetworkAddress& address, OpenError& error,
                                                  const NetworkWait& wait = {});

// The same for the text of a COM name's target ("tcp://HOST:PORT", "rfc2217://..."), its connect
// waited on through `pump` (null: a plain wait); kBadAddress when the text is not well formed.
std::unique_ptr<SerialPort> OpenNamedNetworkPort(const std::string& text, OpenError& error,
                                                 MessagePump* pump);

// The opener's wait through a message pump (null: a plain poll).
NetworkWait PumpNetworkWait(MessagePump* pump);

// The round trip as a margin: rounded up to whole steps of kMarginStepMs, at least one step.
int MarginOfRoundTrip(double round_trip_ms);

}  // namespace platform
