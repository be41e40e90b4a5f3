#pragma once
// The password dialog that guards the calibration dialogs.
#include <array>
#include <string>

#include "ui/dialog.h"

namespace app {

// The service password is a setting, kept as its SHA-256 digest (hex). The default is the
// password the sensors' service staff have always used.
inline constexpr char kDefaultServicePasswordSha256[] =
    "8dc72788b00b74258717b9296fb808efe04275bd0ad1b829334cfa06cc1aaf61";

class CPassword : public ui::Dialog {
 public:
  // `password_field` is the caller's 20-byte password field; OK clears it (it is saved in
  // velmor.ini, where no password belongs).
  CPassword(ui::Toolkit& toolkit, const std::string& password_sha256,
            std::array<char, 20>& password_field);

  bool OnInitDialog() override;
  void OnOK() override;

  bool accepted = false;

 private:
  std::string password_sha256_;
  std::array<char, 20>& password_field_;
};

}  // namespace app
