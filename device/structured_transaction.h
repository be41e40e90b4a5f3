#pragma once
// The one request-and-reply routine of the structured command set: envelope, two attempts,
// envelope check, status byte, data.
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/structured_frames.h"

namespace device {

// Sends `request` in an envelope with the context's unit address and copies up to `out_length`
// reply data bytes to `out`. 0; kStructuredRefused (error code kept in the context);
// kTransportNoReply; an envelope code; or a send code of the transport.
Result StructuredTransaction(DeviceContext& ctx, const StructuredRequest& request, uint8_t* out,
                             int out_length);

// The same for a command of the table with its payload (of exactly its payload length).
Result StructuredRead(DeviceContext& ctx, const StructuredCommand& command, uint8_t* out,
                      int out_length, const uint8_t* payload = nullptr);
// A write: the reply's four data bytes are not wanted.
Result StructuredWrite(DeviceContext& ctx, const StructuredCommand& command,
                       const uint8_t* payload);

}  // namespace device
