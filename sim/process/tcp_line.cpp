/*
 * Serves one simulated line to a single TCP client, either as raw bytes or with Telnet COM port
 * control. All the functions share one TcpLine. ListenTcpLine opens the listener and seeds the
 * jitter generator. AcceptTcpClient installs a new client with a fresh decoder. QueueTcpBytes and
 * TakeTcpInput put timed chunks into `due`, and `last_due` keeps their send times from going
 * backwards. FlushTcpLine writes whatever has fallen due and says when the connection must go, and
 * DropTcpClient then clears the per-client state.
 */
#include "sim/process/tcp_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// Builds the text reported as a settings change. For example, 9600 baud, 8 data bits, even parity
// and 1 stop bit give "9600,8,E,1". Any parity other than even or odd prints as N.
std::string SettingsText(const platform::SerialSettings& s) {
  const char parity = s.parity == platform::Parity::kEven  ? 'E'
                      : s.parity == platform::Parity::kOdd ? 'O'
                                                           : 'N';
  return std::to_string(s.baud) + "," + std::to_string(s.data_bits) + "," + parity + "," +
         std::to_string(s.stop_bits);
}

// Copies one client report into the settings. A value of the wrong size leaves the field
// unchanged. The baud rate is big-endian: bytes 00 00 25 80 give 9600. Parity value 2 means odd, 3
// means even, and any other nonzero value means none.
void ApplyReport(platform::SerialSettings& s, const platform::telnet::ServerReport& r) {
  namespace telnet = platform::telnet;
  if (r.command == telnet::kSetBaudRate && r.value.size() == 4) {
    const uint32_t baud = (uint32_t{r.value[0]} << 24) | (uint32_t{r.value[1]} << 16) |
                          (uint32_t{r.value[2]} << 8) | r.value[3];
    if (baud != 0) s.baud = static_cast<int>(baud);  // 0 asks for the current rate
  } else if (r.command == telnet::kSetDataSize && r.value.size() == 1 && r.value[0] != 0) {
    s.data_bits = r.value[0];
  } else if (r.command == telnet::kSetParity && r.value.size() == 1 && r.value[0] != 0) {
    s.parity = r.value[0] == 2   ? platform::Parity::kOdd
               : r.value[0] == 3 ? platform::Parity::kEven
                                 : platform::Parity::kNone;
  } else if (r.command == telnet::kSetStopSize && r.value.size() == 1 && r.value[0] != 0) {
    s.stop_bits = r.value[0];
  }
}

}  // namespace

// The address must be a numeric IPv4 or IPv6 literal; IPv4 is tried first. A host name fails both
// parses and is refused before any socket exists.
bool ListenTcpLine(TcpLine& t, std::string& error) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, t.setup.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(t.setup.port));
    len = sizeof *v4;
  } else if (inet_pton(AF_INET6, t.setup.address.c_str(), &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(t.setup.port));
    len = sizeof *v6;
  } else {
    error = "--tcp: bad address " + t.setup.address;
    return false;
  }
  t.listen_fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  if (t.listen_fd >= 0) setsockopt(t.listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // errno still describes whichever of socket, bind or listen failed. CloseTcpLine closes a socket
  // that was opened before the failure.
  if (t.listen_fd < 0 || bind(t.listen_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      listen(t.listen_fd, 4) != 0) {
    error = "--tcp " + t.setup.com_name + ": cannot listen on " + t.setup.address + " port " +
            std::to_string(t.setup.port) + ": " + std::strerror(errno);
    CloseTcpLine(t);
    return false;
  }
  // The seed depends only on the port, so each port repeats the same jitter sequence from run to
  // run.
  t.rng = static_cast<uint32_t>(t.setup.port) * 2654435761u + 1;
  return true;
}

void CloseTcpLine(TcpLine& t) {
  DropTcpClient(t);
  if (t.listen_fd >= 0) close(t.listen_fd);
  t.listen_fd = -1;
}

// Clears the queued bytes, the reply count and the drop time, so a later client starts with no
// backlog and the full drop=N count.
void DropTcpClient(TcpLine& t) {
  if (t.client >= 0) close(t.client);
  t.client = -1;
  t.due.clear();
  t.replies = 0;
  t.drop_at_ms = UINT64_MAX;
}

// Keeps accepting until accept4 fails, as it does once the non-blocking queue is empty. When
// several clients wait, each replaces the one before, and only the last is kept. Clearing
// settings_told makes the new client's first settings be reported.
void AcceptTcpClient(TcpLine& t) {
  for (;;) {
    const int fd = accept4(t.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    DropTcpClient(t);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    t.client = fd;
    t.decoder = platform::telnet::Decoder(platform::telnet::Role::kServer);
    t.settings_told.clear();
  }
}

// Example: at_ms 1000, latency 50 and jitter 20 give a send time between 1050 and 1070, raised to
// last_due if that is later.
void QueueTcpBytes(TcpLine& t, uint64_t at_ms, std::vector<uint8_t> bytes, bool reply) {
  if (t.client < 0 || bytes.empty()) return;
  uint64_t when = at_ms + t.setup.latency_ms;
  if (t.setup.jitter_ms > 0) {
    t.rng = t.rng * 1103515245u + 12345u;
    // A linear congruential step. The modulus gives a delay from 0 to jitter_ms, both ends
    // included.
    when += (t.rng >> 8) % (t.setup.jitter_ms + 1);
  }
  // A byte stream keeps its order, whatever the jitter.
  when = std::max(when, t.last_due);
  t.last_due = when;
  // Escaping happens after the timing is chosen, so `due` holds bytes exactly as they go on the
  // wire.
  if (t.setup.rfc2217)
    bytes = platform::telnet::EscapeData(bytes.data(), static_cast<int>(bytes.size()));
  t.due.emplace(when, std::move(bytes));
  // Only chunks marked as replies count, and the drop time is set just once. With drop=3, if the
  // third reply is due at 1200, then drop_at_ms becomes 1201.
  if (reply && t.setup.drop_after > 0 && ++t.replies >= t.setup.drop_after &&
      t.drop_at_ms == UINT64_MAX)
    t.drop_at_ms = when + 1;  // right after the reply that used up the count
}

// In raw mode the bytes are returned unchanged, nothing is queued and `told` stays empty.
std::vector<uint8_t> TakeTcpInput(TcpLine& t, const uint8_t* bytes, int len, uint64_t now,
                                  std::string& told) {
  told.clear();
  if (!t.setup.rfc2217) return std::vector<uint8_t>(bytes, bytes + len);
  std::vector<uint8_t> data;
  std::vector<uint8_t> answers;
  std::vector<platform::telnet::ServerReport> reports;
  t.decoder.Feed(bytes, len, data, answers, reports);
  // Telnet answers are not escaped again: queue them as they are.
  if (!answers.empty()) {
    uint64_t when = std::max(now + t.setup.latency_ms, t.last_due);
    t.last_due = when;
    t.due.emplace(when, std::move(answers));
  }
  for (const platform::telnet::ServerReport& r : reports) {
    ApplyReport(t.settings, r);
    // Each report is answered with its command shifted by kServerOffset, echoing the value the
    // client sent.
    std::vector<uint8_t> answer = platform::telnet::ComPortCommand(
        static_cast<uint8_t>(r.command + platform::telnet::kServerOffset), r.value);
    uint64_t when = std::max(now + t.setup.latency_ms, t.last_due);
    t.last_due = when;
    t.due.emplace(when, std::move(answer));
  }
  const std::string text = SettingsText(t.settings);
  // Reports only when reports arrived and the resulting text differs from the last one told, so
  // repeated identical settings stay silent.
  if (!reports.empty() && text != t.settings_told) {
    t.settings_told = text;
    told = text;
  }
  return data;
}

// Sends the chunks in time order up to `now`. With no client it returns true. It returns false on
// a send error other than EAGAIN, and from drop_at_ms onwards.
bool FlushTcpLine(TcpLine& t, uint64_t now) {
  if (t.client < 0) return true;
  while (!t.due.empty() && t.due.begin()->first <= now) {
    const std::vector<uint8_t>& b = t.due.begin()->second;
    if (send(t.client, b.data(), b.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) return false;
    t.due.erase(t.due.begin());
  }
  return now < t.drop_at_ms;
}

}  // namespace sim
