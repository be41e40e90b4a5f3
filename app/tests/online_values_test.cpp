// The online values and the main window's own commands, against virtual sensors in virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

struct OnlineTest : MainWindowTest {
  sim::SimSensor* sensor = nullptr;

  // A sensor of `type` on the service kit of COM1, connected.
  Steps Connected(int type, sim::SensorConfig config = {}) {
    sensor = &sensors.ServiceKit(type, 1, config);
    UseServiceKit(0);
    return ToggleConnection();
  }
  // The bytes the program wrote on COM1 since `from` (a write index).
  std::vector<std::vector<uint8_t>> Writes(size_t from = 0) {
    std::vector<std::vector<uint8_t>> out;
    const auto& writes = sensors.Com(1).writes();
    for (size_t i = from; i < writes.size(); ++i) out.push_back(writes[i].bytes);
    return out;
  }
};

TEST_F(OnlineTest, TheFirstPollComesAtTheSecondTickAndFillsEveryFieldWithItsUnit) {
  Run(Connected(4) +
      Steps{Click(kOnOff), OnMain([](CVelmorDlg& d) {
              EXPECT_TRUE(d.polling());
              EXPECT_EQ(d.GetText(kOnOff), "Off");
              for (int id : {kConnect, kClear, kSetName, kFlowSettings, kDisplay, kZeroFlowCal}) {
                EXPECT_FALSE(d.IsEnabled(id)) << id;
              }
            }),
            Wait(3900), OnMain([](CVelmorDlg& d) {
              EXPECT_EQ(d.GetText(kFlow), "");  // only the skip so far
            }),
            Wait(1500), OnMain([](CVelmorDlg& d) {
              EXPECT_FALSE(d.GetText(kFlow).empty());
              EXPECT_FALSE(d.GetText(kVelocity).empty());
              EXPECT_FALSE(d.GetText(kConsumption).empty());
              EXPECT_FALSE(d.GetText(kReverseConsumption).empty());
              EXPECT_FALSE(d.GetText(kMediumTemp).empty());
              EXPECT_FALSE(d.GetText(kAmbientTemp).empty());
              EXPECT_FALSE(d.GetText(kAnalogOut1).empty());
              EXPECT_FALSE(d.GetText(kAnalogOut2).empty());
              EXPECT_FALSE(d.GetText(kSensorOutput).empty());
              EXPECT_NE(d.GetText(kFlow).find('.'), std::string::npos);
              EXPECT_EQ(d.GetText(kMediumTempUnit), "C");
              EXPECT_EQ(d.GetText(kAnalogOut1Unit), "mA");
              // "%.3f" for the analog outputs.
              std::string ao = d.GetText(kAnalogOut1);
              EXPECT_EQ(ao.size() - ao.find('.'), 4u) << ao;
            }),
            Click(kOnOff), OnMain([](CVelmorDlg& d) {
              EXPECT_FALSE(d.polling());
              EXPECT_EQ(d.GetText(kOnOff), "On");
              EXPECT_EQ(d.GetText(kFlow), "");
              for (int id : {kConnect, kClear, kSetName, kFlowSettings, kDisplay, kZeroFlowCal,
                             kAnalogOutput}) {
                EXPECT_TRUE(d.IsEnabled(id)) << id;
              }
            })} +
      ToggleConnection());
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
}

// Switching the polling off lets a poll under way finish under the wait cursor, which is gone
// again when the window takes the user's clicks; switching it on leaves none either.
TEST_F(OnlineTest, TheWaitCursorShowsOnlyWhileSwitchingThePolling) {
  int busy_seen = 0;
  Run(Connected(4) +
      Steps{Click(kOnOff), [](ui::HeadlessToolkit& t) { EXPECT_FALSE(t.wait_cursor()); },
            Wait(5000),
            [&](ui::HeadlessToolkit& t) {
              t.ActAt(t.Now() + 500, [&](ui::HeadlessToolkit& k) {
                EXPECT_TRUE(k.wait_cursor());
                ++busy_seen;
              });
              EXPECT_TRUE(t.Topmost()->UserClick(kOnOff));
              EXPECT_FALSE(t.wait_cursor());
            }} +
      ToggleConnection());
  EXPECT_EQ(busy_seen, 1);
}

TEST_F(OnlineTest, OneFailedPollChangesNothingTheSecondStopsPollingWithMessage102) {
  std::string shown_flow;
  Run(Connected(4) + Steps{Click(kOnOff), Wait(4500), OnMain([&](CVelmorDlg& d) {
                             shown_flow = d.GetText(kFlow);
                             ASSERT_FALSE(shown_flow.empty());
                             sensor->faults.silent = true;
                           }),
                           // The next poll starts at 6 s and fails after its time-outs.
                           Wait(2000), OnMain([&](CVelmorDlg& d) {
                             EXPECT_EQ(d.failure_count(), 1);
                             EXPECT_TRUE(d.polling());
                             EXPECT_EQ(d.GetText(kFlow), shown_flow);
                             EXPECT_TRUE(w.toolkit.messages().empty());
                           }),
                           Wait(30000), OnMain([&](CVelmorDlg& d) {
                             EXPECT_FALSE(d.polling());
                             EXPECT_EQ(d.GetText(kOnOff), "On");
                             EXPECT_EQ(d.GetText(kFlow), "");
                             EXPECT_TRUE(d.IsEnabled(kConnect));
                             EXPECT_TRUE(d.IsEnabled(kOnOff));
                             // Lost: said in the banner, and no settings are offered.
                             EXPECT_NE(d.GetText(kBanner).find("not answering"), std::string::npos);
                             for (int id : {kClear, kSetName, kFlowSettings, kDisplay, kZeroFlowCal,
                                            kAnalogOutput, kCommSetting}) {
                               EXPECT_FALSE(d.IsEnabled(id)) << id;
                             }
                             sensor->faults.silent = false;
                           }),
                           // Back again: a successful On brings the banner and, after Off, the
                           // settings back.
                           Click(kOnOff), Wait(4500), OnMain([&](CVelmorDlg& d) {
                             EXPECT_EQ(d.GetText(kBanner).rfind("Connected to", 0), 0u);
                           }),
                           Click(kOnOff), OnMain([&](CVelmorDlg& d) {
                             EXPECT_TRUE(d.IsEnabled(kFlowSettings));
                           })});
  ASSERT_EQ(w.toolkit.messages().size(), 1u);
  EXPECT_EQ(w.toolkit.messages()[0].text, "No communication, please check cable and COM port!");
  EXPECT_EQ(w.toolkit.messages()[0].icon, platform::MbIcon::kWarning);
}

struct SilentCase {
  const char* name;
  transport::CommMode channel;
  int type;
  // The longest the program may take from On to text 102: the quiet-line wait at On (1.3 s),
  // the first poll at the second tick (4 s), the second one period later (2 s; a full period
  // after the first when that outlasted the period), each ending after its first request's
  // time-outs and repeats, and the two 1 s pauses of switching off.
  // Before a silent first request ended the poll: 23 to 49 s, and 241 s over Bluetooth.
  uint32_t within_ms;
};
void PrintTo(const SilentCase& c, std::ostream* os) {
  *os << c.name;
}

class SilentSensor : public OnlineTest, public ::testing::WithParamInterface<SilentCase> {};

// A sensor that has gone silent is reported after two polls of one request each (with its
// repeats), not after the time-outs of every read of two whole polls.
TEST_P(SilentSensor, Text102ComesAfterTwoPollsOfOneRequestEach) {
  const SilentCase& c = GetParam();
  sim::SimSensor* silent = nullptr;
  Steps steps;
  switch (c.channel) {
    case transport::kModeServiceKit:
      silent = &sensors.ServiceKit(c.type, 1);
      UseServiceKit(0);
      break;
    case transport::kModeBluetooth:
      silent = &sensors.Bluetooth(c.type, kBtAddress);
      steps = ChooseBluetooth();
      break;
    case transport::kModeHart:
      silent = &sensors.OnHart(sensors.HartLine(1), 5);
      UseHart(0, 5, 5);
      break;
    case transport::kModeModbus:
      silent = &sensors.OnModbus(sensors.ModbusLine(1), c.type, 17);
      steps = ChooseModbus(17);
      break;
    case transport::kModeNone:
      break;
  }
  uint32_t on_at = 0;
  std::vector<std::vector<uint8_t>> sent;
  steps =
      steps + ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg& d) {
              ASSERT_TRUE(d.connected());
              silent->faults.silent = true;
              w.transport.traffic = [&](const transport::TrafficRecord& r) {
                if (r.direction == transport::TrafficRecord::Direction::kSent &&
                    w.toolkit.messages().empty())
                  sent.push_back(r.bytes);
              };
              on_at = w.clock.TickMs();
            }),
            Click(kOnOff), Wait(60000), OnMain([](CVelmorDlg& d) { EXPECT_FALSE(d.polling()); })};
  Run(steps);
  ASSERT_FALSE(w.toolkit.messages().empty()) << w.transcript.str();
  const auto& shown = w.toolkit.messages().front();
  EXPECT_EQ(shown.text, "No communication, please check cable and COM port!");
  const uint32_t after = shown.tick_ms - on_at;
  EXPECT_LE(after, c.within_ms);
  EXPECT_GE(after, 6000u);
  // Both polls sent their first request only (its repeats are the same bytes).
  ASSERT_GE(sent.size(), 2u);
  for (const auto& bytes : sent) EXPECT_EQ(bytes, sent.front());
}

INSTANTIATE_TEST_SUITE_P(
    Channels, SilentSensor,
    ::testing::Values(SilentCase{"ServiceKitMain", transport::kModeServiceKit, 4, 10500},
                      SilentCase{"ServiceKitSecond", transport::kModeServiceKit, 5, 10500},
                      SilentCase{"ServiceKitStructured", transport::kModeServiceKit, 6, 13000},
                      SilentCase{"Hart", transport::kModeHart, 4, 10500},
                      SilentCase{"Modbus", transport::kModeModbus, 4, 13500},
                      SilentCase{"ModbusStructured", transport::kModeModbus, 6, 16500},
                      // Each silent heartbeat waits out the link's reconnect attempts too. The
                      // window stays live through them, so a poll tick falling due meanwhile is
                      // taken (and skipped, a poll being under way) and the next counts from it.
                      SilentCase{"Bluetooth", transport::kModeBluetooth, 4, 34500}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal is an answer: the poll goes on with every read in its usual order, and fails.
TEST_F(OnlineTest, ARefusedFirstRequestIsAnAnswerAndThePollGoesOn) {
  size_t from = 0;
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg&) {
                             sensor->faults.refuse = {{0x4A, 0x02, 0x01}};  // velocity value
                             from = sensors.Com(1).writes().size();
                           }),
                           Click(kOnOff), Wait(5500),
                           OnMain([](CVelmorDlg& d) { EXPECT_EQ(d.failure_count(), 1); }),
                           Click(kOnOff)});
  std::vector<uint8_t> channels;
  for (const auto& bytes : Writes(from)) {
    if (bytes.size() > 2 && bytes[0] == 0x4A && bytes[1] == 0x02) channels.push_back(bytes[2]);
  }
  // Velocity, flow, both counters, medium and ambient temperature, both analog outputs, sensor.
  EXPECT_EQ(channels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 8, 6, 7, 0})) << channels.size();
}

// A refused value read is a failed read on every channel: the line may hand the '?' over as a
// whole reply with a correct checksum, which once read as the value 0.
struct RefusedValueCase {
  const char* name;
  int channel;  // 1 service kit, 2 Bluetooth, 3 HART, 4 Modbus
};

class RefusedValueOnEachChannel : public MainWindowTest,
                                  public ::testing::WithParamInterface<RefusedValueCase> {};

TEST_P(RefusedValueOnEachChannel, IsAFailedPollWithNoValueShown) {
  sim::SimSensor* sensor = nullptr;
  Steps steps;
  switch (GetParam().channel) {
    case 1:
      sensor = &sensors.ServiceKit(4, 1);
      UseServiceKit(0);
      break;
    case 2:
      sensor = &sensors.Bluetooth(4, kBtAddress);
      steps = ChooseBluetooth();
      break;
    case 3:
      sensor = &sensors.OnHart(sensors.HartLine(1), 5);
      UseHart(0, 5, 5);
      break;
    case 4:
      sensor = &sensors.OnModbus(sensors.ModbusLine(1), 4, 17);
      steps = ChooseModbus(17);
      break;
  }
  Run(steps + ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg&) {
              sensor->faults.refuse = {{0x4A, 0x02, 0x02}};  // the flow value
            }),
            Click(kOnOff), Wait(5500), OnMain([](CVelmorDlg& d) {
              EXPECT_EQ(d.failure_count(), 1);
              EXPECT_EQ(d.GetText(kFlow), "");
            }),
            // The second refused poll stops the polling as a silent sensor does.
            Wait(30000), OnMain([](CVelmorDlg& d) {
              EXPECT_FALSE(d.polling());
              EXPECT_EQ(d.GetText(kFlow), "");
            })});
  const std::vector<std::string> texts = w.toolkit.MessageTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "No communication, please check cable and COM port!");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedValueOnEachChannel,
                         ::testing::Values(RefusedValueCase{"kit", 1},
                                           RefusedValueCase{"bluetooth", 2},
                                           RefusedValueCase{"hart", 3},
                                           RefusedValueCase{"modbus", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, ATickDuringASlowPollReturnsAtOnceAndIsNoFailure) {
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg&) {
                             // Every reply comes just inside the time limit, so one poll outlasts
                             // the timer period.
                             sensor->faults.delay_ms = 450;
                           }),
                           Click(kOnOff), Wait(20000), OnMain([](CVelmorDlg& d) {
                             EXPECT_TRUE(d.polling());
                             EXPECT_EQ(d.failure_count(), 0);
                             EXPECT_FALSE(d.GetText(kFlow).empty());
                           }),
                           Click(kOnOff)});
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
}

// Replies late or in pieces on the Modbus line make a poll outlast the two-second period: the
// next poll then comes a full period after it, so the user (here the next step) gets a turn and
// the polls do not follow each other back to back.
struct SlowModbusCase {
  const char* name;
  uint32_t delay_ms;
  int split_parts;
};

class SlowModbusPoll : public MainWindowTest,
                       public ::testing::WithParamInterface<SlowModbusCase> {};

TEST_P(SlowModbusPoll, IsFollowedByAFullPeriod) {
  sim::SimSensor& sensor = sensors.OnModbus(sensors.ModbusLine(1), 4, 17);
  uint64_t on_at = 0;
  std::vector<uint64_t> poll_starts;
  Run(ChooseModbus(17) + ToggleConnection() +
      Steps{[&](ui::HeadlessToolkit& t) {
              sensor.faults.delay_ms = GetParam().delay_ms;
              sensor.faults.split_parts = GetParam().split_parts;
              on_at = t.Now();
            },
            Click(kOnOff), Wait(30000),
            [&](ui::HeadlessToolkit& t) {
              // Taken once the wait was over and the poll under way had ended, not never.
              EXPECT_LT(t.Now(), on_at + 30000 + 6000);
              EXPECT_TRUE(dlg->polling());
              EXPECT_EQ(dlg->failure_count(), 0);
              EXPECT_FALSE(dlg->GetText(kFlow).empty());
            },
            Click(kOnOff)});
  // A poll begins with the velocity read (4A 02 01, inside the Modbus frame).
  // The next poll comes at least a period after the last request of the one before.
  const std::vector<uint8_t> velocity_read = {0x4A, 0x02, 0x01};
  uint64_t last_request = 0;
  std::vector<uint64_t> gaps;
  for (const auto& write : sensors.Com(1).writes()) {
    if (write.at_ms < on_at) continue;
    const auto& b = write.bytes;
    if (std::search(b.begin(), b.end(), velocity_read.begin(), velocity_read.end()) != b.end()) {
      if (!poll_starts.empty()) gaps.push_back(write.at_ms - last_request);
      poll_starts.push_back(write.at_ms);
    }
    last_request = write.at_ms;
  }
  ASSERT_GE(poll_starts.size(), 3u);
  for (size_t i = 0; i < gaps.size(); ++i) EXPECT_GE(gaps[i], 2000u) << "before poll " << i + 2;
}

INSTANTIATE_TEST_SUITE_P(Table, SlowModbusPoll,
                         ::testing::Values(SlowModbusCase{"late", 250, 1},
                                           SlowModbusCase{"split", 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineTest, TheStructuredModelLeavesReverseCounterAndMediumTemperatureEmpty) {
  Run(Connected(6) + Steps{OnMain([](CVelmorDlg& d) {
                             EXPECT_EQ(d.GetText(kMaxMediumTemp), "");
                             EXPECT_EQ(d.GetText(kMinMediumTemp), "");
                             EXPECT_FALSE(d.GetText(kMaxAmbientTemp).empty());
                           }),
                           Click(kOnOff), Wait(4500), OnMain([](CVelmorDlg& d) {
                             EXPECT_FALSE(d.GetText(kFlow).empty());
                             EXPECT_FALSE(d.GetText(kConsumption).empty());
                             EXPECT_EQ(d.GetText(kReverseConsumption), "");
                             EXPECT_EQ(d.GetText(kMediumTemp), "");
                             EXPECT_FALSE(d.GetText(kAmbientTemp).empty());
                           }),
                           Click(kOnOff)});
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
}

TEST_F(OnlineTest, SecondModelShowsPressureAndItsOwnVelocityCaption) {
  Run(Connected(5) + Steps{OnMain([](CVelmorDlg& d) {
        EXPECT_EQ(d.GetText(kSensorOutputCaption), "Pressure:");
        EXPECT_EQ(d.GetText(kVelocityCaption), "Actual velocity:");
      })});
}

TEST_F(OnlineTest, AnErasedDeviceNameShowsEmpty) {
  Steps steps = Connected(4);
  std::fill_n(sim::CellBytes(sensor->model, device::reg::kDeviceName), 16, 0xFF);
  Run(steps + Steps{OnMain([](CVelmorDlg& d) {
        EXPECT_EQ(d.GetText(kDeviceName), "");
        EXPECT_NE(d.GetText(kBanner).find("Connected to  via service kit"), std::string::npos);
      })});
}

TEST_F(OnlineTest, BluetoothRebuildsItsLinkAfterTheSecondFailedPoll) {
  sim::SimSensor& s = sensors.Bluetooth(4, kBtAddress);
  Run(ChooseBluetooth() + ToggleConnection() +
      Steps{Click(kOnOff), Wait(4500), OnMain([&](CVelmorDlg& d) {
              ASSERT_FALSE(d.GetText(kFlow).empty());
              s.faults.silent = true;
            }),
            Wait(600000), OnMain([&](CVelmorDlg& d) {
              EXPECT_FALSE(d.polling());
              s.faults.silent = false;
            }),
            // The rebuilt link carries the next polls.
            Click(kOnOff), Wait(4500), OnMain([](CVelmorDlg& d) {
              EXPECT_TRUE(d.polling());
              EXPECT_EQ(d.failure_count(), 0);
              EXPECT_FALSE(d.GetText(kFlow).empty());
            }),
            Click(kOnOff)});
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"No communication, please check cable and COM port!"}))
      << w.transcript.str();
  EXPECT_NE(w.transport.state.socket, platform::kInvalidBtSocket);
}

TEST_F(OnlineTest, ABluetoothSensorThatIsGoneIsNamedWhenTheLinkCannotBeRebuilt) {
  sim::SensorConfig c;
  c.serial_number = 12345678;
  c.device_name = "Tank";
  sim::SimSensor& s = sensors.Bluetooth(4, kBtAddress, c);
  Run(ChooseBluetooth() + ToggleConnection() +
      Steps{Click(kOnOff), Wait(4500), OnMain([&](CVelmorDlg&) {
              s.faults.silent = true;
              w.bluetooth.refuse_connects = 1000;
            }),
            Wait(600000), OnMain([](CVelmorDlg& d) { EXPECT_FALSE(d.polling()); })});
  std::vector<std::string> texts = w.toolkit.MessageTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "No communication, please check cable and COM port!");
  EXPECT_EQ(texts.back(), "Communication failed with LUMEN_12345678Tank !");
  // A closed socket is never handed to the transport again.
  EXPECT_EQ(w.transport.state.socket, platform::kInvalidBtSocket);
}

// --- Set name and Clear ----------------------------------------------------------------------

TEST_F(OnlineTest, SetNameRenamesTheBluetoothModuleThenTheSensor) {
  sim::SensorConfig c;
  c.serial_number = 12345678;
  size_t first_write = 0;
  Run(Connected(4, c) + Steps{OnMain([&](CVelmorDlg& d) {
        EXPECT_EQ(d.GetText(kSerialNo), "12345678");
        first_write = sensors.Com(1).writes().size();
        d.UserType(kDeviceName, "Tank");
        d.UserClick(kSetName);
        EXPECT_TRUE(d.IsEnabled(kSetName));
        // The window's record took the name the sensor accepted: a refresh keeps it.
        d.ShowSystemInformation();
        EXPECT_EQ(d.GetText(kDeviceName), "Tank");
      })});
  auto writes = Writes(first_write);
  auto frame = [](const std::string& text) {
    device::ServiceRequest r =
        device::BuildBluetoothText(text.data(), static_cast<int>(text.size()));
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + r.length);
  };
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(writes[0], frame("SET\r\n"));
  EXPECT_EQ(writes[1], frame("SET BT NAME LUMEN_12345678Tank\r\n"));
  EXPECT_EQ(writes[1].size(), 38u);
  EXPECT_EQ(writes[2], frame("SET\r\n"));
  EXPECT_EQ(writes[3], frame("RESET\r\n"));
  EXPECT_EQ(sim::CellText(sensor->model, device::reg::kDeviceName), "Tank");
  EXPECT_EQ(sensor->model.bluetooth_name, "LUMEN_12345678Tank");
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{
                "Succeed!\nYou may re-add the device in system until the new name takes effect!"}));
}

TEST_F(OnlineTest, ANameTooLongIsRefusedBeforeAnythingIsSent) {
  size_t first_write = 0;
  std::string old_name;
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        old_name = sim::CellText(sensor->model, device::reg::kDeviceName);
        first_write = sensors.Com(1).writes().size();
        d.UserType(kDeviceName, "0123456789ABCDEF");
        d.UserClick(kSetName);
        EXPECT_TRUE(d.IsEnabled(kSetName));
      })});
  EXPECT_EQ(Writes(first_write).size(), 0u);
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"length should between 1 and 15\nDevice name: please enter 1 "
                                      "to 15 characters."}));
  EXPECT_EQ(sim::CellText(sensor->model, device::reg::kDeviceName), old_name);
}

// The module's text frame holds 74 bytes: a text it cannot carry was refused before sending and
// that refusal once read as a sent frame. It is caught before the module is put in its set mode.
TEST_F(OnlineTest, AModuleNameTooLongForItsFrameIsRefusedBeforeAnythingIsSent) {
  size_t first_write = 0;
  std::string old_name;
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        old_name = sim::CellText(sensor->model, device::reg::kDeviceName);
        first_write = sensors.Com(1).writes().size();
        d.SetText(kSerialNo, std::string(60, '9'));
        d.UserType(kDeviceName, "Tank");
        d.UserClick(kSetName);
        EXPECT_TRUE(d.IsEnabled(kSetName));
      })});
  EXPECT_EQ(Writes(first_write).size(), 0u);
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"The name and serial number are too long for the Bluetooth "
                                      "module; nothing was written."}));
  EXPECT_EQ(sim::CellText(sensor->model, device::reg::kDeviceName), old_name);
}

TEST_F(OnlineTest, ARefusedDeviceNameWriteIsReportedAsAFailure) {
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        const uint8_t name[16] = {'T'};
        device::ServiceRequest r = device::BuildWriteRegisters(4, 0, name, 16);
        sensor->faults.refuse.push_back(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 3));
        d.UserType(kDeviceName, "Tank");
        d.UserClick(kSetName);
      })});
  // The module was renamed before the sensor refused the name: the message says so.
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"Failed, Please check the connection!\nWritten: Bluetooth "
                                      "module set mode, Bluetooth module name, Bluetooth module "
                                      "reset; failed: device name."}));
}

TEST_F(OnlineTest, ARefusedDeviceNameIsNotTakenIntoTheWindow) {
  std::string old_name;
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        old_name = d.GetText(kDeviceName);
        const uint8_t name[16] = {'T'};
        device::ServiceRequest r = device::BuildWriteRegisters(4, 0, name, 16);
        sensor->faults.refuse.push_back(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 3));
        d.UserType(kDeviceName, "Tank");
        d.UserClick(kSetName);
        d.ShowSystemInformation();
        EXPECT_EQ(d.GetText(kDeviceName), old_name);
      })});
}

TEST_F(OnlineTest, ClearResetsTheErrorCodeAndARefusalLeavesTheField) {
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        sim::CellBytes(sensor->model, device::reg::kErrorCode)[0] = 0x12;
        std::string shown = d.GetText(kErrorCode);
        const uint8_t zero[4] = {};
        device::ServiceRequest r = device::BuildWriteRegisters(4, 40, zero, 4);
        sensor->faults.refuse.push_back(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 3));
        d.UserClick(kClear);
        EXPECT_EQ(d.GetText(kErrorCode), shown);
        EXPECT_TRUE(d.IsEnabled(kClear));
        EXPECT_EQ(sim::CellBytes(sensor->model, device::reg::kErrorCode)[0], 0x12);
        // The refusal came inside update mode, which the sensor does not keep.
        EXPECT_FALSE(sensor->model.update_mode);
        EXPECT_EQ(w.toolkit.MessageTexts(),
                  (std::vector<std::string>{
                      "Clearing the error code failed; the sensor keeps its error code."}));
        w.toolkit.ClearMessages();
        sensor->faults.refuse.clear();
        d.UserClick(kClear);
        EXPECT_EQ(d.GetText(kErrorCode), "00 00 00 00");
        EXPECT_EQ(sim::CellBytes(sensor->model, device::reg::kErrorCode)[0], 0x00);
        EXPECT_FALSE(sensor->model.update_mode);
        EXPECT_EQ(w.toolkit.MessageTexts(),
                  (std::vector<std::string>{"The error code was cleared."}));
        w.toolkit.ClearMessages();
      })});
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
}

}  // namespace
}  // namespace app
