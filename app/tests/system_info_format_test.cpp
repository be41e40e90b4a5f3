/*
 * Pins the text and number formats used for system information: dates counted in days, hardware
 * versions, values with a chosen number of decimals, four-byte error codes, 16-byte device names
 * read in a code page, and option-board names looked up by model and code. Each case is a fixed
 * input with its expected output, so no window or device is needed.
 */
#include "app/system_info_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/device_name.h"
#include "platform/sensor_text.h"

namespace app {
namespace {

TEST(SystemInfoFormat, DatesCountDaysFromTheEndOf1899) {
  struct Case {
    double days;
    const char* text;
  };
  // Day 0 is 30.12.1899 and 1900 gets no 29 February, so day 61 is 1 March; a fraction of a day is
  // dropped, 2958465 is the last valid day, and anything negative, later, NaN or infinite prints
  // 00.00.0000.
  for (const Case& c :
       {Case{0.0, "30.12.1899"}, Case{1.0, "31.12.1899"}, Case{2.0, "01.01.1900"},
        Case{61.0, "01.03.1900"}, Case{45000.0, "15.03.2023"}, Case{45000.75, "15.03.2023"},
        Case{2958465.0, "31.12.9999"}, Case{-1.0, "00.00.0000"}, Case{2958466.0, "00.00.0000"},
        Case{std::nan(""), "00.00.0000"},
        Case{std::numeric_limits<double>::infinity(), "00.00.0000"}, Case{1e300, "00.00.0000"}}) {
    EXPECT_EQ(FormatDayDate(c.days), c.text) << c.days;
  }
}

TEST(SystemInfoFormat, VersionsDecimalsNamesAndCodes) {
  EXPECT_DOUBLE_EQ(HardwareVersion(12), 1.2);
  EXPECT_DOUBLE_EQ(HardwareVersion(99), 9.9);
  // HardwareVersion gives 1.2 for 120 as well as for 12.
  EXPECT_DOUBLE_EQ(HardwareVersion(120), 1.2);
  EXPECT_EQ(FormatByDecimals(21.456f, 0), "21");
  EXPECT_EQ(FormatByDecimals(21.456f, 1), "21.5");
  EXPECT_EQ(FormatByDecimals(21.456f, 5), "21.45600");
  EXPECT_EQ(FormatByDecimals(21.456f, 9), "21.45600");  // more than five reads as five
  // Decimal counts are clamped to the range 0 to 5.
  EXPECT_EQ(FormatByDecimals(21.456f, -3), "21");
  const uint8_t code[4] = {0x00, 0x1A, 0xFF, 0x05};
  // Each byte prints as two uppercase hex digits, separated by single spaces.
  EXPECT_EQ(FormatErrorCode(code), "00 1A FF 05");
}

TEST(SystemInfoFormat, DeviceNames) {
  using device::DeviceNameText;
  const std::string cp = platform::kDefaultCodePage;
  char name[16] = {'T', 'a', 'n', 'k'};
  EXPECT_EQ(DeviceNameText(name, cp), "Tank");
  char full[16];
  std::fill_n(full, 16, 'x');  // sixteen characters and no terminating zero
  EXPECT_EQ(DeviceNameText(full, cp), std::string(16, 'x'));
  char erased[16];
  std::fill_n(erased, 16, static_cast<char>(0xFF));
  // A name made only of 0xFF bytes counts as erased and is empty in both forms.
  EXPECT_EQ(DeviceNameText(erased, cp), "");
  EXPECT_EQ(device::DeviceNameBytes(erased), "");
  // Not erased: three 0xFF are a name, read in the code page like any other.
  char half[16] = {static_cast<char>(0xFF), static_cast<char>(0xFF), static_cast<char>(0xFF), 'A'};
  // DeviceNameText converts the bytes through the given code page, while DeviceNameBytes returns
  // them unchanged.
  EXPECT_EQ(DeviceNameText(half, cp),
            "\xC3\xBF\xC3\xBF\xC3\xBF"
            "A");
  EXPECT_EQ(device::DeviceNameBytes(half),
            "\xFF\xFF\xFF"
            "A");
  char western[16] = "K\xFChler";
  EXPECT_EQ(DeviceNameText(western, cp), "K\xC3\xBChler");
  char chinese[16] = "\xD6\xD0\xCE\xC4";
  EXPECT_EQ(DeviceNameText(chinese, "GB2312"), "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(SystemInfoFormat, OptionBoardNamesByModel) {
  // The same code gives different names on different models, and an unknown pair gives an empty
  // string.
  EXPECT_EQ(OptionBoardName(4, 0x8003), "Analog Module with Hart");
  EXPECT_EQ(OptionBoardName(4, 0x8006), "");
  EXPECT_EQ(OptionBoardName(5, 0x8001), "Modbus Module");
  EXPECT_EQ(OptionBoardName(5, 0x8003), "");  // the "Type:" field keeps its text then
  EXPECT_EQ(OptionBoardName(6, 0x8008), "M-Bus + Analog PIVOT Module");
  EXPECT_EQ(OptionBoardName(4, 0x1234), "");
}

}  // namespace
}  // namespace app
