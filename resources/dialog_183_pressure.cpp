/*
 * Lays out the pressure calibration dialog: measured, ambient and offset pressure edits in hPa,
 * with Calibrate, Remove Offset and Cancel buttons.
 */
#include "resources/dialogs.h"
#include "resources/pressure_ids.h"

namespace res {

const ui::DialogLayout& PressureDialog() {
  using namespace pressure;
  using ui::Kind;
  using ui::kStaticId;
  // Calibrate carries ui::kIdOk, while Remove Offset comes to the caller under its own
  // kRemoveOffset id. The three pressure edits have no flags. The buttons are 58 wide and 66
  // apart.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Pressure calibration",
      210,
      120,
      {
          {kStaticId, Kind::kStatic, "Wait until value is stable", {10, 8, 190, 8}},
          {kStaticId, Kind::kStatic, "Measured pressure:", {10, 26, 70, 8}},
          {kMeasuredPressure, Kind::kEdit, "", {84, 24, 70, 12}},
          {kStaticId, Kind::kStatic, "hpa", {158, 26, 20, 8}},
          {kStaticId, Kind::kStatic, "Ambient pressure:", {10, 44, 70, 8}},
          {kAmbientPressure, Kind::kEdit, "", {84, 42, 70, 12}},
          {kStaticId, Kind::kStatic, "hpa", {158, 44, 20, 8}},
          {kStaticId, Kind::kStatic, "Offset pressure:", {10, 62, 70, 8}},
          {kOffsetPressure, Kind::kEdit, "", {84, 60, 70, 12}},
          {kStaticId, Kind::kStatic, "hpa", {158, 62, 20, 8}},
          {ui::kIdOk, Kind::kDefPushButton, "Calibrate", {10, 96, 58, 14}},
          {kRemoveOffset, Kind::kPushButton, "Remove Offset", {76, 96, 58, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {142, 96, 58, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
