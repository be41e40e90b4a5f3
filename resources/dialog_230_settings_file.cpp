/*
 * Holds two layouts. The settings file dialog has a path edit with a note below it. The compare
 * window has a summary line and a list of differences.
 */
#include "resources/dialogs.h"
#include "resources/settings_file_ids.h"

namespace res {

const ui::DialogLayout& SettingsFileDialog() {
  using namespace settings_file;
  using ui::Kind;
  using ui::kStaticId;
  // The folder note is an empty label two lines high with an id of its own, so its text can be set
  // at run time.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Settings file",
      300,
      78,
      {
          {kStaticId, Kind::kStatic, "File:", {8, 12, 20, 8}},
          {kPath, Kind::kEdit, "", {30, 10, 262, 12}},
          {kFolderNote, Kind::kStatic, "", {30, 26, 262, 18}},
          {ui::kIdOk, Kind::kDefPushButton, "OK", {184, 56, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {242, 56, 50, 14}},
      }};
  return kLayout;
}

const ui::DialogLayout& CompareSettingsDialog() {
  using namespace settings_file;
  using ui::Kind;
  // The compare window's only button, Close, carries ui::kIdOk.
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
  return kLayout;
}

}  // namespace res
