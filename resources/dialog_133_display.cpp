/*
 * Lays out the display settings dialog: a contrast edit that takes digits only, an upside-down
 * checkbox, a two-button choice of arrow direction, a temperature page checkbox, and OK and
 * Cancel.
 */
#include "resources/dialogs.h"
#include "resources/display_ids.h"

namespace res {

const ui::DialogLayout& DisplaySettingsDialog() {
  using namespace display;
  using ui::Kind;
  using ui::kStaticId;
  // The arrow direction pair opens its own radio set at Right to left.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Display setting",
      200,
      132,
      {
          {kStaticId, Kind::kStatic, "Contrast:", {10, 12, 60, 8}},
          {kContrast, Kind::kEdit, "", {76, 10, 40, 12}, ui::kDigitsOnly, 3},
          {kUpsideDown, Kind::kCheckBox, "Display upside down", {10, 30, 150, 10}},
          {kStaticId, Kind::kGroupBox, "Arrow for forward direction:", {7, 46, 186, 30}},
          {kRightToLeft, Kind::kRadioButton, "Right to left", {14, 59, 80, 10}, ui::kGroupStart},
          {kLeftToRight, Kind::kRadioButton, "Left to right", {100, 59, 80, 10}},
          {kTemperaturePage, Kind::kCheckBox, "Display temperature page", {10, 84, 150, 10}},
          {ui::kIdOk, Kind::kDefPushButton, "OK", {86, 110, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {143, 110, 50, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
