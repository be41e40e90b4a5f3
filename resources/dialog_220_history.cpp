// The service history: the entries of the connected sensor, newest first, and the values before
// and after the selected one side by side.
#include "resources/dialogs.h"
#include "resources/history_ids.h"

namespace res {

// Returns the service history table: a resizable window with no about item in its system menu.
const ui::DialogLayout& HistoryDialog() {
  using namespace history_window;
  using ui::Kind;
  // Tab characters split each list caption into three column headings. When the window grows, both
  // lists widen, but only the fields list also takes the extra height; the detail line and buttons
  // follow down. Close is the default button but carries ui::kIdCancel, and the window has no OK
  // result. Save and export start disabled.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Service history",
      440,
      300,
      {
          {kSensor, Kind::kStatic, "", {8, 6, 424, 10}, ui::kGrowRight},
          {kEntries,
           Kind::kListBox,
           "Time (local)\tArea\tResult",
           {8, 18, 424, 110},
           ui::kColumns | ui::kGrowRight},
          {kFieldsTitle, Kind::kStatic, "Before and after the selected entry:", {8, 134, 280, 8}},
          {kShowAll,
           Kind::kCheckBox,
           "Show unchanged fields",
           {300, 132, 132, 10},
           ui::kFollowRight},
          {kFields,
           Kind::kListBox,
           "Field (* changed)\tBefore\tAfter",
           {8, 144, 424, 106},
           ui::kColumns | ui::kGrowRight | ui::kGrowDown},
          {kDetail, Kind::kStatic, "", {8, 254, 424, 18}, ui::kGrowRight | ui::kFollowDown},
          {kSaveBefore,
           Kind::kPushButton,
           "Save before as settings file...",
           {8, 278, 130, 14},
           ui::kDisabled | ui::kFollowDown},
          {kExportCsv,
           Kind::kPushButton,
           "Export CSV...",
           {144, 278, 70, 14},
           ui::kDisabled | ui::kFollowDown},
          {ui::kIdCancel,
           Kind::kDefPushButton,
           "Close",
           {382, 278, 50, 14},
           ui::kFollowDown | ui::kFollowRight},
      },
      /*system_menu_about=*/false,
      /*resizable=*/true};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
