#pragma once
// The structured command set as the sensor serves it: request bodies in, reply bodies (status and
// data) out, over the same memories the service commands reach, so that a value written one way
// reads back the same the other way.
#include <cstdint>
#include <vector>

#include "sim/model/sensor_model.h"

namespace sim {

// Error codes the sensor puts after '?'.
inline constexpr uint32_t kStructuredUnknownCommand = 0x00000101;
inline constexpr uint32_t kStructuredBadPayload = 0x00000102;
inline constexpr uint32_t kStructuredNotThisModel = 0x00000103;
inline constexpr uint32_t kStructuredBadValue = 0x00000104;
inline constexpr uint32_t kStructuredRefusedByFault = 0x00000105;

// The reply body for one request body. `forwarded`: it came to a sensor of type 4 or 5 through
// the forward path, which serves only the few items those models keep for it.
std::vector<uint8_t> HandleStructuredBody(SensorModel& m, const uint8_t* body, int len,
                                          bool forwarded, uint64_t now_ms);

// A refusal body: '?' and the error code, little-endian.
std::vector<uint8_t> RefusalBody(uint32_t code);

// The number of reply data bytes the program awaits for a request body (the structured command
// table), or -1 when the command is not one the program sends.
int ExpectedReplyData(const uint8_t* body, int len);

// Wraps a reply body in an envelope for `unit_address`, padded behind the envelope up to
// `at_least` bytes in all, so that a short refusal still fills the count the program waits for.
std::vector<uint8_t> ReplyEnvelope(uint8_t unit_address, const std::vector<uint8_t>& body,
                                   int at_least);

// True when `bytes` hold exactly one request envelope (length, checksum, closing zero).
bool IsRequestEnvelope(const uint8_t* bytes, int len);

}  // namespace sim
