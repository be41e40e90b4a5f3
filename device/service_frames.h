#pragma once
// Request frames and reply checks of the service commands, as pure functions over bytes, so that
// the command operations and the simulated sensor share one definition of the wire format.
#include <array>
#include <cstdint>

#include "device/result_codes.h"

namespace device {

// Both the request and the reply of a service command fit in this many bytes.
inline constexpr int kFrameBufferSize = 80;

inline constexpr uint8_t kAck = 0x3E;      // '>'
inline constexpr uint8_t kRefusal = 0x3F;  // '?'

// Command bytes.
inline constexpr uint8_t kCmdIdentify = 0x39;            // '9'
inline constexpr uint8_t kCmdReadParameters = 0x32;      // '2'
inline constexpr uint8_t kCmdWriteParameters = 0x31;     // '1'
inline constexpr uint8_t kCmdReadFloatMemory = 0x46;     // 'F'
inline constexpr uint8_t kCmdWriteFloatMemory = 0x45;    // 'E'
inline constexpr uint8_t kCmdReadChannelQuick = 0x35;    // '5'
inline constexpr uint8_t kCmdRead = 0x4A;                // 'J'
inline constexpr uint8_t kCmdWrite = 0x49;               // 'I'
inline constexpr uint8_t kCmdSetStandardCounter = 0x42;  // 'B'
inline constexpr uint8_t kCmdEnterUpdateMode = 0x37;     // '7'
inline constexpr uint8_t kCmdLeaveUpdateMode = 0x38;     // '8'
inline constexpr uint8_t kCmdForward = 0x56;             // 'V'

// Second byte of the 'J' reads.
inline constexpr uint8_t kReadInfoBlock = 0x00;
inline constexpr uint8_t kReadChannelUnit = 0x01;
inline constexpr uint8_t kReadChannelValue = 0x02;
inline constexpr uint8_t kReadRegisters = 0x03;
inline constexpr uint8_t kReadRuntime = 0x05;
// Second byte of the 'I' writes.
inline constexpr uint8_t kWriteRegisters = 0x01;
inline constexpr uint8_t kWriteBluetoothText = 0x05;
inline constexpr uint8_t kWriteHeartbeat = 0x06;

// The two bytes that follow the enter and leave commands of update mode, so that a stray '7' or
// '8' on the line never switches the sensor. The sensor knows the same pair.
inline constexpr std::array<uint8_t, 2> kUpdateModeGuard = {0xA5, 0x5A};

// The unit address of every forwarded ('V') envelope.
inline constexpr uint8_t kForwardUnitAddress = 0x01;

// Data limits that keep every frame inside kFrameBufferSize.
inline constexpr int kMaxRegisterRead = 77;
inline constexpr int kMaxRegisterWrite = 74;
inline constexpr int kMaxMemoryRead = 79;
inline constexpr int kMaxMemoryWrite = 77;
inline constexpr int kMaxForwardPayload = 75;
inline constexpr int kMaxForwardReplyData = 75;
inline constexpr int kMaxBluetoothText = 74;

// One request ready for the transport. A length of 0 means it could not be built (more data than
// a frame holds); nothing must be sent then.
struct ServiceRequest {
  std::array<uint8_t, kFrameBufferSize> bytes{};
  int length = 0;
  // Reply bytes awaited; 0 for the requests that wait for nothing.
  int reply_length = 0;
};

ServiceRequest BuildIdentify();
ServiceRequest BuildReadParameters(uint8_t address, int n);
ServiceRequest BuildWriteParameters(uint8_t address, const uint8_t* data, int n);
ServiceRequest BuildReadFloatMemory(uint8_t address, int n);
ServiceRequest BuildWriteFloatMemory(uint8_t address, const uint8_t* data, int n);
ServiceRequest BuildReadChannelQuick(uint8_t channel);
ServiceRequest BuildReadRegisters(uint8_t bank, uint8_t address, int n);
ServiceRequest BuildWriteRegisters(uint8_t bank, uint8_t address, const uint8_t* data, int n);
ServiceRequest BuildReadRuntime(uint8_t address, int n);
ServiceRequest BuildReadInfoBlock();
ServiceRequest BuildReadChannelValue(uint8_t channel);
ServiceRequest BuildReadChannelUnit(uint8_t channel);
ServiceRequest BuildHeartbeat();
// 0x56 and a structured envelope (unit address 1) around `payload`; the reply is an envelope with
// a status byte and `reply_data` data bytes.
ServiceRequest BuildForwardRequest(const uint8_t* payload, int payload_length, int reply_data);
ServiceRequest BuildForwardPrefix();
ServiceRequest BuildSetStandardCounter(uint32_t value);
ServiceRequest BuildEnterUpdateMode();
ServiceRequest BuildLeaveUpdateMode();
// The caller's bytes as they are, with a one-byte reply.
ServiceRequest BuildRaw(const uint8_t* bytes, int count);
// A text for the Bluetooth module: 0x49 0x05 0x00 0x00, the length, the text, Checksum8.
ServiceRequest BuildBluetoothText(const char* text, int length);

// Reply tests. `reply` holds at least as many bytes as the request awaited.
// First byte not '?': kOk, else kRefused.
Result CheckAcknowledge(const uint8_t* reply);
// '?' test, then the checksum over the `length` - 1 bytes before the last one.
Result CheckChecksummedReply(const uint8_t* reply, int length);
// The reply of a forwarded request with `reply_data` data bytes: '?' test, then the checksum at
// offset reply_data + 3 over the bytes before it, then the status byte: anything but the accept
// byte is kForwardRefused, so that a refusal is never taken for data or for a done write.
Result CheckForwardReply(const uint8_t* reply, int reply_data);

// The command code for a failed receive: a time-out gives kNoReply, a request not sent because
// the program is ending kStopped, every other failure kRefused.
Result CommandCodeFromReceive(transport::Result receive_result);

}  // namespace device
