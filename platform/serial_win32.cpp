#include "platform/serial_win32.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/serial_network.h"

namespace platform {

namespace {

constexpr DWORD kWriteStallMs = 2000;
constexpr DWORD kCloseWaitMs = 500;
constexpr int kPollStepMs = 5;

// An overlapped operation's event, reset by hand so that a wait that timed out stays pending.
class Overlapped {
 public:
  Overlapped() { ov_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Overlapped() {
    if (ov_.hEvent) CloseHandle(ov_.hEvent);
  }
  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;
  OVERLAPPED* get() {
    ResetEvent(ov_.hEvent);
    return &ov_;
  }
  OVERLAPPED* pending() { return &ov_; }
  HANDLE event() const { return ov_.hEvent; }

 private:
  OVERLAPPED ov_{};
};

class Win32SerialPort : public SerialPort {
 public:
  explicit Win32SerialPort(HANDLE h) : h_(h) {
    // Reads return at once with what the driver holds; a write that does not move within the
    // stall time fails rather than hanging the program.
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.WriteTotalTimeoutConstant = kWriteStallMs;
    SetCommTimeouts(h_, &t);
    SetCommMask(h_, EV_RXCHAR);
  }
  ~Win32SerialPort() override {
    SetCommMask(h_, 0);  // ends a wait for input still pending
    PurgeComm(h_, PURGE_RXABORT | PURGE_TXABORT | PURGE_RXCLEAR | PURGE_TXCLEAR);
    if (waiting_) {
      // The wait ends with the mask cleared; it is never waited on for long at close.
      CancelIoEx(h_, wait_.pending());
      WaitForSingleObject(wait_.event(), kCloseWaitMs);
    }
    CloseHandle(h_);
  }

  bool Configure(const SerialSettings& s) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h_, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(s.baud);
    dcb.ByteSize = static_cast<BYTE>(s.data_bits == 7 ? 7 : 8);
    dcb.Parity = s.parity == Parity::kOdd    ? ODDPARITY
                 : s.parity == Parity::kEven ? EVENPARITY
                                             : NOPARITY;
    dcb.StopBits = s.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    // Binary, no flow control of any kind, parity generated but not checked on receive, nothing
    // replaced or dropped, and no abort of reads and writes on a line error.
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = dtr_ ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = rts_ ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h_, &dcb)) return false;
    DCB got{};
    got.DCBlength = sizeof got;
    return GetCommState(h_, &got) && got.BaudRate == dcb.BaudRate && got.ByteSize == dcb.ByteSize &&
           got.Parity == dcb.Parity && got.StopBits == dcb.StopBits;
  }
  bool SetDtr(bool on) override {
    dtr_ = on;
    return EscapeCommFunction(h_, on ? SETDTR : CLRDTR) != 0;
  }
  bool SetRts(bool on) override {
    rts_ = on;
    return EscapeCommFunction(h_, on ? SETRTS : CLRRTS) != 0;
  }
  int BytesWaiting() override {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(h_, &errors, &status)) return -1;
    return static_cast<int>(std::min<DWORD>(status.cbInQue, 0x7FFFFFFF));
  }
  int Read(uint8_t* out, int max) override {
    // Only what the driver holds is asked for, so that the read never waits (a driver may wait
    // for a byte despite the time-outs above, as Wine's does on a pseudo-terminal).
    const int waiting = BytesWaiting();
    if (waiting <= 0 || max <= 0) return waiting < 0 ? -1 : 0;
    DWORD got = 0;
    if (!ReadFile(h_, out, static_cast<DWORD>(std::min(max, waiting)), &got, read_.get())) {
      if (GetLastError() != ERROR_IO_PENDING) return -1;
      if (!GetOverlappedResult(h_, read_.pending(), &got, TRUE)) return -1;
    }
    return static_cast<int>(got);
  }
  int Write(const uint8_t* data, int len) override {
    if (len <= 0) return 0;
    DWORD sent = 0;
    if (!WriteFile(h_, data, static_cast<DWORD>(len), &sent, write_.get())) {
      if (GetLastError() != ERROR_IO_PENDING) return -1;
      // Ends within the write time-out, with what went out by then.
      if (!GetOverlappedResult(h_, write_.pending(), &sent, TRUE))
        return sent > 0 ? static_cast<int>(sent) : -1;
    }
    return sent > 0 || len == 0 ? static_cast<int>(sent) : -1;
  }
  void WaitSent() override { FlushFileBuffers(h_); }
  void DiscardInput() override { PurgeComm(h_, PURGE_RXCLEAR); }
  void DiscardOutput() override { PurgeComm(h_, PURGE_TXCLEAR); }
  // An overlapped wait for a received character; one that times out stays pending for the
  // next call, so that no character slips between two waits.
  bool WaitReadable(int timeout_ms) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    for (;;) {
      const int waiting = BytesWaiting();
      if (waiting != 0) {
        if (waiting < 0) SleepUntil(deadline);  // a failed port: sit the time out
        return waiting > 0;
      }
      if (!waiting_) {
        if (WaitCommEvent(h_, &mask_, wait_.get())) continue;  // a character came meanwhile
        if (GetLastError() != ERROR_IO_PENDING) {
          SleepUntil(deadline);
          return BytesWaiting() > 0;
        }
        waiting_ = true;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      const DWORD ms = static_cast<DWORD>(std::max<int64_t>(0, left.count()));
      if (WaitForSingleObject(wait_.event(), ms) != WAIT_OBJECT_0) return BytesWaiting() > 0;
      DWORD ignored;
      GetOverlappedResult(h_, wait_.pending(), &ignored, FALSE);
      waiting_ = false;
      if (BytesWaiting() > 0) return true;
      // The wait ended without input (a driver that cannot watch the line ends it at once):
      // look again a little later instead of spinning.
      SleepUntil(std::min(deadline, Clock::now() + std::chrono::milliseconds(kPollStepMs)));
      if (Clock::now() >= deadline) return BytesWaiting() > 0;
    }
  }

 private:
  static void SleepUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() > 0) Sleep(static_cast<DWORD>(left.count()));
  }

  HANDLE h_;
  Overlapped read_, write_, wait_;
  DWORD mask_ = 0;
  bool waiting_ = false;
  bool dtr_ = true;
  bool rts_ = true;
};

// "\\.\COM3" for "COM3" (the form every COM number needs, COM10 and up included); a path that
// already names a device namespace is taken as it is.
std::string DevicePathOf(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0) return path;
  return "\\\\.\\" + path;
}

}  // namespace

OpenFailure FailureOfWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
      return OpenFailure::kGone;
    // Windows answers an open of a COM port that another program holds with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return OpenFailure::kBusy;
    case ERROR_PRIVILEGE_NOT_HELD:
      return OpenFailure::kNoPermission;
    default:
      return OpenFailure::kUnknown;
  }
}

std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path, OpenError& error) {
  error = OpenError{OpenFailure::kNoDevice, path, {}};
  if (path.empty()) return nullptr;
  const std::string device = DevicePathOf(path);
  HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error.kind = FailureOfWindowsError(GetLastError());
    return nullptr;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &dcb)) {
    error.kind = OpenFailure::kNotSerialPort;
    CloseHandle(h);
    return nullptr;
  }
  error = OpenError{};
  return std::make_unique<Win32SerialPort>(h);
}

std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path) {
  OpenError ignored;
  return OpenSerialDevice(path, ignored);
}

std::unique_ptr<SerialPort> Win32SerialOpener::Open(const std::string& com_name) {
  OpenError ignored;
  return Open(com_name, ignored);
}

std::unique_ptr<SerialPort> Win32SerialOpener::Open(const std::string& com_name, OpenError& error) {
  const PortTarget target = map_.Resolve(com_name);
  if (LooksLikeNetworkPort(target.path)) return OpenNamedNetworkPort(target.path, error, pump_);
  // The host's own ports: the Windows port of that name.
  if (target.source == PortSource::kBuiltIn)
    return OpenSerialDevice("COM" + std::to_string(PortMap::ComNumber(com_name)), error);
  return OpenSerialDevice(target.path, error);
}

}  // namespace platform
