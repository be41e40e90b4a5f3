/*
 * Lays out the insertion depth dialog: one depth edit in millimetres, with OK and Cancel.
 */
#include "resources/dialogs.h"
#include "resources/insertion_depth_ids.h"

namespace res {

const ui::DialogLayout& InsertionDepthDialog() {
  using namespace insertion_depth;
  using ui::Kind;
  using ui::kStaticId;
  // The depth edit has no ui::kDigitsOnly flag, so its text is not limited to digits.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "TENOR Insertion depth",
      180,
      70,
      {
          {kStaticId, Kind::kStatic, "Insertion depth", {10, 16, 60, 8}},
          {kDepth, Kind::kEdit, "", {74, 14, 60, 12}},
          {kStaticId, Kind::kStatic, "mm", {138, 16, 20, 8}},
          {ui::kIdOk, Kind::kDefPushButton, "OK", {64, 46, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {120, 46, 50, 14}},
      }};
  // Built once and shared.
  return kLayout;
}

}  // namespace res
