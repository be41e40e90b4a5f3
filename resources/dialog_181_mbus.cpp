/*
 * Lays out the M-Bus settings dialog in label, field and hint columns over nine rows. A Load Last
 * Config button sits beside OK and Cancel.
 */
#include "resources/dialogs.h"
#include "resources/mbus_ids.h"

namespace res {

const ui::DialogLayout& MBusSettingsDialog() {
  using namespace mbus;
  using ui::Kind;
  using ui::kStaticId;
  // Unlike the communication settings dialog, the numeric fields here start enabled; the flag only
  // restricts typing to digits. The manufacturer code edit takes flags 0, so its hex text is not
  // refused.
  constexpr uint32_t kNumber = ui::kDigitsOnly;
  // Fields are 84 wide, so a field ends at 184 and the hint column at 190 does not overlap it.
  constexpr int kLabelX = 10, kFieldX = 100, kHintX = 190;
  // Rows step by 18 from 10: row(0) is 10 and row(8) is 154. The last field therefore ends at 166,
  // clear of the buttons at 178.
  auto row = [](int i) { return 10 + i * 18; };
  // The range hints are plain static text; nothing in this table checks a value against them.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "M-Bus Settings",
      320,
      200,
      {
          {kStaticId, Kind::kStatic, "Primary Address", {kLabelX, row(0) + 2, 86, 8}},
          {kPrimaryAddress, Kind::kEdit, "", {kFieldX, row(0), 84, 12}, kNumber, 3},
          {kStaticId, Kind::kStatic, "(Range: 0...250)", {kHintX, row(0) + 2, 120, 8}},
          {kStaticId, Kind::kStatic, "Secondary Address", {kLabelX, row(1) + 2, 86, 8}},
          {kSecondaryAddress, Kind::kEdit, "", {kFieldX, row(1), 84, 12}, kNumber, 11},
          {kStaticId, Kind::kStatic, "(Serial number )", {kHintX, row(1) + 2, 120, 8}},
          {kStaticId, Kind::kStatic, "Manufacture Code", {kLabelX, row(2) + 2, 86, 8}},
          {kManufacturerCode, Kind::kEdit, "", {kFieldX, row(2), 84, 12}, 0, 10},
          {kStaticId,
           Kind::kStatic,
           "(4 byte in Hex, Default:0x15C4)",
           {kHintX, row(2) + 2, 125, 8}},
          {kStaticId, Kind::kStatic, "Mbus Version", {kLabelX, row(3) + 2, 86, 8}},
          {kVersion, Kind::kEdit, "", {kFieldX, row(3), 84, 12}, kNumber, 3},
          {kStaticId, Kind::kStatic, "(Range: 0...255, Default:1)", {kHintX, row(3) + 2, 125, 8}},
          {kStaticId, Kind::kStatic, "Baudrate", {kLabelX, row(4) + 2, 86, 8}},
          {kBaudRate, Kind::kDropList, "", {kFieldX, row(4), 84, 80}},
          {kStaticId, Kind::kStatic, "Fabrication Number", {kLabelX, row(5) + 2, 86, 8}},
          {kFabricationNumber, Kind::kEdit, "", {kFieldX, row(5), 84, 12}, kNumber, 10},
          {kStaticId, Kind::kStatic, "Response Delay(ms)", {kLabelX, row(6) + 2, 86, 8}},
          {kResponseDelay, Kind::kEdit, "", {kFieldX, row(6), 84, 12}, kNumber, 5},
          {kStaticId, Kind::kStatic, "(Range: 0...65535)", {kHintX, row(6) + 2, 120, 8}},
          {kStaticId, Kind::kStatic, "Response Timeout(ms)", {kLabelX, row(7) + 2, 86, 8}},
          {kResponseTimeout, Kind::kEdit, "", {kFieldX, row(7), 84, 12}, kNumber, 5},
          {kStaticId, Kind::kStatic, "(Range: 0...65535)", {kHintX, row(7) + 2, 120, 8}},
          {kStaticId, Kind::kStatic, "Receive Timeout(ms)", {kLabelX, row(8) + 2, 86, 8}},
          {kReceiveTimeout, Kind::kEdit, "", {kFieldX, row(8), 84, 12}, kNumber, 5},
          {kStaticId, Kind::kStatic, "(Range: 0...65535)", {kHintX, row(8) + 2, 120, 8}},

          {kLoadLastConfig, Kind::kPushButton, "Load Last Config", {kLabelX, 178, 80, 14}},
          {ui::kIdOk, Kind::kDefPushButton, "OK", {206, 178, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {262, 178, 50, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
