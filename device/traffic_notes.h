#pragma once
// The traffic told for a person: a short note on each chunk the transport sent or received (which
// service request, HART command or Modbus function it carries, and whether its checksum holds),
// for the traffic window. Only reads bytes: anything a sensor sends gets a note, never a fault.
#include <string>

#include "transport/traffic.h"

namespace device {

class TrafficNotes {
 public:
  // The note for `record`. A reply is named after the last request sent on its channel, so the
  // records go through here in the order they happened.
  std::string Note(const transport::TrafficRecord& record);

 private:
  // The service request inside the last request sent, and the reply bytes it awaits (0: unknown).
  std::string request_name_;
  int reply_length_ = 0;
  // The reply ends with a Checksum8 over the bytes before it; or is an envelope (its second byte
  // gives its length, the Checksum8 comes before the closing zero).
  bool checksummed_reply_ = false;
  bool envelope_reply_ = false;
  // Bytes of the reply received so far (a reply may come in several chunks).
  int reply_received_ = 0;
};

}  // namespace device
