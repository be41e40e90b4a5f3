#include "device/service_commands.h"

#include <cstring>

#include "bytes/little_endian.h"
#include "device/checksum.h"
#include "device/result_codes.h"
#include "transport/codes.h"

namespace device {
namespace {

using Buffer = uint8_t[transport::kBufferSize];

// Whether a reply came at all.
bool Received(const transport::Received& rc) {
  return rc.any();
}

// The command code of a receive that delivered no reply: a time-out gives kNoReply, everything
// else kRefused.
Result CommandCode(const transport::Received& rc) {
  return CommandCodeFromReceive(rc.result());
}

// Read commands whose reply is acknowledged and copied from offset 1.
Result PlainRead(DeviceContext& ctx, const ServiceRequest& request, int n, uint8_t* out) {
  if (request.length == 0) return kTooLong;
  Buffer reply;
  const transport::Received rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCode(rc);
  if (Result code = CheckAcknowledge(reply); code != kOk) return code;
  if (n > 0) std::memcpy(out, reply + 1, n);
  return kOk;
}

Result PlainWrite(DeviceContext& ctx, const ServiceRequest& request) {
  if (request.length == 0) return kTooLong;
  Buffer reply;
  const transport::Received rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCode(rc);
  return CheckAcknowledge(reply);
}

// 'J' reads: ack, header, n data bytes, checksum.
Result ChecksummedRead(DeviceContext& ctx, const ServiceRequest& request, int n, uint8_t* out,
                       uint8_t* header) {
  if (request.length == 0) return kTooLong;
  Buffer reply;
  const transport::Received rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCode(rc);
  if (Result code = CheckChecksummedReply(reply, n + 3); code != kOk) return code;
  if (n > 0) std::memcpy(out, reply + 2, n);
  if (header) *header = reply[1];
  return kOk;
}

// The command code of a failed receive for the reads that pass failures through: a time-out gives
// kNoReply, other failures keep the transport's number (a receive of nothing counts as refused).
Result PassThrough(const transport::Received& rc) {
  if (rc.result() == transport::kNoReply) return kNoReply;
  if (rc.ok()) return kRefused;
  return PassedOn(rc.result());
}

}  // namespace

transport::Received Transact(DeviceContext& ctx, const ServiceRequest& request, uint8_t* reply) {
  std::memset(reply, 0, transport::kBufferSize);
  const transport::Result sent =
      transport::SendRequest(ctx.transport, request.bytes.data(), request.length);
  if (sent != transport::kOk) return sent;
  if (request.reply_length == 0) return transport::Received::Bytes(0);
  return transport::ReceiveReply(ctx.transport, reply, request.reply_length);
}

Result Identify(DeviceContext& ctx, uint8_t out[7]) {
  Buffer reply;
  const transport::Received rc = Transact(ctx, BuildIdentify(), reply);
  if (!Received(rc)) return CommandCode(rc);
  if (Result code = CheckAcknowledge(reply); code != kOk) return code;
  std::memcpy(out, reply, 6);
  out[6] = 0;
  return kOk;
}

Result ReadParameters(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  return PlainRead(ctx, BuildReadParameters(address, n), n, out);
}

Result WriteParameters(DeviceContext& ctx, uint8_t address, const uint8_t* data, int n) {
  return PlainWrite(ctx, BuildWriteParameters(address, data, n));
}

Result ReadFloatMemory(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  return PlainRead(ctx, BuildReadFloatMemory(address, n), n, out);
}

Result WriteFloatMemory(DeviceContext& ctx, uint8_t address, const uint8_t* data, int n) {
  return PlainWrite(ctx, BuildWriteFloatMemory(address, data, n));
}

Result ReadChannelQuick(DeviceContext& ctx, uint8_t channel, uint8_t out[4]) {
  Buffer reply;
  const transport::Received rc = Transact(ctx, BuildReadChannelQuick(channel), reply);
  if (!Received(rc)) return PassThrough(rc);
  std::memcpy(out, reply + 1, 4);
  return kOk;
}

Result ReadRegisters(DeviceContext& ctx, uint8_t bank, uint8_t address, int n, uint8_t* out,
                     uint8_t* header) {
  return ChecksummedRead(ctx, BuildReadRegisters(bank, address, n), n, out, header);
}

Result WriteRegisters(DeviceContext& ctx, uint8_t bank, uint8_t address, const uint8_t* data,
                      int n) {
  return PlainWrite(ctx, BuildWriteRegisters(bank, address, data, n));
}

Result ReadRuntime(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  return ChecksummedRead(ctx, BuildReadRuntime(address, n), n, out, nullptr);
}

Result ReadRuntimeExact(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  ServiceRequest request = BuildReadRuntime(address, n);
  if (request.length == 0) return kTooLong;
  Buffer reply;
  const transport::Received rc = Transact(ctx, request, reply);
  if (!rc.ok()) return PassedOn(rc.result());
  // HART hands out the reply's own data count: a count other than asked for is no value.
  if (rc.count() != request.reply_length) return kReplyLengthWrong;
  if (Result code = CheckChecksummedReply(reply, n + 3); code != kOk) return code;
  std::memcpy(out, reply + 2, n);
  return kOk;
}

Result ReadRuntimeByte(DeviceContext& ctx, uint8_t address, uint8_t& out) {
  Buffer reply;
  const transport::Received rc = Transact(ctx, BuildReadRuntime(address, 1), reply);
  if (!Received(rc)) return PassThrough(rc);
  if (!ChecksumFollows(reply, 3)) return kChecksumMismatch;
  out = reply[2];
  return kOk;
}

Result ReadInfoBlock(DeviceContext& ctx, uint8_t out[14]) {
  return ChecksummedRead(ctx, BuildReadInfoBlock(), 14, out, nullptr);
}

Result ReadChannelValue(DeviceContext& ctx, uint8_t channel, uint8_t value[4], uint8_t& status) {
  Buffer reply;
  const transport::Received rc = Transact(ctx, BuildReadChannelValue(channel), reply);
  if (!Received(rc)) return PassThrough(rc);
  // A '?' is a refusal on every channel, also where the line hands it over as a whole reply with
  // a correct checksum: it carries no value.
  if (Result code = CheckChecksummedReply(reply, 8); code != kOk) return code;
  std::memcpy(value, reply + 2, 4);
  status = reply[6];
  return kOk;
}

Result ReadChannelUnit(DeviceContext& ctx, uint8_t channel, uint16_t& unit_word) {
  uint8_t word[2];
  Result code = ChecksummedRead(ctx, BuildReadChannelUnit(channel), 2, word, nullptr);
  if (code == kOk) unit_word = bytes::ReadU16(word);
  return code;
}

Result SendHeartbeat(DeviceContext& ctx) {
  Buffer reply;
  const transport::Received rc = Transact(ctx, BuildHeartbeat(), reply);
  if (rc.any() && reply[0] == kAck) return kOk;
  // A reply other than '>' is a refusal, never its byte count; nothing at all is no heartbeat.
  return rc.ok() ? kRefused : PassedOn(rc.result());
}

void TakeInUntilQuiet(DeviceContext& ctx) {
  transport::DrainInput(ctx.transport);
}

Result ReadyLineForReads(DeviceContext& ctx, transport::CommMode channel) {
  if (channel == transport::kModeBluetooth) return SendHeartbeat(ctx);
  TakeInUntilQuiet(ctx);
  return kOk;
}

void ReadyLineForPolling(DeviceContext& ctx, transport::CommMode channel) {
  if (channel != transport::kModeBluetooth && ctx.device_type != kDeviceTypeStructured)
    TakeInUntilQuiet(ctx);
}

Result ForwardRequest(DeviceContext& ctx, const uint8_t* payload, int payload_length, uint8_t* out,
                      int reply_data) {
  ServiceRequest request = BuildForwardRequest(payload, payload_length, reply_data);
  if (request.length == 0) return kTooLong;
  Buffer reply;
  const transport::Received rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCode(rc);
  if (Result code = CheckForwardReply(reply, reply_data); code != kOk) return code;
  if (reply_data > 0) std::memcpy(out, reply + 3, reply_data);
  return kOk;
}

Result ForwardPrefix(DeviceContext& ctx) {
  ServiceRequest request = BuildForwardPrefix();
  // Nothing is awaited: whether the prefix went out shows in the request that follows it.
  (void)transport::SendRequest(ctx.transport, request.bytes.data(), request.length);
  return kOk;
}

Result SetStandardCounter(DeviceContext& ctx, uint32_t value) {
  return PlainWrite(ctx, BuildSetStandardCounter(value));
}

Result EnterUpdateMode(DeviceContext& ctx) {
  ctx.transport.state.write_sequence = true;
  return PlainWrite(ctx, BuildEnterUpdateMode());
}

Result LeaveUpdateMode(DeviceContext& ctx) {
  if (ctx.device_type == kDeviceTypeStructured) return kOk;
  return LeaveUpdateModeAllTypes(ctx);
}

Result EnterUpdateModeExceptStructured(DeviceContext& ctx) {
  if (ctx.device_type == kDeviceTypeStructured) return kOk;
  return EnterUpdateMode(ctx);
}

Result LeaveUpdateModeAllTypes(DeviceContext& ctx) {
  ServiceRequest request = BuildLeaveUpdateMode();
  ctx.transport.state.write_sequence = false;
  // No reply comes to the leave; a sensor that did not get it leaves update mode by itself. It
  // goes also when the program is asked to end, which ends a write sequence before its next step.
  (void)transport::SendClosingRequest(ctx.transport, request.bytes.data(), request.length);
  return kOk;
}

Result SendRaw(DeviceContext& ctx, const uint8_t* bytes, int count, uint8_t* reply_byte) {
  ServiceRequest request = BuildRaw(bytes, count);
  if (request.length == 0) return kTooLong;
  Buffer reply;
  const transport::Received rc = Transact(ctx, request, reply);
  if (reply_byte) *reply_byte = reply[0];
  if (Received(rc)) return kOk;
  return rc.ok() ? kRefused : PassedOn(rc.result());
}

Result WriteRegistersRetried(DeviceContext& ctx, uint8_t bank, uint8_t address, const uint8_t* data,
                             int n) {
  Result code = WriteRegisters(ctx, bank, address, data, n);
  if (code == kOk || code == kTooLong) return code;
  ctx.transport.clock.SleepMs(kWriteRetryPauseMs);
  return WriteRegisters(ctx, bank, address, data, n);
}

}  // namespace device
