#pragma once
// Stream-socket operations the Bluetooth stacks of this host share (an RFCOMM socket and a local
// stream socket behave alike once connected).
#include <cstdint>
#include <string>

namespace platform::socket_io {

// Sends what the socket takes within a short wait for room; count, or -1 (no signal on a closed
// peer, no endless wait on a peer that does not read).
int SendSome(int fd, const uint8_t* data, int len);
// 1 readable (data or the peer's end), 0 time-out, -1 error or invalid descriptor.
int WaitReadable(int fd, int timeout_ms);
// 1 writable (or failed, which a write or ConnectError then tells), 0 time-out, -1 error.
int WaitWritable(int fd, int timeout_ms);
// The pending error of a socket whose non-blocking connect has ended: 0 when it connected.
int ConnectError(int fd);
// Count, 0 on the peer's end, -2 nothing waiting, -1 error.
int ReceiveNow(int fd, uint8_t* out, int max);
// Reads one line (without its "\n") within `timeout_ms`, a byte at a time so that nothing
// behind it is taken. False on time-out, error or end.
bool ReadLine(int fd, std::string* line, int timeout_ms, size_t max_len = 512);
// Writes everything within `timeout_ms`.
bool WriteAll(int fd, const std::string& text, int timeout_ms);
// Finishes a non-blocking connect within `timeout_ms`; true when connected.
bool FinishConnect(int fd, int timeout_ms);
void Close(int fd);

}  // namespace platform::socket_io
