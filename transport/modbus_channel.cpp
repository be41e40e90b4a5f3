// The Modbus channel: service requests inside functions 0x42 and 0x46 with CRC-16.
#include <cstring>

#include "transport/channel_io.h"
#include "transport/modbus_frame.h"
#include "transport/receive_parameters.h"

namespace transport::detail {

Result SendModbus(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  ModbusRequest req = EncodeModbusRequest(s.modbus_slave, s.modbus_0x46_armed, data, len);
  // The armed flag carries over to the next request; a lone 0x56 sets it and sends nothing, so the
  // call returns kOk with no frame written.
  s.modbus_0x46_armed = req.armed_after;
  if (!req.transmit) return kOk;
  RecordLastRequest(s, data, len);
  // The encoded frame is kept so that a repeat resends it unchanged; encoding it again would see
  // the armed flag already updated.
  std::memcpy(s.last_modbus_frame, req.frame.data(), req.frame.size());
  s.last_modbus_frame_len = static_cast<int32_t>(req.frame.size());
  WriteSerialFrame(t, s.last_modbus_frame, s.last_modbus_frame_len, true);
  return kOk;
}

Received ReceiveModbus(Transport& t, uint8_t* out, int n) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  const int expected = ModbusReplyLength(n);
  // A reply longer than the receive buffer cannot be collected, so it reports kNoReply at once.
  if (n < 0 || expected > kBufferSize) return kNoReply;
  constexpr ReceiveParameters p = kModbusReceive;
  static_assert(p.clear_buffer_first && p.on_repeat == OnRepeat::kStartAgain &&
                p.pumping == Pumping::kOnceAfterRepeat);
  std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
  const bool probe = s.modbus_probe_window_ms > 0;
  Countdown cd;
  StartReplyCountdown(t, cd, probe ? s.modbus_probe_window_ms : p.window_ms);
  int count = 0;
  // With a probe window set, that window is used first and the repeat counts as spent, so expiry
  // returns kNoReply without a resend.
  bool repeated = probe;
  for (;;) {
    if (!ReadWaitingBytes(t, &count)) return kReadFailure;
    // Only the byte count decides that the reply is complete; the CRC is checked after the loop.
    if (count >= expected) break;
    if (CountdownExpired(t.clock, cd)) {
      if (repeated) return kNoReply;
      repeated = true;
      t.clock.SleepMs(p.repeat_pause_ms);
      // The identical frame again, function code included.
      if (s.last_modbus_frame_len > 0)
        WriteSerialFrame(t, s.last_modbus_frame, s.last_modbus_frame_len, true);
      StartReplyCountdown(t, cd, p.repeat_window_ms);
      // Messages are dispatched only here, once after the repeat, and a quit ends the receive.
      if (PumpOne(t)) return kQuit;
      if (!s.port) return kPortNotOpen;
      std::memset(s.receive_buffer, 0, sizeof s.receive_buffer);
      count = 0;
      continue;
    }
    WaitForInput(t, cd, false);
  }
  return DecodeModbusReply(s.receive_buffer, n, out);
}

}  // namespace transport::detail
