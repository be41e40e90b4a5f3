#pragma once
// The mode strings the program opens ports with, e.g. "COM3:1200,o,8,1".
#include <cstdint>
#include <string>

#include "platform/serial_port.h"

namespace transport {

// The text before the colon ("COM3"); the whole string when there is no colon.
std::string PortNameOfMode(const std::string& mode);
// Baud rate from the text after "COMn:" up to the next comma (at most seven characters): 600 to
// 115200 as written, anything else 300. Then parity letter (O/o odd, E/e even, else none), data
// bits ('8' gives 8, anything else 7) and stop bits ('2' gives 2, anything else 1), each two
// characters after the one before. Missing characters count as "anything else".
platform::SerialSettings ParseModeSettings(const std::string& mode);

// The baud rates a Modbus module offers (the rates of its baud-rate indexes 0 to 7).
inline constexpr int32_t kModbusBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The Modbus channel's parities as Properties lists them: even, odd, none with two stop bits,
// none with one.
inline constexpr int kModbusParityIndexes = 4;
// The Modbus mode string for a parity index; empty for an index outside 0 to 3.
std::string ModbusModeString(int port_index, int baud_rate, int parity_index);

}  // namespace transport
