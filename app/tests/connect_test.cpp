// Connecting through the main window to virtual sensors on every channel, in virtual time.
#include <gtest/gtest.h>

#include "app/tests/main_window_fixture.h"
#include "app/velmor_dlg.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "resources/main_window_ids.h"
#include "resources/properties_ids.h"
#include "testing/virtual_sensors.h"

namespace app {
namespace {

using namespace res::main_window;
namespace props = res::properties;
using vtest::TempWorkingDir;

// One flag per main-window button, in the order of the comment above the table, each true when
// that button must be enabled while connected.
struct Expected {
  bool on, analog, display, flow, zero_flow, zero_pressure, clear, set_name, comm;
};

// Checks the window in its connected state: Exit and Properties locked, Connect enabled and
// relabelled Disconnect, and the remaining buttons enabled exactly as e says.
void ExpectButtons(CVelmorDlg& d, const Expected& e) {
  EXPECT_FALSE(d.IsEnabled(kExit));
  EXPECT_FALSE(d.IsEnabled(kProperties));
  EXPECT_TRUE(d.IsEnabled(kConnect));
  EXPECT_EQ(d.GetText(kConnect), "Disconnect");
  EXPECT_EQ(d.IsEnabled(kOnOff), e.on);
  EXPECT_EQ(d.IsEnabled(kAnalogOutput), e.analog);
  EXPECT_EQ(d.IsEnabled(kDisplay), e.display);
  EXPECT_EQ(d.IsEnabled(kFlowSettings), e.flow);
  EXPECT_EQ(d.IsEnabled(kZeroFlowCal), e.zero_flow);
  EXPECT_EQ(d.IsEnabled(kZeroPressureCal), e.zero_pressure);
  EXPECT_EQ(d.IsEnabled(kClear), e.clear);
  EXPECT_EQ(d.IsEnabled(kSetName), e.set_name);
  EXPECT_EQ(d.IsEnabled(kCommSetting), e.comm);
}

// One row of the connect table: the channel (1 service kit, 2 Bluetooth, 3 Hart, 4 Modbus, as the
// switch below sets them up), the model type the window must read, the buttons expected, a text
// the banner must contain and the option board name expected.
struct ChannelCase {
  const char* name;
  int channel;
  int type;
  Expected buttons;
  const char* banner_suffix;
  const char* option_board;
};

class ConnectEachChannel : public MainWindowTest,
                           public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ConnectEachChannel, ConnectsShowsTheSensorAndDisconnects) {
  const ChannelCase& c = GetParam();
  Steps steps;
  // Puts a sensor on the row's channel and picks that channel. The service kit and Hart choices
  // are made before Run without steps, while Bluetooth and Modbus return the dialog steps to play
  // before Connect. Each pairing in this file puts the sensor on line N and picks choice N minus
  // 1.
  switch (c.channel) {
    case 1:
      sensors.ServiceKit(c.type, 2);
      UseServiceKit(1);
      break;
    case 2:
      sensors.Bluetooth(c.type, kBtAddress);
      steps = ChooseBluetooth();
      break;
    case 3: {
      // c.type is not passed to the Hart sensor, so the row's type is only checked against what
      // the window reads.
      sim::HartFrontend& line = sensors.HartLine(3);
      sensors.OnHart(line, 5);
      UseHart(2, 5, 5);
      break;
    }
    case 4: {
      sim::ModbusFrontend& line = sensors.ModbusLine(1);
      sensors.OnModbus(line, c.type, 17);
      steps = ChooseModbus(17);
      break;
    }
  }
  // The lambdas capture c by reference; they run inside Run below, while GetParam's row is still
  // alive. One session connects, checks the connected window, disconnects and checks that
  // everything was put back.
  steps = steps + ToggleConnection() + Steps{OnMain([&](CVelmorDlg& d) {
            EXPECT_TRUE(d.connected());
            EXPECT_EQ(d.device_type(), c.type);
            ExpectButtons(d, c.buttons);
            EXPECT_NE(d.GetText(kBanner).find(c.banner_suffix), std::string::npos)
                << d.GetText(kBanner);
            EXPECT_EQ(d.GetText(kOptionBoardType), c.option_board);
            EXPECT_FALSE(d.GetText(kSerialNo).empty());
            // The main software version's first two letters follow the model: LU for type 4, LQ
            // for 5, LK for any other (6 in the table).
            EXPECT_EQ(d.GetText(kMainSwVersion).substr(0, 2), c.type == 4   ? "LU"
                                                              : c.type == 5 ? "LQ"
                                                                            : "LK");
            EXPECT_FALSE(d.GetText(kFlowUnit).empty());
          })} +
          ToggleConnection() + Steps{OnMain([&](CVelmorDlg& d) {
            EXPECT_FALSE(d.connected());
            EXPECT_EQ(d.GetText(kConnect), "Connect");
            EXPECT_TRUE(d.IsEnabled(kExit));
            EXPECT_TRUE(d.IsEnabled(kProperties));
            // Every function button goes disabled again after a disconnect, whatever the model had
            // enabled.
            for (int id : {kOnOff, kAnalogOutput, kDisplay, kFlowSettings, kZeroFlowCal,
                           kZeroPressureCal, kCommSetting, kClear, kSetName}) {
              EXPECT_FALSE(d.IsEnabled(id)) << id;
            }
            // Disconnected, the banner names the channel still chosen.
            EXPECT_EQ(d.GetText(kBanner).rfind("Not connected. Channel: " + d.ChannelText(), 0), 0u)
                << d.GetText(kBanner);
            // The device fields are cleared, so nothing read from the sensor stays on show.
            EXPECT_EQ(d.GetText(kSerialNo), "");
            EXPECT_FALSE(d.IsChecked(kExApproved));
          })};
  Run(steps);
  // The whole session, connect and disconnect included, must raise no message box; the transcript
  // is printed on failure to show what happened.
  EXPECT_EQ(w.toolkit.MessageTexts(), std::vector<std::string>{}) << w.transcript.str();
}

// Buttons: on, analog, display, flow, zero flow, zero pressure, clear, set name, comm. setting.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectEachChannel,
    ::testing::Values(
        ChannelCase{"kit4", 1, 4, {1, 1, 1, 1, 1, 0, 1, 1, 0}, "via service kit", "Analog Module"},
        ChannelCase{"kit5", 1, 5, {1, 1, 0, 1, 1, 1, 1, 1, 0}, "via service kit", "Analog Module"},
        ChannelCase{"kit6", 1, 6, {1, 1, 0, 1, 1, 0, 1, 1, 0}, "via service kit", "Analog Module"},
        ChannelCase{"bt4", 2, 4, {1, 1, 1, 1, 1, 0, 1, 0, 0}, "via bluetooth", "Analog Module"},
        ChannelCase{"bt5", 2, 5, {1, 1, 0, 1, 1, 1, 1, 0, 0}, "via bluetooth", "Analog Module"},
        ChannelCase{"bt6", 2, 6, {1, 1, 0, 1, 1, 0, 1, 0, 0}, "via bluetooth", "Analog Module"},
        ChannelCase{
            "hart4", 3, 4, {1, 1, 1, 1, 1, 0, 1, 0, 1}, "via Hart", "Analog Module with Hart"},
        ChannelCase{"modbus4",
                    4,
                    4,
                    {1, 1, 1, 0, 1, 0, 1, 0, 1},
                    "via MODBUS",
                    "Analog Module with Modbus"},
        ChannelCase{"modbus5", 4, 5, {1, 0, 0, 0, 1, 1, 1, 0, 1}, "via MODBUS", "Modbus Module"},
        ChannelCase{"modbus6", 4, 6, {1, 0, 0, 0, 1, 0, 1, 0, 1}, "via MODBUS", "Modbus Module"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, CancelAfterAnotherChannelChangesTheChannelButNotConnectOrTheFile) {
  Run({Click(kProperties),
       [](ui::HeadlessToolkit& t) {
         t.Topmost()->UserClick(props::kBluetooth);
         t.Topmost()->UserClick(ui::kIdCancel);
       },
       OnMain([](CVelmorDlg& d) {
         EXPECT_EQ(d.channel_mode(), transport::kModeBluetooth);
         EXPECT_FALSE(d.IsEnabled(kConnect));
       })});
  EXPECT_FALSE(TempWorkingDir::Exists(kCommParameterIni));
  EXPECT_EQ(TempWorkingDir::Read(kCommunicationModeIni), (std::vector<uint8_t>{2}));
}

// The line settings must arrive unchanged at the fake port Com(1), which carries ModbusLine(1):
// 9600 baud, even parity, 8 data bits and 1 stop bit, matching the window's own
// modbus_baud_rate().
TEST_F(MainWindowTest, ModbusChoiceReachesTheLineAsChosen) {
  sensors.OnModbus(sensors.ModbusLine(1), 4, 17);
  Run(ChooseModbus(17) + ToggleConnection() + Steps{OnMain([this](CVelmorDlg& d) {
        EXPECT_TRUE(d.connected());
        EXPECT_EQ(d.modbus_baud_rate(), 9600);
        const platform::SerialSettings& s = sensors.Com(1).settings();
        EXPECT_EQ(s.baud, 9600);
        EXPECT_EQ(s.parity, platform::Parity::kEven);
        EXPECT_EQ(s.data_bits, 8);
        EXPECT_EQ(s.stop_bits, 1);
      })} +
      ToggleConnection());
}

// --- what goes wrong ---------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  std::function<Steps(MainWindowTest&)>
      arrange;  // sets the line up; gives the steps before Connect
  // The texts of the message boxes shown, in order; the whole list must match exactly.
  std::vector<std::string> messages;
  // Whether w.transport still holds an open port once the attempt has failed; only kit_service_key
  // expects true.
  bool port_open_after;
};

class ConnectFailures : public MainWindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConnectFailures, ShowTheirMessagesAndLeaveTheWindowDisconnected) {
  // arrange runs before Run, so the sensors are in place before virtual time starts; the steps it
  // returns are played before Connect.
  Steps before = GetParam().arrange(*this);
  Run(before + ToggleConnection() + Steps{OnMain([this](CVelmorDlg& d) {
        // A non-null port means the failed attempt left the line open.
        EXPECT_EQ(w.transport.state.port != nullptr, GetParam().port_open_after);
        EXPECT_FALSE(d.connected());
        EXPECT_EQ(d.GetText(kConnect), "Connect");
        EXPECT_TRUE(d.IsEnabled(kConnect));
        EXPECT_TRUE(d.IsEnabled(kProperties));
        EXPECT_TRUE(d.IsEnabled(kExit));
        EXPECT_FALSE(d.IsEnabled(kOnOff));
        // rfind from position 0 can only match at the start, so this checks that the banner begins
        // with the text.
        EXPECT_EQ(d.GetText(kBanner).rfind("Not connected. Channel: ", 0), 0u)
            << d.GetText(kBanner);
      })});
  EXPECT_EQ(w.toolkit.MessageTexts(), GetParam().messages) << w.transcript.str();
}

// Appears in several rows below, after the row's own message where there is one.
const char* const kNoCommunication = "No communication, please check cable and COM port!";
const char* const kInvalidHandle = "the port opened is invalid handle value ! ";

// The first n bytes of request r; n must not exceed its size. Used to make a fake kit refuse any
// request that begins the same way.
std::vector<uint8_t> RequestPrefix(const device::ServiceRequest& r, int n) {
  return std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + n);
}

// Cancel while the sequence waits for a silent sensor: the dialog goes at once, the sequence
// stops after the exchange under way without its repeats and messages, and nothing stays open.
struct CancelCase {
  const char* name;
  std::function<Steps(MainWindowTest&)> arrange;
};

class CancelWhileConnecting : public MainWindowTest,
                              public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelWhileConnecting, EndsQuietlyAfterTheCurrentExchange) {
  Steps steps = GetParam().arrange(*this);
  bool closed_soon_after = false;
  // closed_soon_after is captured by reference and set by a timed action that runs inside Run,
  // before the test reads it.
  steps = steps + Steps{[&](ui::HeadlessToolkit& t) {
            // The sequence starts 500 ms after Connect; the user cancels 700 ms into it, while
            // the sensor keeps silent.
            const uint64_t cancel_at = t.Now() + 1200;
            // ASSERT_NE returns from this lambda only: with no dialog open, the click is skipped
            // and the test is marked failed.
            t.ActAt(cancel_at, [](ui::HeadlessToolkit& k) {
              ASSERT_NE(k.Topmost(), nullptr);
              k.Topmost()->UserClick(ui::kIdCancel);
            });
            // 50 ms later the sequence has ended and closed the line: the wait under way did not
            // run through its repeat, nor the sequence through its other steps.
            t.ActAt(cancel_at + 50,
                    [&](ui::HeadlessToolkit&) { closed_soon_after = !w.transport.state.port; });
          }};
  // The 5000 ms wait runs well past the cancel, so any repeat or further step the sequence still
  // ran would show up as a message or as a connected window.
  Run(steps + Steps{Click(kConnect), Wait(5000), OnMain([](CVelmorDlg& d) {
                      EXPECT_FALSE(d.connected());
                      EXPECT_EQ(d.GetText(kConnect), "Connect");
                      EXPECT_TRUE(d.IsEnabled(kConnect));
                    })});
  EXPECT_TRUE(closed_soon_after);
  EXPECT_TRUE(w.toolkit.MessageTexts().empty()) << w.transcript.str();
  EXPECT_FALSE(w.transport.abandoned);
}

INSTANTIATE_TEST_SUITE_P(Channels, CancelWhileConnecting,
                         ::testing::Values(CancelCase{"service_kit",
                                                      [](MainWindowTest& t) {
                                                        t.sensors.ServiceKit(4, 1).faults.silent =
                                                            true;
                                                        MainWindowTest::UseServiceKit(0);
                                                        return Steps{};
                                                      }},
                                           CancelCase{"modbus",
                                                      [](MainWindowTest& t) {
                                                        // The sensor answers as slave 18 while the window
                                                        // asks for 17, so the Modbus requests go unanswered.
                                                        t.sensors.OnModbus(t.sensors.ModbusLine(1),
                                                                           4, 18);
                                                        return MainWindowTest::ChooseModbus(17);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectFailures,
    ::testing::Values(
        FailureCase{"kit_service_key",
                    [](MainWindowTest& t) {
                      t.sensors.ServiceKit(4, 1);
                      // The kit's line gets ScheduleGreetings for 800 ms after the current virtual
                      // time, with 3; this row alone expects the port to stay open after the
                      // failure.
                      t.sensors.LastLine().ScheduleGreetings(t.w.clock.Now() + 800, 3);
                      MainWindowTest::UseServiceKit(0);
                      return Steps{};
                    },
                    {"Please connect service key to the connector B of ORVEN/MALDO sensor"},
                    true},
        FailureCase{"kit_no_port",
                    [](MainWindowTest&) {
                      // Choice 5 with nothing set up on any line: the window reports the port as
                      // not available.
                      MainWindowTest::UseServiceKit(5);
                      return Steps{};
                    },
                    {"Selected COM port is not available! Please select other one."},
                    false},
        FailureCase{"kit_silent",
                    [](MainWindowTest& t) {
                      // Silent kit: the device type read gets no reply, which ends the sequence
                      // with two messages.
                      t.sensors.ServiceKit(4, 1).faults.silent = true;
                      MainWindowTest::UseServiceKit(0);
                      return Steps{};
                    },
                    {"Get device type failed!", kNoCommunication},
                    false},
        FailureCase{"kit_unknown_model",
                    [](MainWindowTest& t) {
                      // A type-4 kit reporting firmware 5.9: the window does not recognise the
                      // model and then also fails the output unit read.
                      sim::SensorConfig c;
                      c.firmware_version = "5.9";
                      t.sensors.ServiceKit(4, 1, c);
                      MainWindowTest::UseServiceKit(0);
                      return Steps{};
                    },
                    {"Device type is unknown!", "get output unit failed !", kNoCommunication},
                    false},
        FailureCase{"kit_serial_refused",
                    [](MainWindowTest& t) {
                      // The kit refuses any request starting with the same three bytes as the
                      // read-parameters request built from 236 and 4, which makes the serial
                      // number read fail.
                      t.sensors.ServiceKit(4, 1).faults.refuse.push_back(
                          RequestPrefix(device::BuildReadParameters(236, 4), 3));
                      MainWindowTest::UseServiceKit(0);
                      return Steps{};
                    },
                    {"read serial number failed !", kNoCommunication},
                    false},
        FailureCase{"bt_refused",
                    [](MainWindowTest& t) {
                      t.sensors.Bluetooth(4, kBtAddress);
                      // refuse_connects is set in a step after the choosing steps, so only the
                      // Connect attempt meets it; t is captured by reference and outlives Run.
                      return MainWindowTest::ChooseBluetooth() + Steps{[&t](ui::HeadlessToolkit&) {
                               t.w.bluetooth.refuse_connects = 1;
                             }};
                    },
                    {"Communication Error!"},
                    false},
        FailureCase{"bt_silent",
                    [](MainWindowTest& t) {
                      // Silence starts only once the Bluetooth choice has been made, so only the
                      // connect sequence meets it.
                      sim::SimSensor& s = t.sensors.Bluetooth(4, kBtAddress);
                      return MainWindowTest::ChooseBluetooth() +
                             Steps{[&s](ui::HeadlessToolkit&) { s.faults.silent = true; }};
                    },
                    {kNoCommunication},
                    false},
        FailureCase{"hart_no_port",
                    [](MainWindowTest&) {
                      // Choice 6 with no Hart line set up: the port handle is invalid and opening
                      // in Hart mode fails.
                      MainWindowTest::UseHart(6, 5, 5);
                      return Steps{};
                    },
                    {kInvalidHandle, "Open the port by Hart mode, Failed !"},
                    false},
        FailureCase{"hart_no_identity",
                    [](MainWindowTest& t) {
                      // The sensor is put on with 5 but the window is set with 7 in that place,
                      // unlike the working case's 5, 5, so the address read fails.
                      t.sensors.OnHart(t.sensors.HartLine(1), 5);
                      MainWindowTest::UseHart(0, 7, 5);
                      return Steps{};
                    },
                    {"Read Hart address info failed !"},
                    false},
        FailureCase{"hart_other_device",
                    [](MainWindowTest& t) {
                      sim::SimSensor& s = t.sensors.OnHart(t.sensors.HartLine(1), 5);
                      // Changes byte 2 of the sensor's Hart module identity cell, so the device
                      // answers but is rejected as the wrong flowmeter.
                      sim::CellBytes(s.model, device::reg::kHartModuleIdentity)[2] = 0x4F;
                      MainWindowTest::UseHart(0, 5, 5);
                      return Steps{};
                    },
                    {"not the right flowmeter ,unknown device, failed !", kNoCommunication},
                    false},
        FailureCase{"modbus_no_port",
                    [](MainWindowTest&) { return MainWindowTest::ChooseModbus(17); },
                    {kInvalidHandle, "Open the port by Modbus mode, Failed !"},
                    false},
        FailureCase{"modbus_other_slave",
                    [](MainWindowTest& t) {
                      // The same slave mismatch as the Modbus cancel case, without the cancel:
                      // slave 18 answers nothing addressed to 17.
                      t.sensors.OnModbus(t.sensors.ModbusLine(1), 4, 18);
                      return MainWindowTest::ChooseModbus(17);
                    },
                    {"Get device type failed!", kNoCommunication},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
