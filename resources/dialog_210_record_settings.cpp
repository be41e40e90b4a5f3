// The recording settings: what velmor.ini keeps of a recording, and the folder it goes to.
#include "resources/dialogs.h"
#include "resources/record_settings_ids.h"

namespace res {

// Returns the recording settings table, which is built on the first call.
const ui::DialogLayout& RecordSettingsDialog() {
  using namespace record_settings;
  using ui::Kind;
  // The interval is three separate digit-only edits joined by colon labels. The "at least 2 s"
  // note is only text, so this table does not enforce that minimum. File name and description take
  // flags 0, so they accept any characters; their trailing values are 19 and 99. The folder edit
  // sits beside Browse. The explanation label is 24 high so its text can run over more than one
  // line.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Recording settings",
      260,
      150,
      {
          {ui::kStaticId, Kind::kStatic, "Interval (hh mm ss):", {10, 12, 80, 8}},
          {kHours, Kind::kEdit, "", {94, 10, 20, 12}, ui::kDigitsOnly, 2},
          {ui::kStaticId, Kind::kStatic, ":", {116, 12, 4, 8}},
          {kMinutes, Kind::kEdit, "", {121, 10, 20, 12}, ui::kDigitsOnly, 2},
          {ui::kStaticId, Kind::kStatic, ":", {143, 12, 4, 8}},
          {kSeconds, Kind::kEdit, "", {148, 10, 20, 12}, ui::kDigitsOnly, 2},
          {ui::kStaticId, Kind::kStatic, "at least 2 s", {174, 12, 76, 8}},
          {ui::kStaticId, Kind::kStatic, "File name:", {10, 30, 80, 8}},
          {kFileName, Kind::kEdit, "", {94, 28, 100, 12}, 0, 19},
          {ui::kStaticId, Kind::kStatic, "Description:", {10, 48, 80, 8}},
          {kDescription, Kind::kEdit, "", {94, 46, 156, 12}, 0, 99},
          {kAverage, Kind::kCheckBox, "Record average value", {94, 64, 120, 10}},
          {ui::kStaticId, Kind::kStatic, "Folder:", {10, 82, 80, 8}},
          {kFolder, Kind::kEdit, "", {94, 80, 112, 12}},
          {kBrowse, Kind::kPushButton, "Browse...", {210, 79, 40, 14}},
          {ui::kStaticId,
           Kind::kStatic,
           "Each recording is a new file: the file name, the date and time of the start, .csv. "
           "A row comes at the end of each interval.",
           {10, 98, 240, 24}},
          {ui::kIdOk, Kind::kDefPushButton, "OK", {142, 126, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {200, 126, 50, 14}},
      }};
  // Callers share this one object.
  return kLayout;
}

}  // namespace res
