/*
 * Lays out the connection window: a status line, a progress bar and Cancel as its only button.
 */
#include "resources/connect_ids.h"
#include "resources/dialogs.h"

namespace res {

const ui::DialogLayout& ConnectDialog() {
  using namespace connect;
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Connection",
      186,
      64,
      {
          {kText, ui::Kind::kStatic, "", {10, 8, 166, 10}},
          {kProgress, ui::Kind::kProgress, "", {10, 22, 166, 12}},
          {ui::kIdCancel, ui::Kind::kPushButton, "Cancel", {68, 42, 50, 14}},
      }};
  return kLayout;
}

}  // namespace res
