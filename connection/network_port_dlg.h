#pragma once
// The network port dialog (250): host, TCP port and mode of a serial device server's port for the
// COM name chosen in the properties dialog. OK checks the host and port and keeps the dialog open
// with a message naming what is wrong.
#include <string>

#include "ui/dialog.h"

namespace connection {

class CNetworkPort : public ui::Dialog {
 public:
  // `current`: the COM name's network port as the mapping file keeps it ("" for none).
  CNetworkPort(ui::Toolkit& toolkit, std::string current);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnOK() override;

  // After OK: "tcp://HOST:PORT" or "rfc2217://HOST:PORT".
  std::string chosen;

 private:
  std::string current_;
  bool rfc2217_ = true;
};

}  // namespace connection
