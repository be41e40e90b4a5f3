// Every settings dialog's OK is journaled in the service history: the area as read and as to be
// written (so that before and after differ in exactly what the user changed), and the result.
#include <gtest/gtest.h>

#include "device/memory_map.h"
#include "history/tests/temp_journal.h"
#include "outputs/analog_output_dlg.h"
#include "outputs/comm_settings_dlg.h"
#include "outputs/display_settings_dlg.h"
#include "outputs/mbus_config_file.h"
#include "outputs/mbus_settings_dlg.h"
#include "outputs/tests/outputs_world.h"
#include "resources/analog_output_ids.h"
#include "resources/comm_settings_ids.h"
#include "resources/display_ids.h"
#include "resources/mbus_ids.h"

namespace outputs::test {
namespace {

using Names = std::vector<std::string>;
using history::Outcome;

// Checks that pressing OK in the display, analog output, bus and M-Bus dialogs leaves a journal
// entry whose area, before and after JSON, outcome and failed step match what the virtual sensor
// saw. The fixture keeps a temporary journal in the world's folder, and RunJournaled attaches it
// to each dialog through UseJournal before the modal run. Refusals are staged with RefuseWriteOf,
// which makes the sensor reject the register write whose header matches a cell. The tests can then
// see where the write sequence stopped and that update mode was left.
struct SettingsJournalTest : OutputsTest {
  vtest::TempJournal history{w.dir.path()};
  history::JournalTarget Target() { return history.Target(w.device.device_type, 4711); }
  // A refusal of the register write at `cell` (service kit).
  void RefuseWriteOf(const device::MemoryCell& cell) {
    // The refusal is matched on a write request's first four bytes, the same command, subcommand,
    // address and bank header that RegisterWrites parses; the address is narrowed to one byte as
    // it is sent.
    sensor->faults.refuse = {{device::kCmdWrite, device::kWriteRegisters,
                              static_cast<uint8_t>(cell.address), cell.bank}};
  }
  // The analog output dialog's input for a sensor of `device_type` on the service kit.
  static AnalogOutputInput AnalogInput(int device_type) {
    AnalogOutputInput in;
    in.device_type = device_type;
    in.channel = transport::kModeServiceKit;
    in.units = {14, 10, 24};
    return in;
  }
  // The comm. settings dialog's input for `option` reached over `channel`.
  static CommSettingsInput CommInput(uint16_t option,
                                     transport::CommMode channel = transport::kModeServiceKit) {
    CommSettingsInput in;
    in.channel = channel;
    in.option_identifier = option;
    return in;
  }
  // Runs `dlg` journaled into the test's history through the user's `steps`.
  template <typename Dialog, typename Steps>
  void RunJournaled(Dialog& dlg, Steps steps) {
    // The journal must be attached before Run, because the entry is made from inside the modal
    // loop when OK is handled.
    dlg.UseJournal(Target());
    Run<Dialog>(dlg, steps);
  }
};

TEST_F(SettingsJournalTest, DisplayOkJournalsTheContrastItReplaced) {
  ServiceKit(4);
  *Cell(device::reg::kDisplayValue) = 25;
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  RunJournaled(dlg, [](CAlarm& d) {
    d.UserType(res::display::kContrast, "33");
    d.UserClick(ui::kIdOk);
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "display");
  EXPECT_EQ(e.outcome, Outcome::kWritten);
  EXPECT_EQ(vtest::ChangedFields(e), Names{"contrast"});
  EXPECT_NE(e.before_json.find(R"("contrast":25)"), std::string::npos) << e.before_json;
  EXPECT_NE(e.after_json.find(R"("contrast":33)"), std::string::npos) << e.after_json;
}

TEST_F(SettingsJournalTest, ARefusedDisplayWriteIsRefusedAtItsStep) {
  ServiceKit(4);
  RefuseWriteOf(device::reg::kDisplayValue);
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  // OK with nothing changed still sends the display write, so the refusal is reached and
  // journaled, with no changed fields.
  RunJournaled(dlg, [](CAlarm& d) { d.UserClick(ui::kIdOk); });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 2);  // update mode, then the display settings
  EXPECT_TRUE(vtest::ChangedFields(e).empty());
  // The refusal must not leave the sensor in update mode.
  EXPECT_FALSE(sensor->model.update_mode);
}

class AnalogJournal : public SettingsJournalTest, public ::testing::WithParamInterface<int> {};

TEST_P(AnalogJournal, OkJournalsTheScalingItReplaced) {
  ServiceKit(GetParam());
  const AnalogOutputInput in = AnalogInput(GetParam());
  // The first OK writes what the dialog makes of the sensor's cells (the second model's output 2
  // byte holds only output 1's drive); the second changes one field.
  for (const char* high : {"", "77"}) {
    CScale dlg(w.toolkit, w.device, in);
    RunJournaled(dlg, [high](CScale& d) {
      // Only the second pass types; the first just accepts what was read.
      if (*high) d.UserType(res::analog_output::kOutput1High, high);
      d.UserClick(ui::kIdOk);
    });
  }
  // Up to ten entries; the test reads entries[0] as the second OK's entry, so the list is expected
  // newest first.
  const auto entries = history.journal.List(std::nullopt, 10);
  ASSERT_EQ(entries.size(), 2u);
  const history::Entry e = entries[0];
  EXPECT_EQ(e.area, "analog_outputs");
  EXPECT_EQ(e.outcome, Outcome::kWritten) << e.detail;
  EXPECT_EQ(vtest::ChangedFields(e), Names{"output1_at_20mA"}) << e.before_json << "\n"
                                                               << e.after_json;
  // The typed 77 is journaled as a number with a fractional part.
  EXPECT_NE(e.after_json.find(R"("output1_at_20mA":77.0)"), std::string::npos) << e.after_json;
}

INSTANTIATE_TEST_SUITE_P(Models, AnalogJournal, ::testing::Values(4, 5));

TEST_F(SettingsJournalTest, ARefusedAnalogOutputWriteIsRefusedAtItsStep) {
  ServiceKit(4);
  // Refusing the output 2 register makes a later step fail; failed_step is only checked to be past
  // the first step, update mode.
  RefuseWriteOf(device::reg::kOutput2Measurement);
  const AnalogOutputInput in = AnalogInput(4);
  CScale dlg(w.toolkit, w.device, in);
  RunJournaled(dlg, [](CScale& d) {
    d.UserClick(ui::kIdOk);
    d.UserClick(ui::kIdCancel);  // the dialog stays open after a refused switching write
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_GT(e.failed_step, 1);
  // The entry's detail must carry the failure text, not only the outcome.
  EXPECT_NE(e.detail.find("failed: "), std::string::npos) << e.detail;
  EXPECT_FALSE(sensor->model.update_mode);
}

TEST_F(SettingsJournalTest, ModbusModuleOkJournalsTheSlaveAddressItReplaced) {
  // The sensor reports the Modbus option and the dialog is given the same option, so it offers the
  // slave address field.
  ServiceKit(4, device::kOptionModbus);
  const CommSettingsInput in = CommInput(device::kOptionModbus);
  CCommSettings dlg(w.toolkit, w.device, in);
  RunJournaled(dlg, [](CCommSettings& d) {
    d.UserType(res::comm_settings::kSlaveAddress, "17");
    d.UserClick(ui::kIdOk);
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "bus");
  EXPECT_EQ(e.outcome, Outcome::kWritten);
  // The changed field is named by its path inside the journaled Modbus block.
  EXPECT_EQ(vtest::ChangedFields(e), Names{"modbus_block.slave_address"});
}

TEST_F(SettingsJournalTest, ARefusedModbusWriteIsRefusedAtItsStep) {
  ServiceKit(4, device::kOptionModbus);
  RefuseWriteOf(device::reg::kModbusBlock);
  const CommSettingsInput in = CommInput(device::kOptionModbus);
  CCommSettings dlg(w.toolkit, w.device, in);
  RunJournaled(dlg, [](CCommSettings& d) {
    d.UserClick(ui::kIdOk);
    d.UserClick(ui::kIdCancel);
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 2);  // update mode, then the block
}

TEST_F(SettingsJournalTest, HartModuleOkJournalsPollingAddressAndPreambles) {
  ServiceKit(4, device::kOptionHart);
  Cell(device::reg::kHartModuleIdentity)[3] = 6;
  const CommSettingsInput in = CommInput(device::kOptionHart);
  CCommSettings dlg(w.toolkit, w.device, in);
  RunJournaled(dlg, [](CCommSettings& d) {
    // Selecting entry 7 journals polling_address 7, so the list's index is the address itself.
    d.UserSelect(res::comm_settings::kPollingAddress, 7);
    d.UserClick(ui::kIdOk);
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, Outcome::kWritten);
  EXPECT_EQ(vtest::ChangedFields(e), Names{"polling_address"});
  EXPECT_NE(e.after_json.find(R"("polling_address":7)"), std::string::npos) << e.after_json;
}

TEST_F(SettingsJournalTest, HartChannelWriteIsJournaledWithItsSteps) {
  // The channel is opened at polling address 2 and the input names the same address, so the dialog
  // reaches the connected sensor over HART rather than the service kit.
  Hart(2);
  CommSettingsInput in = CommInput(device::kOptionHart, transport::kModeHart);
  in.hart_polling_address = 2;
  CCommSettings dlg(w.toolkit, w.device, in);
  RunJournaled(dlg, [](CCommSettings& d) {
    d.UserSelect(res::comm_settings::kPollingAddress, 9);
    d.UserClick(ui::kIdOk);
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, Outcome::kWritten) << e.detail;
  EXPECT_EQ(vtest::ChangedFields(e), Names{"polling_address"});
}

TEST_F(SettingsJournalTest, MBusOkJournalsTheBlockItReplaced) {
  ServiceKit(4, device::kOptionMBus);
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  RunJournaled(dlg, [](CMBusSettingDlg& d) {
    d.UserType(res::mbus::kPrimaryAddress, "42");
    d.UserClick(ui::kIdOk);
  });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "bus");
  EXPECT_EQ(e.outcome, Outcome::kWritten) << e.detail;
  // Only primary_address inside mbus_block differs, so the rest of the block is written back as
  // read.
  EXPECT_EQ(vtest::ChangedFields(e), Names{"mbus_block.primary_address"});
  EXPECT_NE(e.after_json.find(R"("primary_address":42)"), std::string::npos) << e.after_json;
}

TEST_F(SettingsJournalTest, ARefusedMBusWriteIsRefusedAtItsStep) {
  ServiceKit(4, device::kOptionMBus);
  RefuseWriteOf(device::reg::kMBusBlockMain);
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  RunJournaled(dlg, [](CMBusSettingDlg& d) { d.UserClick(ui::kIdOk); });
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 2);  // update mode, then the block
  EXPECT_FALSE(sensor->model.update_mode);
}

TEST_F(SettingsJournalTest, AFieldRefusedBeforeSendingLeavesNoEntry) {
  ServiceKit(4);
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  RunJournaled(dlg, [](CAlarm& d) {
    // A contrast of 99 is turned down by the dialog before any request goes out, so nothing
    // reaches the journal; an entry is only made once sending starts.
    d.UserType(res::display::kContrast, "99");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_TRUE(history.journal.List(std::nullopt, 10).empty());
}

}  // namespace
}  // namespace outputs::test
