// The Modbus channel: service requests inside functions 0x42 and 0x46 with CRC-16.
#include <cstring>

#include "transport/channel_io.h"
#include "transport/modbus_frame.h"
#include "transport/receive_loop.h"

namespace transport::detail {

Result SendModbus(Transport& t, const uint8_t* data, int len) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  ModbusRequest req = EncodeModbusRequest(s.modbus_slave, s.modbus_0x46_armed, data, len);
  s.modbus_0x46_armed = req.armed_after;
  if (!req.transmit) return kOk;
  RecordLastRequest(s, data, len);
  std::memcpy(s.last_modbus_frame, req.frame.data(), req.frame.size());
  s.last_modbus_frame_len = static_cast<int32_t>(req.frame.size());
  WriteSerialFrame(t, s.last_modbus_frame, s.last_modbus_frame_len, true);
  return kOk;
}

Received ReceiveModbus(Transport& t, uint8_t* out, int n) {
  auto& s = t.state;
  if (!s.port) return kPortNotOpen;
  const int expected = ModbusReplyLength(n);
  if (n < 0 || expected > kBufferSize) return kNoReply;
  const ReceiveParameters& p = kModbusReceive;
  // A probe waits its own window and does not repeat.
  const bool probe = s.modbus_probe_window_ms > 0;
  const Result r = CollectReply(
      t, p, probe ? s.modbus_probe_window_ms : p.window_ms, !probe,
      [expected](int count) { return count >= expected; },
      [&t, &s] {
        // The identical frame again, function code included.
        if (s.last_modbus_frame_len > 0)
          WriteSerialFrame(t, s.last_modbus_frame, s.last_modbus_frame_len, true);
      });
  if (r != kOk) return r;
  return DecodeModbusReply(s.receive_buffer, n, out);
}

}  // namespace transport::detail
