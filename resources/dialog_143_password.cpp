/*
 * Lays out the password prompt: one masked edit with OK and Cancel.
 */
#include "resources/dialogs.h"
#include "resources/password_ids.h"

namespace res {

const ui::DialogLayout& PasswordDialog() {
  using namespace password;
  // The edit uses the ui::kPassword flag, with 19 after it.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Password",
      186,
      60,
      {
          {ui::kStaticId, ui::Kind::kStatic, "Password:", {10, 12, 40, 8}},
          {kPassword, ui::Kind::kEdit, "", {54, 10, 122, 12}, ui::kPassword, 19},
          {ui::kIdOk, ui::Kind::kDefPushButton, "OK", {68, 38, 50, 14}},
          {ui::kIdCancel, ui::Kind::kPushButton, "Cancel", {126, 38, 50, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
