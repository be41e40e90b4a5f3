#pragma once
// How each channel waits for a reply, side by side: every channel (service kit, HART, Modbus,
// Bluetooth) runs the one receive loop (receive_loop.h) that these parameters drive; Bluetooth
// reads its socket instead of a port and, before the loop, reconnects when the sensor is silent.
#include <cstdint>

namespace transport::detail {

// What happens to the bytes received so far when the window ends and the request goes out again.
enum class OnRepeat : uint8_t {
  kKeepBytes,   // a late reply to the first request is joined by the rest
  kStartAgain,  // the repeat's reply is collected from the first byte on
};

// When the window's messages are dispatched while a reply is awaited.
enum class Pumping : uint8_t {
  kWhileWaiting,     // one message between any two waits
  kOnceAfterRepeat,  // only once, right after the repeat went out
};

struct ReceiveParameters {
  int window_ms;             // from the start of the receive until the repeat
  int repeat_window_ms;      // from the repeat until kNoReply
  uint32_t repeat_pause_ms;  // between the end of the window and the repeat
  bool clear_buffer_first;   // the receive buffer is zeroed before the first byte is read
  OnRepeat on_repeat;
  Pumping pumping;
};

inline constexpr ReceiveParameters kServiceKitReceive{
    500, 500, 120, false, OnRepeat::kKeepBytes, Pumping::kWhileWaiting};
inline constexpr ReceiveParameters kModbusReceive{
    500, 500, 1000, true, OnRepeat::kStartAgain, Pumping::kOnceAfterRepeat};
// A service reply inside a command-128 long frame.
inline constexpr ReceiveParameters kHartLongReceive{
    500, 500, 120, true, OnRepeat::kStartAgain, Pumping::kWhileWaiting};
// The command-0 short frame (the receive starts with the pause before a transmission).
inline constexpr ReceiveParameters kHartShortReceive{
    800, 800, 120, true, OnRepeat::kStartAgain, Pumping::kWhileWaiting};
// Once the socket has become readable (the first byte is awaited up to kBluetoothFirstByteMs,
// the silence after that is answered by reconnecting).
inline constexpr ReceiveParameters kBluetoothReceive{
    200, 500, 100, true, OnRepeat::kStartAgain, Pumping::kWhileWaiting};
inline constexpr int kBluetoothFirstByteMs = 1000;

}  // namespace transport::detail
