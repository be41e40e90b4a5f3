/*
 * Encodes Modbus requests and checks replies with the CRC-16, apart from any port.
 * EncodeModbusRequest picks function 0x42 or 0x46 from the 0x56 prefix and the armed flag passed
 * in, and AppendModbusCrc closes the frame. DecodeModbusReply checks a reply's CRC and copies its
 * data.
 */
#include "transport/modbus_frame.h"

#include <cstring>

#include "bytes/little_endian.h"
#include "transport/codes.h"

namespace transport {

uint16_t ModbusCrc16(const uint8_t* data, int len) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < len; ++i) {
    crc ^= data[i];
    // Reflected bitwise CRC: each byte enters at the low end, then eight right shifts follow, with
    // an exclusive-or of 0xA001 whenever a one bit falls out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

ModbusRequest EncodeModbusRequest(uint8_t slave, bool armed, const uint8_t* request, int len) {
  ModbusRequest r;
  len = len < 0 ? 0 : len;
  uint8_t function = kModbusServiceFunction;
  const uint8_t* data = request;
  int data_len = len;
  r.armed_after = armed;
  if (len >= 1 && request[0] == kForwardPrefixByte) {
    if (len == 1) {
      r.armed_after = true;
      return r;
    }
    function = kModbusForwardFunction;
    data = request + 1;
    data_len = len - 1;
    r.armed_after = false;
  } else if (armed) {
    function = kModbusForwardFunction;
    r.armed_after = false;
  }
  r.transmit = true;
  r.frame.reserve(static_cast<size_t>(data_len + kModbusHeader + kModbusCrcBytes));
  r.frame.push_back(slave);
  r.frame.push_back(function);
  // The count is the original len: for the request 56 01 02 the frame carries the data 01 02 under
  // a count of 3.
  r.frame.push_back(static_cast<uint8_t>(len));
  r.frame.insert(r.frame.end(), data, data + data_len);
  AppendModbusCrc(r.frame);
  return r;
}

void AppendModbusCrc(std::vector<uint8_t>& frame) {
  uint8_t crc[2];
  bytes::WriteU16(crc, ModbusCrc16(frame.data(), static_cast<int>(frame.size())));
  frame.insert(frame.end(), crc, crc + 2);
}

bool ModbusCrcMatches(const uint8_t* frame, int len) {
  if (len < kModbusCrcBytes) return false;
  return ModbusCrc16(frame, len - kModbusCrcBytes) == bytes::ReadU16(frame + len - kModbusCrcBytes);
}

Received DecodeModbusReply(const uint8_t* frame, int n, uint8_t* out) {
  int total = ModbusReplyLength(n);
  if (!ModbusCrcMatches(frame, total)) return kChecksumWrong;
  std::memcpy(out, frame + kModbusHeader, static_cast<size_t>(n));
  return Received::Bytes(n);
}

}  // namespace transport
