#pragma once
// One serial port of the host, as the transport sees it: a byte pipe with line settings, the two
// modem control lines and a blocking wait for input. Reads never block; WaitReadable does.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MessagePump;

enum class Parity : uint8_t { kNone, kOdd, kEven };

struct SerialSettings {
  int baud = 300;
  int data_bits = 8;  // 7 or 8
  Parity parity = Parity::kNone;
  int stop_bits = 1;  // 1 or 2
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Applies the line settings with no flow control of any kind, binary mode. Returns false when
  // the device did not take all of them (a pseudo-terminal has no parity and no 7 data bits); the
  // port stays usable with whatever it took.
  virtual bool Configure(const SerialSettings& settings) = 0;
  // Modem control lines. False when the device has none (a pseudo-terminal).
  virtual bool SetDtr(bool on) = 0;
  virtual bool SetRts(bool on) = 0;
  // Bytes in the receive queue; -1 on a failure of the port.
  virtual int BytesWaiting() = 0;
  // Takes up to `max` bytes of what is already waiting, never blocks. Count, or -1 on failure.
  virtual int Read(uint8_t* out, int max) = 0;
  // Queues the bytes for sending. Count accepted, or -1 on failure.
  virtual int Write(const uint8_t* data, int len) = 0;
  // Returns once the output queue is empty (everything is on the wire).
  virtual void WaitSent() = 0;
  virtual void DiscardInput() = 0;
  virtual void DiscardOutput() = 0;
  // Blocks until at least one byte is waiting or `timeout_ms` has passed; true when bytes wait.
  // Never returns early without input, so a caller looping on it cannot spin.
  virtual bool WaitReadable(int timeout_ms) = 0;
  // The descriptor a message pump can wait on for input; -1 when there is none (a fake port).
  virtual int Descriptor() const { return -1; }
  // Added to every reply time-out on this port: 0 for a local line, the round trip measured at
  // connect for a network port (the sensor's time limits assume a local line).
  virtual int TimeoutMarginMs() const { return 0; }
  // True once after the port has quietly reopened a dropped connection (a network port): what
  // was under way may have been lost with the old connection.
  virtual bool TakeReopened() { return false; }
};

// Why a port did not open, so that the user can be told what to do.
enum class OpenFailure : uint8_t {
  kUnknown,        // no reason known
  kNoDevice,       // nothing is behind the COM name
  kGone,           // the device is not there (unplugged)
  kNoPermission,   // the device exists but this user may not open it
  kBusy,           // another program holds it
  kNotSerialPort,  // the path is not a terminal device
  kBadAddress,     // a network port whose host or port is not well formed
  kHostNotFound,   // a network port whose host name does not resolve
  kRefused,        // the device server refused the connection
  kNoAnswer,       // the device server did not answer within the connect time-out
};

struct OpenError {
  OpenFailure kind = OpenFailure::kUnknown;
  std::string device;  // the path that was tried, "" when there was none
  std::string detail;  // what the host said, where that helps (a network port's address error)
};

// Opens "COM1" to "COM9" exclusively: while one SerialPort of a name lives, a second open of the
// same name fails. Returns nullptr when the port cannot be opened.
class SerialOpener {
 public:
  virtual ~SerialOpener() = default;
  virtual std::unique_ptr<SerialPort> Open(const std::string& com_name) = 0;
  // The same, telling why when the port does not open.
  virtual std::unique_ptr<SerialPort> Open(const std::string& com_name, OpenError& error) {
    error = OpenError{};
    return Open(com_name);
  }
  // The pump a network port's connect waits through, so that the window stays live meanwhile;
  // null: it waits on its own (up to its connect time-out).
  virtual void AttachPump(MessagePump* /*pump*/) {}
};

}  // namespace platform
