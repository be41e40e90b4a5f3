#pragma once
// The sensor's answer to one complete request, whatever channel carried it: the service commands,
// the forwarded structured requests and, for the third model, the structured envelopes.
#include <cstdint>
#include <vector>

#include "sim/model/sensor_model.h"

namespace sim {

struct ServiceReply {
  std::vector<uint8_t> bytes;  // empty: the sensor sends nothing back
  // Where the reply's own checksum sits (-1: it has none), for the wrong-checksum fault.
  int checksum_offset = -1;
};

// Requests the sensor is told to refuse: a request is refused when it begins with one of these
// byte strings or, for structured requests, when its body (command low byte first, operation)
// does.
using RefusalList = std::vector<std::vector<uint8_t>>;

// Handles one complete request read off the line (RequestLength tells where it ends).
ServiceReply HandleRequest(SensorModel& m, const uint8_t* request, int len, uint64_t now_ms,
                           const RefusalList& refusals = {});

// A structured envelope that arrived as a forwarded request (after 0x56, or Modbus function
// 0x46 without it).
ServiceReply HandleForwardedEnvelope(SensorModel& m, const uint8_t* envelope, int len,
                                     uint64_t now_ms, const RefusalList& refusals = {});

// True when `request` (or, for an envelope, its body) begins with one of the refusal strings.
bool IsRefused(const RefusalList& refusals, const uint8_t* request, int len);

}  // namespace sim
