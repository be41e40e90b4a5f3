#pragma once
// The connect progress dialog: opens the chosen channel, identifies the sensor and reads its
// device information (or closes the channel again), all from its first timer tick.
#include <cstdint>

#include "connection/bluetooth_discovery.h"
#include "device/device_context.h"
#include "device/device_info.h"
#include "transport/mode_string.h"
#include "ui/dialog.h"

namespace app {

class CConnect : public ui::Dialog {
 public:
  CConnect(ui::Toolkit& toolkit, device::DeviceContext& device);

  bool OnInitDialog() override;
  void OnTimer(int timer_id) override;
  // Cancel ends the dialog; a sequence under way stops quietly after the current exchange and
  // leaves no channel open.
  void OnCancel() override;

  // --- inputs, set by the main window -------------------------------------------------------
  enum Request { kDisconnect = 0, kConnect = 1 };
  int request = kConnect;
  transport::CommMode channel_mode = transport::kModeServiceKit;
  int32_t port_index = 0;  // of the channel's port; COM number = index + 1
  uint64_t bt_address = 0;
  connection::BtNameEntry bt_name{};
  uint8_t hart_polling_address = 0;
  int32_t hart_preambles = 0;
  int32_t modbus_baud_rate = 9600;
  int32_t modbus_parity_index = 0;
  uint8_t modbus_slave = 1;

  // --- results --------------------------------------------------------------------------
  bool connected = false;
  int device_type = 0;
  device::DeviceInfo info;
  platform::BtSocket bt_socket = platform::kInvalidBtSocket;
  bool cancelled() const { return cancelled_; }

 private:
  void ClearResults();
  void Step();
  void ConnectServiceKit();
  void ConnectBluetooth();
  void ConnectHart();
  void ConnectModbus();
  void Disconnect();
  // Reads the device information; true when every read succeeded.
  bool ReadInfo();
  // Listens on the freshly opened line for a service key's greeting ('H', any byte, '>').
  bool HeardServiceKey();
  void ShowResourceMessage(int string_id);
  // A message of the sequence; none once the user has cancelled.
  void Say(const std::string& text);
  void CloseChannel();

  device::DeviceContext& device_;
  transport::Transport& t_;
  bool cancelled_ = false;
};

using transport::ModbusModeString;

}  // namespace app
