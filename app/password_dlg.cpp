#include "app/password_dlg.h"

#include "app/sha256.h"
#include "resources/dialogs.h"
#include "resources/password_ids.h"

namespace app {

namespace {
constexpr size_t kMaxTyped = 19;
}  // namespace

CPassword::CPassword(ui::Toolkit& toolkit, const std::string& password_sha256,
                     std::array<char, 20>& password_field)
    : ui::Dialog(toolkit, res::PasswordDialog()),
      password_sha256_(password_sha256),
      password_field_(password_field) {}

bool CPassword::OnInitDialog() {
  accepted = false;
  return true;
}

void CPassword::OnOK() {
  // The caller's field ends up in velmor.ini: it is cleared rather than given the password.
  password_field_.fill(0);
  std::string typed = GetText(res::password::kPassword).substr(0, kMaxTyped);
  accepted = !typed.empty() && Sha256Hex(typed) == password_sha256_;
  EndDialog(ui::kIdOk);
}

}  // namespace app
