#include "device/service_commands.h"

#include <cstring>

#include "bytes/little_endian.h"
#include "device/checksum.h"
#include "device/result_codes.h"
#include "transport/codes.h"

namespace device {
namespace {

using Buffer = uint8_t[transport::kBufferSize];

// The command code of a receive result that is not a byte count.
bool Received(int rc) {
  return rc > 0;
}

// Read commands whose reply is acknowledged and copied from offset 1.
int PlainRead(DeviceContext& ctx, const ServiceRequest& request, int n, uint8_t* out) {
  if (request.length == 0) return kTooLong;
  Buffer reply;
  int rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCodeFromReceive(rc);
  if (int code = CheckAcknowledge(reply); code != kOk) return code;
  if (n > 0) std::memcpy(out, reply + 1, n);
  return kOk;
}

int PlainWrite(DeviceContext& ctx, const ServiceRequest& request) {
  if (request.length == 0) return kTooLong;
  Buffer reply;
  int rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCodeFromReceive(rc);
  return CheckAcknowledge(reply);
}

// 'J' reads: ack, header, n data bytes, checksum.
int ChecksummedRead(DeviceContext& ctx, const ServiceRequest& request, int n, uint8_t* out,
                    uint8_t* header) {
  if (request.length == 0) return kTooLong;
  Buffer reply;
  int rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCodeFromReceive(rc);
  if (int code = CheckChecksummedReply(reply, n + 3); code != kOk) return code;
  if (n > 0) std::memcpy(out, reply + 2, n);
  if (header) *header = reply[1];
  return kOk;
}

// The command code of a failed receive for the reads that pass failures through.
int PassThrough(int rc) {
  return rc == transport::kNoReply ? kNoReply : rc;
}

}  // namespace

int Transact(DeviceContext& ctx, const ServiceRequest& request, uint8_t* reply) {
  std::memset(reply, 0, transport::kBufferSize);
  int rc = transport::SendRequest(ctx.transport, request.bytes.data(), request.length);
  if (rc != transport::kOk) return rc;
  if (request.reply_length == 0) return 0;
  return transport::ReceiveReply(ctx.transport, reply, request.reply_length);
}

int Identify(DeviceContext& ctx, uint8_t out[7]) {
  Buffer reply;
  int rc = Transact(ctx, BuildIdentify(), reply);
  if (!Received(rc)) return CommandCodeFromReceive(rc);
  if (int code = CheckAcknowledge(reply); code != kOk) return code;
  std::memcpy(out, reply, 6);
  out[6] = 0;
  return kOk;
}

int ReadParameters(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  return PlainRead(ctx, BuildReadParameters(address, n), n, out);
}

int WriteParameters(DeviceContext& ctx, uint8_t address, const uint8_t* data, int n) {
  return PlainWrite(ctx, BuildWriteParameters(address, data, n));
}

int ReadFloatMemory(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  return PlainRead(ctx, BuildReadFloatMemory(address, n), n, out);
}

int WriteFloatMemory(DeviceContext& ctx, uint8_t address, const uint8_t* data, int n) {
  return PlainWrite(ctx, BuildWriteFloatMemory(address, data, n));
}

int ReadChannelQuick(DeviceContext& ctx, uint8_t channel, uint8_t out[4]) {
  Buffer reply;
  int rc = Transact(ctx, BuildReadChannelQuick(channel), reply);
  if (!Received(rc)) return PassThrough(rc);
  std::memcpy(out, reply + 1, 4);
  return kOk;
}

int ReadRegisters(DeviceContext& ctx, uint8_t bank, uint8_t address, int n, uint8_t* out,
                  uint8_t* header) {
  return ChecksummedRead(ctx, BuildReadRegisters(bank, address, n), n, out, header);
}

int WriteRegisters(DeviceContext& ctx, uint8_t bank, uint8_t address, const uint8_t* data, int n) {
  return PlainWrite(ctx, BuildWriteRegisters(bank, address, data, n));
}

int ReadRuntime(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  return ChecksummedRead(ctx, BuildReadRuntime(address, n), n, out, nullptr);
}

int ReadRuntimeExact(DeviceContext& ctx, uint8_t address, int n, uint8_t* out) {
  ServiceRequest request = BuildReadRuntime(address, n);
  if (request.length == 0) return kTooLong;
  Buffer reply;
  int rc = Transact(ctx, request, reply);
  if (rc != request.reply_length) return rc;
  if (int code = CheckChecksummedReply(reply, n + 3); code != kOk) return code;
  std::memcpy(out, reply + 2, n);
  return kOk;
}

int ReadRuntimeByte(DeviceContext& ctx, uint8_t address, uint8_t& out) {
  Buffer reply;
  int rc = Transact(ctx, BuildReadRuntime(address, 1), reply);
  if (!Received(rc)) return PassThrough(rc);
  if (!ChecksumFollows(reply, 3)) return kChecksumMismatch;
  out = reply[2];
  return kOk;
}

int ReadInfoBlock(DeviceContext& ctx, uint8_t out[14]) {
  return ChecksummedRead(ctx, BuildReadInfoBlock(), 14, out, nullptr);
}

int ReadChannelValue(DeviceContext& ctx, uint8_t channel, uint8_t value[4], uint8_t& status) {
  Buffer reply;
  int rc = Transact(ctx, BuildReadChannelValue(channel), reply);
  if (!Received(rc)) return PassThrough(rc);
  if (!ChecksumFollows(reply, 7)) return kChecksumMismatch;
  std::memcpy(value, reply + 2, 4);
  status = reply[6];
  return kOk;
}

int ReadChannelUnit(DeviceContext& ctx, uint8_t channel, uint16_t& unit_word) {
  uint8_t word[2];
  int code = ChecksummedRead(ctx, BuildReadChannelUnit(channel), 2, word, nullptr);
  if (code == kOk) unit_word = bytes::ReadU16(word);
  return code;
}

int SendHeartbeat(DeviceContext& ctx) {
  Buffer reply;
  int rc = Transact(ctx, BuildHeartbeat(), reply);
  if (rc >= 1 && reply[0] == kAck) return kOk;
  // A receive that delivered nothing at all must not read as a beating heart.
  return rc == 0 ? kRefused : rc;
}

int ForwardRequest(DeviceContext& ctx, const uint8_t* payload, int payload_length, uint8_t* out,
                   int reply_data) {
  ServiceRequest request = BuildForwardRequest(payload, payload_length, reply_data);
  if (request.length == 0) return kTooLong;
  Buffer reply;
  int rc = Transact(ctx, request, reply);
  if (!Received(rc)) return CommandCodeFromReceive(rc);
  if (int code = CheckForwardReply(reply, reply_data); code != kOk) return code;
  if (reply_data > 0) std::memcpy(out, reply + 3, reply_data);
  return kOk;
}

int ForwardPrefix(DeviceContext& ctx) {
  ServiceRequest request = BuildForwardPrefix();
  transport::SendRequest(ctx.transport, request.bytes.data(), request.length);
  return kOk;
}

int SetStandardCounter(DeviceContext& ctx, uint32_t value) {
  return PlainWrite(ctx, BuildSetStandardCounter(value));
}

int EnterUpdateMode(DeviceContext& ctx) {
  return PlainWrite(ctx, BuildEnterUpdateMode());
}

int LeaveUpdateMode(DeviceContext& ctx) {
  if (ctx.device_type == kDeviceTypeStructured) return kOk;
  return LeaveUpdateModeAllTypes(ctx);
}

int EnterUpdateModeExceptStructured(DeviceContext& ctx) {
  if (ctx.device_type == kDeviceTypeStructured) return kOk;
  return EnterUpdateMode(ctx);
}

int LeaveUpdateModeAllTypes(DeviceContext& ctx) {
  ServiceRequest request = BuildLeaveUpdateMode();
  transport::SendRequest(ctx.transport, request.bytes.data(), request.length);
  return kOk;
}

int SendRaw(DeviceContext& ctx, const uint8_t* bytes, int count, uint8_t* reply_byte) {
  ServiceRequest request = BuildRaw(bytes, count);
  if (request.length == 0) return kTooLong;
  Buffer reply;
  int rc = Transact(ctx, request, reply);
  if (reply_byte) *reply_byte = reply[0];
  return rc;
}

int WriteRegistersRetried(DeviceContext& ctx, uint8_t bank, uint8_t address, const uint8_t* data,
                          int n) {
  int code = WriteRegisters(ctx, bank, address, data, n);
  if (code == kOk || code == kTooLong) return code;
  ctx.transport.clock.SleepMs(kWriteRetryPauseMs);
  return WriteRegisters(ctx, bank, address, data, n);
}

}  // namespace device
