// The serial port of the transport: open, close, modem lines, single bytes, the quiet-line wait,
// and the write and wait pieces the serial channels share.
#include <algorithm>
#include <cstring>

#include "transport/channel_io.h"
#include "transport/mode_string.h"
#include "transport/port_failure_text.h"

namespace transport {

namespace detail {

void RecordLastRequest(TransportState& s, const uint8_t* data, int len) {
  len = std::clamp(len, 0, kBufferSize);
  if (len > 0 && data != s.last_request)
    std::memmove(s.last_request, data, static_cast<size_t>(len));
  s.last_request_len = len;
}

void WriteSerialFrame(Transport& t, const uint8_t* frame, int len, bool discard_input) {
  t.clock.SleepMs(kSendPauseMs);
  auto& port = *t.state.port;
  NoteTraffic(t, TrafficRecord::Direction::kSent, frame, len);
  // The result of the write is not examined: a lost request shows as a missing reply.
  port.Write(frame, len);
  port.WaitSent();
  if (discard_input)
    port.DiscardInput();
  else
    port.DiscardOutput();
}

void StartReplyCountdown(Transport& t, Countdown& countdown, int32_t ms) {
  const int32_t margin = t.state.port ? t.state.port->TimeoutMarginMs() : 0;
  StartCountdown(t.clock, countdown, ms + margin);
}

void NoteTraffic(Transport& t, TrafficRecord::Direction d, const uint8_t* data, int len) {
  if (t.traffic && len > 0)
    t.traffic(
        TrafficRecord{d, t.state.mode, t.clock.TickMs(), std::vector<uint8_t>(data, data + len)});
}

bool ReadWaitingBytes(Transport& t, int* count) {
  auto& s = t.state;
  int waiting = s.port->BytesWaiting();
  if (waiting < 0) return false;
  if (s.port->TakeReopened()) {
    ++s.link_reopens;
    // The request of a write sequence may have reached the sensor over the old connection or
    // not: the sequence ends here, as on a lost link, and starts over from update mode if at all.
    if (s.write_sequence) return false;
  }
  s.input_hung_up = waiting == 0 && s.woke_readable;
  s.woke_readable = false;
  if (waiting == 0) return true;
  int room = kBufferSize - *count;
  if (room <= 0) {
    // A full buffer still takes the bytes off the port, or waiting for input would return at once
    // forever; what does not fit is dropped.
    uint8_t overflow[kBufferSize];
    int dropped = s.port->Read(overflow, std::min(waiting, kBufferSize));
    NoteTraffic(t, TrafficRecord::Direction::kReceived, overflow, dropped);
    return dropped >= 0;
  }
  int got = s.port->Read(s.receive_buffer + *count, std::min(waiting, room));
  if (got < 0) return false;
  NoteTraffic(t, TrafficRecord::Direction::kReceived, s.receive_buffer + *count, got);
  *count += got;
  return true;
}

void WaitForInput(Transport& t, const Countdown& countdown, bool pumping) {
  auto& s = t.state;
  int block = CountdownBlockMs(countdown);
  const int fd = s.port->Descriptor();
  // Where the pump can wait on the port too, one wait covers input, the countdown and the
  // window's messages. A port that woke as readable but had nothing to read has hung up; the
  // port's own wait sits that out instead of waking at once again and again.
  if (pumping && fd >= 0 && !s.input_hung_up) {
    platform::WaitResult r = t.pump.WaitForEvent(fd, block);
    if (r != platform::WaitResult::kUnsupported) {
      s.woke_readable = r == platform::WaitResult::kReadable;
      return;
    }
  }
  if (pumping) block = std::min(block, t.pump.MaxBlockMs());
  s.port->WaitReadable(block);
}

bool PumpOne(Transport& t) {
  if (t.abandoned) return true;
  const bool quit = t.pump.DispatchOne() == platform::PumpResult::kQuit;
  // The message just handled may have been the user's cancel.
  return quit || t.abandoned;
}

}  // namespace detail

Result OpenComPort(Transport& t, const std::string& mode) {
  auto& s = t.state;
  s.last_request_len = 0;
  // Only one serial port is open at a time; a port left open would stay locked for the run.
  ReleaseComPort(t);
  const std::string name = PortNameOfMode(mode);
  platform::OpenError why;
  auto port = t.serial.Open(name, why);
  if (!port) {
    // The caller's own message follows; this one says what stands in the way, where it is known.
    if (!PortOpenFailureText(name, why).empty())
      Tell(t, {Notice::Kind::kPortOpenFailed, name, why});
    return kPortNotOpen;
  }
  port->DiscardOutput();
  port->DiscardInput();
  // What a pseudo-terminal cannot take (parity, 7 data bits, modem lines) is skipped.
  port->Configure(ParseModeSettings(mode));
  port->SetDtr(false);
  port->SetRts(true);
  // Configuring may let bytes through that were queued before: none of them belong to us.
  port->DiscardInput();
  s.port = std::move(port);
  s.woke_readable = false;
  s.input_hung_up = false;
  SetModemLine(t, ModemLineFunction::kClearDtr);
  return kOk;
}

Result CloseComPort(Transport& t) {
  if (!t.state.port) {
    Tell(t, {Notice::Kind::kCloseWithoutPort});
    return kCloseNotOpen;
  }
  ReleaseComPort(t);
  return kOk;
}

void ReleaseComPort(Transport& t) {
  auto& port = t.state.port;
  if (port) {
    port->DiscardOutput();
    port->DiscardInput();
    port.reset();
  }
}

void SetModemLine(Transport& t, ModemLineFunction function) {
  auto& port = t.state.port;
  if (!port) return;
  if (t.state.line_override) {
    port->SetDtr(false);
    port->SetRts(false);
    return;
  }
  switch (function) {
    case ModemLineFunction::kSetDtr:
      port->SetDtr(true);
      break;
    case ModemLineFunction::kClearDtr:
      port->SetDtr(false);
      break;
    case ModemLineFunction::kSetRts:
      port->SetRts(true);
      break;
    case ModemLineFunction::kClearRts:
      port->SetRts(false);
      break;
  }
}

int ReadInputByte(Transport& t, uint8_t* out) {
  auto& port = t.state.port;
  if (!port || port->BytesWaiting() <= 0) return 0;
  return port->Read(out, 1) == 1 ? 1 : 0;
}

bool ListenForInput(Transport& t, int ms, const std::function<void(uint8_t)>& on_byte) {
  auto& s = t.state;
  Countdown cd;
  StartCountdown(t.clock, cd, ms);
  while (!CountdownExpired(t.clock, cd)) {
    uint8_t byte = 0;
    if (ReadInputByte(t, &byte) == 1) {
      on_byte(byte);
      continue;
    }
    // Woken as readable with nothing to read: the line has hung up, and the port's own wait sits
    // that out instead of waking at once again and again.
    s.input_hung_up = s.woke_readable;
    s.woke_readable = false;
    if (detail::PumpOne(t)) return false;
    if (s.port) {
      detail::WaitForInput(t, cd, true);
      continue;
    }
    const int block = CountdownBlockMs(cd);
    if (t.pump.WaitForEvent(-1, block) == platform::WaitResult::kUnsupported)
      t.clock.SleepMs(static_cast<uint32_t>(std::min(block, t.pump.MaxBlockMs())));
  }
  return true;
}

void DrainInput(Transport& t) {
  constexpr int kFirstByteMs = 1300;
  constexpr int kQuietMs = 100;
  auto& s = t.state;
  const uint32_t start = t.clock.TickMs();
  uint8_t scratch[kBufferSize];
  // Takes everything waiting; the count read, or -1 when the port failed or is not open.
  auto drain_waiting = [&]() {
    if (!s.port) return -1;
    int total = 0;
    for (;;) {
      int waiting = s.port->BytesWaiting();
      if (waiting <= 0) return waiting < 0 ? -1 : total;
      int got = s.port->Read(scratch, std::min(waiting, kBufferSize));
      if (got <= 0) return got < 0 ? -1 : total;
      total += got;
    }
  };
  drain_waiting();
  Countdown cd;
  StartCountdown(t.clock, cd, kFirstByteMs);
  for (;;) {
    int got = drain_waiting();
    // A port that fails to read cannot become quiet: give up rather than wait on it.
    if (got < 0 && s.port) return;
    if (got > 0) StartCountdown(t.clock, cd, kQuietMs);
    if (CountdownExpired(t.clock, cd)) return;
    int elapsed = static_cast<int>(t.clock.TickMs() - start);
    if (elapsed >= kDrainMaxMs) return;
    int block = std::min(CountdownBlockMs(cd), kDrainMaxMs - elapsed);
    if (s.port)
      s.port->WaitReadable(block);
    else
      t.clock.SleepMs(static_cast<uint32_t>(block));
  }
}

}  // namespace transport
