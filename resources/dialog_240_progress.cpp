/*
 * Lays out a progress window titled Searching: a wait message, a progress bar and Cancel as its
 * only button.
 */
#include "resources/dialogs.h"
#include "resources/progress_ids.h"

namespace res {

const ui::DialogLayout& WorkProgressDialog() {
  using namespace progress;
  // The message label keeps its own id, so its text can be changed.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Searching",
      206,
      64,
      {
          {kText, ui::Kind::kStatic, "Please wait...", {10, 8, 186, 10}},
          {kProgress, ui::Kind::kProgress, "", {10, 22, 186, 12}},
          {ui::kIdCancel, ui::Kind::kPushButton, "Cancel", {78, 42, 50, 14}},
      }};
  return kLayout;
}

}  // namespace res
