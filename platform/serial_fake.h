#pragma once
// A serial device in virtual time for tests and for the in-process simulated sensor.
//
// FakeSerialPort is the device behind one COM name: it outlives the handles the transport opens
// on it, records every write with its virtual time, and delivers bytes to the reader at chosen
// virtual times. Bytes come either from a script (ScheduleDelivery, ReplyToWrite) or from a peer
// (SerialPeer) that sees every write and schedules its answer, as a sensor on the line would.
//
// Waiting on a handle moves the FakeClock to the earlier of the wait's deadline and the next
// scheduled delivery, so a test of a 1.1 s time-out runs in microseconds and checks exact times.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace platform {

class FakeSerialPort;

// The other end of the line: a simulated sensor, modem or slave.
class SerialPeer {
 public:
  virtual ~SerialPeer() = default;
  // Called after every write the program makes, at the virtual time of the write.
  virtual void OnWrite(FakeSerialPort& port, const uint8_t* data, int len) = 0;
};

class FakeSerialPort {
 public:
  struct Written {
    uint64_t at_ms;  // FakeClock::Now() when written
    std::vector<uint8_t> bytes;
  };

  explicit FakeSerialPort(FakeClock& clock) : clock_(clock) {}

  FakeClock& clock() { return clock_; }
  // The bytes become readable at virtual time `at_ms` (absolute; now or earlier: at once).
  void ScheduleDelivery(std::vector<uint8_t> bytes, uint64_t at_ms);
  // The bytes become readable `delay_ms` after the write number `write_index` (0 is the first).
  void ReplyToWrite(int write_index, std::vector<uint8_t> bytes, uint64_t delay_ms);
  void SetPeer(SerialPeer* peer) { peer_ = peer; }

  // What the program did, for the test to check.
  const std::vector<Written>& writes() const { return writes_; }
  // Each entry: "open", "close", "configure <baud>,<parity n|o|e>,<data>,<stop>", "dtr 0|1",
  // "rts 0|1", "discard in", "discard out", "wait sent".
  const std::vector<std::string>& events() const { return events_; }
  void ClearRecords() {
    writes_.clear();
    events_.clear();
  }
  bool is_open() const { return open_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  const SerialSettings& settings() const { return settings_; }
  int pending_deliveries() const { return static_cast<int>(deliveries_.size()); }
  // Nothing on its way to the program: no bytes unread, none scheduled.
  bool quiet() const { return deliveries_.empty() && scripted_.empty() && input_.empty(); }

  // Faults and host limits a test can switch on.
  bool refuse_open = false;     // the device cannot be opened
  bool fail_reads = false;      // BytesWaiting and Read report a failure
  bool no_modem_lines = false;  // like a pseudo-terminal: DTR and RTS calls fail
  bool no_parity = false;       // like a pseudo-terminal: parity and 7 data bits are not taken
  int timeout_margin_ms = 0;    // the margin a network port would have measured
  bool reopened = false;        // the handle reports a quiet reopen once (then clears this)

  // Used by the handle; a second open while one handle lives returns nullptr.
  std::unique_ptr<SerialPort> Open();

 private:
  friend class FakeSerialHandle;
  struct Delivery {
    uint64_t at_ms;
    std::vector<uint8_t> bytes;
  };
  void DeliverDue();
  uint64_t NextDeliveryAt() const;  // UINT64_MAX when none

  FakeClock& clock_;
  SerialPeer* peer_ = nullptr;
  std::vector<Delivery> deliveries_;  // in the order they fall due
  std::multimap<int, Delivery> scripted_;
  std::deque<uint8_t> input_;
  std::vector<Written> writes_;
  std::vector<std::string> events_;
  SerialSettings settings_;
  bool open_ = false;
  bool dtr_ = false;
  bool rts_ = false;
};

// Hands out the fake devices attached under COM names.
class FakeSerialOpener : public SerialOpener {
 public:
  void Attach(const std::string& com_name, FakeSerialPort* port) { ports_[com_name] = port; }
  std::unique_ptr<SerialPort> Open(const std::string& com_name) override;
  std::unique_ptr<SerialPort> Open(const std::string& com_name, OpenError& error) override;
  // Every name asked for, in order (also the ones that failed).
  std::vector<std::string> opened;
  // Why a name that does not open fails (default: no reason known).
  std::map<std::string, OpenError> failures;

 private:
  std::map<std::string, FakeSerialPort*> ports_;
};

}  // namespace platform
