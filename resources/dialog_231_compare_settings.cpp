/*
 * Lays out the compare window: a summary line above a list of differences, closed by a single
 * button that reports ui::kIdOk.
 */
#include "resources/dialogs.h"
#include "resources/settings_file_ids.h"

namespace res {

const ui::DialogLayout& CompareSettingsDialog() {
  using namespace settings_file;
  using ui::Kind;
  static const ui::DialogLayout kLayout{
      kCompareDialogId,
      "Compare with file",
      400,
      200,
      {
          {kSummary, Kind::kStatic, "", {8, 6, 384, 18}},
          {kDifferences, Kind::kListBox, "", {8, 26, 384, 148}},
          {ui::kIdOk, Kind::kDefPushButton, "Close", {342, 180, 50, 14}},
      }};
  // Built once and shared.
  return kLayout;
}

}  // namespace res
