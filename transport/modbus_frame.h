#pragma once
// Modbus RTU frames apart from any I/O: the service request inside function 0x42 or 0x46, the
// forward rule for requests that begin with 0x56, the CRC-16 and the reply check.
#include <cstdint>
#include <vector>

#include "transport/codes.h"

namespace transport {

inline constexpr uint8_t kModbusServiceFunction = 0x42;
inline constexpr uint8_t kModbusForwardFunction = 0x46;
inline constexpr uint8_t kForwardPrefixByte = 0x56;
// Address, function and byte count ahead of the data; CRC behind it.
inline constexpr int kModbusHeader = 3;
inline constexpr int kModbusCrcBytes = 2;

// CRC-16 of Modbus RTU: reflected polynomial 0xA001, start 0xFFFF, no final exclusive-or;
// transmitted low byte first.
uint16_t ModbusCrc16(const uint8_t* data, int len);
// Appends the CRC of everything in `frame`, low byte first.
void AppendModbusCrc(std::vector<uint8_t>& frame);
// True when the last two of `len` bytes are the CRC of the bytes before them.
bool ModbusCrcMatches(const uint8_t* frame, int len);

struct ModbusRequest {
  bool transmit = false;  // false: a lone 0x56 only arms the next request
  bool armed_after = false;
  std::vector<uint8_t> frame;
};

// A request beginning with 0x56 goes with function 0x46 without that byte, its count still
// counting it; a lone 0x56 sends nothing and makes the next request go with 0x46 whole.
ModbusRequest EncodeModbusRequest(uint8_t slave, bool armed, const uint8_t* request, int len);

// Length of a reply frame carrying n service-reply bytes.
inline int ModbusReplyLength(int n) {
  return n + kModbusHeader + kModbusCrcBytes;
}

// Checks the CRC of a complete reply frame of ModbusReplyLength(n) bytes (address and function
// are not checked) and copies the n data bytes. n bytes, or kChecksumWrong.
Received DecodeModbusReply(const uint8_t* frame, int n, uint8_t* out);

}  // namespace transport
