/*
 * Resolves the host and port with getaddrinfo and tries each returned address in turn with a
 * non-blocking socket. Each connect is awaited through the caller's wait or WaitWritable. The
 * first success ends the loop and gets TCP_NODELAY; each failed socket is closed and overwrites
 * failure and detail, so the caller sees the last attempt's outcome.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_io.h"
#include "platform/tcp_connect.h"

namespace platform {

int ConnectTcp(const NetworkAddress& address, const NetworkWait& wait, int timeout_ms,
               OpenFailure& failure, std::string& detail) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port string is always digits, so no service lookup is done; AI_ADDRCONFIG skips families
  // the host has no address in.
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  const int gai = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) {
    failure = OpenFailure::kHostNotFound;
    detail = gai_strerror(gai);
    return -1;
  }
  failure = OpenFailure::kNoAnswer;
  int connected = -1;
  for (addrinfo* ai = found; ai != nullptr && connected < 0; ai = ai->ai_next) {
    const int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    while (r != 0 && errno == EINTR) r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    int error = r == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
      const int ready = wait ? wait(fd, true, timeout_ms) : socket_io::WaitWritable(fd, timeout_ms);
      error = ready > 0 ? socket_io::ConnectError(fd) : ETIMEDOUT;
      // A zero wait counts as ETIMEDOUT ("no answer"); a negative one is a cancel, which stops
      // further addresses.
      if (ready < 0) error = ECANCELED;
    }
    if (error == 0) {
      connected = fd;
      break;
    }
    failure = error == ECONNREFUSED ? OpenFailure::kRefused : OpenFailure::kNoAnswer;
    detail = error == ETIMEDOUT ? "no answer" : std::strerror(error);
    socket_io::Close(fd);
    if (error == ECANCELED) break;
  }
  freeaddrinfo(found);
  if (connected >= 0) {
    // Requests are short and each waits for its reply: send them at once.
    int one = 1;
    setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return connected;
}

}  // namespace platform
