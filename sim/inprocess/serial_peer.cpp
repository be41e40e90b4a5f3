/*
 * Connects a fake serial port to a front-end. Each write reaches the front-end at the port's
 * virtual time, unless a required baud rate is set and the port runs at another. Each emission is
 * then scheduled at that time plus its delay.
 */
#include "sim/inprocess/serial_peer.h"

#include "sim/frontends/raw_frontend.h"

namespace sim {

SimSerialPeer::SimSerialPeer(platform::FakeSerialPort& port, Frontend& frontend)
    : port_(port), frontend_(frontend) {
  port_.SetPeer(this);
}

SimSerialPeer::~SimSerialPeer() {
  port_.SetPeer(nullptr);
}

void SimSerialPeer::OnWrite(platform::FakeSerialPort& port, const uint8_t* data, int len) {
  if (required_baud_ != 0 && port.settings().baud != required_baud_) return;
  const uint64_t now = port.clock().Now();
  for (Emission& e : frontend_.OnBytes(data, len, now))
    port.ScheduleDelivery(std::move(e.bytes), now + e.delay_ms);
}

void SimSerialPeer::ScheduleGreetings(uint64_t from_ms, int count) {
  // Greetings are scheduled at once and arrive whether or not the program writes, at from_ms,
  // from_ms + 1000 ms and onward.
  for (int i = 0; i < count; ++i)
    port_.ScheduleDelivery(RawFrontend::Greeting(), from_ms + i * RawFrontend::kGreetingPeriodMs);
}

}  // namespace sim
