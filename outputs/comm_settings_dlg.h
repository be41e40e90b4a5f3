#pragma once
// The "Communication Settings" dialog: the settings of the Modbus or HART option module, read
// when it opens and written on OK, through whichever channel the program reaches the sensor on.
// It shows the record areas/bus_settings_area reads (comm_settings_dlg.cpp) and collects the one
// the area's steps write (comm_settings_write.cpp).
#include <cstdint>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/write_report.h"
#include "history/journal_target.h"
#include "outputs/settings/bus_blocks.h"
#include "ui/dialog.h"

namespace outputs {

// What the main window hands over.
struct CommSettingsInput {
  uint16_t option_identifier = 0;
  transport::CommMode channel = transport::kModeNone;
  uint8_t hart_polling_address = 0;  // in use on the HART channel
  uint8_t modbus_slave = 0;          // in use on the Modbus channel
};

class CCommSettings : public ui::Dialog {
 public:
  CCommSettings(ui::Toolkit& toolkit, device::DeviceContext& device,
                const CommSettingsInput& input);

  bool OnInitDialog() override;
  void OnSelChange(int id) override;
  void OnOK() override;

  // The service history the write is journaled in (none by default).
  void UseJournal(history::JournalTarget journal) { journal_ = std::move(journal); }

  // --- results ---------------------------------------------------------------------------
  // The HART polling address the dialog holds: the one in use, or the new one once the sensor
  // has taken it.
  uint8_t polling_address() const { return polling_address_; }
  // True when the Modbus module's settings were read when the dialog opened; they stay as read,
  // whatever was written afterwards.
  bool modbus_read() const { return modbus_read_; }
  const ModbusSettings& modbus_as_read() const { return modbus_; }
  // True when OK wrote the Modbus module's settings and the module accepted them; the slave
  // address, rate and parity it runs on from now on are then those of modbus_accepted().
  bool modbus_written() const { return modbus_written_; }
  const ModbusSettings& modbus_accepted() const { return modbus_accepted_; }

 private:
  static bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
  bool IsHart() const;
  bool IsModbus() const;
  void FillLists();
  void EnableChangeable();
  void ShowIdentity(const uint8_t identity[kHartIdentitySize], bool lower_case_id);
  void ShowModbusFields(const ModbusSettings& s);

  // Reading on the service-kit, Modbus and Bluetooth channels through the area; false after the
  // message of what was wrong (the caller adds the channel's own and closes the dialog).
  bool ReadThroughArea();
  bool ShowHartRead(const BusSettingsRecord& r, bool bluetooth);
  bool ShowModbusRead(const BusSettingsRecord& r, bool bluetooth);
  // Reading on the HART channel, through the line itself; the dialog stays open when it fails.
  void ReadOnHart();

  // Writing, by channel; each ends the dialog as its channel requires.
  void WriteOnServiceKitOrModbus();
  void WriteOnBluetooth();
  void WriteOnHart();
  bool WriteHartModule();
  bool WriteModbusModule();
  // The typed Modbus fields over the settings read; false after the message of the first
  // refused field.
  bool CollectModbusFields(ModbusSettings& s, bool bluetooth);
  // The chosen polling address and number of preambles; false after the message of the first one
  // out of range (`preambles_first`: the preambles are checked first).
  bool CollectHart(int& polling, int& preambles, bool preambles_first, const char* polling_message,
                   const char* preambles_message);
  // The HART module's record with the polling address and preambles to be written.
  BusSettingsRecord HartWriteRecord(int polling, int preambles) const;
  // Writes `after` through the area's steps in the progress window (on the HART channel through
  // the line), journaled in the service history; the report stays in report_.
  void Write(const BusSettingsRecord& after);

  device::DeviceContext& device_;
  CommSettingsInput input_;
  history::JournalTarget journal_;
  // The module's settings as read when the dialog opened (no cells when the read failed).
  BusSettingsRecord bus_read_;
  bool bus_read_valid_ = false;
  uint8_t polling_address_ = 0;
  bool modbus_read_ = false;
  ModbusSettings modbus_;
  bool modbus_written_ = false;
  // The last write's steps, for the failure message ("Written: ...; failed: ...").
  device::WriteReport report_;
  ModbusSettings modbus_accepted_;
  // The microsecond spacing as its disabled field shows it.
  uint32_t shown_spacing_us_ = 0;
};

}  // namespace outputs
