// The main window's settings buttons of the option modules and the display: "Comm. setting"
// opens the M-Bus settings on the service kit with an M-Bus module and the bus settings of the
// Modbus or HART module otherwise; "Display " opens the display settings.
#include <optional>

#include "app/connect_dlg.h"
#include "app/velmor_dlg.h"
#include "device/memory_map.h"
#include "outputs/comm_settings_dlg.h"
#include "outputs/display_settings_dlg.h"
#include "outputs/mbus_config_file.h"
#include "outputs/mbus_settings_dlg.h"
#include "state/state_files.h"
#include "transport/transport.h"

namespace app {

namespace {

// The list position of a Modbus rate in the communication properties, if it has one.
std::optional<int32_t> BaudIndexOfRate(int32_t rate) {
  for (int i = 0; i < outputs::kModbusBaudIndexes; ++i) {
    if (outputs::kModbusBaudRates[i] == rate) return i;
  }
  return std::nullopt;
}

// Puts the parameters a sensor has accepted into CommParameter.ini, in its layout; what is not
// given keeps what the file holds.
void StoreChannelParameters(const std::string& path, transport::CommMode mode, int32_t port_index,
                            int32_t address, std::optional<int32_t> baud_index,
                            std::optional<int32_t> parity_index,
                            std::optional<int32_t> hart_preambles) {
  CommParameters p = ReadCommParameters(path).value_or(CommParameters{});
  p.mode = transport::NumberOfChannel(mode);
  p.port_index = port_index;
  p.address = address;
  if (baud_index) p.baud_index = *baud_index;
  if (parity_index) p.parity_index = *parity_index;
  if (hart_preambles) p.hart_preambles = *hart_preambles;
  WriteCommParameters(path, p);
}

}  // namespace

void CVelmorDlg::OnCommSetting() {
  const uint16_t option = info_.option_identifier;
  const bool mbus = option == device::kOptionMBus || option == device::kOptionMBusAnalogPivot;
  if (channel_mode_ == transport::kModeServiceKit && mbus) {
    outputs::CMBusSettingDlg dlg(ctx_.toolkit, ctx_.device, StateFile(outputs::kMBusConfigFile));
    dlg.UseJournal(JournalTargetNow());
    dlg.DoModal();
    return;
  }
  outputs::CommSettingsInput input;
  input.option_identifier = option;
  input.channel = channel_mode_;
  input.hart_polling_address = hart_polling_address_;
  input.modbus_slave = static_cast<uint8_t>(modbus_slave_);
  outputs::CCommSettings dlg(ctx_.toolkit, ctx_.device, input);
  dlg.UseJournal(JournalTargetNow());
  dlg.DoModal();
  if (channel_mode_ == transport::kModeHart && dlg.polling_address() != hart_polling_address_) {
    // The dialog has already moved the line to the sensor's new address.
    hart_polling_address_ = dlg.polling_address();
    StoreChannelParameters(StateFile(kCommParameterIni), channel_mode_, persistent_.hart_port_index,
                           hart_polling_address_, std::nullopt, std::nullopt, hart_preambles_);
  }
  if (channel_mode_ != transport::kModeModbus) return;
  if (dlg.modbus_written()) {
    // The module runs on what it accepted from now on: the line follows it at once, and the
    // next connection starts from it.
    const outputs::ModbusSettings& s = dlg.modbus_accepted();
    const bool line_changed = static_cast<int32_t>(s.baud_rate) != modbus_baud_rate_ ||
                              static_cast<int32_t>(s.parity) != modbus_parity_index_;
    modbus_slave_ = s.slave;
    modbus_baud_rate_ = static_cast<int32_t>(s.baud_rate);
    modbus_parity_index_ = s.parity;
    transport::SelectModbus(ctx_.transport, static_cast<uint8_t>(s.slave));
    ctx_.device.structured.unit_address = static_cast<uint8_t>(s.slave);
    if (line_changed) {
      transport::ReleaseComPort(ctx_.transport);
      // A port that does not open says why; the next exchange then fails as on any closed port.
      (void)transport::OpenComPort(
          ctx_.transport,
          ModbusModeString(modbus_port_index_, modbus_baud_rate_, modbus_parity_index_));
    }
    StoreChannelParameters(StateFile(kCommParameterIni), channel_mode_, modbus_port_index_,
                           modbus_slave_, BaudIndexOfRate(modbus_baud_rate_), modbus_parity_index_,
                           std::nullopt);
  } else if (dlg.modbus_read()) {
    const outputs::ModbusSettings& read = dlg.modbus_as_read();
    modbus_slave_ = read.slave;
    modbus_baud_rate_ = static_cast<int32_t>(read.baud_rate);
    modbus_parity_index_ = read.parity;
  }
}

void CVelmorDlg::OnDisplay() {
  outputs::CAlarm dlg(ctx_.toolkit, ctx_.device, channel_mode_);
  dlg.UseJournal(JournalTargetNow());
  dlg.DoModal();
}

}  // namespace app
