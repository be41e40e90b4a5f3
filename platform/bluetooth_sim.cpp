/*
 * Client for the virtual sensor's line protocol over a Unix-domain stream socket. Each BtSocket is
 * a non-blocking descriptor. KnownDevices opens its own connection for LIST and closes it. Connect
 * turns the caller's socket into the device byte stream once the server answers OK. Send,
 * WaitReadable, Receive and Close hand the descriptor to socket_io unchanged. Addresses travel as
 * 12 hex digits, formatted and parsed here.
 */
#include "platform/bluetooth_sim.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/socket_io.h"

namespace platform {

namespace {
// The server is a local process: anything slower than this means it is not there.
constexpr int kServerReplyMs = 3000;
}  // namespace

// Masking to 48 bits keeps the text at exactly 12 digits plus the terminator in the 16-byte
// buffer; 0x1AABB gives "00000001AABB".
std::string FormatBtAddress(uint64_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%012llX",
                static_cast<unsigned long long>(address & 0xFFFFFFFFFFFFULL));
  return text;
}

bool ParseBtAddress(const std::string& text, uint64_t* address) {
  // At most 12 digits keeps the value within 48 bits. Shorter text is read as the low digits, so
  // "ABC" gives 0xABC.
  if (text.empty() || text.size() > 12) return false;
  uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  *address = v;
  return true;
}

bool SimBluetoothStack::ConnectPath(int fd) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating nul, so a path that long or longer is refused
  // rather than cut.
  if (path_.empty() || path_.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
    // The call was interrupted by a signal, so it is simply retried.
    if (errno == EINTR) continue;
    // The socket is non-blocking, so the connect may still be under way; FinishConnect waits for
    // it up to kServerReplyMs.
    if (errno == EINPROGRESS || errno == EAGAIN)
      return socket_io::FinishConnect(fd, kServerReplyMs);
    return false;
  }
}

bool SimBluetoothStack::KnownDevices(std::vector<BtDevice>& out) {
  out.clear();
  int fd = CreateSocket();
  if (fd < 0) return false;
  // Every list needs its own connection, because the server closes after answering LIST.
  bool ok = ConnectPath(fd) && socket_io::WriteAll(fd, "LIST\n", kServerReplyMs);
  std::string line;
  std::vector<BtDevice> found;
  while (ok) {
    if (!socket_io::ReadLine(fd, &line, kServerReplyMs)) {
      ok = false;
      break;
    }
    // The empty line is the server's end of the list.
    if (line.empty()) break;
    auto space = line.find(' ');
    BtDevice d;
    // A line whose first word is no valid address is skipped without failing the list.
    if (!ParseBtAddress(line.substr(0, space), &d.address)) continue;
    // A line without a space gives a device with an empty name.
    d.name = space == std::string::npos ? "" : line.substr(space + 1);
    found.push_back(std::move(d));
  }
  socket_io::Close(fd);
  // `out` is filled only when the list was read through its empty line. A read failure or time-out
  // leaves it empty even if some devices had come.
  if (ok) out = std::move(found);
  return ok;
}

BtSocket SimBluetoothStack::CreateSocket() {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  return fd < 0 ? kInvalidBtSocket : fd;
}

bool SimBluetoothStack::Connect(BtSocket s, uint64_t address, int channel) {
  // Any answer other than the exact line "OK", such as "ERR ...", gives false, and the socket is
  // left for the caller to close.
  if (s < 0 || !ConnectPath(s)) return false;
  std::string command =
      "CONNECT " + FormatBtAddress(address) + " " + std::to_string(channel) + "\n";
  std::string answer;
  return socket_io::WriteAll(s, command, kServerReplyMs) &&
         socket_io::ReadLine(s, &answer, kServerReplyMs) && answer == "OK";
}

int SimBluetoothStack::Send(BtSocket s, const uint8_t* data, int len) {
  return socket_io::SendSome(s, data, len);
}

int SimBluetoothStack::WaitReadable(BtSocket s, int timeout_ms) {
  return socket_io::WaitReadable(s, timeout_ms);
}

int SimBluetoothStack::Receive(BtSocket s, uint8_t* out, int max) {
  return socket_io::ReceiveNow(s, out, max);
}

void SimBluetoothStack::Close(BtSocket s) {
  socket_io::Close(s);
}

}  // namespace platform
