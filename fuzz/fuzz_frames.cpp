// The frame decoders and checks on arbitrary bytes: the HART reply search and decode, the
// Modbus reply, the structured envelope and the service replies. Each works on a buffer of the
// size the transport gives it; none may read outside it or fail a sanitizer check.
#include <cstring>

#include "device/service_frames.h"
#include "device/structured_frames.h"
#include "fuzz/fuzz_input.h"
#include "transport/hart_frame.h"
#include "transport/modbus_frame.h"
#include "transport/transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t which = in.Byte();
  const uint8_t param = in.Byte();
  const std::vector<uint8_t> bytes = in.Rest();
  // The receive buffer as the transport hands it on: what arrived, zeros behind it.
  uint8_t buf[transport::kBufferSize + transport::kModbusEnvelope] = {};
  const int len = static_cast<int>(std::min(bytes.size(), sizeof buf));
  if (len > 0) std::memcpy(buf, bytes.data(), static_cast<size_t>(len));

  switch (which % 6) {
    case 0: {
      const int expected = param % (transport::kBufferSize + 1);
      transport::FindHartReplyStart(buf, transport::kBufferSize, expected,
                                    transport::kHartLongReplyDelimiter);
      transport::FindHartReplyStart(buf, transport::kBufferSize, expected,
                                    transport::kHartShortReplyDelimiter);
      break;
    }
    case 1: {
      transport::HartReply reply;
      const auto kind =
          param & 1 ? transport::HartFrameKind::kShort : transport::HartFrameKind::kLong;
      const int search_last = (param >> 1) % (transport::kBufferSize + 1);
      if (transport::DecodeHartReply(buf, len, kind, search_last, &reply) == transport::kOk) {
        // What the decoder vouches for must lie inside the bytes it was given.
        if (reply.data_offset < 0 || reply.data_len < 0 || reply.data_offset + reply.data_len > len)
          __builtin_trap();
      }
      break;
    }
    case 2: {
      const int n = param % (transport::kBufferSize + 1);
      uint8_t out[transport::kBufferSize];
      if (transport::ModbusReplyLength(n) <= static_cast<int>(sizeof buf))
        (void)transport::DecodeModbusReply(buf, n, out);
      break;
    }
    case 3:
      (void)device::CheckEnvelope(buf, len, param);
      break;
    case 4: {
      const int length = 1 + param % transport::kBufferSize;
      (void)device::CheckAcknowledge(buf);
      (void)device::CheckChecksummedReply(buf, length);
      break;
    }
    case 5: {
      // A forwarded reply's checksum sits at reply_data + 3, inside the 200-byte buffer.
      const int reply_data = param % (transport::kBufferSize - 3);
      (void)device::CheckForwardReply(buf, reply_data);
      break;
    }
  }
  return 0;
}
