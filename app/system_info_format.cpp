/*
 * Turns raw device values into the texts and numbers the main window shows: day counts into
 * dd.mm.yyyy dates, version bytes into numbers, floats by a channel's decimals, option identifiers
 * into board names and four error bytes into hex. Every function stands alone and keeps no state,
 * and the printf-based ones print into a local buffer that is returned as a std::string.
 */
#include "app/system_info_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "device/memory_map.h"

namespace app {

std::string FormatDayDate(double days) {
  // 2958465 is 31 December 9999.
  if (!std::isfinite(days) || days < 0.0 || days >= 2958466.0) return "00.00.0000";
  // Days since 30 December 1899 to a civil date (proleptic Gregorian).
  long z = static_cast<long>(std::floor(days)) - 25569 + 719468;  // 25569: 1 January 1970
  // The subtraction makes the division round down for negative z. Traced for days 25569: z 719468,
  // era 4, doe 135080, yoe 369, doy 306, mp 10, which gives d 1, m 1 and y 1970.
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  // Months are counted from March here, so January and February belong to the following year.
  if (m <= 2) ++y;
  char text[64];
  std::snprintf(text, sizeof text, "%2.2ld.%2.2ld.%4.4ld", d, m, y);
  return text;
}

// For example, 45 gives 4.5 and 120 gives 1.2.
double HardwareVersion(uint8_t raw) {
  return raw < 100 ? raw / 10.0 : raw / 100.0;
}

std::string FormatByDecimals(float value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 5), static_cast<double>(value));
  return text;
}

std::string OptionBoardName(int device_type, uint16_t option_identifier) {
  // The same identifier can name a different board by model: kOptionModbus is "Modbus Module" for
  // these two types and "Analog Module with Modbus" for the rest.
  if (device_type == device::kDeviceTypeSecond || device_type == device::kDeviceTypeStructured) {
    switch (option_identifier) {
      case device::kOptionAnalog:
        return "Analog Module";
      case device::kOptionModbus:
        return "Modbus Module";
      case device::kOptionMBus:
        return "M-Bus Module";
      case device::kOptionAnalogPivot:
        return "Analog PIVOT Module";
      case device::kOptionModbusAnalogPivot:
        return "Modbus + Analog PIVOT Module";
      case device::kOptionMBusAnalogPivot:
        return "M-Bus + Analog PIVOT Module";
      default:
        return {};
    }
  }
  switch (option_identifier) {
    case device::kOptionAnalog:
      return "Analog Module";
    case device::kOptionModbus:
      return "Analog Module with Modbus";
    case device::kOptionMBus:
      return "Analog Module with M-Bus";
    case device::kOptionHart:
      return "Analog Module with Hart";
    case device::kOptionProfibus:
      return "Analog Module with Profibus";
    case device::kOptionEthernet:
      return "Analog Module with Ethernet";
    default:
      return {};
  }
}

std::string FormatErrorCode(const uint8_t code[4]) {
  char text[16];
  // Two uppercase hex digits per byte with spaces between make 11 characters, which fit in 16 with
  // the terminator; code must point to four readable bytes.
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", code[0], code[1], code[2], code[3]);
  return text;
}

}  // namespace app
