// The main window's "Comm. setting" and "Display " buttons open the output dialogs and take back
// what the channel needs.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "outputs/mbus_config_file.h"
#include "outputs/messages.h"
#include "resources/comm_settings_ids.h"
#include "resources/display_ids.h"
#include "resources/mbus_ids.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

// Fixture that collects the resource ids of the dialogs a test found on top.
struct OutputButtonsTest : MainWindowTest {
  std::vector<int> opened;
  // The returned step reads the topmost window only when it runs, so it must follow the Click that
  // opens the dialog.
  Step Record() {
    return [this](ui::HeadlessToolkit& t) { opened.push_back(t.Topmost()->resource_id()); };
  }
};

// One row: the sensor's device type, its option identifier, and the resource id of the dialog that
// Comm. setting must open.
struct OpensCase {
  int type;
  int option;
  int dialog;
};

class CommSettingOnTheServiceKit : public OutputButtonsTest,
                                   public ::testing::WithParamInterface<OpensCase> {};

TEST_P(CommSettingOnTheServiceKit, OpensTheDialogOfTheModule) {
  sim::SensorConfig c;
  c.option_identifier = GetParam().option;
  sensors.ServiceKit(GetParam().type, 1, c);
  UseServiceKit(0);
  // Connect, check the button is enabled, open the dialog, note its id, cancel and disconnect.
  // Exactly one id may be recorded.
  Run(ToggleConnection() +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_TRUE(d.IsEnabled(kCommSetting)); }),
            Click(kCommSetting), Record(), Click(ui::kIdCancel)} +
      ToggleConnection());
  EXPECT_EQ(opened, std::vector<int>{GetParam().dialog});
}

// M-Bus options open the M-Bus dialog, on types 4 and 5 and in the analog pivot variant. Modbus
// and HART open the general communication settings dialog.
INSTANTIATE_TEST_SUITE_P(
    Table, CommSettingOnTheServiceKit,
    ::testing::Values(OpensCase{4, device::kOptionMBus, res::mbus::kDialogId},
                      OpensCase{5, device::kOptionMBus, res::mbus::kDialogId},
                      OpensCase{5, device::kOptionMBusAnalogPivot, res::mbus::kDialogId},
                      OpensCase{4, device::kOptionModbus, res::comm_settings::kDialogId},
                      OpensCase{4, device::kOptionHart, res::comm_settings::kDialogId}));

TEST_F(OutputButtonsTest, HartPollingAddressChangedInTheDialogIsUsedForTheNextConnection) {
  sim::HartFrontend& line = sensors.HartLine(1);
  sim::SimSensor& sensor = sensors.OnHart(line, 3);
  UseHart(0, 3, 5);
  // The sensor answers at polling address 3. After the dialog selects 11, the window must take 11
  // at once and stay connected. The disconnect and reconnect that follow must still reach the
  // sensor.
  Run(ToggleConnection() +
      Steps{Click(kCommSetting),
            [](ui::HeadlessToolkit& t) {
              t.Topmost()->UserSelect(res::comm_settings::kPollingAddress, 11);
              t.Topmost()->UserClick(ui::kIdOk);
            },
            OnMain([](CVelmorDlg& d) {
              EXPECT_EQ(d.hart_polling_address(), 11);
              EXPECT_TRUE(d.connected());
            })} +
      ToggleConnection() + ToggleConnection() +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_TRUE(d.connected()); })} + ToggleConnection());
  // The sensor's active address shows that the dialog's change reached it.
  EXPECT_EQ(sensor.model.active_hart_polling_address, 11);
  // On failure the run's transcript is printed to show the exchange.
  EXPECT_EQ(w.toolkit.MessageTexts(), std::vector<std::string>{outputs::kMsgCommSettingsWritten})
      << w.transcript.str();
  // The next start of the program connects to the new address too.
  EXPECT_EQ(TempWorkingDir::Read(kCommParameterIni),
            vtest::CommParameterBytes({3, 0, 11, 0, 0, 0, 5}));
}

// The module takes a new slave address, rate and parity when update mode ends: the window
// follows it at once (the poll still reaches the sensor) and keeps it in CommParameter.ini.
TEST_F(OutputButtonsTest, ModbusSettingsTheModuleAcceptedAreTakenOverAndStored) {
  sim::ModbusFrontend& line = sensors.ModbusLine(1);
  sim::SimSensor& sensor = sensors.OnModbus(line, 4, 7);
  namespace cs = res::comm_settings;
  Run(ChooseModbus(7) + ToggleConnection() +
      Steps{Click(kCommSetting),
            [](ui::HeadlessToolkit& t) {
              t.Topmost()->UserType(cs::kSlaveAddress, "9");
              t.Topmost()->UserSelect(cs::kBaudRateIndex, 4);  // 19200
              t.Topmost()->UserSelect(cs::kParity, 3);         // 8,N,1
              t.Topmost()->UserClick(ui::kIdOk);
            },
            OnMain([&](CVelmorDlg& d) {
              EXPECT_EQ(d.modbus_slave(), 9);
              EXPECT_EQ(d.modbus_baud_rate(), 19200);
              EXPECT_EQ(d.modbus_parity_index(), 3);
              EXPECT_EQ(sensor.model.active_modbus_slave, 9);
              std::string configured;
              // Only the last "configure" event on COM 1 is kept, so the check sees the port's
              // latest setting after the dialog closed.
              for (const std::string& e : sensors.Com(1).events()) {
                if (e.rfind("configure", 0) == 0) configured = e;
              }
              EXPECT_EQ(configured, "configure 19200,n,8,1");
              // The next request goes to slave 9 and is answered.
              const size_t from = sensors.Com(1).writes().size();
              EXPECT_TRUE(d.Poll());
              ASSERT_GT(sensors.Com(1).writes().size(), from);
              EXPECT_EQ(sensors.Com(1).writes()[from].bytes[0], 9);
            })} +
      ToggleConnection() + ToggleConnection() +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_TRUE(d.connected()); })} + ToggleConnection());
  EXPECT_EQ(w.toolkit.MessageTexts(), std::vector<std::string>{outputs::kMsgCommSettingsWritten})
      << w.transcript.str();
  EXPECT_EQ(TempWorkingDir::Read(kCommParameterIni),
            vtest::CommParameterBytes({4, 0, 9, 4, 3, 0, 0}));
}

// Cancelling still hands the window the slave, rate and parity the dialog read, including the
// parity preset in the module's block.
TEST_F(OutputButtonsTest, ModbusSettingsReadByTheDialogBecomeTheWindowsOwn) {
  sim::ModbusFrontend& line = sensors.ModbusLine(1);
  sim::SimSensor& sensor = sensors.OnModbus(line, 4, 7);
  // A writable pointer into the sensor's Modbus block, changed before connecting so the dialog
  // reads the new value.
  uint8_t* block = sim::CellBytes(sensor.model, device::reg::kModbusBlock);
  block[8] = 3;  // parity 8,N,1 as the module keeps it
  Run(ChooseModbus(7) + ToggleConnection() +
      Steps{Click(kCommSetting), Click(ui::kIdCancel), OnMain([](CVelmorDlg& d) {
              EXPECT_EQ(d.modbus_slave(), 7);
              EXPECT_EQ(d.modbus_baud_rate(), 9600);
              EXPECT_EQ(d.modbus_parity_index(), 3);
            })} +
      ToggleConnection());
}

// The copy of the last M-Bus block written goes to the run's state folder with the other files.
TEST_F(OutputButtonsTest, MBusLastConfigIsKeptInTheStateFolder) {
  // The state folder is created and set in the context before connecting. Both ini files are
  // placed in it, so the run takes its state from there.
  const std::string folder = w.dir.path() + "/state";
  std::filesystem::create_directory(folder);
  w.context.state_folder = folder;
  sim::SensorConfig c;
  c.option_identifier = device::kOptionMBus;
  sensors.ServiceKit(4, 1, c);
  vtest::TempWorkingDir::Write(folder + "/" + kCommunicationModeIni, {1});
  vtest::TempWorkingDir::Write(folder + "/" + kCommParameterIni,
                               vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));
  Run(ToggleConnection() +
      Steps{Click(kCommSetting),
            [](ui::HeadlessToolkit& t) {
              ASSERT_EQ(t.Topmost()->resource_id(), res::mbus::kDialogId);
              t.Topmost()->UserClick(ui::kIdOk);
            },
            OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  // The only message is the write's confirmation.
  EXPECT_EQ(w.toolkit.MessageTexts(), std::vector<std::string>{outputs::kMsgMBusWritten})
      << w.transcript.str();
  // The copy of the M-Bus block is found in the state folder and not in the working directory.
  EXPECT_TRUE(outputs::ReadMBusConfig(folder + "/" + outputs::kMBusConfigFile).has_value());
  EXPECT_FALSE(TempWorkingDir::Exists(outputs::kMBusConfigFile));
}

// Display opens the display dialog. The typed 33 must reach the sensor's contrast cell, and the
// display confirmation must be the only message.
TEST_F(OutputButtonsTest, DisplayButtonOpensTheDisplaySettings) {
  sim::SimSensor& sensor = sensors.ServiceKit(4);
  UseServiceKit(0);
  Run(ToggleConnection() +
      Steps{Click(kDisplay),
            [](ui::HeadlessToolkit& t) {
              ASSERT_EQ(t.Topmost()->resource_id(), res::display::kDialogId);
              t.Topmost()->UserType(res::display::kContrast, "33");
              t.Topmost()->UserClick(ui::kIdOk);
            },
            OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  EXPECT_EQ(sim::CellByte(sensor.model, device::reg::kDisplayValue), 33);
  EXPECT_EQ(w.toolkit.MessageTexts(),
            std::vector<std::string>{"The display settings were written to the sensor."})
      << w.transcript.str();
}

}  // namespace
}  // namespace app
