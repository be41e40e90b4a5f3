/*
 * Shows and edits the bus option board's settings: the HART identification and polling address, or
 * the Modbus line parameters read when the dialog opens. On a HART channel the identity is read by
 * polling address, and the dialog stays open even if that fails. On the service kit, Modbus and
 * Bluetooth channels the bus area is read, and the dialog closes on failure or on an unknown
 * option board. A successful read is kept in bus_read_ with bus_read_valid_ set; Modbus values
 * also go to modbus_ with modbus_read_ set.
 */
#include "outputs/comm_settings_dlg.h"

#include <algorithm>
#include <string>

#include "areas/bus_settings_area.h"
#include "configuration/sensor_areas.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "outputs/messages.h"
#include "outputs/read_progress.h"
#include "resources/comm_settings_ids.h"
#include "resources/dialogs.h"

namespace outputs {

using namespace res::comm_settings;

namespace {

constexpr int kParityCount = 4;
constexpr int kModeCount = 2;

// Gives a rate's position in the rate table, or -1 for a rate the table does not hold.
int RatePosition(uint32_t rate) {
  for (int i = 0; i < kModbusBaudIndexes; ++i) {
    if (static_cast<uint32_t>(kModbusBaudRates[i]) == rate) return i;
  }
  return -1;
}

// The rate an index stands for: the table for 0 to 7, the block's own rate otherwise.
uint32_t RateOfIndex(const ModbusSettings& s) {
  return s.baud_index < kModbusBaudIndexes ? static_cast<uint32_t>(kModbusBaudRates[s.baud_index])
                                           : s.baud_rate;
}

}  // namespace

CCommSettings::CCommSettings(ui::Toolkit& toolkit, device::DeviceContext& device,
                             const CommSettingsInput& input)
    : ui::Dialog(toolkit, res::CommSettingsDialog()),
      device_(device),
      input_(input),
      polling_address_(input.hart_polling_address) {
  // The slave address starts as the main window's, so it is set even if no Modbus block is read.
  modbus_.slave = input.modbus_slave;
}

bool CCommSettings::IsHart() const {
  return input_.option_identifier == device::kOptionHart;
}

bool CCommSettings::IsModbus() const {
  return input_.option_identifier == device::kOptionModbus;
}

bool CCommSettings::OnInitDialog() {
  // Lists are filled first so the reads can select positions in them.
  FillLists();
  const char* failed = nullptr;
  switch (input_.channel) {
    case transport::kModeHart:
      ReadOnHart();
      return true;
    case transport::kModeServiceKit:
      failed = kMsgReadBySdiFailed;
      break;
    case transport::kModeModbus:
      failed = kMsgReadByModbusFailed;
      break;
    case transport::kModeBluetooth:
      failed = kMsgReadByBluetoothFailed;
      break;
    // Any other channel closes at once without a message.
    default:
      EndDialog(ui::kIdCancel);
      return true;
  }
  if (ReadThroughArea()) {
    EnableChangeable();
  } else {
    MessageBox(failed);
    EndDialog(ui::kIdCancel);
  }
  return true;
}

void CCommSettings::FillLists() {
  for (int32_t rate : kModbusBaudRates) AddItem(kBaudRate, std::to_string(rate));
  for (int i = 0; i < kModbusBaudIndexes; ++i) AddItem(kBaudRateIndex, std::to_string(i));
  for (const char* p : kModbusParityTexts) AddItem(kParity, p);
  for (const char* m : kModbusModeTexts) AddItem(kTransmissionMode, m);
  ClearList(kPreambles);
  ClearList(kPollingAddress);
  // Preamble list position n stands for kHartMinPreambles + n, which ShowIdentity relies on.
  for (int n = kHartMinPreambles; n <= kHartMaxPreambles; ++n) {
    AddItem(kPreambles, std::to_string(n));
  }
  // Polling addresses start at 0, so a list position equals the address.
  for (int a = 0; a <= kHartMaxPollingAddress; ++a) AddItem(kPollingAddress, std::to_string(a));
}

void CCommSettings::EnableChangeable() {
  // A HART option or a HART channel enables only the HART fields.
  if (IsHart() || input_.channel == transport::kModeHart) {
    Enable(kPreambles);
    Enable(kPollingAddress);
    return;
  }
  if (!IsModbus()) return;
  for (int id : {kSlaveAddress, kBaudRateIndex, kParity, kTransmissionMode}) Enable(id);
  // Over Bluetooth the timing fields stay disabled.
  if (input_.channel != transport::kModeBluetooth) {
    for (int id : {kResponseTimeout, kResponseDelay, kSpacingHalfChars}) Enable(id);
  }
}

void CCommSettings::ShowIdentity(const uint8_t identity[kHartIdentitySize], bool lower_case_id) {
  const HartIdentityTexts t = FormatHartIdentity(identity, lower_case_id);
  SetText(kFixedValue, t.fixed_value);
  SetText(kManufacturerId, t.manufacturer);
  SetText(kDeviceTypeId, t.device_type);
  // Byte 3 of the identity is the preamble count; a count equal to kHartMinPreambles selects
  // position 0.
  SetCurSel(kPreambles, identity[3] - kHartMinPreambles);
  SetText(kUniversalRevision, t.universal_revision);
  SetText(kDeviceRevision, t.device_revision);
  SetText(kSoftwareVersion, t.software_version);
  SetText(kHardwareVersion, t.hardware_version);
  SetText(kAdditionalDevice, t.flags);
  SetText(kDeviceId, t.device_id);
}

void CCommSettings::ShowModbusFields(const ModbusSettings& s) {
  SetText(kSlaveAddress, std::to_string(s.slave));
  // An out-of-range parity or mode shows no selection rather than a wrong one.
  SetCurSel(kParity, s.parity < kParityCount ? s.parity : -1);
  SetText(kResponseTimeout, std::to_string(s.response_timeout));
  SetText(kResponseDelay, std::to_string(s.response_delay));
  SetText(kSpacingHalfChars, std::to_string(s.spacing_half_chars));
  SetCurSel(kTransmissionMode, s.mode < kModeCount ? s.mode : -1);
}

// --- reading ---------------------------------------------------------------------------------

bool CCommSettings::ReadThroughArea() {
  const bool bluetooth = input_.channel == transport::kModeBluetooth;
  // Only HART and Modbus boards can be read; the message differs for Bluetooth.
  if (!IsHart() && !IsModbus()) {
    MessageBox(bluetooth ? kMsgUnknownOptionBoardBluetooth : kMsgUnknownOptionBoard);
    return false;
  }
  BusSettingsRecord r;
  device::Result rc = device::kOk;
  ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
    rc = areas::ReadBusSettings(device_, input_.channel, input_.option_identifier, r);
  });
  if (rc != device::kOk) return false;
  // bus_read_ is kept only when the values also passed the channel's checks.
  if (!(IsHart() ? ShowHartRead(r, bluetooth) : ShowModbusRead(r, bluetooth))) return false;
  bus_read_ = r;
  bus_read_valid_ = true;
  return true;
}

bool CCommSettings::ShowHartRead(const BusSettingsRecord& r, bool bluetooth) {
  // Bluetooth reaches the module through the sensor, which passes on what the module holds.
  if (bluetooth && !InRange(r.hart_identity[3], kHartMinPreambles, kHartMaxPreambles)) {
    MessageBox(kMsgPreambleNumberOutOfRange);
    return false;
  }
  if (bluetooth && r.polling_address > kHartMaxPollingAddress) {
    MessageBox(kMsgPollingAddressOutOfRange);
    return false;
  }
  // The service-kit and Modbus channels have always shown the identification in lower case.
  ShowIdentity(r.hart_identity.data(), !bluetooth);
  SetCurSel(kPollingAddress, r.polling_address);
  polling_address_ = r.polling_address;
  return true;
}

// Over Bluetooth the index, parity and mode are checked, and the rate list follows the index. On
// other channels the rate must be in the table, the list follows its position, and only then is
// the index checked.
bool CCommSettings::ShowModbusRead(const BusSettingsRecord& r, bool bluetooth) {
  ModbusSettings s = r.modbus;
  const uint32_t rate = RateOfIndex(s);
  if (bluetooth) {
    const char* wrong = s.baud_index > kModbusCustomBaudIndex ? kMsgBaudrateOutOfRange
                        : s.parity >= kParityCount            ? kMsgParityOutOfRange
                        : s.mode >= kModeCount                ? kMsgTransmissionOutOfRange
                                                              : nullptr;
    if (wrong) {
      MessageBox(wrong);
      return false;
    }
    SetCurSel(kBaudRate, s.baud_index);
    shown_spacing_us_ = s.spacing_us;
  } else {
    const int position = RatePosition(rate);
    if (position < 0) {
      MessageBox(kMsgUnknownBaudrate);
      return false;
    }
    SetCurSel(kBaudRate, position);
    if (s.baud_index > kModbusCustomBaudIndex) {
      MessageBox(kMsgUnknownBaudrateIndex);
      return false;
    }
    // The module works out its spacing in microseconds from the half characters.
    shown_spacing_us_ = 0;
  }
  SetCurSel(kBaudRateIndex, s.baud_index);
  ShowModbusFields(s);
  SetText(kSpacingMicroseconds, std::to_string(shown_spacing_us_));
  // The rate is stored resolved, so modbus_ holds the table's rate for indexes 0 to 7.
  s.baud_rate = rate;
  modbus_ = s;
  modbus_read_ = true;
  return true;
}

// Reads the identity directly by the main window's polling address rather than through the bus
// area.
void CCommSettings::ReadOnHart() {
  BusSettingsRecord r;
  r.option = device::kOptionHart;
  r.polling_address = input_.hart_polling_address;
  device::Result rc = device::kOk;
  ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
    rc = areas::ReadHartIdentityOnLine(device_, r.polling_address, r.hart_identity.data());
  });
  // The dialog stays open with empty fields: the user may still set the module.
  EnableChangeable();
  if (rc != device::kOk) {
    MessageBox(kMsgSioCommError);
    MessageBox(kMsgReadByHartFailed);
    return;
  }
  ShowIdentity(r.hart_identity.data(), false);
  SetCurSel(kPollingAddress, r.polling_address);
  bus_read_ = r;
  bus_read_valid_ = true;
}

void CCommSettings::OnSelChange(int id) {
  // ASCII mode is refused, and the list returns to position 0.
  if (id == kTransmissionMode && GetCurSel(kTransmissionMode) == kModbusAsciiMode) {
    MessageBox(kMsgAsciiNotAvailable);
    SetCurSel(kTransmissionMode, 0);
  } else if (id == kBaudRateIndex) {
    // The index and rate lists share positions, so the rate shown follows the chosen index.
    SetCurSel(kBaudRate, GetCurSel(kBaudRateIndex));
  }
}

}  // namespace outputs
