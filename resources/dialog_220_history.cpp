// The service history: the entries of the connected sensor, newest first, and the values before
// and after the selected one side by side.
#include "resources/dialogs.h"
#include "resources/history_ids.h"

namespace res {

const ui::DialogLayout& HistoryDialog() {
  using namespace history_window;
  using ui::Kind;
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Service history",
      440,
      300,
      {
          {kSensor, Kind::kStatic, "", {8, 6, 424, 10}},
          {kEntries, Kind::kListBox, "Time (UTC)\tArea\tResult", {8, 18, 424, 110}, ui::kColumns},
          {ui::kStaticId, Kind::kStatic, "Before and after the selected entry:", {8, 134, 300, 8}},
          {kFields, Kind::kListBox, "Field\tBefore\tAfter", {8, 144, 424, 106}, ui::kColumns},
          {kDetail, Kind::kStatic, "", {8, 254, 424, 18}},
          {kSaveBefore,
           Kind::kPushButton,
           "Save before as settings file...",
           {8, 278, 130, 14},
           ui::kDisabled},
          {kExportCsv, Kind::kPushButton, "Export CSV...", {144, 278, 70, 14}, ui::kDisabled},
          {ui::kIdCancel, Kind::kDefPushButton, "Close", {382, 278, 50, 14}},
      }};
  return kLayout;
}

}  // namespace res
