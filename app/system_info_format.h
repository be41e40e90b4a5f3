#pragma once
// How the main window writes the device information and the online values.
#include <string>

#include "device/device_info.h"

namespace app {

// "dd.mm.yyyy" of a date counted in days since 30 December 1899; "00.00.0000" for a value that is
// no date (not finite, before 30 December 1899 or after the year 9999).
std::string FormatDayDate(double days);
// Version bytes below 100 are tenths, from 100 on hundredths.
double HardwareVersion(uint8_t raw);
// "%.0f" to "%.5f" by the channel's decimals (clamped to 0 to 5).
std::string FormatByDecimals(float value, int decimals);
// The option board's name for the main model (type 4) or the other models; empty when the
// identifier names no board of that model.
std::string OptionBoardName(int device_type, uint16_t option_identifier);
std::string FormatErrorCode(const uint8_t code[4]);

}  // namespace app
