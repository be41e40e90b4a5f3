#include "platform/serial_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/descriptor_watch.h"
#include "platform/serial_network.h"

namespace platform {

namespace {

speed_t SpeedFor(int baud) {
  switch (baud) {
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B300;
  }
}

// Raw line with the given framing: no echo, no line editing, no flow control of any kind, no
// translation of CR/LF or stripping of bytes, parity generated but not checked on receive.
termios RawSettings(termios t, const SerialSettings& s, bool with_parity) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNBRK | BRKINT | PARMRK);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= (with_parity && s.data_bits == 7) ? CS7 : CS8;
  if (with_parity && s.parity != Parity::kNone) {
    t.c_cflag |= PARENB;
    if (s.parity == Parity::kOdd) t.c_cflag |= PARODD;
  }
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, SpeedFor(s.baud));
  cfsetospeed(&t, SpeedFor(s.baud));
  return t;
}

bool SameFraming(const termios& a, const termios& b) {
  const tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
  return (a.c_cflag & mask) == (b.c_cflag & mask) && cfgetospeed(&a) == cfgetospeed(&b) &&
         (a.c_lflag & (ICANON | ECHO)) == (b.c_lflag & (ICANON | ECHO));
}

// A pseudo-terminal drains at once: what was just written still waits for the other end to read.
bool IsPseudoTerminal(int fd) {
  const char* name = ttyname(fd);
  return name != nullptr && std::strncmp(name, "/dev/pts/", 9) == 0;
}

class PosixSerialPort : public SerialPort {
 public:
  explicit PosixSerialPort(int fd) : fd_(fd), pseudo_terminal_(IsPseudoTerminal(fd)) {}
  ~PosixSerialPort() override {
    tcflush(fd_, TCIOFLUSH);
    // The exclusive mark goes with the port, also where the line outlives this close.
    ioctl(fd_, TIOCNXCL);
    NoteDescriptorClosing(fd_);
    ::close(fd_);
  }

  bool Configure(const SerialSettings& s) override {
    termios current;
    if (tcgetattr(fd_, &current) != 0) return false;
    termios wanted = RawSettings(current, s, true);
    termios got;
    if (tcsetattr(fd_, TCSANOW, &wanted) == 0 && tcgetattr(fd_, &got) == 0 &&
        SameFraming(wanted, got))
      return true;
    // A pseudo-terminal refuses parity and 7 data bits (sometimes by failing the whole call):
    // apply everything else so that the line is at least raw at the right speed.
    termios fallback = RawSettings(current, s, false);
    tcsetattr(fd_, TCSANOW, &fallback);
    return false;
  }
  bool SetDtr(bool on) override { return ModemBit(TIOCM_DTR, on); }
  bool SetRts(bool on) override { return ModemBit(TIOCM_RTS, on); }
  int BytesWaiting() override {
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0) return -1;
    return n;
  }
  int Read(uint8_t* out, int max) override {
    if (max <= 0) return 0;
    for (;;) {
      ssize_t r = ::read(fd_, out, static_cast<size_t>(max));
      if (r >= 0) return static_cast<int>(r);
      if (errno == EINTR) continue;
      return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
  }
  int Write(const uint8_t* data, int len) override {
    int done = 0;
    while (done < len) {
      ssize_t r = ::write(fd_, data + done, static_cast<size_t>(len - done));
      if (r > 0) {
        done += static_cast<int>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return done > 0 ? done : -1;
      // Output queue full: wait for room, but never hang on a line that does not move.
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, kWriteStallMs) <= 0) return done > 0 ? done : -1;
    }
    return done;
  }
  void WaitSent() override {
    while (tcdrain(fd_) != 0 && errno == EINTR) {
    }
  }
  void DiscardInput() override { tcflush(fd_, TCIFLUSH); }
  int Descriptor() const override { return fd_; }
  // On a pseudo-terminal the output queue after a drain is the request itself, not yet read by
  // the other end; discarding it would lose the request.
  void DiscardOutput() override {
    if (!pseudo_terminal_) tcflush(fd_, TCOFLUSH);
  }
  // Poll alone tells whether input waits; the byte count is asked only after a hang-up, so that
  // a wake costs one poll here and one count in the caller that reads.
  bool WaitReadable(int timeout_ms) override {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    for (;;) {
      // Rounded up: a wait cut short by a fraction of a millisecond would return at once and spin.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      int r = poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if ((p.revents & POLLIN) && !(p.revents & (POLLHUP | POLLERR))) return true;
      if (BytesWaiting() > 0) return true;
      // Readable without data: the other end of a pseudo-terminal has gone (hang-up). Poll
      // would report that at once forever, so sit out the time as a silent line does.
      std::this_thread::sleep_until(deadline);
      return false;
    }
  }

 private:
  static constexpr int kWriteStallMs = 2000;
  bool ModemBit(int bit, bool on) { return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0; }
  int fd_;
  bool pseudo_terminal_;
};

}  // namespace

static OpenFailure FailureOfErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return OpenFailure::kNoPermission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return OpenFailure::kGone;
    case EBUSY:
    case EWOULDBLOCK:
      return OpenFailure::kBusy;
    default:
      return OpenFailure::kUnknown;
  }
}

std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path, OpenError& error) {
  error = OpenError{OpenFailure::kNoDevice, path, {}};
  if (path.empty()) return nullptr;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error.kind = FailureOfErrno(errno);
    return nullptr;
  }
  termios t;
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    error.kind = OpenFailure::kNotSerialPort;
    ::close(fd);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error.kind = errno == EWOULDBLOCK ? OpenFailure::kBusy : FailureOfErrno(errno);
    ::close(fd);
    return nullptr;
  }
  // The exclusive mark keeps other programs off a real port. A pseudo-terminal (the virtual
  // sensor's line) gets none: there the mark lives as long as the other side holds the line, so a
  // program killed while it had the port would leave the line closed to every normal user until
  // the virtual sensor restarts. The lock above keeps two of our programs apart on both.
  if (!IsPseudoTerminal(fd)) ioctl(fd, TIOCEXCL);
  error = OpenError{};
  return std::make_unique<PosixSerialPort>(fd);
}

std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path) {
  OpenError ignored;
  return OpenSerialDevice(path, ignored);
}

std::unique_ptr<SerialPort> PosixSerialOpener::Open(const std::string& com_name) {
  OpenError ignored;
  return Open(com_name, ignored);
}

std::unique_ptr<SerialPort> PosixSerialOpener::Open(const std::string& com_name, OpenError& error) {
  const std::string path = map_.DevicePath(com_name);
  if (LooksLikeNetworkPort(path)) return OpenNamedNetworkPort(path, error, pump_);
  return OpenSerialDevice(path, error);
}

}  // namespace platform
