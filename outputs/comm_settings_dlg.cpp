#include "outputs/comm_settings_dlg.h"

#include <algorithm>
#include <string>

#include "configuration/area_journal.h"
#include "configuration/sensor_areas.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/service_frames.h"
#include "device/shared_operations.h"
#include "outputs/messages.h"
#include "outputs/read_progress.h"
#include "outputs/settings/bus_settings_area.h"
#include "resources/comm_settings_ids.h"
#include "resources/dialogs.h"
#include "transport/hart_frame.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"

namespace outputs {

using namespace res::comm_settings;

namespace {

// The raw command 0 of the settings dialog goes out with three preambles.
constexpr int kCommand0Preambles = 3;
constexpr uint32_t kAfterHartWriteKitMs = 1000;
constexpr uint32_t kAfterBluetoothWriteMs = 4000;
constexpr uint32_t kAfterHartChannelLeaveMs = 2000;
constexpr int kMinSlave = 1;
constexpr int kMaxSlave = 247;
constexpr int kMaxByteField = 255;
constexpr int kMinHalfChars = 7;
constexpr int kMaxHalfChars = 50;

// The fields of the Modbus module, for the line added under the module's own range messages.
constexpr ui::NumberRange kSlaveRange{"Slave address", kMinSlave, kMaxSlave, ""};
constexpr ui::NumberRange kTimeoutRange{"Response timeout (in 0.1 s)", 0, kMaxByteField, ""};
constexpr ui::NumberRange kDelayRange{"Response delay", 0, kMaxByteField, "ms"};
constexpr ui::NumberRange kSpacingRange{"Interframe spacing (in half characters)", kMinHalfChars,
                                        kMaxHalfChars, ""};
constexpr int kParityCount = 4;
constexpr int kModeCount = 2;
// Highest list position of 1099: 20 preambles.
constexpr int kMaxPreamblePosition = kHartMaxPreambles - kHartMinPreambles;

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

bool InRange(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v <= hi;
}

}  // namespace

CCommSettings::CCommSettings(ui::Toolkit& toolkit, device::DeviceContext& device,
                             const CommSettingsInput& input)
    : ui::Dialog(toolkit, res::CommSettingsDialog()),
      device_(device),
      input_(input),
      polling_address_(input.hart_polling_address) {
  modbus_.slave = input.modbus_slave;
}

bool CCommSettings::IsHart() const {
  return input_.option_identifier == device::kOptionHart;
}

bool CCommSettings::IsModbus() const {
  return input_.option_identifier == device::kOptionModbus;
}

bool CCommSettings::OnInitDialog() {
  FillLists();
  switch (input_.channel) {
    case transport::kModeServiceKit:
    case transport::kModeModbus:
      ReadOnServiceKitOrModbus();
      break;
    case transport::kModeBluetooth:
      ReadOnBluetooth();
      break;
    case transport::kModeHart:
      ReadOnHart();
      break;
    default:
      EndDialog(ui::kIdCancel);
      break;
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
  for (int n = kHartMinPreambles; n <= kHartMaxPreambles; ++n) {
    AddItem(kPreambles, std::to_string(n));
  }
  for (int a = 0; a <= kHartMaxPollingAddress; ++a) AddItem(kPollingAddress, std::to_string(a));
}

void CCommSettings::EnableChangeable() {
  if (IsHart() || input_.channel == transport::kModeHart) {
    Enable(kPreambles);
    Enable(kPollingAddress);
    return;
  }
  if (!IsModbus()) return;
  for (int id : {kSlaveAddress, kBaudRateIndex, kParity, kTransmissionMode}) Enable(id);
  if (input_.channel != transport::kModeBluetooth) {
    for (int id : {kResponseTimeout, kResponseDelay, kSpacingHalfChars}) Enable(id);
  }
}

void CCommSettings::ShowIdentity(const uint8_t identity[kHartIdentitySize], bool lower_case_id) {
  const HartIdentityTexts t = FormatHartIdentity(identity, lower_case_id);
  SetText(kFixedValue, t.fixed_value);
  SetText(kManufacturerId, t.manufacturer);
  SetText(kDeviceTypeId, t.device_type);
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
  SetCurSel(kParity, s.parity < kParityCount ? s.parity : -1);
  SetText(kResponseTimeout, std::to_string(s.response_timeout));
  SetText(kResponseDelay, std::to_string(s.response_delay));
  SetText(kSpacingHalfChars, std::to_string(s.spacing_half_chars));
  SetCurSel(kTransmissionMode, s.mode < kModeCount ? s.mode : -1);
}

// --- reading ---------------------------------------------------------------------------------

void CCommSettings::ReadOnServiceKitOrModbus() {
  bool ok = false;
  if (IsHart()) {
    uint8_t identity[kHartIdentitySize] = {};
    uint8_t polling = 0;
    device::Result rc = device::kOk;
    ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
      rc = device::ReadHartModuleIdentity(device_, identity);
      if (rc == device::kOk) rc = device::ReadHartPollingAddress(device_, polling);
    });
    if (rc == device::kOk) {
      ShowIdentity(identity, true);
      SetCurSel(kPollingAddress, polling);
      polling_address_ = polling;
      KeepHartRead(identity, polling);
      ok = true;
    }
  } else if (IsModbus()) {
    ModbusSettings s;
    device::Result rc = device::kOk;
    ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
      rc = ReadModbusModule(device_, input_.channel, s, &bus_read_.modbus_block,
                            &bus_read_.short_block);
    });
    if (rc == device::kOk) {
      KeepModbusRead(s);
      const uint32_t rate = RateOfIndex(s);
      const int position = RatePosition(rate);
      if (position < 0) {
        MessageBox(kMsgUnknownBaudrate);
      } else if (s.baud_index > kModbusCustomBaudIndex) {
        SetCurSel(kBaudRate, position);
        MessageBox(kMsgUnknownBaudrateIndex);
      } else {
        SetCurSel(kBaudRate, position);
        SetCurSel(kBaudRateIndex, s.baud_index);
        ShowModbusFields(s);
        // The module works out its spacing in microseconds from the half characters.
        SetText(kSpacingMicroseconds, "0");
        shown_spacing_us_ = 0;
        s.baud_rate = rate;
        modbus_ = s;
        modbus_read_ = true;
        ok = true;
      }
    }
  } else {
    MessageBox(kMsgUnknownOptionBoard);
  }
  if (ok) {
    EnableChangeable();
    return;
  }
  MessageBox(input_.channel == transport::kModeServiceKit ? kMsgReadBySdiFailed
                                                          : kMsgReadByModbusFailed);
  EndDialog(ui::kIdCancel);
}

void CCommSettings::ReadOnBluetooth() {
  bool ok = false;
  if (IsHart()) {
    uint8_t identity[kHartIdentitySize] = {};
    uint8_t polling = 0;
    device::Result rc = device::kOk;
    ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
      // The reads that follow tell whether the module answers.
      (void)device::SendHeartbeat(device_);
      rc = device::ReadHartModuleIdentity(device_, identity);
      if (rc == device::kOk) rc = device::ReadHartPollingAddress(device_, polling);
    });
    if (rc != device::kOk) {
    } else if (!InRange(identity[3], kHartMinPreambles, kHartMaxPreambles)) {
      MessageBox(kMsgPreambleNumberOutOfRange);
    } else if (polling > kHartMaxPollingAddress) {
      MessageBox(kMsgPollingAddressOutOfRange);
    } else {
      ShowIdentity(identity, false);
      SetCurSel(kPollingAddress, polling);
      polling_address_ = polling;
      KeepHartRead(identity, polling);
      ok = true;
    }
  } else if (IsModbus()) {
    ModbusSettings s;
    device::Result rc = device::kOk;
    ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
      // The reads that follow tell whether the module answers.
      (void)device::SendHeartbeat(device_);
      rc = ReadModbusModule(device_, input_.channel, s, &bus_read_.modbus_block,
                            &bus_read_.short_block);
      if (rc == device::kOk) KeepModbusRead(s);
      // The module sends its slave information with the settings; nothing of it is shown.
      uint8_t info[26];
      if (rc == device::kOk) rc = device::ReadModbusInfoBlock(device_, info);
    });
    if (rc != device::kOk) {
    } else if (s.baud_index > kModbusCustomBaudIndex) {
      MessageBox(kMsgBaudrateOutOfRange);
    } else if (s.parity >= kParityCount) {
      MessageBox(kMsgParityOutOfRange);
    } else if (s.mode >= kModeCount) {
      MessageBox(kMsgTransmissionOutOfRange);
    } else {
      SetCurSel(kBaudRate, s.baud_index);
      SetCurSel(kBaudRateIndex, s.baud_index);
      ShowModbusFields(s);
      SetText(kSpacingMicroseconds, std::to_string(s.spacing_us));
      shown_spacing_us_ = s.spacing_us;
      s.baud_rate = RateOfIndex(s);
      modbus_ = s;
      modbus_read_ = true;
      ok = true;
    }
  } else {
    MessageBox(kMsgUnknownOptionBoardBluetooth);
  }
  if (ok) {
    EnableChangeable();
    return;
  }
  MessageBox(kMsgReadByBluetoothFailed);
  EndDialog(ui::kIdCancel);
}

void CCommSettings::ReadOnHart() {
  uint8_t identity[kHartIdentitySize] = {};
  transport::Result rc = transport::kOk;
  ReadInProgressWindow(*this, configuration::kAreaBus, [&] {
    rc = transport::ReadHartIdentity(device_.transport, identity, input_.hart_polling_address,
                                     kCommand0Preambles);
  });
  // The dialog stays open with empty fields: the user may still set the module.
  EnableChangeable();
  if (rc != transport::kOk) {
    MessageBox(kMsgSioCommError);
    MessageBox(kMsgReadByHartFailed);
    return;
  }
  ShowIdentity(identity, false);
  SetCurSel(kPollingAddress, input_.hart_polling_address);
  KeepHartRead(identity, input_.hart_polling_address);
}

void CCommSettings::KeepHartRead(const uint8_t identity[kHartIdentitySize], uint8_t polling) {
  bus_read_.option = device::kOptionHart;
  std::copy(identity, identity + kHartIdentitySize, bus_read_.hart_identity.begin());
  bus_read_.polling_address = polling;
  bus_read_valid_ = true;
}

void CCommSettings::KeepModbusRead(const ModbusSettings& s) {
  bus_read_.option = device::kOptionModbus;
  bus_read_.modbus = s;
  bus_read_valid_ = true;
}

BusSettingsRecord CCommSettings::HartWriteRecord(int polling, int preambles) const {
  BusSettingsRecord r = bus_read_;
  r.option = device::kOptionHart;
  r.polling_address = static_cast<uint8_t>(polling);
  r.hart_identity[3] = static_cast<uint8_t>(preambles);
  return r;
}

int64_t CCommSettings::BeginEntry(const BusSettingsRecord& after) const {
  configuration::AreaSnapshot before{configuration::kAreaBus, {}};
  if (bus_read_valid_) before = configuration::BusSnapshot(bus_read_);
  return configuration::BeginAreaEntry(journal_, before, configuration::BusSnapshot(after));
}

void CCommSettings::OnSelChange(int id) {
  if (id == kTransmissionMode && GetCurSel(kTransmissionMode) == kModbusAsciiMode) {
    MessageBox(kMsgAsciiNotAvailable);
    SetCurSel(kTransmissionMode, 0);
  } else if (id == kBaudRateIndex) {
    SetCurSel(kBaudRate, GetCurSel(kBaudRateIndex));
  }
}

// --- writing ---------------------------------------------------------------------------------

void CCommSettings::OnOK() {
  switch (input_.channel) {
    case transport::kModeServiceKit:
    case transport::kModeModbus:
      WriteOnServiceKitOrModbus();
      break;
    case transport::kModeBluetooth:
      WriteOnBluetooth();
      break;
    case transport::kModeHart:
      WriteOnHart();
      break;
    default:
      EndDialog(ui::kIdCancel);
      break;
  }
}

bool CCommSettings::CollectModbusFields(ModbusSettings& s, bool bluetooth) {
  // Whole numbers only: a text that is not one gets the field's range message, as a number
  // outside the range does.
  auto whole = [this](int id) -> int64_t { return ui::StrictInteger(GetText(id)).value_or(-1); };
  const int64_t slave = whole(kSlaveAddress);
  const int64_t timeout = whole(kResponseTimeout);
  const int64_t delay = whole(kResponseDelay);
  const int64_t half_chars = whole(kSpacingHalfChars);
  if (!InRange(slave, kMinSlave, kMaxSlave)) {
    MessageBox(
        ui::WithRangeLine(bluetooth ? kMsgDeviceAddressRange : kMsgSlaveAddressRange, kSlaveRange));
    return false;
  }
  if (bluetooth && GetCurSel(kBaudRate) < 0) {
    MessageBox(kMsgUnknownBaudrateBluetooth);
    return false;
  }
  // The module keeps the time-out in one byte; a bigger number is refused rather than cut down
  // to its low byte.
  if (bluetooth && !InRange(timeout, 0, kMaxByteField)) {
    MessageBox(ui::WithRangeLine(kMsgResponseTimeoutRange, kTimeoutRange));
    return false;
  }
  if (!InRange(delay, 0, kMaxByteField)) {
    MessageBox(ui::WithRangeLine(kMsgResponseDelayRange, kDelayRange));
    return false;
  }
  if (!InRange(half_chars, kMinHalfChars, kMaxHalfChars)) {
    MessageBox(ui::WithRangeLine(bluetooth ? kMsgSpacingCharRange : kMsgInterfaceSpacingRange,
                                 kSpacingRange));
    return false;
  }
  if (!bluetooth && !InRange(timeout, 0, kMaxByteField)) {
    MessageBox(ui::WithRangeLine(kMsgResponseTimeoutRange, kTimeoutRange));
    return false;
  }
  s.slave = static_cast<uint16_t>(slave);
  s.response_timeout = static_cast<uint16_t>(timeout);
  s.response_delay = static_cast<uint16_t>(delay);
  s.spacing_half_chars = static_cast<uint16_t>(half_chars);
  // The microsecond spacing is never edited: it goes back as shown.
  s.spacing_us = shown_spacing_us_;
  // A list left without a choice (a value the lists do not hold, such as the index 8 of a
  // module running at its own rate) keeps what the module had.
  if (int index = GetCurSel(kBaudRateIndex); index >= 0) s.baud_index = index;
  if (int position = bluetooth ? GetCurSel(kBaudRate) : GetCurSel(kBaudRateIndex); position >= 0) {
    s.baud_rate = kModbusBaudRates[position];
  }
  if (int parity = GetCurSel(kParity); parity >= 0) s.parity = parity;
  if (int mode = GetCurSel(kTransmissionMode); mode >= 0) s.mode = mode;
  return true;
}

bool CCommSettings::WriteHartModule() {
  const int polling = GetCurSel(kPollingAddress);
  const int position = GetCurSel(kPreambles);
  // An empty list must not be written as polling address 255 or one preamble.
  if (!InRange(polling, 0, kHartMaxPollingAddress)) {
    MessageBox(kMsgPollingAdressOutOfRange);
    return false;
  }
  if (!InRange(position, 0, kMaxPreamblePosition)) {
    MessageBox(kMsgPreambleOutOfRange);
    return false;
  }
  const int64_t entry = BeginEntry(HartWriteRecord(polling, position + kHartMinPreambles));
  {
    ui::BusyScope busy(*this);
    report_ = outputs::WriteHartModule(device_, input_.channel, static_cast<uint8_t>(polling),
                                       static_cast<uint8_t>(position + kHartMinPreambles));
  }
  configuration::CompleteAreaEntry(journal_, entry, report_);
  if (!report_.ok()) {
    MessageBox(kMsgWriteHartInfoFailed + ("\n" + device::WrittenAndNot(report_)));
    return false;
  }
  polling_address_ = static_cast<uint8_t>(polling);
  return true;
}

bool CCommSettings::WriteModbusModule() {
  ModbusSettings s = modbus_;
  if (!CollectModbusFields(s, false)) return false;
  const int64_t entry = BeginEntry(ModbusWriteRecord(device_.device_type, input_.channel, s));
  {
    ui::BusyScope busy(*this);
    report_ = outputs::WriteModbusModule(device_, input_.channel, s);
  }
  configuration::CompleteAreaEntry(journal_, entry, report_);
  if (!report_.ok()) {
    MessageBox(kMsgWriteModbusInfoFailed + ("\n" + device::WrittenAndNot(report_)));
    return false;
  }
  modbus_written_ = true;
  modbus_accepted_ = s;
  return true;
}

void CCommSettings::WriteOnServiceKitOrModbus() {
  bool ok = false;
  if (IsHart()) {
    ok = WriteHartModule();
  } else if (IsModbus()) {
    ok = WriteModbusModule();
  } else {
    MessageBox(kMsgUnknownOptionBoard);
  }
  if (input_.channel == transport::kModeModbus) {
    if (ok) MessageBox(kMsgCommSettingsWritten, platform::MbIcon::kInformation);
    EndDialog(ok ? ui::kIdOk : ui::kIdCancel);
    return;
  }
  if (!ok) {
    MessageBox(kMsgWriteBySdiFailed);
    return;
  }
  MessageBox(kMsgSucceed);
  EndDialog(ui::kIdOk);
}

void CCommSettings::WriteOnBluetooth() {
  bool ok = false;
  if (IsHart()) {
    const int position = GetCurSel(kPreambles);
    const int polling = GetCurSel(kPollingAddress);
    if (!InRange(position, 0, kMaxPreamblePosition)) {
      MessageBox(kMsgPreambleOutOfRange);
    } else if (!InRange(polling, 0, kHartMaxPollingAddress)) {
      MessageBox(kMsgPollingAdressOutOfRange);
    } else {
      const int64_t entry = BeginEntry(HartWriteRecord(polling, position + kHartMinPreambles));
      ui::BusyScope busy(*this);
      report_ = outputs::WriteHartModule(device_, input_.channel, static_cast<uint8_t>(polling),
                                         static_cast<uint8_t>(position + kHartMinPreambles));
      configuration::CompleteAreaEntry(journal_, entry, report_);
      ok = report_.ok();
      // The address is the module's once both writes went through, whatever the heartbeats say.
      if (!report_.stopped) polling_address_ = static_cast<uint8_t>(polling);
    }
  } else if (IsModbus()) {
    ModbusSettings s = modbus_;
    if (CollectModbusFields(s, true)) {
      const int64_t entry = BeginEntry(ModbusWriteRecord(device_.device_type, input_.channel, s));
      ui::BusyScope busy(*this);
      report_ = outputs::WriteModbusModule(device_, input_.channel, s);
      configuration::CompleteAreaEntry(journal_, entry, report_);
      ok = report_.ok();
    }
  } else {
    MessageBox(kMsgUnknownDevice);
  }
  MessageBox(ok ? kMsgCommSettingsWritten
                : kMsgWriteByBluetoothFailed + ("\n" + device::WrittenAndNot(report_)),
             ok ? platform::MbIcon::kInformation : platform::MbIcon::kNone);
  EndDialog(ok ? ui::kIdOk : ui::kIdCancel);
}

void CCommSettings::WriteOnHart() {
  const int polling = GetCurSel(kPollingAddress);
  const int preambles = GetCurSel(kPreambles) + kHartMinPreambles;
  const char* message = nullptr;
  bool ok = false;
  if (!InRange(polling, 0, kHartMaxPollingAddress)) {
    message = kMsgInputPollingAddressRange;
  } else if (!InRange(preambles, kHartMinPreambles, kHartMaxPreambles)) {
    message = kMsgInputPreamblesRange;
  } else {
    const int64_t entry = BeginEntry(HartWriteRecord(polling, preambles));
    device::WriteReport& report = report_;
    ui::BusyScope busy(*this);
    ok = [&] {
      uint8_t reply[transport::kBufferSize];
      if (!report.Tried("update mode", device::Transact(device_, device::BuildEnterUpdateMode(),
                                                        reply) == transport::Received::Bytes(1)
                                           ? device::kOk
                                           : device::kStepFailed)) {
        report.NotTried("preambles");
        report.NotTried("polling address");
        report.stopped = true;
        message = kMsgCommunicationError;
        return false;
      }
      const uint8_t preamble_byte = static_cast<uint8_t>(preambles);
      const uint8_t polling_byte = static_cast<uint8_t>(polling);
      // kOk when acknowledged; a reply other than the acknowledgement is a refusal.
      auto write_byte = [&](const device::MemoryCell& cell,
                            const uint8_t* value) -> device::Result {
        const device::ServiceRequest request =
            device::BuildWriteRegisters(cell.bank, cell.address, value, 1);
        if (device::Transact(device_, request, reply) != transport::Received::Bytes(1))
          return device::kStepFailed;
        return reply[0] == device::kAck ? device::kOk : device::kRefused;
      };
      // A refused or unanswered write ends the write; the sensor is taken out of update mode
      // (its long address does not change with the polling address).
      if (!report.Tried("preambles", write_byte(device::reg::kHartPreambles, &preamble_byte))) {
        report.NotTried("polling address");
        report.stopped = true;
        (void)device::LeaveUpdateMode(device_);
        return false;
      }
      if (!report.Tried("polling address",
                        write_byte(device::reg::kHartPollingAddress, &polling_byte))) {
        report.stopped = true;
        (void)device::LeaveUpdateMode(device_);
        return false;
      }
      // The sensor answers at the new address from now on, whatever comes next.
      polling_address_ = polling_byte;
      (void)device::LeaveUpdateMode(device_);
      device_.transport.clock.SleepMs(kAfterHartChannelLeaveMs);
      uint8_t identity[kHartIdentitySize];
      if (!report.Tried("answer at the new address",
                        transport::ReadHartIdentity(device_.transport, identity, polling,
                                                    kCommand0Preambles) == transport::kOk
                            ? device::kOk
                            : device::kStepFailed)) {
        message = kMsgWriteHartCommand0Failed;
        return false;
      }
      uint8_t long_address[5];
      transport::HartLongAddressFromCommand0(identity, long_address);
      transport::SelectHart(device_.transport, long_address);
      return true;
    }();
    configuration::CompleteAreaEntry(journal_, entry, report);
  }
  if (message) MessageBox(message);
  MessageBox(ok ? kMsgCommSettingsWritten
                : kMsgWriteByHartFailed + ("\n" + device::WrittenAndNot(report_)),
             ok ? platform::MbIcon::kInformation : platform::MbIcon::kNone);
  EndDialog(ok ? ui::kIdOk : ui::kIdCancel);
}

}  // namespace outputs
