/*
 * Builds the request bytes of each service command and checks the replies they get, with no input
 * or output of its own. Each builder starts from Frame, then extends the same ServiceRequest with
 * Append and AppendChecksum in place, so the order of the calls is the byte order on the wire. A
 * data count beyond its limit yields a default request of length 0, which callers treat as not
 * built.
 */
#include "device/service_frames.h"

#include <cstring>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/result_codes.h"
#include "transport/codes.h"

namespace device {
namespace {

// Head bytes go from offset 0 in list order and length counts them; reply_length is only stored,
// for the transport's receive.
ServiceRequest Frame(std::initializer_list<uint8_t> head, int reply_length) {
  ServiceRequest r;
  for (uint8_t b : head) r.bytes[r.length++] = b;
  r.reply_length = reply_length;
  return r;
}

// Copies n bytes at the current end and advances length; for n of 0 nothing changes.
void Append(ServiceRequest& r, const uint8_t* data, int n) {
  if (n > 0) std::memcpy(&r.bytes[r.length], data, n);
  r.length += n;
}

// Writes Checksum8 of the bytes from offset `from` to the current end just after them and counts
// that byte, so it must follow the last Append.
void AppendChecksum(ServiceRequest& r, int from) {
  r.bytes[r.length] = Checksum8(&r.bytes[from], r.length - from);
  ++r.length;
}

bool InRange(int n, int max) {
  return n >= 0 && n <= max;
}

// The reply is ack, header, n data bytes and checksum, hence n + 3; the limit of 77 makes that 80,
// the whole frame buffer.
ServiceRequest ChecksummedRead(uint8_t sub, uint8_t address, uint8_t bank, int n) {
  if (!InRange(n, kMaxRegisterRead)) return {};
  ServiceRequest r = Frame({kCmdRead, sub, address, bank, static_cast<uint8_t>(n)}, n + 3);
  AppendChecksum(r, 0);
  return r;
}

}  // namespace

ServiceRequest BuildIdentify() {
  return Frame({kCmdIdentify}, 6);
}

ServiceRequest BuildReadParameters(uint8_t address, int n) {
  // The reply is one ack byte plus n data bytes, so n = 79 fills the 80-byte buffer.
  if (!InRange(n, kMaxMemoryRead)) return {};
  return Frame({kCmdReadParameters, static_cast<uint8_t>(n), address}, n + 1);
}

ServiceRequest BuildWriteParameters(uint8_t address, const uint8_t* data, int n) {
  if (!InRange(n, kMaxMemoryWrite)) return {};
  ServiceRequest r = Frame({kCmdWriteParameters, static_cast<uint8_t>(n), address}, 1);
  Append(r, data, n);
  return r;
}

ServiceRequest BuildReadFloatMemory(uint8_t address, int n) {
  if (!InRange(n, kMaxMemoryRead)) return {};
  return Frame({kCmdReadFloatMemory, static_cast<uint8_t>(n), address}, n + 1);
}

ServiceRequest BuildWriteFloatMemory(uint8_t address, const uint8_t* data, int n) {
  if (!InRange(n, kMaxMemoryWrite)) return {};
  ServiceRequest r = Frame({kCmdWriteFloatMemory, static_cast<uint8_t>(n), address}, 1);
  Append(r, data, n);
  return r;
}

ServiceRequest BuildReadChannelQuick(uint8_t channel) {
  return Frame({kCmdReadChannelQuick, channel}, 5);
}

ServiceRequest BuildReadRegisters(uint8_t bank, uint8_t address, int n) {
  return ChecksummedRead(kReadRegisters, address, bank, n);
}

ServiceRequest BuildWriteRegisters(uint8_t bank, uint8_t address, const uint8_t* data, int n) {
  if (!InRange(n, kMaxRegisterWrite)) return {};
  ServiceRequest r = Frame({kCmdWrite, kWriteRegisters, address, bank, static_cast<uint8_t>(n)}, 1);
  Append(r, data, n);
  AppendChecksum(r, 0);
  return r;
}

ServiceRequest BuildReadRuntime(uint8_t address, int n) {
  return ChecksummedRead(kReadRuntime, address, 0x00, n);
}

ServiceRequest BuildReadInfoBlock() {
  ServiceRequest r = Frame({kCmdRead, kReadInfoBlock, 0x00, 0x00, 0x00}, 17);
  AppendChecksum(r, 0);
  return r;
}

ServiceRequest BuildReadChannelValue(uint8_t channel) {
  ServiceRequest r = Frame({kCmdRead, kReadChannelValue, channel, 0x00, 0x01}, 8);
  AppendChecksum(r, 0);
  return r;
}

ServiceRequest BuildReadChannelUnit(uint8_t channel) {
  ServiceRequest r = Frame({kCmdRead, kReadChannelUnit, channel, 0x00, 0x01}, 5);
  AppendChecksum(r, 0);
  return r;
}

ServiceRequest BuildHeartbeat() {
  ServiceRequest r = Frame({kCmdWrite, kWriteHeartbeat, 0x00, 0x00, 0x08, 0x10, 0x11, 0x12, 0x13,
                            0x14, 0x15, 0x16, 0x17},
                           1);
  AppendChecksum(r, 0);
  return r;
}

ServiceRequest BuildForwardRequest(const uint8_t* payload, int p, int m) {
  // The envelope's length byte is p + 4, and the reply of m + 5 bytes holds the status at offset 2
  // and the checksum at m + 3. For p = 2 and m = 4: length byte 6, a 9-byte reply, checksum at
  // offset 7.
  if (!InRange(p, kMaxForwardPayload) || !InRange(m, kMaxForwardReplyData)) return {};
  ServiceRequest r = Frame({kCmdForward, kForwardUnitAddress, static_cast<uint8_t>(p + 4)}, m + 5);
  Append(r, payload, p);
  // The prefix byte is not part of the envelope and stays out of its checksum.
  AppendChecksum(r, 1);
  r.bytes[r.length++] = 0x00;
  return r;
}

ServiceRequest BuildForwardPrefix() {
  return Frame({kCmdForward}, 0);
}

ServiceRequest BuildSetStandardCounter(uint32_t value) {
  ServiceRequest r = Frame({kCmdSetStandardCounter}, 1);
  // The four counter bytes follow the command byte directly, so length is set to 5 by hand instead
  // of through Append.
  WriteU32(&r.bytes[1], value);
  r.length = 5;
  return r;
}

ServiceRequest BuildEnterUpdateMode() {
  return Frame({kCmdEnterUpdateMode, kUpdateModeGuard[0], kUpdateModeGuard[1]}, 1);
}

ServiceRequest BuildLeaveUpdateMode() {
  return Frame({kCmdLeaveUpdateMode, kUpdateModeGuard[0], kUpdateModeGuard[1]}, 0);
}

ServiceRequest BuildRaw(const uint8_t* bytes, int count) {
  // A count of zero is refused as well, since length 0 marks a request as not built.
  if (!InRange(count, kFrameBufferSize) || count == 0) return {};
  ServiceRequest r = Frame({}, 1);
  Append(r, bytes, count);
  return r;
}

ServiceRequest BuildBluetoothText(const char* text, int length) {
  if (!InRange(length, kMaxBluetoothText)) return {};
  ServiceRequest r =
      Frame({kCmdWrite, kWriteBluetoothText, 0x00, 0x00, static_cast<uint8_t>(length)}, 1);
  Append(r, reinterpret_cast<const uint8_t*>(text), length);
  AppendChecksum(r, 0);
  return r;
}

Result CheckAcknowledge(const uint8_t* reply) {
  return reply[0] == kRefusal ? kRefused : kOk;
}

// The checksum sits at offset length - 1: for the 8-byte channel value reply, byte 7 covers bytes
// 0 to 6.
Result CheckChecksummedReply(const uint8_t* reply, int length) {
  if (reply[0] == kRefusal) return kRefused;
  return ChecksumFollows(reply, length - 1) ? kOk : kChecksumMismatch;
}

Result CheckForwardReply(const uint8_t* reply, int m) {
  if (reply[0] == kRefusal) return kRefused;
  if (!ChecksumFollows(reply, m + 3)) return kChecksumMismatch;
  // The status is read only once the checksum holds, so a garbled reply gives kChecksumMismatch,
  // not kForwardRefused.
  return reply[2] == kAck ? kOk : kForwardRefused;
}

Result CommandCodeFromReceive(transport::Result receive_result) {
  if (receive_result == transport::kStopped) return kStopped;  // nothing was sent
  return receive_result == transport::kNoReply ? kNoReply : kRefused;
}

}  // namespace device
