#include "connection/properties_dlg.h"

#include <cstdio>
#include <utility>

#include "state/state_files.h"
#include "connection/hart_search.h"
#include "resources/dialogs.h"
#include "resources/properties_ids.h"
#include "resources/strings.h"
#include "ui/number_text.h"

namespace connection {

using namespace res::properties;
using platform::MbButtons;
using platform::MbIcon;

namespace {

constexpr int32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr const char* kParityTexts[] = {"8,E,1", "8,O,1", "8,N,2", "8,N,1"};
constexpr const char* kTransmissionTexts[] = {"RTU", "ASCII"};
constexpr int kAsciiIndex = 1;
constexpr int kMinSlave = 1;
constexpr int kMaxSlave = 247;
// More preambles than this do not fit the HART frames the transport builds.
constexpr int kMaxPreambles = 20;

// "No device found" with a full-width exclamation mark.
constexpr char kNoHartDeviceFound[] = "No device found\xEF\xBC\x81";

}  // namespace

int32_t BaudRateOfIndex(int32_t index) {
  return (index >= 0 && index < static_cast<int32_t>(std::size(kBaudRates))) ? kBaudRates[index]
                                                                             : index;
}

CPropertiesNew::CPropertiesNew(ui::Toolkit& toolkit, device::DeviceContext& device,
                               std::string comm_parameter_file)
    : ui::Dialog(toolkit, res::PropertiesDialog()),
      device_(device),
      comm_parameter_file_(std::move(comm_parameter_file)) {}

bool CPropertiesNew::OnInitDialog() {
  for (int com = 1; com <= 9; ++com) {
    char text[8];
    std::snprintf(text, sizeof text, "COM%d", com);
    AddItem(kPort, text);
  }
  for (int32_t rate : kBaudRates) AddItem(kBaudrate, std::to_string(rate));
  for (const char* p : kParityTexts) AddItem(kParity, p);
  for (const char* t : kTransmissionTexts) AddItem(kTransmissionMode, t);

  auto stored = app::ReadCommParameters(comm_parameter_file_);
  if (!stored) return true;
  params = *stored;
  switch (params.mode) {
    case transport::kModeServiceKit:
      SelectChannel(transport::kModeServiceKit);
      SetCurSel(kPort, params.port_index);
      break;
    case transport::kModeBluetooth:
      SelectChannel(transport::kModeBluetooth);
      break;
    case transport::kModeHart:
      SelectChannel(transport::kModeHart);
      SetCurSel(kPort, params.port_index);
      SetText(kPreambles, std::to_string(params.hart_preambles));
      break;
    case transport::kModeModbus:
      SelectChannel(transport::kModeModbus);
      SetCurSel(kPort, params.port_index);
      SetText(kSlaveAddress, std::to_string(params.address));
      SetCurSel(kBaudrate, params.baud_index);
      SetCurSel(kParity, params.parity_index);
      SetCurSel(kTransmissionMode, params.transmission_index);
      break;
    default:
      break;
  }
  return true;
}

void CPropertiesNew::SelectChannel(int mode) {
  params.mode = mode;
  SetCheck(kServiceKit, mode == transport::kModeServiceKit);
  SetCheck(kBluetooth, mode == transport::kModeBluetooth);
  SetCheck(kHart, mode == transport::kModeHart);
  SetCheck(kModbus, mode == transport::kModeModbus);
  bool searchable = mode == transport::kModeBluetooth || mode == transport::kModeHart;
  Enable(kResult, searchable);
  Enable(kSearch, searchable);
  Enable(kPort, mode != transport::kModeBluetooth);
  bool modbus = mode == transport::kModeModbus;
  for (int id : {kBaudrate, kSlaveAddress, kParity, kTransmissionMode}) Enable(id, modbus);
  if (mode == transport::kModeBluetooth) SetText(kResultCaption, "Bluetooth device");
  if (mode == transport::kModeHart) SetText(kResultCaption, "Hart device");
}

void CPropertiesNew::OnClicked(int id) {
  switch (id) {
    case kServiceKit:
      SelectChannel(transport::kModeServiceKit);
      break;
    case kBluetooth:
      SelectChannel(transport::kModeBluetooth);
      break;
    case kHart:
      SelectChannel(transport::kModeHart);
      break;
    case kModbus:
      SelectChannel(transport::kModeModbus);
      break;
    case kSearch:
      Search();
      break;
    default:
      break;
  }
}

void CPropertiesNew::Search() {
  if (params.mode == transport::kModeBluetooth) SearchBluetooth();
  if (params.mode == transport::kModeHart) SearchHart();
}

void CPropertiesNew::SearchBluetooth() {
  BeginWaitCursor();
  std::vector<BluetoothSensor> found;
  bool any = DiscoverBluetoothSensors(device_, found);
  EndWaitCursor();
  if (!any) {
    MessageBox(res::LoadString(res::kIdsNoDeviceFound), MbIcon::kWarning, MbButtons::kOkCancel);
    return;
  }
  bt_found_ = found;
  ClearList(kResult);
  for (const BluetoothSensor& s : bt_found_) AddItem(kResult, NameEntryShortText(s.name));
  SetCurSel(kResult, 0);
}

bool CPropertiesNew::PreambleCount(int32_t& count) {
  // Only the low byte of the number counts.
  count = ui::LenientInt(GetText(kPreambles)) & 0xFF;
  if (count > kMaxPreambles) {
    MessageBox("No of prefix out of range !");
    return false;
  }
  return true;
}

bool CPropertiesNew::SelectedPort(int32_t& index) {
  index = GetCurSel(kPort);
  if (index < 0) {
    MessageBox("Please select a COM port !");
    return false;
  }
  return true;
}

void CPropertiesNew::SearchHart() {
  int32_t port = 0;
  int32_t count = 0;
  if (!SelectedPort(port) || !PreambleCount(count)) return;
  BeginWaitCursor();
  device_.transport.state.hart_preambles = count;
  std::vector<uint8_t> found;
  bool any = SearchHartSensors(device_, port, count, found);
  EndWaitCursor();
  if (!any) {
    MessageBox(kNoHartDeviceFound);
    return;
  }
  hart_found_ = found;
  ClearList(kResult);
  for (uint8_t a : hart_found_) {
    char line[24];
    std::snprintf(line, sizeof line, "SlaveAddress%d", a);
    AddItem(kResult, line);
  }
  SetCurSel(kResult, 0);
}

void CPropertiesNew::OnOK() {
  switch (params.mode) {
    case transport::kModeServiceKit:
      if (!SelectedPort(params.port_index)) return;
      break;
    case transport::kModeBluetooth: {
      int sel = GetCurSel(kResult);
      if (sel < 0 || sel >= static_cast<int>(bt_found_.size())) {
        MessageBox("Please search for the device first !");
        return;
      }
      selected_device = bt_found_[sel];
      break;
    }
    case transport::kModeHart: {
      if (!SelectedPort(params.port_index)) return;
      int sel = GetCurSel(kResult);
      if (sel < 0 || sel >= static_cast<int>(hart_found_.size())) {
        MessageBox("Please search for the device first !");
        return;
      }
      int32_t count = 0;
      if (!PreambleCount(count)) return;
      params.address = hart_found_[sel];
      params.hart_preambles = count;
      break;
    }
    case transport::kModeModbus: {
      if (!SelectedPort(params.port_index)) return;
      params.baud_index = GetCurSel(kBaudrate);
      int32_t slave = ui::LenientInt(GetText(kSlaveAddress));
      if (slave < kMinSlave || slave > kMaxSlave) {
        MessageBox("Slave address out of range !");
        return;
      }
      params.address = slave;
      params.parity_index = GetCurSel(kParity);
      params.transmission_index = GetCurSel(kTransmissionMode);
      if (params.transmission_index == kAsciiIndex) {
        MessageBox("ASCII is not available !");
        return;
      }
      if (params.baud_index < 0 || params.parity_index < 0 || params.transmission_index < 0) {
        MessageBox("Please select the baud rate, the parity and the transmission mode !");
        return;
      }
      break;
    }
    default:
      MessageBox("Please select a channel !");
      return;
  }
  app::WriteCommParameters(comm_parameter_file_, params);
  accepted = true;
  EndDialog(ui::kIdOk);
}

}  // namespace connection
