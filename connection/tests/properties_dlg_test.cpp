// The communication properties dialog and the Bluetooth discovery, in virtual time.
#include "connection/properties_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "resources/network_port_ids.h"
#include "resources/properties_ids.h"
#include "state/state_files.h"
#include "testing/file_faults.h"
#include "testing/virtual_sensors.h"

namespace connection {
namespace {

using namespace res::properties;
using vtest::TempWorkingDir;

struct PropertiesTest : ::testing::Test {
  vtest::AppWorld w;

  // Opens the dialog, runs `steps` on it as a user would, and closes it with OK unless a step
  // closed it already; then cancels if OK was refused.
  void Run(CPropertiesNew& dlg, const std::function<void(CPropertiesNew&)>& steps) {
    // The steps are queued before DoModal because DoModal does not return until the dialog closes;
    // the queued callbacks run inside its loop, in the order they were queued.
    w.Step([&](ui::HeadlessToolkit&) { steps(dlg); });
    // The second step handles the case where OK was refused: the dialog is still topmost, and
    // Cancel ends DoModal with accepted left false. If no dialog is open, the step does nothing.
    w.Step([](ui::HeadlessToolkit& t) {
      if (t.Topmost()) t.Topmost()->UserClick(ui::kIdCancel);
    });
    // DoModal returns once a step presses OK and it is taken, or once the queued Cancel step runs.
    dlg.DoModal();
    // A dialog closed by its steps leaves the cancel step unused: drop it, so that it does not
    // close the next dialog of the test.
    while (w.steps.RunNext(w.toolkit)) {
    }
    // Every run also expects missing_ids() to be empty. A test whose own expectations all pass
    // still fails if the dialog reports an id here.
    EXPECT_TRUE(dlg.missing_ids().empty());
  }
};

// One row of the slave-address table: the text typed into the slave-address box, and whether OK
// must take it.
struct SlaveCase {
  const char* typed;
  bool accepted;
};

class ModbusSlaveAddress : public PropertiesTest,
                           public ::testing::WithParamInterface<SlaveCase> {};

// With every other Modbus field set to a valid choice, only the typed slave address decides
// whether OK closes the dialog and writes the parameter file.
TEST_P(ModbusSlaveAddress, OnlyOneTo247IsAccepted) {
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kModbus);
    d.UserSelect(kPort, 1);
    d.UserSelect(kBaudrate, 4);
    // The text goes into the box exactly as given, so an empty string leaves the box empty.
    d.UserType(kSlaveAddress, GetParam().typed);
    d.UserSelect(kParity, 3);
    d.UserSelect(kTransmissionMode, 0);
    d.UserClick(ui::kIdOk);
  });
  // When OK is refused, the step's last click leaves the dialog open, and Run's queued Cancel
  // closes it. So accepted is false exactly for the refused rows.
  EXPECT_EQ(dlg.accepted, GetParam().accepted);
  if (GetParam().accepted) {
    EXPECT_TRUE(w.toolkit.messages().empty());
    // The stored values are the list indexes selected above, not their texts. Mode 4 is the number
    // this file stores for the Modbus channel.
    auto p = app::ReadCommParameters(app::kCommParameterIni);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->mode, 4);
    EXPECT_EQ(p->port_index, 1);
    // atoi turns the typed text into the expected number; for example, "247" gives 247.
    EXPECT_EQ(p->address, std::atoi(GetParam().typed));
    EXPECT_EQ(p->baud_index, 4);
    EXPECT_EQ(p->parity_index, 3);
    EXPECT_EQ(p->transmission_index, 0);
  } else {
    // A refused address shows exactly one message and writes no parameter file at all.
    EXPECT_EQ(w.toolkit.MessageTexts(),
              (std::vector<std::string>{"Slave address out of range !\nSlave address: please "
                                        "enter a number from 1 to 247."}));
    EXPECT_FALSE(TempWorkingDir::Exists(app::kCommParameterIni));
  }
}

// Both edges (1 and 247), one past each edge (0 and 248), and an empty box. The empty box is
// refused like 0.
INSTANTIATE_TEST_SUITE_P(Bounds, ModbusSlaveAddress,
                         ::testing::Values(SlaveCase{"0", false}, SlaveCase{"1", true},
                                           SlaveCase{"247", true}, SlaveCase{"248", false},
                                           SlaveCase{"", false}));

// A channel file that cannot be written is said, and the choice still holds for this run.
TEST_F(PropertiesTest, AChannelFileThatCannotBeWrittenIsSaid) {
  // The folder does not exist, so writing the parameter file must fail.
  CPropertiesNew dlg(w.toolkit, w.device, "no-such-folder/CommParameter.ini");
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kServiceKit);
    d.UserSelect(kPort, 0);
    d.UserClick(ui::kIdOk);
  });
  // A failed write still accepts the dialog. The choice holds for this run, and the single message
  // names the path that could not be written.
  EXPECT_TRUE(dlg.accepted);
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"The channel settings could not be saved in "
                                      "no-such-folder/CommParameter.ini; they are used until the "
                                      "program ends."}));
}

// Transmission mode index 1 is refused with the ASCII message, even though every other Modbus
// field is valid.
TEST_F(PropertiesTest, ModbusAsciiIsRefusedAndNothingIsWritten) {
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kModbus);
    d.UserSelect(kPort, 0);
    d.UserSelect(kBaudrate, 3);
    d.UserType(kSlaveAddress, "17");
    d.UserSelect(kParity, 0);
    d.UserSelect(kTransmissionMode, 1);
    d.UserClick(ui::kIdOk);
    // The refusal keeps the dialog open. Run's Cancel step then closes it, which is why accepted
    // is false below.
    EXPECT_TRUE(d.IsOpen());
  });
  EXPECT_FALSE(dlg.accepted);
  EXPECT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{"ASCII is not available !"}));
  EXPECT_FALSE(TempWorkingDir::Exists(app::kCommParameterIni));
}

TEST_F(PropertiesTest, ReopeningShowsTheStoredModbusSelections) {
  // As the expectations below read these bytes: 4 checks Modbus, 2 shows COM3, 17 is the slave
  // address, 5 shows 38400 and 1 shows 8,O,1. A 0 in the sixth place shows RTU.
  TempWorkingDir::Write(app::kCommParameterIni, vtest::CommParameterBytes({4, 2, 17, 5, 1, 0, 0}));
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [](CPropertiesNew& d) {
    EXPECT_TRUE(d.IsChecked(kModbus));
    EXPECT_FALSE(d.IsChecked(kServiceKit) || d.IsChecked(kBluetooth) || d.IsChecked(kHart));
    EXPECT_EQ(d.GetText(kPort), "COM3");
    EXPECT_EQ(d.GetText(kBaudrate), "38400");
    EXPECT_EQ(d.GetText(kSlaveAddress), "17");
    EXPECT_EQ(d.GetText(kParity), "8,O,1");
    EXPECT_EQ(d.GetText(kTransmissionMode), "RTU");
    // With Modbus chosen, the port, the Modbus fields and the preambles box are enabled. Search
    // and the result list stay disabled.
    for (int id : {kPort, kBaudrate, kSlaveAddress, kParity, kTransmissionMode, kPreambles}) {
      EXPECT_TRUE(d.IsEnabled(id)) << id;
    }
    EXPECT_FALSE(d.IsEnabled(kSearch));
    EXPECT_FALSE(d.IsEnabled(kResult));
  });
}

// Without a parameter file, no radio is checked and no port is selected, yet the Modbus fields
// already hold their defaults.
TEST_F(PropertiesTest, WithoutAFileNothingIsChosen) {
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [](CPropertiesNew& d) {
    for (int id : {kServiceKit, kBluetooth, kHart, kModbus}) EXPECT_FALSE(d.IsChecked(id));
    // -1 means no item is selected in the port list.
    EXPECT_EQ(d.GetCurSel(kPort), -1);
    // A new Modbus channel starts at 9600 baud, 8,E,1, RTU, slave 1.
    EXPECT_EQ(d.GetText(kBaudrate), "9600");
    EXPECT_EQ(d.GetText(kParity), "8,E,1");
    EXPECT_EQ(d.GetText(kTransmissionMode), "RTU");
    EXPECT_EQ(d.GetText(kSlaveAddress), "1");
    // The port list holds COM1 to COM9, so index 8 is COM9 and index n is COM(n+1).
    EXPECT_EQ(d.ItemCount(kPort), 9);
    EXPECT_EQ(d.ItemText(kPort, 8), "COM9");
    EXPECT_EQ(d.ItemCount(kBaudrate), 8);
    EXPECT_EQ(d.ItemText(kParity, 2), "8,N,2");
    // OK without a channel or a port is refused rather than storing a port nobody chose.
    d.UserClick(ui::kIdOk);
    d.UserClick(kServiceKit);
    d.UserClick(ui::kIdOk);
    d.UserSelect(kPort, 2);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"Please select a channel !", "Please select a COM port !"}));
  EXPECT_TRUE(dlg.accepted);
  // Port index 2 is the COM3 selected just before the last OK.
  EXPECT_EQ(app::ReadCommParameters(app::kCommParameterIni)->port_index, 2);
  // The defaults are kept, so that Modbus starts from them after a restart too.
  EXPECT_EQ(app::ReadCommParameters(app::kCommParameterIni)->baud_index, 3);
}

// A channel number the program does not know (a damaged file, or one of a later version) names
// no channel: nothing is chosen, the file's other settings come back, OK asks for a channel, and
// the channel chosen then is stored with its own number beside the file's other settings.
TEST_F(PropertiesTest, AnUnknownChannelNumberInTheFileChoosesNoChannel) {
  // The first byte 9 is no channel number this dialog knows. The remaining bytes are the same as
  // in the Modbus test above.
  TempWorkingDir::Write(app::kCommParameterIni, vtest::CommParameterBytes({9, 2, 17, 5, 1, 0, 0}));
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [](CPropertiesNew& d) {
    // An unknown number maps to kModeNone rather than to any of the four radios.
    EXPECT_EQ(d.channel(), transport::kModeNone);
    for (int id : {kServiceKit, kBluetooth, kHart, kModbus}) EXPECT_FALSE(d.IsChecked(id));
    // The baud index 5 from the file still shows as 38400, although no channel is chosen.
    EXPECT_EQ(d.GetText(kBaudrate), "38400");
    d.UserClick(ui::kIdOk);
    d.UserClick(kServiceKit);
    d.UserSelect(kPort, 2);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{"Please select a channel !"}));
  EXPECT_TRUE(dlg.accepted);
  const auto stored = app::ReadCommParameters(app::kCommParameterIni);
  ASSERT_TRUE(stored);
  // Mode 1 is the number stored for Service Kit. It replaces the file's 9, while baud index 5
  // stays as the file had it.
  EXPECT_EQ(stored->mode, 1);
  EXPECT_EQ(stored->port_index, 2);
  EXPECT_EQ(stored->baud_index, 5);
}

// One row per radio: the radio to click, and whether the result list with Search, the port list
// and the Modbus fields end up enabled. The last field is the caption the result list must show
// afterwards.
struct ChannelCase {
  int radio;
  bool result_and_search;
  bool port;
  bool modbus;
  const char* caption;
};

class ChannelRadios : public PropertiesTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelRadios, EnableTheControlsOfTheirChannel) {
  const ChannelCase& c = GetParam();
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    // The caption is set to "before" first, so a radio that leaves the caption alone can be told
    // apart from one that writes its own. Service Kit and Modbus keep "before".
    d.SetText(kResultCaption, "before");
    d.UserClick(c.radio);
    // Clicking one radio unchecks the other three.
    for (int id : {kServiceKit, kBluetooth, kHart, kModbus})
      EXPECT_EQ(d.IsChecked(id), id == c.radio);
    EXPECT_EQ(d.IsEnabled(kResult), c.result_and_search);
    EXPECT_EQ(d.IsEnabled(kSearch), c.result_and_search);
    EXPECT_EQ(d.IsEnabled(kPort), c.port);
    for (int id : {kBaudrate, kSlaveAddress, kParity, kTransmissionMode}) {
      EXPECT_EQ(d.IsEnabled(id), c.modbus);
    }
    // The preambles box is enabled for every channel, not only for HART.
    EXPECT_TRUE(d.IsEnabled(kPreambles));
    EXPECT_EQ(d.GetText(kResultCaption), c.caption);
  });
}

// Only Bluetooth and HART can search. Bluetooth is the one channel without a COM port, and only
// Modbus enables the Modbus fields.
INSTANTIATE_TEST_SUITE_P(Table, ChannelRadios,
                         ::testing::Values(ChannelCase{kServiceKit, false, true, false, "before"},
                                           ChannelCase{kBluetooth, true, false, false,
                                                       "Bluetooth device"},
                                           ChannelCase{kHart, true, true, false, "Hart device"},
                                           ChannelCase{kModbus, false, true, true, "before"}));

// A Bluetooth stack whose switched-off devices refuse to connect, and whose sensors answer the
// heartbeat with an acknowledge.
class SensorsOnAir : public platform::FakeBluetoothStack, public platform::BluetoothPeer {
 public:
  // The object registers itself as the stack's peer, so its OnSend override answers whatever the
  // discovery sends.
  explicit SensorsOnAir(platform::FakeClock& clock) : FakeBluetoothStack(clock) { SetPeer(this); }
  // Every address tried is recorded in order, before any refusal. The tests can therefore see that
  // a switched-off device was still tried.
  bool Connect(platform::BtSocket s, uint64_t address, int channel) override {
    contacted.push_back(address);
    // Addresses listed in off fail to connect. All others go on to the base stack's Connect.
    if (off.count(address)) return false;
    return FakeBluetoothStack::Connect(s, address, channel);
  }
  void OnSend(FakeBluetoothStack& stack, platform::BtSocket s, const uint8_t*, int) override {
    // Each send gets a single '>' back, 5 ticks of the fake clock later. The discovery then sees
    // the acknowledge as the sensor's answer.
    stack.ScheduleDelivery(s, {'>'}, stack.clock().Now() + 5);
  }
  std::set<uint64_t> off;
  std::vector<uint64_t> contacted;
};

// Members are built in declaration order. air needs clock, transport needs the five objects above
// it, and device needs transport, so reordering these lines would pass objects that are not yet
// constructed.
struct DiscoveryTest : ::testing::Test {
  platform::FakeClock clock{1000};
  platform::FakeMessageBoxes boxes;
  platform::NullPump pump;
  platform::FakeSerialOpener serial;
  SensorsOnAir air{clock};
  transport::Transport transport{clock, pump, boxes, serial, air};
  device::DeviceContext device{transport};
};

// Only the names starting LUMEN_ are tried: 0x33 never appears in contacted. 0x22 is tried but
// refuses, so two of the four devices are found, in the order they were listed.
TEST_F(DiscoveryTest, KeepsTheFamilyThatAnswersAndNeverCallsOthers) {
  air.devices = {{"LUMEN_12345678Tank-1", 0x11},
                 {"LUMEN_00000002Off", 0x22},
                 {"XYZ other device", 0x33},
                 {"LUMEN_00000004Tank-3", 0x44}};
  air.off = {0x22};
  std::vector<BluetoothSensor> found;
  EXPECT_TRUE(DiscoverBluetoothSensors(device, found));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].address, 0x11u);
  // NameEntryText gives the whole name. NameEntryShortText drops the 14-character LUMEN_ and
  // serial-number prefix, so LUMEN_00000004Tank-3 gives Tank-3.
  EXPECT_EQ(NameEntryText(found[0].name), "LUMEN_12345678Tank-1");
  EXPECT_EQ(NameEntryShortText(found[1].name), "Tank-3");
  EXPECT_EQ(air.contacted, (std::vector<uint64_t>{0x11, 0x22, 0x44}));
  // A refused connect shows no message box; the device is simply left out.
  EXPECT_TRUE(boxes.shown.empty());
  // Every socket is closed again.
  for (platform::BtSocket s = 0; s <= air.last_socket(); ++s) EXPECT_FALSE(air.is_open(s));
}

TEST_F(DiscoveryTest, LongNamesAreCutTo29Characters) {
  // 14 prefix characters plus 26 'n' make a 40-character name.
  std::string name40 = "LUMEN_12345678" + std::string(26, 'n');
  air.devices = {{name40, 0x1}};
  std::vector<BluetoothSensor> found;
  ASSERT_TRUE(DiscoverBluetoothSensors(device, found));
  // Cutting to 29 characters keeps the 14-character prefix and 15 'n', so the short text is
  // exactly 15 'n'.
  EXPECT_EQ(NameEntryText(found[0].name), name40.substr(0, 29));
  EXPECT_EQ(NameEntryShortText(found[0].name), std::string(15, 'n'));
}

// 49 devices outside the family give false with no message box, because none is found. Adding a
// 50th device gives the over-50 box instead.
TEST_F(DiscoveryTest, FortyNineDevicesAreHandledAndFiftyAreTooMany) {
  for (int i = 0; i < 49; ++i) air.devices.push_back({"other" + std::to_string(i), uint64_t(i)});
  std::vector<BluetoothSensor> found;
  EXPECT_FALSE(DiscoverBluetoothSensors(device, found));
  EXPECT_TRUE(boxes.shown.empty());
  air.devices.push_back({"LUMEN_1", 99});
  EXPECT_FALSE(DiscoverBluetoothSensors(device, found));
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{"the existing bluetooth device is over 50 !"}));
  // In both runs no connect is tried. With 50 devices the discovery stops before it contacts the
  // LUMEN_1 device.
  EXPECT_TRUE(air.contacted.empty());
}

TEST_F(DiscoveryTest, AHostWithoutBluetoothServiceSaysSo) {
  // A host without the Bluetooth service makes the discovery return false with the dongle message.
  air.service_available = false;
  std::vector<BluetoothSensor> found;
  EXPECT_FALSE(DiscoverBluetoothSensors(device, found));
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{
                "bluetooth device not found !\ncheck the dongle or bluetooth device"}));
}

// No devices are on the air. OK before any search is refused, and a search that finds nothing
// shows a warning with OK and Cancel buttons.
TEST_F(PropertiesTest, BluetoothOkNeedsASearchAndAnEmptySearchSaysSo) {
  w.bluetooth.devices = {};
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kBluetooth);
    d.UserClick(ui::kIdOk);  // nothing searched yet: refused
    d.UserClick(kSearch);    // nothing found
    EXPECT_EQ(d.ItemCount(kResult), 0);
  });
  ASSERT_EQ(w.toolkit.messages().size(), 2u);
  EXPECT_EQ(w.toolkit.messages()[0].text, "Please search for the device first !");
  // Only the first 22 characters are compared, exactly the length of "No LUMEN device found!"; the
  // rest of the text is left free.
  EXPECT_EQ(w.toolkit.messages()[1].text.substr(0, 22), "No LUMEN device found!");
  EXPECT_EQ(w.toolkit.messages()[1].icon, platform::MbIcon::kWarning);
  EXPECT_EQ(w.toolkit.messages()[1].buttons, platform::MbButtons::kOkCancel);
  EXPECT_FALSE(dlg.accepted);
}

// Three sensors answer on the HART line. The one at polling address 3, made with
// device::kOptionAnalog, must not appear in the result list.
TEST_F(PropertiesTest, HartSearchListsTheSensorsWithAHartModule) {
  vtest::VirtualSensors sensors(w);
  sim::HartFrontend& line = sensors.HartLine(2);
  sensors.OnHart(line, 2);
  sensors.OnHart(line, 3, device::kOptionAnalog);
  sensors.OnHart(line, 5);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kHart);
    d.UserSelect(kPort, 1);
    d.UserType(kPreambles, "5");
    d.UserClick(kSearch);
    // Two lines, in polling-address order: 2 and 5.
    EXPECT_EQ(d.ItemCount(kResult), 2);
    // Each line begins with the polling address and tells the sensor's long address.
    EXPECT_EQ(d.ItemText(kResult, 0).rfind("SlaveAddress2, long address ", 0), 0u);
    EXPECT_EQ(d.ItemText(kResult, 1).rfind("SlaveAddress5, long address ", 0), 0u);
    // A search that finds something selects its first line.
    EXPECT_EQ(d.GetCurSel(kResult), 0);
    d.UserSelect(kResult, 1);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_TRUE(w.toolkit.messages().empty());
  // The preambles typed before the search reach the transport state, and the value is also written
  // to the file below.
  EXPECT_EQ(w.transport.state.hart_preambles, 5);
  EXPECT_EQ(w.transport.state.port, nullptr);  // the search closes the port again
  auto p = app::ReadCommParameters(app::kCommParameterIni);
  ASSERT_TRUE(p.has_value());
  // Mode 3 is the number stored for HART. The address 5 comes from the second result line, the one
  // selected before OK.
  EXPECT_EQ(p->mode, 3);
  EXPECT_EQ(p->port_index, 1);
  EXPECT_EQ(p->address, 5);
  EXPECT_EQ(p->hart_preambles, 5);
  // The search reads every responder as the main model and then forgets it again.
  EXPECT_EQ(w.device.device_type, device::kDeviceTypeNone);
}

// The only sensor on the line is one made with kOptionAnalog, so the search lists nothing and ends
// with the no-device message.
TEST_F(PropertiesTest, HartSearchOnAnEmptyLineSaysNoDeviceFound) {
  vtest::VirtualSensors sensors(w);
  sensors.OnHart(sensors.HartLine(1), 4, device::kOptionAnalog);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kHart);
    d.UserSelect(kPort, 0);
    d.UserType(kPreambles, "0");
    uint64_t before = w.clock.Now();
    d.UserClick(kSearch);
    // Sixteen silent or refused addresses, each about 1.7 s with its repeat.
    EXPECT_GT(w.clock.Now() - before, 15u * 1700u);
    EXPECT_EQ(d.ItemCount(kResult), 0);
  });
  // The full-width exclamation mark, in UTF-8.
  EXPECT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{"No device found\xEF\xBC\x81"}));
}

// COM9 has no line behind it. The first search shows the invalid-handle message and then the
// no-device message. Typing 21 preambles then stops the second search with the 0-to-20 range
// message, so there are three messages in all.
TEST_F(PropertiesTest, HartSearchOnAMissingPortSaysSoTwice) {
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kHart);
    d.UserSelect(kPort, 8);
    d.UserClick(kSearch);
    d.UserType(kPreambles, "21");
    d.UserClick(kSearch);
  });
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"the port opened is invalid handle value ! ",
                                      "No device found\xEF\xBC\x81",
                                      "No of prefix: please enter a number from 0 to 20."}));
}

TEST_F(PropertiesTest, BluetoothSearchFindsTheVirtualSensorsAndOkKeepsTheChosenOne) {
  vtest::VirtualSensors sensors(w);
  sim::SensorConfig a;
  a.serial_number = 11111111;
  a.device_name = "Tank A";
  sim::SensorConfig b;
  b.serial_number = 22222222;
  b.device_name = "Tank B";
  sensors.Bluetooth(4, 0xA1, a);
  sensors.Bluetooth(5, 0xB2, b);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    d.UserClick(kBluetooth);
    d.UserClick(kSearch);
    ASSERT_EQ(d.ItemCount(kResult), 2);
    EXPECT_EQ(d.ItemText(kResult, 0), "Tank A, S/N 11111111, 00:00:00:00:00:A1");
    d.UserSelect(kResult, 1);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_TRUE(dlg.accepted);
  EXPECT_EQ(dlg.selected_device.address, 0xB2u);
  // The stored name entry begins with LUMEN_ followed by the sensor's eight-digit serial number.
  EXPECT_EQ(NameEntryText(dlg.selected_device.name).substr(0, 14), "LUMEN_22222222");
}

// --- serial devices behind the COM names, and the last choices after a restart -------------

platform::SerialDeviceInfo Adapter(const char* path, const char* serial) {
  // The fields run in this order: device path, the stable /dev/serial/by-id name built from the
  // serial number, maker, product, serial number and USB ids. The dialog shows them as product
  // (maker), SN serial, path.
  return {
      path,   std::string("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_") + serial + "-if00-port0",
      "FTDI", "FT232R USB UART",
      serial, "0403:6001"};
}

// Two adapters are plugged in, and the map looks devices up in this list. Each Open builds a new
// dialog on the same files, so choices made in one Open are what the next one reads.
struct PortDeviceTest : PropertiesTest {
  platform::FakeSerialDeviceList devices;
  platform::PortMap map;
  PortDeviceTest() {
    devices.devices = {Adapter("/dev/ttyUSB0", "AAAA1111"), Adapter("/dev/ttyUSB1", "BBBB2222")};
    map.SetDeviceList(&devices);
  }
  void Open(const std::function<void(CPropertiesNew&)>& steps) {
    CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
    // UsePorts must come before Run, so the dialog shows these adapters and writes its port
    // assignments into map.
    dlg.UsePorts(devices, map);
    Run(dlg, steps);
  }
};

TEST_F(PortDeviceTest, AChosenAdapterStaysBehindItsComNameAfterReplugging) {
  Open([&](CPropertiesNew& d) {
    d.UserClick(kServiceKit);
    d.UserSelect(kPort, 1);
    EXPECT_TRUE(d.IsEnabled(kPortDevice));
    // The adapter list holds a "Not assigned" entry first, then one entry per plugged-in adapter,
    // in list order.
    ASSERT_EQ(d.ItemCount(kPortDevice), 3);
    EXPECT_EQ(d.ItemText(kPortDevice, 0), "Not assigned");
    EXPECT_EQ(d.ItemText(kPortDevice, 2), "FT232R USB UART (FTDI), SN BBBB2222, /dev/ttyUSB1");
    d.UserSelect(kPortDevice, 2);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(app::ReadCommParameters(app::kCommParameterIni)->port_index, 1);
  const std::string by_id = devices.devices[1].by_id;
  // Index 1 of com_device is COM2. The stable by-id name is stored, not /dev/ttyUSB1, and the map
  // resolves COM2 to it straight away.
  EXPECT_EQ(ReadConnectionChoices(kConnectionChoicesFile).com_device[1], by_id);
  EXPECT_EQ(map.DevicePath("COM2"), by_id);

  // Replugged in the other order: the adapter is found by its stable name, not its number.
  devices.devices = {Adapter("/dev/ttyUSB0", "BBBB2222"), Adapter("/dev/ttyUSB1", "AAAA1111")};
  platform::PortMap after_restart;
  // The saved choices are applied to a fresh map, as at a program start. COM2 still resolves to
  // the same by-id name.
  ApplyPortAssignments(ReadConnectionChoices(kConnectionChoicesFile), after_restart);
  EXPECT_EQ(after_restart.DevicePath("COM2"), by_id);
  Open([&](CPropertiesNew& d) {
    EXPECT_EQ(d.GetText(kPort), "COM2");
    // The dialog shows the adapter under its new path, /dev/ttyUSB0.
    EXPECT_EQ(d.GetText(kPortDevice), "FT232R USB UART (FTDI), SN BBBB2222, /dev/ttyUSB0");
    // Another COM name shows its own choice.
    d.UserSelect(kPort, 0);
    EXPECT_EQ(d.GetText(kPortDevice), "Not assigned");
  });

  // Unplugged: still chosen, shown as such, and kept when OK is pressed.
  devices.devices.clear();
  Open([&](CPropertiesNew& d) {
    EXPECT_EQ(d.GetText(kPortDevice), by_id + " (not plugged in)");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(ReadConnectionChoices(kConnectionChoicesFile).com_device[1], by_id);
}

TEST_F(PortDeviceTest, TheCommandLineDecidesWhereItNamesAPort) {
  // An override numbered 3 belongs to COM3, which is list index 2.
  map.SetOverride(3, "/dev/pts/9");
  Open([&](CPropertiesNew& d) {
    d.UserClick(kModbus);
    d.UserSelect(kPort, 2);
    EXPECT_EQ(d.GetText(kPortDevice), "/dev/pts/9 (given on the command line)");
    // A port given by an override cannot be reassigned in the dialog. Another COM name re-enables
    // the list, and the Bluetooth channel disables it again.
    EXPECT_FALSE(d.IsEnabled(kPortDevice));
    d.UserSelect(kPort, 0);
    EXPECT_TRUE(d.IsEnabled(kPortDevice));
    d.UserClick(kBluetooth);
    EXPECT_FALSE(d.IsEnabled(kPortDevice));
  });
}

TEST_F(PortDeviceTest, ABuiltInPortIsOfferedOnlyWhereAUartIsBehindIt) {
  // A built-in port with every descriptive field empty. It is offered only under COM1.
  devices.devices.push_back({"/dev/ttyS0", "", "", "", "", ""});
  Open([&](CPropertiesNew& d) {
    d.UserClick(kServiceKit);
    d.UserSelect(kPort, 0);
    EXPECT_EQ(d.GetText(kPortDevice), "Not assigned (built-in port /dev/ttyS0)");
    d.UserSelect(kPort, 1);
    EXPECT_EQ(d.GetText(kPortDevice), "Not assigned");
  });
  // COM1 resolves to the built-in port although nothing was assigned. COM2 has no device.
  EXPECT_EQ(map.DevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(map.DevicePath("COM2"), "");
}

// The first two dialogs check that a Bluetooth choice comes back without a new search. The third
// checks that a HART choice written straight into the parameter file comes back the same way.
TEST_F(PropertiesTest, TheLastBluetoothAndHartChoicesComeBackAfterARestart) {
  vtest::VirtualSensors sensors(w);
  sim::SensorConfig b;
  b.serial_number = 22222222;
  sensors.Bluetooth(5, 0xB2, b);
  {
    CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
    Run(dlg, [&](CPropertiesNew& d) {
      d.UserClick(kBluetooth);
      d.UserClick(kSearch);
      d.UserClick(ui::kIdOk);
    });
    // The messages are printed on failure, to show why OK was refused.
    ASSERT_TRUE(dlg.accepted) << ::testing::PrintToString(w.toolkit.MessageTexts());
  }
  {
    // No search this time: the sensor chosen last is there and OK takes it.
    CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
    Run(dlg, [&](CPropertiesNew& d) {
      EXPECT_TRUE(d.IsChecked(kBluetooth));
      ASSERT_EQ(d.ItemCount(kResult), 1);
      d.UserClick(ui::kIdOk);
    });
    EXPECT_TRUE(dlg.accepted);
    EXPECT_EQ(dlg.selected_device.address, 0xB2u);
    EXPECT_EQ(NameEntryText(dlg.selected_device.name).substr(0, 14), "LUMEN_22222222");
  }
  // A HART parameter set written directly. NumberOfChannel gives the mode number stored for the
  // HART channel.
  app::CommParameters hart;
  hart.mode = transport::NumberOfChannel(transport::kModeHart);
  hart.port_index = 1;
  hart.address = 5;
  hart.baud_index = 4;
  hart.hart_preambles = 7;
  app::WriteCommParameters(app::kCommParameterIni, hart);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  Run(dlg, [&](CPropertiesNew& d) {
    // Without a search, the stored polling address shows without a long address. OK takes it as if
    // it had been found by a search.
    EXPECT_EQ(d.GetText(kResult), "SlaveAddress5");
    EXPECT_EQ(d.GetText(kPreambles), "7");
    // The Modbus settings of the file wait for the Modbus channel.
    EXPECT_EQ(d.GetText(kBaudrate), "19200");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_TRUE(dlg.accepted);
  EXPECT_EQ(dlg.params.address, 5);
  EXPECT_TRUE(w.toolkit.messages().empty());
}

// Lines the reader cannot use are skipped: comments, COM10, nonsense, an empty COM9 and an address
// that is not hex. Spaces around '=' are allowed.
TEST(ConnectionChoicesFile, KeepsWhatItUnderstandsAndSkipsTheRest) {
  TempWorkingDir dir;
  {
    std::ofstream out("choices.conf");
    out << "# comment\nCOM1 = /dev/serial/by-id/a\nCOM10=/dev/x\nnonsense\nCOM9=\n"
           "bluetooth.address=zz\nbluetooth.name=Tank\n";
  }
  ConnectionChoices c = ReadConnectionChoices("choices.conf");
  EXPECT_EQ(c.com_device[0], "/dev/serial/by-id/a");
  EXPECT_EQ(c.com_device[8], "");
  // The address "zz" cannot be read, so it gives 0.
  EXPECT_EQ(c.bluetooth_address, 0u);
  c.bluetooth_address = 0x0012A1B2C3D4;
  // A name containing a newline is written with the newline turned into a space. It reads back as
  // one name and adds no COM2 line.
  c.bluetooth_name = "LU line\nCOM2=/dev/evil";
  ASSERT_TRUE(WriteConnectionChoices("choices.conf", c));
  ConnectionChoices back = ReadConnectionChoices("choices.conf");
  EXPECT_EQ(back.com_device[0], "/dev/serial/by-id/a");
  EXPECT_EQ(back.com_device[1], "");  // a name cannot add a line
  EXPECT_EQ(back.bluetooth_address, 0x0012A1B2C3D4u);
  EXPECT_EQ(back.bluetooth_name, "LU line COM2=/dev/evil");
  // A missing file reads as empty choices rather than failing.
  EXPECT_EQ(ReadConnectionChoices("missing.conf").com_device[0], "");
}

// The names in the test's folder: a failed write must leave nothing new beside its file.
std::set<std::string> Entries() {
  // Collects the file names in the working directory, so two calls can be compared before and
  // after a write.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.insert(e.path().filename().string());
  return names;
}

// The file of choices is one of the program's own: a FIFO in its place never stops the start, a
// link is neither followed nor made its replacement, and a write is whole or not at all.
TEST(ConnectionChoicesFile, IsReadAndWrittenOnlyAsARegularFileAndWholeOrNotAtAll) {
  TempWorkingDir dir;
  const std::vector<uint8_t> target{'k', 'e', 'e', 'p'};
  ConnectionChoices c;
  c.com_device[0] = "/dev/serial/by-id/a";

  // A FIFO under the file's name reads as empty choices without blocking, and writing to it is
  // refused.
  ASSERT_EQ(::mkfifo("fifo.conf", 0644), 0);
  EXPECT_EQ(ReadConnectionChoices("fifo.conf").com_device[0], "");
  EXPECT_FALSE(WriteConnectionChoices("fifo.conf", c));

  TempWorkingDir::Write("target", target);
  std::filesystem::create_symlink("target", "link.conf");
  // Writing through a symbolic link is refused, and the link is left in place.
  EXPECT_FALSE(WriteConnectionChoices("link.conf", c));
  EXPECT_TRUE(std::filesystem::is_symlink("link.conf"));

  // A link planted under the name the file was once written aside to.
  std::filesystem::create_symlink("target", "planted.conf.new");
  ASSERT_TRUE(WriteConnectionChoices("planted.conf", c));
  EXPECT_FALSE(std::filesystem::is_symlink("planted.conf"));
  EXPECT_EQ(ReadConnectionChoices("planted.conf").com_device[0], "/dev/serial/by-id/a");
  EXPECT_EQ(TempWorkingDir::Read("target"), target);

  // A full disk: the old file stays as it was and nothing is left beside it.
  const std::set<std::string> before = Entries();
  {
    // While the disk is full the write fails. The old content reads back, and the directory holds
    // exactly the names it held before.
    vtest::FullDisk full;
    c.com_device[0] = "/dev/serial/by-id/b";
    EXPECT_FALSE(WriteConnectionChoices("planted.conf", c));
  }
  EXPECT_EQ(ReadConnectionChoices("planted.conf").com_device[0], "/dev/serial/by-id/a");
  EXPECT_EQ(Entries(), before);
}

// OK on a full disk: one message, the files as they were, nothing half written beside them.
TEST_F(PortDeviceTest, AFailedWriteIsSaidOnceAndLeavesTheOldFiles) {
  Open([&](CPropertiesNew& d) {
    d.UserClick(kServiceKit);
    d.UserSelect(kPort, 1);
    d.UserSelect(kPortDevice, 2);
    d.UserClick(ui::kIdOk);
  });
  // Both files as the first Open wrote them, kept for the byte comparison after the failed write.
  const std::vector<uint8_t> params = TempWorkingDir::Read(app::kCommParameterIni);
  const std::vector<uint8_t> choices = TempWorkingDir::Read(kConnectionChoicesFile);
  const std::set<std::string> before = Entries();
  {
    // On the full disk the second OK fails to save both files but still shows only one message,
    // which names CommParameter.ini.
    vtest::FullDisk full;
    Open([&](CPropertiesNew& d) {
      d.UserSelect(kPort, 2);
      d.UserSelect(kPortDevice, 1);
      d.UserClick(ui::kIdOk);
    });
  }
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"The channel settings could not be saved in "
                                      "CommParameter.ini; they are used until the program ends."}));
  EXPECT_EQ(TempWorkingDir::Read(app::kCommParameterIni), params);
  EXPECT_EQ(TempWorkingDir::Read(kConnectionChoicesFile), choices);
  EXPECT_EQ(Entries(), before);
}

}  // namespace
}  // namespace connection

namespace connection {
namespace {

// Network port...: a serial device server's port behind COM2, chosen as a person does it; a bad
// port is refused with a message naming it and the dialog stays open for the fix.
TEST_F(PortDeviceTest, ANetworkPortIsChosenCheckedAndKeptBesideTheAdapters) {
  namespace net = res::network_port;
  // Run is not used here because a second dialog opens above the first. Each step acts on
  // whichever dialog is topmost at that moment.
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  dlg.UsePorts(devices, map);
  w.Step([](ui::HeadlessToolkit& t) {
    t.Topmost()->UserClick(kServiceKit);
    t.Topmost()->UserSelect(kPort, 1);
    // With a USB adapter behind COM2, the margin reads "0 ms".
    EXPECT_EQ(t.Topmost()->GetText(kMargin), "Margin: 0 ms");
    t.Topmost()->UserClick(kNetworkPort);
  });
  w.Step([](ui::HeadlessToolkit& t) {
    ui::Dialog& n = *t.Topmost();
    EXPECT_EQ(n.Caption(), "Network port");
    // The network port dialog starts with RFC 2217 chosen.
    EXPECT_TRUE(n.IsChecked(net::kRfc2217));
    // Port 70000 is refused with a message that quotes the typed text. The spaces around the host
    // do not cause a message of their own.
    n.UserType(net::kHost, " 127.0.0.1 ");
    n.UserType(net::kPort, "70000");
    n.UserClick(ui::kIdOk);
    ASSERT_FALSE(t.messages().empty());
    EXPECT_NE(t.messages().back().text.find("must be a number from 1 to 65535, not \"70000\""),
              std::string::npos);
    // A host containing ';' is refused as no host name or address. The dialog stays open for
    // another try.
    n.UserType(net::kHost, "host;reboot");
    n.UserType(net::kPort, "4002");
    n.UserClick(ui::kIdOk);
    EXPECT_NE(t.messages().back().text.find("\"host;reboot\" is no host name or address"),
              std::string::npos);
    n.UserType(net::kHost, "127.0.0.1");
    n.UserClick(ui::kIdOk);
  });
  w.Step([](ui::HeadlessToolkit& t) {
    ui::Dialog& p = *t.Topmost();
    EXPECT_EQ(p.GetText(kPortDevice), "rfc2217://127.0.0.1:4002 (network port)");
    EXPECT_EQ(p.GetText(kMargin), "Margin: at connect");
    p.UserClick(ui::kIdOk);
  });
  dlg.DoModal();
  // The missing-ids check that Run does elsewhere is repeated here by hand.
  EXPECT_TRUE(dlg.missing_ids().empty());
  EXPECT_EQ(ReadConnectionChoices(kConnectionChoicesFile).com_device[1],
            "rfc2217://127.0.0.1:4002");
  // The network URL is stored under COM2 beside the adapter entries, and the map resolves COM2 to
  // it at once.
  EXPECT_EQ(map.DevicePath("COM2"), "rfc2217://127.0.0.1:4002");
}

// A mapping file of an earlier version, and one with a network port beside the adapters, load;
// what a version without network ports writes reads back unchanged.
TEST(ConnectionChoicesFile, OldAndNewFilesLoad) {
  TempWorkingDir dir;
  // A file with a comment, one adapter line and the two Bluetooth lines loads as it stands.
  const std::string old_file =
      "# The serial device behind each COM name, and the last Bluetooth sensor chosen.\n"
      "COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3B2C-if00-port0\n"
      "bluetooth.address=0012a1b2c3d4\n"
      "bluetooth.name=LU-Sensor 0815\n";
  TempWorkingDir::Write(kConnectionChoicesFile,
                        std::vector<uint8_t>(old_file.begin(), old_file.end()));
  ConnectionChoices old = ReadConnectionChoices(kConnectionChoicesFile);
  EXPECT_EQ(old.com_device[0], "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3B2C-if00-port0");
  EXPECT_EQ(old.bluetooth_address, 0x0012a1b2c3d4u);
  // A tcp URL with an IPv6 host is added for COM3. After the write, the old adapter line and the
  // Bluetooth name read back unchanged.
  old.com_device[2] = "tcp://[::1]:4001";
  ASSERT_TRUE(WriteConnectionChoices(kConnectionChoicesFile, old));
  const ConnectionChoices both = ReadConnectionChoices(kConnectionChoicesFile);
  EXPECT_EQ(both.com_device[0], old.com_device[0]);
  EXPECT_EQ(both.com_device[2], "tcp://[::1]:4001");
  EXPECT_EQ(both.bluetooth_name, "LU-Sensor 0815");
}

}  // namespace
}  // namespace connection
