#pragma once
// The communication properties dialog: the channel and its parameters, with the Bluetooth and
// HART searches; OK stores the choice in CommParameter.ini.
#include <cstdint>
#include <string>
#include <vector>

#include "connection/bluetooth_discovery.h"
#include "connection/connection_choices.h"
#include "device/device_context.h"
#include "state/state_files.h"
#include "transport/transport.h"
#include "ui/dialog.h"

namespace connection {

class CPropertiesNew : public ui::Dialog {
 public:
  // `comm_parameter_file`: CommParameter.ini in the run's state folder.
  CPropertiesNew(ui::Toolkit& toolkit, device::DeviceContext& device,
                 std::string comm_parameter_file);

  // The devices present and the map the choice of device for each COM name goes to; without
  // them the dialog offers the COM names alone.
  void UsePorts(platform::SerialDeviceList& devices, platform::PortMap& map) {
    devices_ = &devices;
    port_map_ = &map;
  }

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnSelChange(int id) override;
  void OnOK() override;

  // --- results -------------------------------------------------------------------------
  // The channel and its parameters, as CommParameter.ini keeps them.
  app::CommParameters params;
  // The channel `params` names (none for a number that names no channel).
  transport::CommMode channel() const { return transport::ChannelOfNumber(params.mode); }
  BluetoothSensor selected_device;  // Bluetooth: the sensor chosen from the search result
  bool accepted = false;

  const std::vector<BluetoothSensor>& bluetooth_found() const { return bt_found_; }
  const std::vector<uint8_t>& hart_found() const { return hart_found_; }
  const ConnectionChoices& choices() const { return choices_; }

 private:
  void SelectChannel(transport::CommMode mode);
  void Search();
  void SearchBluetooth();
  void SearchHart();
  // The "No of prefix" number as the HART search and frames use it; false (after a message)
  // when it is more than a frame can carry.
  bool PreambleCount(int32_t& count);
  bool SelectedPort(int32_t& index);
  void ShowModbusDefaults();
  void ShowLastSearchResult();
  // The result list (1044) shows the chosen channel's own search results, or nothing: a list
  // of Bluetooth sensors never stands under the HART choice, nor the other way round.
  struct SearchResults {
    std::vector<std::string> lines;
    int selected = -1;
  };
  SearchResults* ResultsOf(transport::CommMode mode);
  // Takes `lines` as the results of `mode`'s search (first line selected) and shows them when
  // `mode` is the chosen channel.
  void SetResults(transport::CommMode mode, std::vector<std::string> lines);
  void ShowResultsOfChosenChannel();
  // Fills the device list for the COM name selected, with the device chosen for it selected.
  void ShowPortDevice();
  // The time-out margin of the line behind `target` (a device path or a network port).
  void ShowMargin(const std::string& target);
  // "Network port...": a serial device server's port for the COM name selected.
  void ChooseNetworkPort();

  device::DeviceContext& device_;
  std::string comm_parameter_file_;
  // The serial devices' assignments, beside CommParameter.ini.
  std::string ChoicesFile() const;
  std::vector<BluetoothSensor> bt_found_;
  std::vector<uint8_t> hart_found_;
  SearchResults bt_results_;
  SearchResults hart_results_;
  platform::SerialDeviceList* devices_ = nullptr;
  platform::PortMap* port_map_ = nullptr;
  std::vector<platform::SerialDeviceInfo> present_;
  ConnectionChoices choices_;
  // The stable device name behind each entry of the device list ("" for "not assigned").
  std::vector<std::string> device_items_;
};

// The baud rate of a baud-rate index; any other index is kept as the number itself.
int32_t BaudRateOfIndex(int32_t index);

}  // namespace connection
