#pragma once
// The communication properties dialog: the channel and its parameters, with the Bluetooth and
// HART searches; OK stores the choice in CommParameter.ini.
#include <cstdint>
#include <string>
#include <vector>

#include "state/state_files.h"
#include "connection/bluetooth_discovery.h"
#include "device/device_context.h"
#include "ui/dialog.h"

namespace connection {

class CPropertiesNew : public ui::Dialog {
 public:
  // `comm_parameter_file`: CommParameter.ini in the run's state folder.
  CPropertiesNew(ui::Toolkit& toolkit, device::DeviceContext& device,
                 std::string comm_parameter_file);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnOK() override;

  // --- results -------------------------------------------------------------------------
  // The channel and its parameters, as CommParameter.ini keeps them.
  app::CommParameters params;
  BluetoothSensor selected_device;  // Bluetooth: the sensor chosen from the search result
  bool accepted = false;

  const std::vector<BluetoothSensor>& bluetooth_found() const { return bt_found_; }
  const std::vector<uint8_t>& hart_found() const { return hart_found_; }

 private:
  void SelectChannel(int mode);
  void Search();
  void SearchBluetooth();
  void SearchHart();
  // The "No of prefix" number as the HART search and frames use it; false (after a message)
  // when it is more than a frame can carry.
  bool PreambleCount(int32_t& count);
  bool SelectedPort(int32_t& index);

  device::DeviceContext& device_;
  std::string comm_parameter_file_;
  std::vector<BluetoothSensor> bt_found_;
  std::vector<uint8_t> hart_found_;
};

// The baud rate of a baud-rate index; any other index is kept as the number itself.
int32_t BaudRateOfIndex(int32_t index);

}  // namespace connection
