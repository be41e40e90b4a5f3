/*
 * Dialog that edits a network port address. OnInitDialog splits current_ into host, port and mode.
 * The two mode buttons stay exclusive through rfc2217_. OnOK trims the host and strips its
 * brackets, then validates host and port. It stores the address text in chosen and closes with OK.
 */
#include "connection/network_port_dlg.h"

#include "platform/network_address.h"
#include "resources/dialogs.h"
#include "resources/network_port_ids.h"

namespace connection {

using namespace res::network_port;

CNetworkPort::CNetworkPort(ui::Toolkit& toolkit, std::string current)
    : ui::Dialog(toolkit, res::NetworkPortDialog()), current_(std::move(current)) {}

bool CNetworkPort::OnInitDialog() {
  platform::NetworkAddress a;
  std::string ignored;
  // When current_ does not parse, both fields stay empty and rfc2217_ keeps its prior value.
  if (platform::ParseNetworkAddress(current_, a, ignored)) {
    SetText(kHost, a.host);
    SetText(kPort, std::to_string(a.port));
    rfc2217_ = a.mode == platform::NetworkMode::kRfc2217;
  }
  SetCheck(kRaw, !rfc2217_);
  SetCheck(kRfc2217, rfc2217_);
  return true;
}

void CNetworkPort::OnClicked(int id) {
  if (id != kRaw && id != kRfc2217) return;
  rfc2217_ = id == kRfc2217;
  SetCheck(kRaw, !rfc2217_);
  SetCheck(kRfc2217, rfc2217_);
}

void CNetworkPort::OnOK() {
  platform::NetworkAddress a;
  std::string error;
  // Spaces around a pasted name are no part of it.
  std::string host = GetText(kHost);
  host.erase(0, host.find_first_not_of(" \t"));
  // An all-blank host is already empty here; npos + 1 wraps to 0, so nothing is erased.
  host.erase(host.find_last_not_of(" \t") + 1);
  // "[::1]" becomes "::1"; "[]" is left as it is because its size is 2.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (!platform::CheckNetworkParts(host, GetText(kPort), a, error)) {
    MessageBox(error, platform::MbIcon::kWarning);
    // Returning without EndDialog keeps the dialog open for correction.
    return;
  }
  a.mode = rfc2217_ ? platform::NetworkMode::kRfc2217 : platform::NetworkMode::kRaw;
  chosen = platform::NetworkAddressText(a);
  EndDialog(ui::kIdOk);
}

}  // namespace connection
