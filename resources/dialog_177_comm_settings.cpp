/*
 * Lays out the communication settings dialog. The Modbus module column on the left holds nine
 * labelled settings, five slave information boxes and five status boxes. The Hart module column on
 * the right holds eleven labelled values. Every value control starts disabled through the local
 * flag constants, and a shared row helper keeps each label in line with its field.
 */
#include "resources/comm_settings_ids.h"
#include "resources/dialogs.h"

namespace res {

// Both columns use the same row spacing, so row(i) puts the Modbus and Hart entries with the same
// index on matching lines.
const ui::DialogLayout& CommSettingsDialog() {
  using namespace comm_settings;
  using ui::Kind;
  using ui::kStaticId;
  // The dialog enables what the fitted module and the channel let the user change.
  constexpr uint32_t kOff = ui::kDisabled;
  // The numeric Modbus fields start disabled like the rest and also carry ui::kDigitsOnly. These
  // are the slave address, response timeout, response delay and both interframe spacings.
  constexpr uint32_t kNumber = ui::kDisabled | ui::kDigitsOnly;
  // Labels sit 7 units inside their group box: 14 against 7, and 247 against 240. A Modbus field
  // ends at 128 + 96 = 224, inside its box edge at 232. A Hart field ends at 370 + 86 = 456,
  // inside the edge at 463.
  constexpr int kLabelX = 14, kFieldX = 128, kHartLabelX = 247, kHartFieldX = 370;
  // The top of row i steps by 17: row(0) is 18, row(8) is 154 and row(10) is 188. Labels use
  // row(i) + 2 to line up with the 12-high fields. The two-line revision label starts at row(5) -
  // 2 = 101 and is 16 high. A row(11) field would end at 217, past the Hart box edge at 5 + 201 =
  // 206.
  auto row = [](int i) { return 18 + i * 17; };
  // Slave information and Modbus status each hold five boxes, spaced 43 units apart starting at x
  // 14. They are indexed 0 to 4 in their id arrays.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Communication Settings",
      470,
      264,
      {
          {kStaticId, Kind::kGroupBox, "Modbus module", {7, 5, 225, 167}},
          {kStaticId, Kind::kStatic, "Slave address", {kLabelX, row(0) + 2, 110, 8}},
          {kSlaveAddress, Kind::kEdit, "", {kFieldX, row(0), 96, 12}, kNumber, 3},
          {kStaticId, Kind::kStatic, "Baudrate(Dword)", {kLabelX, row(1) + 2, 110, 8}},
          {kBaudRate, Kind::kDropList, "", {kFieldX, row(1), 96, 100}, kOff},
          {kStaticId, Kind::kStatic, "Baudrate index", {kLabelX, row(2) + 2, 110, 8}},
          {kBaudRateIndex, Kind::kDropList, "", {kFieldX, row(2), 96, 100}, kOff},
          {kStaticId, Kind::kStatic, "Parity/framing", {kLabelX, row(3) + 2, 110, 8}},
          {kParity, Kind::kDropList, "", {kFieldX, row(3), 96, 60}, kOff},
          {kStaticId, Kind::kStatic, "Response timeout(0.1sec)", {kLabelX, row(4) + 2, 110, 8}},
          {kResponseTimeout, Kind::kEdit, "", {kFieldX, row(4), 96, 12}, kNumber, 5},
          {kStaticId, Kind::kStatic, "Response delay(1ms)", {kLabelX, row(5) + 2, 110, 8}},
          {kResponseDelay, Kind::kEdit, "", {kFieldX, row(5), 96, 12}, kNumber, 5},
          {kStaticId, Kind::kStatic, "interframe spacing(us)", {kLabelX, row(6) + 2, 110, 8}},
          {kSpacingMicroseconds, Kind::kEdit, "", {kFieldX, row(6), 96, 12}, kNumber, 10},
          {kStaticId, Kind::kStatic, "interframe spacing(0.5char)", {kLabelX, row(7) + 2, 110, 8}},
          {kSpacingHalfChars, Kind::kEdit, "", {kFieldX, row(7), 96, 12}, kNumber, 5},
          {kStaticId, Kind::kStatic, "Transmission mode", {kLabelX, row(8) + 2, 110, 8}},
          {kTransmissionMode, Kind::kDropList, "", {kFieldX, row(8), 96, 40}, kOff},

          {kStaticId, Kind::kGroupBox, "Slave information", {7, 176, 225, 38}},
          {kSlaveInfo[0], Kind::kEdit, "", {14, 192, 40, 12}, kOff},
          {kSlaveInfo[1], Kind::kEdit, "", {57, 192, 40, 12}, kOff},
          {kSlaveInfo[2], Kind::kEdit, "", {100, 192, 40, 12}, kOff},
          {kSlaveInfo[3], Kind::kEdit, "", {143, 192, 40, 12}, kOff},
          {kSlaveInfo[4], Kind::kEdit, "", {186, 192, 40, 12}, kOff},
          {kStaticId, Kind::kGroupBox, "Modbus status", {7, 218, 225, 38}},
          {kModbusStatus[0], Kind::kEdit, "", {14, 234, 40, 12}, kOff},
          {kModbusStatus[1], Kind::kEdit, "", {57, 234, 40, 12}, kOff},
          {kModbusStatus[2], Kind::kEdit, "", {100, 234, 40, 12}, kOff},
          {kModbusStatus[3], Kind::kEdit, "", {143, 234, 40, 12}, kOff},
          {kModbusStatus[4], Kind::kEdit, "", {186, 234, 40, 12}, kOff},

          {kStaticId, Kind::kGroupBox, "Hart module", {240, 5, 223, 201}},
          {kStaticId, Kind::kStatic, "Fixed value", {kHartLabelX, row(0) + 2, 120, 8}},
          {kFixedValue, Kind::kEdit, "", {kHartFieldX, row(0), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Manufacture ID", {kHartLabelX, row(1) + 2, 120, 8}},
          {kManufacturerId, Kind::kEdit, "", {kHartFieldX, row(1), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Device type ID", {kHartLabelX, row(2) + 2, 120, 8}},
          {kDeviceTypeId, Kind::kEdit, "", {kHartFieldX, row(2), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Number of preambles", {kHartLabelX, row(3) + 2, 120, 8}},
          {kPreambles, Kind::kDropList, "", {kHartFieldX, row(3), 86, 120}, kOff},
          {kStaticId,
           Kind::kStatic,
           "Universal commands rev.no.",
           {kHartLabelX, row(4) + 2, 120, 8}},
          {kUniversalRevision, Kind::kEdit, "", {kHartFieldX, row(4), 86, 12}, kOff},
          {kStaticId,
           Kind::kStatic,
           "Device-specific commands revision number",
           {kHartLabelX, row(5) - 2, 120, 16},
           ui::kMultiLine},
          {kDeviceRevision, Kind::kEdit, "", {kHartFieldX, row(5), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Software version", {kHartLabelX, row(6) + 2, 120, 8}},
          {kSoftwareVersion, Kind::kEdit, "", {kHartFieldX, row(6), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Hardware version", {kHartLabelX, row(7) + 2, 120, 8}},
          {kHardwareVersion, Kind::kEdit, "", {kHartFieldX, row(7), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Additional device", {kHartLabelX, row(8) + 2, 120, 8}},
          {kAdditionalDevice, Kind::kEdit, "", {kHartFieldX, row(8), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Device ID", {kHartLabelX, row(9) + 2, 120, 8}},
          {kDeviceId, Kind::kEdit, "", {kHartFieldX, row(9), 86, 12}, kOff},
          {kStaticId, Kind::kStatic, "Polling Address", {kHartLabelX, row(10) + 2, 120, 8}},
          {kPollingAddress, Kind::kDropList, "", {kHartFieldX, row(10), 86, 120}, kOff},

          {ui::kIdOk, Kind::kDefPushButton, "OK", {355, 242, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {412, 242, 50, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
