/*
 * Wraps POSIX stream-socket sends, receives and waits so that each call is bounded by a time limit
 * and never blocks for good. Every send and recv uses MSG_DONTWAIT, and on EAGAIN the code waits
 * in poll until a steady_clock deadline fixed once when the call starts. PollUntil and MsLeft
 * share that deadline across retries, so EINTR restarts and repeated waits use up the remaining
 * time instead of resetting it. ReadLine relies on ReceiveNow's -2 "nothing waiting" result, and
 * WriteAll and SendSome alternate send and poll. Close informs the descriptor watcher before
 * closing.
 */
#include "platform/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/descriptor_watch.h"

namespace platform::socket_io {

namespace {

// Total time SendSome may spend waiting for send-buffer room across all its retries, counted from
// its entry.
constexpr int kSendRoomWaitMs = 2000;

// Whole milliseconds left for poll; a deadline already past gives 0, which makes poll return at
// once so the calling loop ends. Example: 0.3 ms left gives 1, 5 ms past gives 0.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
  // Rounded up: a wait cut short by a fraction of a millisecond would return at once and spin.
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// poll() for one event until the deadline, riding out signals.
int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline,
              short* revents) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, MsLeft(deadline));
    // The next pass recomputes MsLeft from the same deadline, so a signal neither extends nor
    // restarts the wait.
    if (r < 0 && errno == EINTR) continue;
    // Written even on time-out (0 events) or error, so callers always read a defined value.
    if (revents) *revents = p.revents;
    return r;
  }
}

std::chrono::steady_clock::time_point After(int ms) {
  // A negative time-out is clamped to 0: the deadline is now and the first poll only checks
  // readiness.
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

}  // namespace

// Returns after the first send that takes any bytes, so the count may be less than len and callers
// must send the rest.
int SendSome(int fd, const uint8_t* data, int len) {
  if (fd < 0) return -1;
  if (len <= 0) return 0;
  auto deadline = After(kSendRoomWaitMs);
  for (;;) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE (here -1) instead of raising
    // SIGPIPE.
    ssize_t r = ::send(fd, data, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) return static_cast<int>(r);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    short revents = 0;
    // Time-out (0) or a poll failure ends with -1; repeated EAGAIN waits all share the 2000 ms
    // deadline.
    if (PollUntil(fd, POLLOUT, deadline, &revents) <= 0) return -1;
    if (revents & (POLLERR | POLLNVAL)) return -1;
  }
}

// POLLHUP and POLLERR still count as readable (1), because only POLLNVAL becomes -1; the following
// read then tells the caller of the end or the error.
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

// Reading SO_ERROR also clears the pending error; if getsockopt itself fails, its errno is
// returned, so a non-zero result may be either.
int ConnectError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

int ReceiveNow(int fd, uint8_t* out, int max) {
  if (fd < 0) return -1;
  for (;;) {
    ssize_t r = ::recv(fd, out, static_cast<size_t>(max), MSG_DONTWAIT);
    // 0 means the peer's end, or that max was 0.
    if (r >= 0) return static_cast<int>(r);
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
  }
}

// Example with max_len 3: "abc\n" returns true with "abc", while "abcd\n" fails when 'd' arrives
// with 3 bytes held. A "\r" before the newline stays in the line.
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
    // 0 (end before a newline) and -1 (error) both fail; the bytes already read stay in *line.
    if (r != -2) return false;
    if (PollUntil(fd, POLLIN, deadline, nullptr) <= 0) return false;
  }
}

// Keeps its own offset, so a partial send resumes where it stopped; empty text returns true
// without sending.
bool WriteAll(int fd, const std::string& text, int timeout_ms) {
  auto deadline = After(timeout_ms);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t r = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (PollUntil(fd, POLLOUT, deadline, nullptr) <= 0) return false;
  }
  return true;
}

bool FinishConnect(int fd, int timeout_ms) {
  short revents = 0;
  if (PollUntil(fd, POLLOUT, After(timeout_ms), &revents) <= 0) return false;
  return ConnectError(fd) == 0;
}

// NoteDescriptorClosing runs while fd is still open, before the kernel can hand the number out
// again.
void Close(int fd) {
  if (fd < 0) return;
  NoteDescriptorClosing(fd);
  ::close(fd);
}

}  // namespace platform::socket_io
