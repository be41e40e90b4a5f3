#pragma once
// Pieces the channels of the transport share; not for use outside transport/.
#include <cstdint>

#include "transport/countdown.h"
#include "transport/transport.h"

namespace transport::detail {

// Pause before every transmission, and the pause of the line switching.
inline constexpr uint32_t kSendPauseMs = 10;

// Keeps what a send was asked to send (cut to the buffer); the source may be the record itself.
void RecordLastRequest(TransportState& s, const uint8_t* data, int len);
// Pause, write, wait until the output queue is empty, then discard the receive queue (or, for
// raw HART frames, the transmit queue). The port must be open.
void WriteSerialFrame(Transport& t, const uint8_t* frame, int len, bool discard_input);
// Appends what is waiting on the port to the receive buffer behind `*count`, as far as it has
// room. False on a read failure of the port.
bool ReadWaitingBytes(Transport& t, int* count);
// Blocks on the open port until input comes, at most until the countdown can have expired and,
// when `pumping`, at most as long as the message pump allows.
void WaitForInput(Transport& t, const Countdown& countdown, bool pumping);
// Starts the countdown of a reply window: `ms` as the channel gives it, plus the time-out margin of
// the port in use (0 on a local line; a network port's round trip). The pause before a
// transmission and the pause before a repeat are not reply windows and stay as they are.
void StartReplyCountdown(Transport& t, Countdown& countdown, int32_t ms);
// Hands a chunk to the traffic hook, if one is set.
void NoteTraffic(Transport& t, TrafficRecord::Direction d, const uint8_t* data, int len);
// Dispatches at most one pending message; true when it was a quit.
bool PumpOne(Transport& t);

Result SendServiceKit(Transport& t, const uint8_t* data, int len);
Received ReceiveServiceKit(Transport& t, uint8_t* out, int n);
Result SendHart(Transport& t, const uint8_t* data, int len);
Received ReceiveHart(Transport& t, uint8_t* out, int n);
Result SendModbus(Transport& t, const uint8_t* data, int len);
Received ReceiveModbus(Transport& t, uint8_t* out, int n);
Result SendBluetooth(Transport& t, const uint8_t* data, int len);
Received ReceiveBluetooth(Transport& t, uint8_t* out, int n);

}  // namespace transport::detail
