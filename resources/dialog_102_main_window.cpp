// Layout of the main window: system information on the left, online values on the right, the
// commands along the bottom.
#include <iterator>

#include "resources/dialogs.h"
#include "resources/main_window_ids.h"
#include "velmor_version.h"

namespace res {
namespace {

using namespace main_window;
using ui::ControlLayout;
using ui::Kind;
using ui::kStaticId;

// Applies to the value fields of both groups; the device name field is built without it and stays
// editable.
constexpr uint32_t kField = ui::kReadOnly;

// Controls are placed top-down by a running y. Each information row is 13 high, so the sixteen
// table rows end at y = 28 + 16*13 = 236, where the error code row goes. The following steps put
// the checkboxes at 288, inside the group box that ends at 16 + 286 = 302.
ui::DialogLayout Build() {
  ui::DialogLayout d{kDialogId, "Service Software LUMEN  V" VELMOR_VERSION, 480, 346, {}, true};
  auto& c = d.controls;

  c.push_back({kBanner, Kind::kStatic, "", {7, 4, 466, 10}});

  // System information: a caption and a read-only field a row.
  c.push_back({kStaticId, Kind::kGroupBox, "System information", {7, 16, 230, 286}});
  struct Row {
    int id;
    const char* caption;
    const char* unit;  // our own, beside the field
  };
  static constexpr Row kInfoRows[] = {
      {kMainSwVersion, "Main-SW-Version:", ""},
      {kProductionDate, "Production-Date:", ""},
      {kSerialNo, "Serial no.:", ""},
      {kItemNo, "Item no.:", ""},
      {kMainId, "Main-ID:", ""},
      {kOptionId, "Option-ID:", ""},
      {kOptionSwVersion, "Option-SW-Version:", ""},
      {kMainHwVersion, "Main-HW-Version:", ""},
      {kOptionHwVersion, "Option-HW-version:", ""},
      {kOperatingHours, "Operating hours:", kHoursUnit},
      {kSinceLastReset, "Since last reset:", kHoursUnit},
      {kMaxAmbientTemp, "Max ambient temp.:", kExtremesUnit},
      {kMinAmbientTemp, "Min ambient temp.:", kExtremesUnit},
      {kMaxMediumTemp, "Max medium temp.:", kExtremesUnit},
      {kMinMediumTemp, "Min medium temp.:", kExtremesUnit},
      {kLastCalDate, "Last-Cal-Date:", ""},
  };
  int y = 28;
  for (const Row& r : kInfoRows) {
    // The 8-high caption sits 2 units lower so that it is centred on the 12-high field beside it.
    c.push_back({kStaticId, Kind::kStatic, r.caption, {13, y + 2, 72, 8}});
    c.push_back({r.id, Kind::kEdit, "", {88, y, 100, 12}, kField});
    // An empty unit string adds no control, so rows without a unit have two controls instead of
    // three.
    if (*r.unit) c.push_back({kStaticId, Kind::kStatic, r.unit, {192, y + 2, 40, 8}});
    y += 13;
  }
  c.push_back({kStaticId, Kind::kStatic, "Error code:", {13, y + 2, 72, 8}});
  c.push_back({kErrorCode, Kind::kEdit, "", {88, y, 100, 12}, kField});
  c.push_back({kClear, Kind::kPushButton, "Clear", {192, y, 40, 12}, ui::kDisabled});
  y += 13;
  c.push_back({kStaticId, Kind::kStatic, "Device name:", {13, y + 2, 72, 8}});
  c.push_back({kDeviceName, Kind::kEdit, "", {88, y, 100, 12}});
  c.push_back({kSetName, Kind::kPushButton, "Set name", {192, y, 40, 12}, ui::kDisabled});
  y += 13;
  c.push_back({kStaticId, Kind::kStatic, "Option board", {13, y + 2, 72, 8}});
  y += 11;
  c.push_back({kStaticId, Kind::kStatic, "Type:", {13, y + 2, 72, 8}});
  c.push_back({kOptionBoardType, Kind::kEdit, "", {88, y, 144, 12}, kField});
  y += 15;
  c.push_back({kExApproved, Kind::kCheckBox, "Ex Approved Model", {13, y, 90, 10}, ui::kDisabled});
  c.push_back({kCalibration2D, Kind::kCheckBox, "2D calibration", {120, y, 90, 10}, ui::kDisabled});

  // Online values: caption, value field, unit field.
  c.push_back({kStaticId, Kind::kGroupBox, "Online values", {243, 16, 230, 286}});
  y = 28;
  // Each value row is 16 high: the caption at x 249, the read-only value at 334, and a unit static
  // at 418 that is created with no text.
  auto value_row = [&](int caption_id, const char* caption, int value_id, int unit_id) {
    c.push_back({caption_id, Kind::kStatic, caption, {249, y + 2, 82, 8}});
    c.push_back({value_id, Kind::kEdit, "", {334, y, 80, 12}, kField});
    c.push_back({unit_id, Kind::kStatic, "", {418, y + 2, 50, 8}});
    y += 16;
  };
  value_row(kStaticId, "Flow rate:", kFlow, kFlowUnit);
  value_row(kVelocityCaption, "Velocity :", kVelocity, kVelocityUnit);
  // Placed at y - 6, above the next row's caption. After the flow and velocity rows, y is 60, so
  // this line sits at 54 and "(standard)" at 62, forming a two-line caption.
  c.push_back({kStaticId, Kind::kStatic, "Consumption counter:", {249, y - 6, 82, 8}});
  value_row(kStaticId, "(standard)", kConsumption, kConsumptionUnit);
  c.push_back({kStaticId, Kind::kStatic, "Consumption counter:", {249, y - 6, 82, 8}});
  value_row(kStaticId, "(reverse)", kReverseConsumption, kReverseConsumptionUnit);
  value_row(kStaticId, "Medium temperature:", kMediumTemp, kMediumTempUnit);
  value_row(kStaticId, "Ambient temperature:", kAmbientTemp, kAmbientTempUnit);
  value_row(kStaticId, "Analog Output 1:", kAnalogOut1, kAnalogOut1Unit);
  value_row(kStaticId, "Analog Output 2:", kAnalogOut2, kAnalogOut2Unit);
  value_row(kSensorOutputCaption, "Sensor output:", kSensorOutput, kSensorOutputUnit);
  // After nine value rows, y is 28 + 9*16 = 172; the 4 extra units put the direction buttons at
  // 176.
  y += 4;
  // The group start is on the first radio button only, so the two buttons form one group.
  c.push_back({kStandardDirection,
               Kind::kRadioButton,
               "Standard direction",
               {249, y, 90, 10},
               ui::kDisabled | ui::kGroupStart});
  c.push_back({kReverseDirection,
               Kind::kRadioButton,
               "Reverse direction",
               {345, y, 90, 10},
               ui::kDisabled});
  // The button rows follow 18 apart, at 194, 212 and 230. The status text is at 248, and the
  // history row at 270 ends at 284, inside the group's bottom at 302.
  y += 18;
  c.push_back({kOnOff, Kind::kPushButton, "On", {249, y, 60, 14}, ui::kDisabled});
  c.push_back(
      {kStartRecording, Kind::kPushButton, "Start recording", {313, y, 74, 14}, ui::kDisabled});
  c.push_back({kRecordSettings, Kind::kPushButton, "Recording...", {391, y, 76, 14}});
  y += 18;
  c.push_back({kTrend, Kind::kPushButton, "Trend", {249, y, 60, 14}});
  c.push_back({kCopy, Kind::kPushButton, "Copy", {313, y, 74, 14}});
  // Every letter of "About" is another button's mnemonic: the version's first digit is this
  // one's (Alt+1), so the others keep theirs.
  c.push_back({kAbout, Kind::kPushButton, "About &" VELMOR_VERSION "...", {391, y, 60, 14}});
  y += 18;
  c.push_back(
      {kSaveSettings, Kind::kPushButton, "Save settings...", {249, y, 60, 14}, ui::kDisabled});
  c.push_back({kCompareSettings,
               Kind::kPushButton,
               "Compare with file...",
               {313, y, 74, 14},
               ui::kDisabled});
  c.push_back({kRestoreSettings,
               Kind::kPushButton,
               "Restore from file...",
               {391, y, 76, 14},
               ui::kDisabled});
  y += 18;
  // The status static is 218 wide, from x 249 to 467, the span of the three buttons in each row
  // above it.
  c.push_back({kRecordStatus, Kind::kStatic, "", {249, y, 218, 18}});
  y += 22;
  c.push_back({kHistory, Kind::kPushButton, "History...", {249, y, 60, 14}});
  c.push_back({kPrint, Kind::kPushButton, "Print", {313, y, 74, 14}, ui::kDisabled});
  // As large as the smallest buttons around it, so that it chooses its mnemonic after them and
  // theirs stay as they were.
  c.push_back({kTraffic, Kind::kPushButton, "Byte traffic", {391, y, 60, 14}});

  // Commands.
  struct Button {
    int id;
    const char* caption;
    uint32_t style;
  };
  // Ten buttons, five to a row; index order sets their positions.
  static constexpr Button kButtons[] = {
      {kConnect, "Connect", ui::kDisabled},
      {kProperties, "Properties", 0},
      {kFlowSettings, "Flow Settings", ui::kDisabled},
      {kAnalogOutput, "Analog output", ui::kDisabled},
      {kCommSetting, "Comm. setting", ui::kDisabled},
      {kDisplay, "Display ", ui::kDisabled},
      {kZeroFlowCal, "Zero flow Cal.", ui::kDisabled},
      {kZeroPressureCal, "Zero pressure Cal.", ui::kDisabled},
      {kHelp, "&Help", 0},
      {kExit, "Exit", 0},
  };
  // Two rows of five. Connect is the window's main action, the button Return presses.
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    // Each button is 90 wide with a 4-unit gap. Help (index 8) lands at x = 7 + 3*94 = 289 in the
    // second row at y = 326, and that row ends at 341, within the window's height of 346.
    int x = 7 + static_cast<int>(i % 5) * 94;
    int by = 308 + static_cast<int>(i / 5) * 18;
    c.push_back({kButtons[i].id,
                 kButtons[i].id == kConnect ? Kind::kDefPushButton : Kind::kPushButton,
                 kButtons[i].caption,
                 {x, by, 90, 15},
                 kButtons[i].style});
  }
  return d;
}

}  // namespace

// A function-local static builds the layout once on first use; every caller then gets a reference
// to that one object.
const ui::DialogLayout& MainWindowDialog() {
  static const ui::DialogLayout kLayout = Build();
  return kLayout;
}

}  // namespace res
