/*
 * Performs the same address-by-address connect through Winsock. Winsock is started once, the host
 * is resolved with getaddrinfo, and each address is tried with a socket made non-blocking through
 * FIONBIO. A SOCKET is narrowed to int so the socket_io calls and the caller can carry it. Error
 * texts come from FormatMessageA instead of strerror.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket_io.h"
#include "platform/tcp_connect.h"

namespace platform {

namespace {

// Winsock is started once for the program and left running until it ends.
bool WinsockStarted() {
  // A function-local static: WSAStartup runs on the first call only, thread-safely, and its result
  // is kept, so a failed start is not retried.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// What Winsock said, in the words of the system.
std::string ErrorText(int error) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  // FormatMessageA returns 0 for a code it has no text for, so s stays empty and "error N" is
  // returned instead.
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s.empty() ? "error " + std::to_string(error) : s;
}

}  // namespace

int ConnectTcp(const NetworkAddress& address, const NetworkWait& wait, int timeout_ms,
               OpenFailure& failure, std::string& detail) {
  if (!WinsockStarted()) {
    failure = OpenFailure::kUnknown;
    detail = "the network is not available";
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  const int gai = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) {
    failure = OpenFailure::kHostNotFound;
    // Winsock's getaddrinfo returns a WSA error code, which the system message table can word.
    detail = ErrorText(gai);
    return -1;
  }
  failure = OpenFailure::kNoAnswer;
  int connected = -1;
  for (addrinfo* ai = found; ai != nullptr && connected < 0; ai = ai->ai_next) {
    const SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    const int fd = static_cast<int>(s);
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    const int r = ::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen));
    int error = r == 0 ? 0 : WSAGetLastError();
    bool cancelled = false;
    // WSAEWOULDBLOCK is how Winsock reports a non-blocking connect still in progress.
    if (error == WSAEWOULDBLOCK) {
      const int ready = wait ? wait(fd, true, timeout_ms) : socket_io::WaitWritable(fd, timeout_ms);
      error = ready > 0 ? socket_io::ConnectError(fd) : WSAETIMEDOUT;
      // A cancel stops the loop after this socket is closed; a time-out moves on to the next
      // address.
      cancelled = ready < 0;
    }
    if (error == 0) {
      connected = fd;
      break;
    }
    failure = error == WSAECONNREFUSED ? OpenFailure::kRefused : OpenFailure::kNoAnswer;
    detail = error == WSAETIMEDOUT ? "no answer" : ErrorText(error);
    socket_io::Close(fd);
    if (cancelled) break;
  }
  freeaddrinfo(found);
  if (connected >= 0) {
    // Requests are short and each waits for its reply: send them at once.
    BOOL one = TRUE;
    setsockopt(static_cast<SOCKET>(connected), IPPROTO_TCP, TCP_NODELAY,
               reinterpret_cast<const char*>(&one), sizeof one);
  }
  return connected;
}

}  // namespace platform
