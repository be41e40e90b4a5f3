// The main window's Connect button: connect through the progress dialog, take the results over
// and enable what the identified sensor offers; disconnect and clear again.
#include "app/connect_dlg.h"
#include "app/velmor_dlg.h"
#include "resources/main_window_ids.h"
#include "ui/busy_scope.h"

namespace app {

using namespace res::main_window;

void CVelmorDlg::OnConnectButton() {
  if (connected_) {
    Disconnect();
  } else {
    Connect();
  }
}

void CVelmorDlg::Disconnect() {
  // Switching polling off first also ends a running recording and kills the poll timer before the
  // dialog closes the channel.
  if (polling_) SwitchPollingOff();
  CConnect dlg(ctx_.toolkit, ctx_.device);
  dlg.request = CConnect::kDisconnect;
  dlg.channel_mode = channel_mode_;
  dlg.DoModal();
  // HART clears the window here, under a wait cursor, right after the dialog; every other channel
  // clears it after the control changes below, so each path clears once.
  if (channel_mode_ == transport::kModeHart) {
    ui::WaitCursorScope wait(*this);
    ClearWindow();
  }
  connected_ = false;
  SetText(kConnect, "Connect");
  Enable(kExit, true);
  Enable(kProperties, true);
  // kClear and kSetName are not in this list; ClearWindow disables both.
  for (int id : {kOnOff, kAnalogOutput, kDisplay, kFlowSettings, kZeroFlowCal, kZeroPressureCal,
                 kCommSetting}) {
    Enable(id, false);
  }
  EnableSettingsFileCommands();
  if (channel_mode_ != transport::kModeHart) ClearWindow();
  UpdateRecordingControls();
  UpdateReportControls();
}

void CVelmorDlg::Connect() {
  CConnect dlg(ctx_.toolkit, ctx_.device);
  dlg.request = CConnect::kConnect;
  dlg.channel_mode = channel_mode_;
  switch (channel_mode_) {
    case transport::kModeServiceKit:
      dlg.port_index = service_kit_port_index_;
      break;
    case transport::kModeBluetooth:
      dlg.bt_address = bt_address_;
      dlg.bt_name = bt_name_;
      break;
    case transport::kModeHart:
      dlg.port_index = persistent_.hart_port_index;
      dlg.hart_polling_address = hart_polling_address_;
      dlg.hart_preambles = hart_preambles_;
      break;
    case transport::kModeModbus:
      dlg.port_index = modbus_port_index_;
      dlg.modbus_slave = static_cast<uint8_t>(modbus_slave_);
      dlg.modbus_baud_rate = modbus_baud_rate_;
      dlg.modbus_parity_index = modbus_parity_index_;
      break;
    default:
      break;
  }
  // On Modbus, Comm. setting is the button held off during the dialog. Afterwards only kConnect is
  // enabled again here; kCommSetting comes back only through ShowSystemInformation after a
  // success.
  Enable(channel_mode_ == transport::kModeModbus ? kCommSetting : kConnect, false);
  dlg.DoModal();
  // A failed connection changes no state: connected_, device_type_ and info_ keep their values.
  if (dlg.connected) {
    connected_ = true;
    last_velocity_.clear();
    SetText(kConnect, "Disconnect");
    device_type_ = dlg.device_type;
    info_ = dlg.info;
    EnableAfterConnect();
    // Only bit 0 of ex_approval sets the check box.
    SetCheck(kExApproved, info_.ex_approval & 0x01);
    ShowSystemInformation();
  }
  Enable(kConnect, true);
}

// The enables depend on the channel and the device type. ShowSystemInformation, which Connect
// calls next, can still change kDisplay, kCommSetting and kAnalogOutput according to the option
// module.
void CVelmorDlg::EnableAfterConnect() {
  Enable(kExit, false);
  Enable(kProperties, false);
  for (int id : {kOnOff, kAnalogOutput, kZeroFlowCal, kClear}) Enable(id, true);
  Enable(kDisplay, !(channel_mode_ == transport::kModeServiceKit &&
                     device_type_ == device::kDeviceTypeSecond));
  Enable(kFlowSettings, channel_mode_ != transport::kModeModbus);
  Enable(kZeroPressureCal, device_type_ == device::kDeviceTypeSecond);
  Enable(kSetName, channel_mode_ == transport::kModeServiceKit);
  EnableSettingsFileCommands();
  UpdateRecordingControls();
  UpdateReportControls();
}

}  // namespace app
