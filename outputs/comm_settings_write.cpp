// The communication settings dialog's OK: the record to write collected from the controls, and
// the write through the bus settings area's steps on each channel, with its messages.
#include <string>

#include "areas/bus_settings_area.h"
#include "configuration/area_journal.h"
#include "configuration/sensor_areas.h"
#include "device/memory_map.h"
#include "outputs/comm_settings_dlg.h"
#include "outputs/messages.h"
#include "outputs/read_progress.h"
#include "resources/comm_settings_ids.h"
#include "ui/number_text.h"

namespace outputs {

using namespace res::comm_settings;

namespace {

// The bounds the checks below use: slave addresses 1 to 247, one-byte fields 0 to 255, and
// interframe spacing 7 to 50 half characters. These are the same numbers the module's own range
// messages quote.
constexpr int kMinSlave = 1;
constexpr int kMaxSlave = 247;
constexpr int kMaxByteField = 255;
constexpr int kMinHalfChars = 7;
constexpr int kMaxHalfChars = 50;

// The fields of the Modbus module, for the line added under the module's own range messages.
constexpr ui::NumberRange kSlaveRange{"Slave address", kMinSlave, kMaxSlave, ""};
// In units of 0.1 s, so the top value 255 stands for 25.5 s.
constexpr ui::NumberRange kTimeoutRange{"Response timeout (in 0.1 s)", 0, kMaxByteField, ""};
constexpr ui::NumberRange kDelayRange{"Response delay", 0, kMaxByteField, "ms"};
constexpr ui::NumberRange kSpacingRange{"Interframe spacing (in half characters)", kMinHalfChars,
                                        kMaxHalfChars, ""};
}  // namespace

// Each channel has its own write path and its own way of ending the dialog. Any other channel
// closes as Cancel without writing anything.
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
  // A text that is not a whole number becomes -1. That is below every lower bound checked here
  // (the lowest is 0), so such a text always fails its field's check.
  const int64_t slave = whole(kSlaveAddress);
  const int64_t timeout = whole(kResponseTimeout);
  const int64_t delay = whole(kResponseDelay);
  const int64_t half_chars = whole(kSpacingHalfChars);
  // The checks stop at the first refused field, so only one message is shown. On Bluetooth the
  // slave address is called the device address.
  if (!InRange(slave, kMinSlave, kMaxSlave)) {
    MessageBox(
        ui::WithRangeLine(bluetooth ? kMsgDeviceAddressRange : kMsgSlaveAddressRange, kSlaveRange));
    return false;
  }
  // Only on Bluetooth must the rate list have a choice. On the other channels a list without a
  // choice keeps the module's rate, as handled below.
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
  // The order differs by channel. With a delay of 300 and a timeout of 300, Bluetooth reports the
  // timeout first, while the other channels report the delay, because there the timeout is checked
  // last.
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
  // Each value has passed its range check, so the narrowing keeps it whole: at most 255 for the
  // byte fields and 247 for the slave address.
  s.slave = static_cast<uint16_t>(slave);
  s.response_timeout = static_cast<uint16_t>(timeout);
  s.response_delay = static_cast<uint16_t>(delay);
  s.spacing_half_chars = static_cast<uint16_t>(half_chars);
  // The microsecond spacing is never edited: it goes back as shown.
  s.spacing_us = shown_spacing_us_;
  // A list left without a choice (a value the lists do not hold, such as the index 8 of a
  // module running at its own rate) keeps what the module had.
  if (int index = GetCurSel(kBaudRateIndex); index >= 0) s.baud_index = index;
  // On Bluetooth the rate comes from its own list. Elsewhere it comes from the index list. In both
  // cases the position picks the rate from kModbusBaudRates.
  if (int position = bluetooth ? GetCurSel(kBaudRate) : GetCurSel(kBaudRateIndex); position >= 0) {
    s.baud_rate = kModbusBaudRates[position];
  }
  if (int parity = GetCurSel(kParity); parity >= 0) s.parity = parity;
  if (int mode = GetCurSel(kTransmissionMode); mode >= 0) s.mode = mode;
  return true;
}

// Both values are list positions; the preamble count is the position offset by kHartMinPreambles.
bool CCommSettings::CollectHart(int& polling, int& preambles, bool preambles_first,
                                const char* polling_message, const char* preambles_message) {
  polling = GetCurSel(kPollingAddress);
  preambles = GetCurSel(kPreambles) + kHartMinPreambles;
  // An empty list must not be written as polling address 255 or one preamble.
  const bool polling_ok = InRange(polling, 0, kHartMaxPollingAddress);
  const bool preambles_ok = InRange(preambles, kHartMinPreambles, kHartMaxPreambles);
  // When both values fail, preambles_first decides which message is shown. Only one message
  // appears, and false comes back if either value failed.
  if (preambles_first && !preambles_ok) {
    MessageBox(preambles_message);
  } else if (!polling_ok) {
    MessageBox(polling_message);
  } else if (!preambles_ok) {
    MessageBox(preambles_message);
  }
  return polling_ok && preambles_ok;
}

BusSettingsRecord CCommSettings::HartWriteRecord(int polling, int preambles) const {
  // The record starts as read, so every other cell goes back unchanged. The preamble count is
  // stored in byte 3 of the identity cells.
  BusSettingsRecord r = bus_read_;
  r.option = device::kOptionHart;
  r.polling_address = static_cast<uint8_t>(polling);
  r.hart_identity[3] = static_cast<uint8_t>(preambles);
  return r;
}

void CCommSettings::Write(const BusSettingsRecord& after) {
  // When the read failed, the before state is the bus area tag with no cells.
  configuration::AreaSnapshot before{configuration::kAreaBus, {}};
  if (bus_read_valid_) before = configuration::BusSnapshot(bus_read_);
  const int64_t entry =
      configuration::BeginAreaEntry(journal_, before, configuration::BusSnapshot(after));
  // On the HART channel the line steps are given a callback, so they can set polling_address_
  // while they run.
  areas::StepList steps =
      input_.channel == transport::kModeHart
          ? areas::HartLineSteps(device_, after, [this](uint8_t a) { polling_address_ = a; })
          : areas::BusSettingsSteps(device_, input_.channel, after);
  report_ = WriteInProgressWindow(*this, configuration::kAreaBus, device_, input_.channel,
                                  std::move(steps))
                .report;
  configuration::CompleteAreaEntry(journal_, entry, report_);
}

// polling_address_ changes only after every step has succeeded.
bool CCommSettings::WriteHartModule() {
  int polling = 0, preambles = 0;
  if (!CollectHart(polling, preambles, false, kMsgPollingAdressOutOfRange, kMsgPreambleOutOfRange))
    return false;
  Write(HartWriteRecord(polling, preambles));
  if (!report_.ok()) {
    MessageBox(kMsgWriteHartInfoFailed + ("\n" + device::WrittenAndNot(report_)));
    return false;
  }
  polling_address_ = static_cast<uint8_t>(polling);
  return true;
}

bool CCommSettings::WriteModbusModule() {
  // The copy is what changes; modbus_ keeps the settings as read.
  ModbusSettings s = modbus_;
  if (!CollectModbusFields(s, false)) return false;
  Write(ModbusWriteRecord(s, areas::UsesShortModbusBlock(device_.device_type, input_.channel)));
  if (!report_.ok()) {
    MessageBox(kMsgWriteModbusInfoFailed + ("\n" + device::WrittenAndNot(report_)));
    return false;
  }
  modbus_written_ = true;
  modbus_accepted_ = s;
  return true;
}

// On the Modbus channel the dialog closes either way, as Cancel on failure. On the service kit a
// failure leaves it open for another try.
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

// The dialog always ends here, as Cancel after a refused field, an unknown module or a failed
// write.
void CCommSettings::WriteOnBluetooth() {
  bool ok = false;
  int polling = 0, preambles = 0;
  ModbusSettings s = modbus_;
  if (IsHart()) {
    if (CollectHart(polling, preambles, true, kMsgPollingAdressOutOfRange,
                    kMsgPreambleOutOfRange)) {
      Write(HartWriteRecord(polling, preambles));
      ok = report_.ok();
      // The address is the module's once both writes went through, whatever the heartbeats say.
      if (!report_.stopped) polling_address_ = static_cast<uint8_t>(polling);
    }
  } else if (IsModbus()) {
    if (CollectModbusFields(s, true)) {
      Write(ModbusWriteRecord(s, false));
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

// Success depends only on the answer step having been written. The update-mode and answer steps
// add their own messages before the final one, and the dialog always ends.
void CCommSettings::WriteOnHart() {
  int polling = 0, preambles = 0;
  bool ok = false;
  if (CollectHart(polling, preambles, false, kMsgInputPollingAddressRange,
                  kMsgInputPreamblesRange)) {
    Write(HartWriteRecord(polling, preambles));
    ok = areas::Written(report_, areas::kHartLineAnswer);
    if (!areas::Written(report_, areas::kHartLineUpdateMode)) {
      MessageBox(kMsgCommunicationError);
    } else if (areas::Failed(report_, areas::kHartLineAnswer)) {
      MessageBox(kMsgWriteHartCommand0Failed);
    }
  }
  MessageBox(ok ? kMsgCommSettingsWritten
                : kMsgWriteByHartFailed + ("\n" + device::WrittenAndNot(report_)),
             ok ? platform::MbIcon::kInformation : platform::MbIcon::kNone);
  EndDialog(ok ? ui::kIdOk : ui::kIdCancel);
}

}  // namespace outputs
