#pragma once
// Every result code of the transport layer. Receive operations return a positive byte count on
// success; everything else is one of these.
#include <cstdint>

namespace transport {

inline constexpr int kOk = 0;
// No complete reply within the time limit after the one repeat; StructuredExchange: busy or short.
inline constexpr int kNoReply = -1;
// Read failure of the port or socket; service kit: '?' reply; HART: no delimiter near the start.
inline constexpr int kReadFailure = -3;
// A quit message arrived while waiting: the program is ending.
inline constexpr int kQuit = -4;
// The serial port is not open, or could not be opened.
inline constexpr int kPortNotOpen = -5;
// Close requested while the port is not open.
inline constexpr int kCloseNotOpen = -6;
// Bluetooth: nothing readable within 1 s and three reconnect attempts failed.
inline constexpr int kBluetoothLost = -7;
// Bluetooth: the socket reported an error on send.
inline constexpr int kBluetoothSendError = -8;
// Checksum (HART) or CRC (Modbus) of the reply wrong.
inline constexpr int kChecksumWrong = -12;
// HART command 0: preamble count outside 2..20.
inline constexpr int kBadPreambleCount = 7;
// Service-kit line could not be opened, or the line number is unknown.
inline constexpr int kLineNotOpened = 8;

}  // namespace transport
