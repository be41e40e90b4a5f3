/*
 * Lays out the communication properties dialog. At the top are four channel radio buttons, a
 * prefix count, and a device list with a Search button. Below them a parameters block covers port,
 * serial device, baud rate, slave address, parity and transmission mode.
 */
#include "resources/dialogs.h"
#include "resources/properties_ids.h"

namespace res {

const ui::DialogLayout& PropertiesDialog() {
  using namespace properties;
  using ui::Kind;
  using ui::kStaticId;
  // Only the channel buttons and the prefix count start enabled. The device list, Search and every
  // parameter control carry kOff until run-time code turns them on.
  constexpr uint32_t kOff = ui::kDisabled;
  // Service kit opens the single radio set. The Device caption and the empty margin label have ids
  // of their own, unlike the other labels, so their text can be set later.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Communication properties",
      360,
      232,
      {
          {kStaticId, Kind::kGroupBox, "Channel", {7, 5, 346, 30}},
          {kServiceKit, Kind::kRadioButton, "Service kit", {14, 17, 55, 10}, ui::kGroupStart},
          {kBluetooth, Kind::kRadioButton, "Bluetooth", {72, 17, 55, 10}},
          {kHart, Kind::kRadioButton, "Hart", {130, 17, 45, 10}},
          {kModbus, Kind::kRadioButton, "Modbus", {180, 17, 55, 10}},

          {kStaticId, Kind::kStatic, "No of prefix", {14, 45, 70, 8}},
          {kPreambles, Kind::kEdit, "", {90, 43, 40, 12}, ui::kDigitsOnly, 4},
          {kResultCaption, Kind::kStatic, "Device", {14, 62, 70, 8}},
          {kResult, Kind::kDropList, "", {90, 60, 202, 60}, kOff},
          {kSearch, Kind::kPushButton, "Search", {297, 59, 49, 14}, kOff},

          {kStaticId, Kind::kGroupBox, "Parameters", {7, 80, 346, 124}},
          {kStaticId, Kind::kStatic, "Port", {14, 94, 70, 8}},
          {kPort, Kind::kDropList, "", {90, 92, 100, 80}, kOff},
          {kNetworkPort, Kind::kPushButton, "Network port...", {196, 91, 64, 14}, kOff},
          {kMargin, Kind::kStatic, "", {266, 94, 84, 8}},
          {kStaticId, Kind::kStatic, "Serial device", {14, 112, 70, 8}},
          {kPortDevice, Kind::kDropList, "", {90, 110, 256, 80}, kOff},
          {kStaticId, Kind::kStatic, "Baudrate", {14, 130, 70, 8}},
          {kBaudrate, Kind::kDropList, "", {90, 128, 100, 80}, kOff},
          {kStaticId, Kind::kStatic, "Slave address", {14, 148, 70, 8}},
          {kSlaveAddress, Kind::kEdit, "", {90, 146, 40, 12}, kOff | ui::kDigitsOnly, 3},
          {kStaticId, Kind::kStatic, "Parity", {14, 166, 70, 8}},
          {kParity, Kind::kDropList, "", {90, 164, 100, 60}, kOff},
          {kStaticId, Kind::kStatic, "Transmission mode", {14, 184, 74, 8}},
          {kTransmissionMode, Kind::kDropList, "", {90, 182, 100, 40}, kOff},

          {ui::kIdOk, Kind::kDefPushButton, "OK", {246, 211, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {303, 211, 50, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
