/*
 * Builds the analog output and alarm dialog as one static layout table: two current outputs side
 * by side, then an alarm or pulse block, then OK and Cancel. Each row gives a control's id, kind,
 * caption and placement, with flags where they apply. Labels share kStaticId, so only controls
 * with an id of their own can be told apart at run time. Callers reach the controls through the
 * analog_output ids.
 */
#include "resources/analog_output_ids.h"
#include "resources/dialogs.h"

namespace res {

// The second output block repeats the first one 166 units to the right: the group moves from 7 to
// 173, labels from 14 to 180, fields from 68 to 234 and units from 128 to 294. Only the first
// output has the active/passive current choice. Four radio sets open with ui::kGroupStart:
// active/passive, alarm/pulse, up/down and the three pulse rates.
const ui::DialogLayout& AnalogOutputDialog() {
  using namespace analog_output;
  using ui::Kind;
  using ui::kStaticId;
  // The six unit boxes beside the value edits are read-only, so the program fills their text and
  // the user cannot type in them.
  constexpr uint32_t kUnit = ui::kReadOnly;
  // Every list is filled at run time.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Analogue output / Alarm",
      340,
      262,
      {
          {kStaticId, Kind::kGroupBox, "Analog output 1", {7, 5, 160, 100}},
          {kStaticId, Kind::kStatic, "Measurement:", {14, 20, 50, 8}},
          {kOutput1Measurement, Kind::kDropList, "", {68, 18, 92, 60}},
          {kStaticId, Kind::kStatic, "4 mA:", {14, 38, 50, 8}},
          {kOutput1Low, Kind::kEdit, "", {68, 36, 56, 12}},
          {kOutput1LowUnit, Kind::kEdit, "", {128, 36, 32, 12}, kUnit},
          {kStaticId, Kind::kStatic, "20mA:", {14, 56, 50, 8}},
          {kOutput1High, Kind::kEdit, "", {68, 54, 56, 12}},
          {kOutput1HighUnit, Kind::kEdit, "", {128, 54, 32, 12}, kUnit},
          {kActiveCurrent,
           Kind::kRadioButton,
           "Active current output",
           {14, 74, 140, 10},
           ui::kGroupStart},
          {kPassiveCurrent, Kind::kRadioButton, "Passive current output", {14, 88, 140, 10}},

          {kStaticId, Kind::kGroupBox, "Analog output 2", {173, 5, 160, 100}},
          {kStaticId, Kind::kStatic, "Measurement:", {180, 20, 50, 8}},
          {kOutput2Measurement, Kind::kDropList, "", {234, 18, 92, 60}},
          {kStaticId, Kind::kStatic, "4 mA:", {180, 38, 50, 8}},
          {kOutput2Low, Kind::kEdit, "", {234, 36, 56, 12}},
          {kOutput2LowUnit, Kind::kEdit, "", {294, 36, 32, 12}, kUnit},
          {kStaticId, Kind::kStatic, "20mA:", {180, 56, 50, 8}},
          {kOutput2High, Kind::kEdit, "", {234, 54, 56, 12}},
          {kOutput2HighUnit, Kind::kEdit, "", {294, 54, 32, 12}, kUnit},

          {kStaticId, Kind::kGroupBox, "Alarm / Pulse", {7, 110, 326, 122}},
          {kAlarmOutput, Kind::kRadioButton, "Alarm output", {14, 124, 80, 10}, ui::kGroupStart},
          {kPulseOutput, Kind::kRadioButton, "Pulse output", {100, 124, 80, 10}},
          {kStaticId, Kind::kStatic, "Routing:", {14, 142, 50, 8}},
          {kRouting, Kind::kDropList, "", {68, 140, 92, 80}},
          {kStaticId, Kind::kStatic, "Threshold:", {14, 160, 50, 8}},
          {kThreshold, Kind::kEdit, "", {68, 158, 56, 12}},
          {kThresholdUnit, Kind::kEdit, "", {128, 158, 32, 12}, kUnit},
          {kStaticId, Kind::kStatic, "Hystersis:", {14, 178, 50, 8}},
          {kHysteresis, Kind::kEdit, "", {68, 176, 56, 12}},
          {kHysteresisUnit, Kind::kEdit, "", {128, 176, 32, 12}, kUnit},
          {kStaticId, Kind::kStatic, "Direction:", {14, 196, 50, 8}},
          {kUp, Kind::kRadioButton, "Up", {68, 196, 40, 10}, ui::kGroupStart},
          {kDown, Kind::kRadioButton, "Down", {112, 196, 40, 10}},
          {kPulsePerUnit,
           Kind::kRadioButton,
           "1 pulse per consumption unit",
           {180, 142, 146, 10},
           ui::kGroupStart},
          {kPulsePer10, Kind::kRadioButton, "1 pulse per 10 consumption unit", {180, 160, 146, 10}},
          {kPulsePer100,
           Kind::kRadioButton,
           "1 pulse per 100 consumption unit",
           {180, 178, 146, 10}},

          {ui::kIdOk, Kind::kDefPushButton, "OK", {226, 240, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {283, 240, 50, 14}},
      }};
  // The table is built on the first call, and every later call hands back a reference to that same
  // object.
  return kLayout;
}

}  // namespace res
