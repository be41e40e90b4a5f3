// The main window's settings buttons of the option modules and the display: "Comm. setting"
// opens the M-Bus settings on the service kit with an M-Bus module and the bus settings of the
// Modbus or HART module otherwise; "Display " opens the display settings.
#include "app/velmor_dlg.h"
#include "device/memory_map.h"
#include "outputs/comm_settings_dlg.h"
#include "outputs/display_settings_dlg.h"
#include "outputs/mbus_config_file.h"
#include "outputs/mbus_settings_dlg.h"
#include "transport/transport.h"

namespace app {

void CVelmorDlg::OnCommSetting() {
  const uint16_t option = info_.option_identifier;
  const bool mbus = option == device::kOptionMBus || option == device::kOptionMBusAnalogPivot;
  if (channel_mode_ == transport::kModeServiceKit && mbus) {
    outputs::CMBusSettingDlg dlg(ctx_.toolkit, ctx_.device, StateFile(outputs::kMBusConfigFile));
    dlg.DoModal();
    return;
  }
  outputs::CommSettingsInput input;
  input.option_identifier = option;
  input.channel = channel_mode_;
  input.hart_polling_address = hart_polling_address_;
  input.modbus_slave = static_cast<uint8_t>(modbus_slave_);
  outputs::CAnalogSetting dlg(ctx_.toolkit, ctx_.device, input);
  dlg.DoModal();
  if (channel_mode_ == transport::kModeHart) hart_polling_address_ = dlg.polling_address();
  // The line keeps running with what the module had when the dialog opened; a changed slave
  // address or rate takes effect with the next connection.
  if (channel_mode_ == transport::kModeModbus && dlg.modbus_read()) {
    const outputs::ModbusSettings& read = dlg.modbus_as_read();
    modbus_slave_ = read.slave;
    modbus_baud_rate_ = static_cast<int32_t>(read.baud_rate);
    modbus_parity_index_ = read.parity;
  }
}

void CVelmorDlg::OnDisplay() {
  outputs::CAlarm dlg(ctx_.toolkit, ctx_.device, channel_mode_);
  dlg.DoModal();
}

}  // namespace app
