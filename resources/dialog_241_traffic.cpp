// The traffic window: every request and reply on the channel, newest at the bottom.
#include "resources/dialogs.h"
#include "resources/traffic_ids.h"

namespace res {

const ui::DialogLayout& TrafficDialog() {
  using namespace traffic_window;
  using ui::Kind;
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Traffic",
      440,
      272,
      {
          {kLines, Kind::kListBox, "", {8, 8, 424, 222}, ui::kFixedPitch},
          {kStatus, Kind::kStatic, "", {8, 234, 424, 10}},
          {kPause, Kind::kCheckBox, "Pause", {8, 252, 50, 12}},
          {kClear, Kind::kPushButton, "Clear", {62, 250, 50, 14}},
          {kSave, Kind::kPushButton, "Save...", {116, 250, 50, 14}},
          {ui::kIdOk, Kind::kDefPushButton, "Close", {382, 250, 50, 14}},
      }};
  return kLayout;
}

}  // namespace res
