#pragma once
// A channel front-end on a fake serial device in virtual time: every write of the program reaches
// the front-end at its virtual time, and the answer becomes readable at the virtual time the
// front-end says. For unit tests of every dialog and device operation.
#include <cstdint>

#include "platform/serial_fake.h"
#include "sim/frontends/frontend.h"

namespace sim {

class SimSerialPeer : public platform::SerialPeer {
 public:
  // Attaches itself to `port`; the front-end must outlive the port's use.
  SimSerialPeer(platform::FakeSerialPort& port, Frontend& frontend);
  ~SimSerialPeer() override;
  SimSerialPeer(const SimSerialPeer&) = delete;
  SimSerialPeer& operator=(const SimSerialPeer&) = delete;

  void OnWrite(platform::FakeSerialPort& port, const uint8_t* data, int len) override;

  // The sensor hears only what arrives at this speed; anything else is garbage to it (0: any).
  void RequireBaud(int baud) { required_baud_ = baud; }
  // Puts `count` service-key greetings on the line, one every period, from `from_ms` on.
  void ScheduleGreetings(uint64_t from_ms, int count);

 private:
  platform::FakeSerialPort& port_;
  Frontend& frontend_;
  int required_baud_ = 0;
};

}  // namespace sim
