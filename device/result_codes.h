#pragma once
// Result codes of the device command layer. Every command operation returns a Result; where an
// operation says so, the transport's own code is passed on (PassedOn). Each code has one meaning
// whatever the device type, so a caller reads it without knowing the sensor. A Result turns into
// neither a number nor another layer's code by itself: Code() gives the number where a message or
// a record shows it, the number the program has always shown (two codes may show the same one).
#include <cstdint>
#include <iosfwd>

#include "transport/codes.h"

namespace device {

enum class [[nodiscard]] Result : int32_t{
    kOk = 0,
    // The transport's receive timed out after its one repeat.
    kNoReply = 1,
    // The sensor refused ('?'), or the receive failed in any other way.
    kRefused = 2,
    // The reply's own checksum does not match (the transport's kChecksumWrong has the same number).
    kChecksumMismatch = -12,
    // A step of a composite read or write failed; the step's own code is not passed on.
    kStepFailed = 11,
    // The consumption-counter selector is not valid for the identified device type.
    kBadCounterSelector = 13,
    // The channel number or selector is outside the accepted range.
    kOutOfRange = 21,
    // No supported device type has been identified.
    kNoDeviceType = 22,
    // The operation does not exist for the identified device type.
    kNotForDeviceType = 23,
    // The caller asked for more data than a request or reply frame can hold; nothing was sent.
    kTooLong = 24,
    // A forwarded request came back whole, but its status byte says the sensor did not carry it
    // out: nothing was read, or nothing was written.
    kForwardRefused = 25,
    // A whole, well-checked reply carried another number of data bytes than was asked for (HART
    // passes on the reply's own count).
    kReplyLengthWrong = 26,

    // Structured command set: the sensor answered with an error status (shown as 1). A
    // transaction also passes on the transport's send codes and kTransportNoReply.
    kStructuredRefused = 27,
    kEnvelopeTooShort = 0x31000002,
    kEnvelopeLengthWrong = 0x31000004,
    kEnvelopeChecksumWrong = 0x31000008,
    kEnvelopeAddressWrong = 0x31000010,
    kEnvelopeNotTerminated = 0x31000020,

    // The transport's codes as operations pass them on, with the transport's numbers.
    kTransportNoReply = -1,
    kTransportReplyLengthWrong = -2,
    kReadFailure = -3,
    kQuit = -4,
    kPortNotOpen = -5,
    kTransportCloseNotOpen = -6,
    kBluetoothLost = -7,
    kBluetoothSendError = -8,
    // The program was asked to end: the request was not sent.
    kStopped = -9,
    kTransportBadPreambleCount = 7,
    kTransportLineNotOpened = 8,
    // The service kit's refusal reply ('?') as a receive passes it on (shown as -3).
    kTransportRefusalReply = -13,
    // HART: no reply delimiter near the start, or a count too short (shown as -3).
    kTransportNoFrameStart = -14,
};
using enum Result;

constexpr int32_t Code(Result r) {
  switch (r) {
    case kStructuredRefused:
      return 1;
    case kTransportRefusalReply:
    case kTransportNoFrameStart:
      return -3;
    default:
      return static_cast<int32_t>(r);
  }
}
// The transport's code as this layer passes it on; Code() shows the transport's number.
constexpr Result PassedOn(transport::Result r) {
  switch (r) {
    case transport::kOk:
      return kOk;
    case transport::kNoReply:
      return kTransportNoReply;
    case transport::kReplyLengthWrong:
      return kTransportReplyLengthWrong;
    case transport::kReadFailure:
      return kReadFailure;
    case transport::kRefusalReply:
      return kTransportRefusalReply;
    case transport::kNoFrameStart:
      return kTransportNoFrameStart;
    case transport::kQuit:
      return kQuit;
    case transport::kPortNotOpen:
      return kPortNotOpen;
    case transport::kCloseNotOpen:
      return kTransportCloseNotOpen;
    case transport::kBluetoothLost:
      return kBluetoothLost;
    case transport::kBluetoothSendError:
      return kBluetoothSendError;
    case transport::kStopped:
      return kStopped;
    case transport::kChecksumWrong:
      return kChecksumMismatch;
    case transport::kBadPreambleCount:
      return kTransportBadPreambleCount;
    case transport::kLineNotOpened:
      return kTransportLineNotOpened;
  }
  return kReadFailure;
}

std::ostream& operator<<(std::ostream& os, Result r);

// The result of steps that all run, one after the other: the first failure among them, or kOk.
// Each step is its own statement, so the requests go out in the order written.
class FirstFailure {
 public:
  void Add(Result result) {
    if (first_ == kOk) first_ = result;
  }
  [[nodiscard]] Result result() const { return first_; }
  [[nodiscard]] bool ok() const { return first_ == kOk; }

 private:
  Result first_ = kOk;
};

}  // namespace device
