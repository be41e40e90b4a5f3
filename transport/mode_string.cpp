/*
 * Turns mode strings into a port name and serial settings, and builds the Modbus mode strings. The
 * three functions share no state. ParseModeSettings reads the baud text from a fixed column. It
 * then reads parity, data bits and stop bits at every second character after the comma that ends
 * the baud text.
 */
#include "transport/mode_string.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace transport {

namespace {

constexpr std::array<int, 9> kModeBaudRates = {600,   1200,  2400,  4800,  9600,
                                               19200, 38400, 57600, 115200};
constexpr size_t kBaudTextStart = 5;  // after "COMn:"
constexpr size_t kBaudTextMax = 7;

// Gives '\0' past the end, so a short mode string falls to the defaults instead of reading out of
// range.
char At(const std::string& s, size_t i) {
  return i < s.size() ? s[i] : '\0';
}

}  // namespace

std::string PortNameOfMode(const std::string& mode) {
  return mode.substr(0, mode.find(':'));
}

platform::SerialSettings ParseModeSettings(const std::string& mode) {
  platform::SerialSettings st;
  size_t end = kBaudTextStart;
  while (end < mode.size() && end < kBaudTextStart + kBaudTextMax && mode[end] != ',') ++end;
  std::string_view baud_text;
  if (kBaudTextStart < mode.size())
    baud_text = std::string_view(mode).substr(kBaudTextStart, end - kBaudTextStart);
  st.baud = 300;
  for (int rate : kModeBaudRates)
    if (baud_text == std::to_string(rate)) st.baud = rate;
  size_t parity_at = end + 1;
  char p = At(mode, parity_at);
  st.parity = (p == 'O' || p == 'o')   ? platform::Parity::kOdd
              : (p == 'E' || p == 'e') ? platform::Parity::kEven
                                       : platform::Parity::kNone;
  st.data_bits = At(mode, parity_at + 2) == '8' ? 8 : 7;
  st.stop_bits = At(mode, parity_at + 4) == '2' ? 2 : 1;
  return st;
}

std::string ModbusModeString(int port_index, int baud_rate, int parity_index) {
  static constexpr const char* kFormats[] = {"COM%d:%d,E,8,1", "COM%d:%d,O,8,1", "COM%d:%d,N,8,2",
                                             "COM%d:%d,N,8,1"};
  // This check keeps the kFormats lookup in bounds.
  if (parity_index < 0 || parity_index >= kModbusParityIndexes) return {};
  char mode[48];
  // Port index 2, 9600 baud and parity index 1 give "COM3:9600,O,8,1".
  std::snprintf(mode, sizeof mode, kFormats[parity_index], port_index + 1, baud_rate);
  return mode;
}

}  // namespace transport
