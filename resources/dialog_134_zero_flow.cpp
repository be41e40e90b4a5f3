/*
 * Lays out the zero point calibration dialog: the sensor output and the user zero point in mV, a
 * progress bar, and Calibrate and Cancel buttons.
 */
#include "resources/dialogs.h"
#include "resources/zero_flow_ids.h"

namespace res {

const ui::DialogLayout& ZeroFlowDialog() {
  using namespace zero_flow;
  using ui::Kind;
  using ui::kStaticId;
  // Both value edits are read-only. Calibrate carries ui::kIdOk. The mV labels have ids of their
  // own, unlike kStaticId labels, so they can be addressed.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Zero point calibration",
      200,
      110,
      {
          {kStaticId, Kind::kStatic, "Sensor output:", {10, 14, 60, 8}},
          {kSensorOutput, Kind::kEdit, "", {74, 12, 80, 12}, ui::kReadOnly},
          {kSensorOutputUnit, Kind::kStatic, "mV", {158, 14, 20, 8}},
          {kStaticId, Kind::kStatic, "User zero point:", {10, 34, 60, 8}},
          {kUserZeroPoint, Kind::kEdit, "", {74, 32, 80, 12}, ui::kReadOnly},
          {kUserZeroPointUnit, Kind::kStatic, "mV", {158, 34, 20, 8}},
          {kProgress, Kind::kProgress, "", {10, 56, 180, 12}},
          {ui::kIdOk, Kind::kDefPushButton, "Calibrate", {84, 86, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {140, 86, 50, 14}},
      }};
  // Built once and shared.
  return kLayout;
}

}  // namespace res
