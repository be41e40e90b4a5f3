#pragma once
// A line of the simulator served on a loopback TCP port, as a serial device server serves its
// line: raw (the bytes as they are) or RFC 2217 (Telnet COM port control, the line settings the
// client sets told on standard error). It adds latency and jitter to what it sends and can drop
// the connection after every N replies, so that the program's time-out margin and reconnect can
// be tried without a network.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/telnet_com_port.h"
#include "sim/process/pty_line.h"
#include "sim/process/sim_options.h"

namespace sim {

struct TcpLine {
  TcpSetup setup;
  PtyLine* line = nullptr;  // the line whose front-end answers
  int listen_fd = -1;
  int client = -1;  // one client at a time; a new one replaces it
  platform::telnet::Decoder decoder{platform::telnet::Role::kServer};
  std::multimap<uint64_t, std::vector<uint8_t>> due;  // bytes to send, ready for the wire
  uint64_t last_due = 0;
  int replies = 0;
  uint64_t drop_at_ms = UINT64_MAX;
  uint32_t rng = 1;
  platform::SerialSettings settings;  // as the client last set them (RFC 2217)
  std::string settings_told;
};

// Listens on the setup's address and port. False with the reason.
bool ListenTcpLine(TcpLine& t, std::string& error);
void CloseTcpLine(TcpLine& t);
// Takes a new client (the old one, if any, is closed: a device server serves one at a time).
void AcceptTcpClient(TcpLine& t);
void DropTcpClient(TcpLine& t);
// Queues bytes for the client at `at_ms` plus the latency and jitter, never ahead of bytes
// queued before; `reply` counts towards drop=N.
void QueueTcpBytes(TcpLine& t, uint64_t at_ms, std::vector<uint8_t> bytes, bool reply);
// Splits what the client sent: the line's data is returned; Telnet answers and COM port answers
// are queued. A change of the line settings is described in `told` ("" when none).
std::vector<uint8_t> TakeTcpInput(TcpLine& t, const uint8_t* bytes, int len, uint64_t now,
                                  std::string& told);
// Sends what is due; false once the connection is to be dropped or has failed.
bool FlushTcpLine(TcpLine& t, uint64_t now);

}  // namespace sim
