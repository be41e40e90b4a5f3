#pragma once
// The service commands over the transport. Every operation sends one request, waits for its
// reply and returns a result code of result_codes.h; outputs are written only on success.
#include <cstdint>

#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/service_frames.h"

namespace device {

// Sends a built request and receives its reply into `reply` (transport::kBufferSize bytes,
// cleared first). Returns the receive result: a byte count or a transport code. A request that
// could not be built is not sent (kTooLong is for the callers to return).
transport::Received Transact(DeviceContext& ctx, const ServiceRequest& request, uint8_t* reply);

// 6 identification bytes and a terminating zero.
Result Identify(DeviceContext& ctx, uint8_t out[7]);
Result ReadParameters(DeviceContext& ctx, uint8_t address, int n, uint8_t* out);
Result WriteParameters(DeviceContext& ctx, uint8_t address, const uint8_t* data, int n);
Result ReadFloatMemory(DeviceContext& ctx, uint8_t address, int n, uint8_t* out);
Result WriteFloatMemory(DeviceContext& ctx, uint8_t address, const uint8_t* data, int n);
// The four value bytes (a device float, or a counter for channel 3). No refusal test; a failed
// receive other than a time-out comes back as the transport's own code.
Result ReadChannelQuick(DeviceContext& ctx, uint8_t channel, uint8_t out[4]);
// `header`, when given, receives reply byte 1.
Result ReadRegisters(DeviceContext& ctx, uint8_t bank, uint8_t address, int n, uint8_t* out,
                     uint8_t* header = nullptr);
Result WriteRegisters(DeviceContext& ctx, uint8_t bank, uint8_t address, const uint8_t* data,
                      int n);
Result ReadRuntime(DeviceContext& ctx, uint8_t address, int n, uint8_t* out);
// A runtime read that succeeds only when exactly the full reply came back: kReplyLengthWrong when
// another number of bytes came (HART hands out the reply's own count), otherwise the transport's
// own code of the failed receive (kTransportNoReply on a time-out).
Result ReadRuntimeExact(DeviceContext& ctx, uint8_t address, int n, uint8_t* out);
// The one-byte runtime read of the flow settings: no refusal test, and a failed receive other than
// a time-out comes back as the transport's own code.
Result ReadRuntimeByte(DeviceContext& ctx, uint8_t address, uint8_t& out);
// The 14 data bytes of the information block.
Result ReadInfoBlock(DeviceContext& ctx, uint8_t out[14]);
// Value bytes and status byte. A '?' is a refusal (kRefused) on every channel; failed receives
// other than a time-out come back as the transport's own code.
Result ReadChannelValue(DeviceContext& ctx, uint8_t channel, uint8_t value[4], uint8_t& status);
// Low byte: unit code; high byte: decimals.
Result ReadChannelUnit(DeviceContext& ctx, uint8_t channel, uint16_t& unit_word);
// 0 only when a reply came whose first byte is '>'; kRefused for any other reply (or none at all);
// otherwise the transport's code of the failed send or receive.
Result SendHeartbeat(DeviceContext& ctx);
// Waits until the line is quiet, taking in what the sensor still sends (on a serial line; with no
// serial line open it waits out the time for a first byte).
void TakeInUntilQuiet(DeviceContext& ctx);
// Makes the line ready for a settings area's reads on `channel`: over Bluetooth the heartbeat
// checks the link (its failure is returned); on a serial line the wait for a quiet line takes in
// what the sensor still sends.
Result ReadyLineForReads(DeviceContext& ctx, transport::CommMode channel);
// Makes the line ready for the polling of the online values: a service model's serial line is
// first quiet (what the sensor still sends is taken in); the Bluetooth link and the structured
// model's line need nothing.
void ReadyLineForPolling(DeviceContext& ctx, transport::CommMode channel);
// A structured request forwarded to a sensor of type 4 or 5; `out` receives the `reply_data`
// data bytes after the status byte. kForwardRefused when the sensor's status byte refuses it
// (then `out` is left as it was).
Result ForwardRequest(DeviceContext& ctx, const uint8_t* payload, int payload_length, uint8_t* out,
                      int reply_data);
// Sends 0x56 alone, so that the next request travels as a forwarded envelope. Always 0.
Result ForwardPrefix(DeviceContext& ctx);
Result SetStandardCounter(DeviceContext& ctx, uint32_t value);

// Update mode. The general enter is sent for every device type; the general leave sends nothing
// to the structured model, which leaves update mode by itself.
Result EnterUpdateMode(DeviceContext& ctx);
Result LeaveUpdateMode(DeviceContext& ctx);
// The zero-flow calibration and the flow settings write enter update mode only where the
// sensor is not of the structured model ...
Result EnterUpdateModeExceptStructured(DeviceContext& ctx);
// ... and the zero-flow calibration leaves it for every device type.
Result LeaveUpdateModeAllTypes(DeviceContext& ctx);

// The caller's bytes; `reply` (may be null) receives the one reply byte. 0 when the reply byte
// came; kTooLong (nothing sent) for more bytes than a frame holds; else the transport's code.
Result SendRaw(DeviceContext& ctx, const uint8_t* bytes, int count, uint8_t* reply = nullptr);

// WriteRegisters, sent once more 50 ms later when the first attempt fails; the second result
// counts. For the error code, the ambient pressure and the pressure offset.
Result WriteRegistersRetried(DeviceContext& ctx, uint8_t bank, uint8_t address, const uint8_t* data,
                             int n);
inline constexpr int kWriteRetryPauseMs = 50;

}  // namespace device
