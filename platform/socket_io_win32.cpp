// The socket operations through Winsock. A socket is carried as an int: Windows hands out small
// handle values, and every caller keeps sockets in the int the host layer uses for descriptors.
#include <winsock2.h>

#include <chrono>

#include "platform/descriptor_watch.h"
#include "platform/socket_io.h"

namespace platform::socket_io {

namespace {

constexpr int kSendRoomWaitMs = 2000;

SOCKET Handle(int fd) {
  return static_cast<SOCKET>(fd);
}

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  // Rounded up: a wait cut short by a fraction of a millisecond would return at once and spin.
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// WSAPoll for one event until the deadline.
int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline,
              short* revents) {
  WSAPOLLFD p{Handle(fd), events, 0};
  const int r = WSAPoll(&p, 1, MsLeft(deadline));
  if (revents) *revents = p.revents;
  return r == SOCKET_ERROR ? -1 : r;
}

std::chrono::steady_clock::time_point After(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

// A send that never blocks: 1 and more sent, 0 no room now, -1 failed.
int SendNow(int fd, const char* data, int len) {
  u_long non_blocking = 1;
  ioctlsocket(Handle(fd), FIONBIO, &non_blocking);
  const int r = ::send(Handle(fd), data, len, 0);
  if (r != SOCKET_ERROR) return r;
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

}  // namespace

int SendSome(int fd, const uint8_t* data, int len) {
  if (fd < 0) return -1;
  if (len <= 0) return 0;
  auto deadline = After(kSendRoomWaitMs);
  for (;;) {
    const int r = SendNow(fd, reinterpret_cast<const char*>(data), len);
    if (r != 0) return r;
    short revents = 0;
    if (PollUntil(fd, POLLOUT, deadline, &revents) <= 0) return -1;
    if (revents & (POLLERR | POLLNVAL)) return -1;
  }
}

int WaitReadable(int fd, int timeout_ms) {
  if (fd < 0) return -1;
  short revents = 0;
  int r = PollUntil(fd, POLLIN, After(timeout_ms), &revents);
  if (r < 0 || (revents & POLLNVAL)) return -1;
  return r > 0 ? 1 : 0;
}

int WaitWritable(int fd, int timeout_ms) {
  if (fd < 0) return -1;
  short revents = 0;
  int r = PollUntil(fd, POLLOUT, After(timeout_ms), &revents);
  if (r < 0 || (revents & POLLNVAL)) return -1;
  return r > 0 ? 1 : 0;
}

int ConnectError(int fd) {
  int err = 0;
  int len = sizeof err;
  if (getsockopt(Handle(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
    return WSAGetLastError();
  return err;
}

int ReceiveNow(int fd, uint8_t* out, int max) {
  if (fd < 0) return -1;
  u_long waiting = 0;
  if (ioctlsocket(Handle(fd), FIONREAD, &waiting) != 0) return -1;
  if (waiting == 0) {
    // Nothing waiting, or the peer's end: only a readable socket with nothing to read has ended.
    WSAPOLLFD p{Handle(fd), POLLIN, 0};
    if (WSAPoll(&p, 1, 0) <= 0) return -2;
    if (p.revents & (POLLERR | POLLNVAL)) return -1;
  }
  const int r = ::recv(Handle(fd), reinterpret_cast<char*>(out), max, 0);
  return r == SOCKET_ERROR ? -1 : r;
}

bool ReadLine(int fd, std::string* line, int timeout_ms, size_t max_len) {
  line->clear();
  auto deadline = After(timeout_ms);
  for (;;) {
    uint8_t c;
    int r = ReceiveNow(fd, &c, 1);
    if (r == 1) {
      if (c == '\n') return true;
      if (line->size() >= max_len) return false;
      line->push_back(static_cast<char>(c));
      continue;
    }
    if (r != -2) return false;
    if (PollUntil(fd, POLLIN, deadline, nullptr) <= 0) return false;
  }
}

bool WriteAll(int fd, const std::string& text, int timeout_ms) {
  auto deadline = After(timeout_ms);
  size_t done = 0;
  while (done < text.size()) {
    const int r = SendNow(fd, text.data() + done, static_cast<int>(text.size() - done));
    if (r < 0) return false;
    done += static_cast<size_t>(r);
    if (r == 0 && PollUntil(fd, POLLOUT, deadline, nullptr) <= 0) return false;
  }
  return true;
}

bool FinishConnect(int fd, int timeout_ms) {
  short revents = 0;
  if (PollUntil(fd, POLLOUT, After(timeout_ms), &revents) <= 0) return false;
  return ConnectError(fd) == 0;
}

void Close(int fd) {
  if (fd < 0) return;
  NoteDescriptorClosing(fd);
  ::closesocket(Handle(fd));
}

}  // namespace platform::socket_io
