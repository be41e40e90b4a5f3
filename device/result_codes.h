#pragma once
// Result codes of the device command layer. Every command operation returns one of these; the
// transport's own negative codes are passed on only where an operation says so.

namespace device {

inline constexpr int kOk = 0;
// The transport's receive timed out after its one repeat.
inline constexpr int kNoReply = 1;
// The sensor refused ('?'), or the receive failed in any other way.
inline constexpr int kRefused = 2;
// The reply's own checksum does not match.
inline constexpr int kChecksumMismatch = -12;
// A step of a composite read or write failed; the step's own code is not passed on.
inline constexpr int kStepFailed = 11;
// The consumption-counter selector is not valid for the identified device type.
inline constexpr int kBadCounterSelector = 13;
// The channel number or selector is outside the accepted range.
inline constexpr int kOutOfRange = 21;
// No supported device type has been identified.
inline constexpr int kNoDeviceType = 22;
// The operation does not exist for the identified device type.
inline constexpr int kNotForDeviceType = 23;
// The caller asked for more data than a request or reply frame can hold; nothing was sent.
inline constexpr int kTooLong = 24;
// A forwarded request came back whole, but its status byte says the sensor did not carry it out:
// nothing was read, or nothing was written.
inline constexpr int kForwardRefused = 25;

// Structured command set. A transaction also passes on the transport's send codes and -1.
inline constexpr int kStructuredRefused = 1;
inline constexpr int kStructuredNoReply = -1;
inline constexpr int kEnvelopeTooShort = 0x31000002;
inline constexpr int kEnvelopeLengthWrong = 0x31000004;
inline constexpr int kEnvelopeChecksumWrong = 0x31000008;
inline constexpr int kEnvelopeAddressWrong = 0x31000010;
inline constexpr int kEnvelopeNotTerminated = 0x31000020;

}  // namespace device
