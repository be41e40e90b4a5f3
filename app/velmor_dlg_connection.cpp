// The main window's Connect button: connect through the progress dialog, take the results over
// and enable what the identified sensor offers; disconnect and clear again.
#include "app/connect_dlg.h"
#include "app/velmor_dlg.h"
#include "resources/main_window_ids.h"

namespace app {

using namespace res::main_window;

namespace {

constexpr int kServiceKit = 1;
constexpr int kBluetooth = 2;
constexpr int kHart = 3;
constexpr int kModbus = 4;

}  // namespace

void CVelmorDlg::OnConnectButton() {
  if (connected_) {
    Disconnect();
  } else {
    Connect();
  }
}

void CVelmorDlg::Disconnect() {
  if (polling_) SwitchPollingOff();
  CConnect dlg(ctx_.toolkit, ctx_.device);
  dlg.request = CConnect::kDisconnect;
  dlg.channel_mode = channel_mode_;
  dlg.DoModal();
  if (channel_mode_ == kHart) {
    BeginWaitCursor();
    ClearWindow();
    EndWaitCursor();
  }
  connected_ = false;
  SetText(kConnect, "Connect");
  Enable(kExit, true);
  Enable(kProperties, true);
  for (int id : {kOnOff, kAnalogOutput, kDisplay, kFlowSettings, kZeroFlowCal, kZeroPressureCal,
                 kCommSetting}) {
    Enable(id, false);
  }
  if (channel_mode_ != kHart) ClearWindow();
}

void CVelmorDlg::Connect() {
  CConnect dlg(ctx_.toolkit, ctx_.device);
  dlg.request = CConnect::kConnect;
  dlg.channel_mode = channel_mode_;
  switch (channel_mode_) {
    case kServiceKit:
      dlg.port_index = service_kit_port_index_;
      break;
    case kBluetooth:
      dlg.bt_address = bt_address_;
      dlg.bt_name = bt_name_;
      break;
    case kHart:
      dlg.port_index = persistent_.hart_port_index;
      dlg.hart_polling_address = hart_polling_address_;
      dlg.hart_preambles = hart_preambles_;
      break;
    case kModbus:
      dlg.port_index = modbus_port_index_;
      dlg.modbus_slave = static_cast<uint8_t>(modbus_slave_);
      dlg.modbus_baud_rate = modbus_baud_rate_;
      dlg.modbus_parity_index = modbus_parity_index_;
      break;
    default:
      break;
  }
  Enable(channel_mode_ == kModbus ? kCommSetting : kConnect, false);
  dlg.DoModal();
  if (dlg.connected) {
    connected_ = true;
    SetText(kConnect, "Disconnect");
    device_type_ = dlg.device_type;
    info_ = dlg.info;
    EnableAfterConnect();
    SetCheck(kExApproved, info_.ex_approval & 0x01);
    ShowSystemInformation();
  }
  Enable(kConnect, true);
}

void CVelmorDlg::EnableAfterConnect() {
  Enable(kExit, false);
  Enable(kProperties, false);
  for (int id : {kOnOff, kAnalogOutput, kZeroFlowCal, kClear}) Enable(id, true);
  Enable(kDisplay, !(channel_mode_ == kServiceKit && device_type_ == 5));
  Enable(kFlowSettings, channel_mode_ != kModbus);
  Enable(kZeroPressureCal, device_type_ == 5);
  Enable(kSetName, channel_mode_ == kServiceKit);
}

}  // namespace app
