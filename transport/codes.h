#pragma once
// Every result code of the transport layer. A receive delivers a byte count or one of these
// (Received); every other operation returns a Result. Neither turns into a number by itself, nor
// into another layer's codes. Each code has one meaning; Code() gives the number the program has
// always shown for it where a message or a record shows one (the three read failures show -3).
#include <cstdint>
#include <iosfwd>

namespace transport {

enum class [[nodiscard]] Result : int32_t{
    kOk = 0,
    // No complete reply within the time limit after the one repeat; StructuredExchange: busy or
    // short.
    kNoReply = -1,
    // HART: a whole, well-checked reply whose data count is not the one the command gives.
    kReplyLengthWrong = -2,
    // The port or socket could not be read.
    kReadFailure = -3,
    // Service kit: the sensor answered with its refusal byte ('?').
    kRefusalReply = -13,
    // HART: no reply delimiter near the start, or a byte count too short for code and status.
    kNoFrameStart = -14,
    // A quit message arrived while waiting: the program is ending.
    kQuit = -4,
    // The serial port is not open, or could not be opened.
    kPortNotOpen = -5,
    // Close requested while the port is not open.
    kCloseNotOpen = -6,
    // Bluetooth: nothing readable within 1 s and three reconnect attempts failed.
    kBluetoothLost = -7,
    // Bluetooth: the socket reported an error on send.
    kBluetoothSendError = -8,
    // The program was asked to end (SIGINT, SIGTERM): the request was not sent.
    kStopped = -9,
    // Checksum (HART) or CRC (Modbus) of the reply wrong.
    kChecksumWrong = -12,
    // HART command 0: preamble count outside 2..20.
    kBadPreambleCount = 7,
    // Service-kit line could not be opened, or the line number is unknown.
    kLineNotOpened = 8,
};
using enum Result;

constexpr int32_t Code(Result r) {
  if (r == kRefusalReply || r == kNoFrameStart) return static_cast<int32_t>(kReadFailure);
  return static_cast<int32_t>(r);
}
std::ostream& operator<<(std::ostream& os, Result r);

// What a receive delivered: a number of reply bytes, or the failure.
class [[nodiscard]] Received {
 public:
  // A failure; kOk stands for a receive of nothing at all (0 bytes).
  constexpr Received(Result failure) : result_(failure) {}  // NOLINT: a failure is a receive
  static constexpr Received Bytes(int count) { return Received(Result::kOk, count); }

  // A whole reply came: count() bytes were delivered.
  constexpr bool ok() const { return result_ == Result::kOk; }
  constexpr int count() const { return count_; }
  constexpr Result result() const { return result_; }
  // At least one byte came.
  constexpr bool any() const { return ok() && count_ > 0; }

  friend constexpr bool operator==(const Received&, const Received&) = default;

 private:
  constexpr Received(Result r, int count) : result_(r), count_(count) {}
  Result result_ = Result::kOk;
  int count_ = 0;
};
std::ostream& operator<<(std::ostream& os, const Received& r);

}  // namespace transport
