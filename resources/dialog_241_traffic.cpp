// The traffic window: every request and reply on the channel, newest at the bottom; the list
// takes what the window is made larger.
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
          {kLines,
           Kind::kListBox,
           "",
           {8, 8, 424, 222},
           ui::kFixedPitch | ui::kDirectionColours | ui::kGrowRight | ui::kGrowDown},
          {kStatus, Kind::kStatic, "", {8, 234, 424, 10}, ui::kGrowRight | ui::kFollowDown},
          {kPause, Kind::kCheckBox, "Pause", {8, 252, 50, 12}, ui::kFollowDown},
          {kClear, Kind::kPushButton, "Clear", {62, 250, 50, 14}, ui::kFollowDown},
          {kSave, Kind::kPushButton, "Save...", {116, 250, 50, 14}, ui::kFollowDown},
          {ui::kIdOk,
           Kind::kDefPushButton,
           "Close",
           {382, 250, 50, 14},
           ui::kFollowDown | ui::kFollowRight},
      },
      /*system_menu_about=*/false,
      /*resizable=*/true};
  return kLayout;
}

}  // namespace res
