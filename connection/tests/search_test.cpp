// The HART search and the Bluetooth discovery in the progress window: what they tell while they
// run, Cancel, the window kept live, and the lines the result list shows. In virtual time.
#include <gtest/gtest.h>

#include "connection/bluetooth_discovery.h"
#include "connection/hart_search.h"
#include "connection/properties_dlg.h"
#include "connection/search_result_text.h"
#include "resources/progress_ids.h"
#include "resources/properties_ids.h"
#include "sim/model/factory_contents.h"
#include "testing/virtual_sensors.h"
#include "transport/hart_frame.h"

namespace connection {
namespace {

using namespace res::properties;

// --- the result lines --------------------------------------------------------------------------

struct BluetoothLineCase {
  const char* name;
  uint64_t address;
  const char* line;
};

class BluetoothLine : public ::testing::TestWithParam<BluetoothLineCase> {};

TEST_P(BluetoothLine, ShowsNameSerialNumberAndAddress) {
  BluetoothSensor s{GetParam().address, MakeNameEntry(GetParam().name)};
  EXPECT_EQ(BluetoothResultLine(s), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BluetoothLine,
    ::testing::Values(
        BluetoothLineCase{"LUMEN_23051234Tank A", 0x001A7DDA7113ull,
                          "Tank A, S/N 23051234, 00:1A:7D:DA:71:13"},
        // Two sensors that were given the same device name differ in serial number and address.
        BluetoothLineCase{"LUMEN_23051299Tank A", 0xA1, "Tank A, S/N 23051299, 00:00:00:00:00:A1"},
        // No device name: serial number and address alone.
        BluetoothLineCase{"LUMEN_00000004", 0xFFFFFFFFFFFFull, "S/N 00000004, FF:FF:FF:FF:FF:FF"},
        // The name entry is cut to 29 characters, so the device name to 15.
        BluetoothLineCase{"LUMEN_12345678Compressor hall 2", 0x1,
                          "Compressor hall, S/N 12345678, 00:00:00:00:00:01"},
        // A family name of another form is shown whole, without a serial number.
        BluetoothLineCase{"LU-Test", 0x123456789ABCull, "LU-Test, 12:34:56:78:9A:BC"},
        BluetoothLineCase{"LUMEN_12AB5678Tank", 0x2, "LUMEN_12AB5678Tank, 00:00:00:00:00:02"}));

TEST(HartLine, ShowsThePollingAddressAndTheLongAddress) {
  HartSensor s;
  s.polling_address = 15;
  const uint8_t long_address[5] = {0x26, 0x06, 0xBC, 0x61, 0x0E};
  std::copy(long_address, long_address + 5, s.long_address);
  EXPECT_EQ(HartResultLine(s), "SlaveAddress15, long address 2606BC610E");
  // The last choice, reopened after a restart: its long address is not known.
  EXPECT_EQ(HartResultLine(uint8_t{3}), "SlaveAddress3");
}

// --- the searches themselves -------------------------------------------------------------------

struct Steps {
  std::vector<std::pair<int, int>> seen;
  int stop_after = -1;  // asks to stop once this many steps were told
  SearchProgress Progress() {
    SearchProgress p;
    p.step = [this](int n, int total) { seen.emplace_back(n, total); };
    p.stop = [this] { return stop_after >= 0 && static_cast<int>(seen.size()) >= stop_after; };
    return p;
  }
};

struct SearchTest : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
};

TEST_F(SearchTest, HartSearchTellsEachOfTheSixteenAddresses) {
  sim::HartFrontend& line = sensors.HartLine(2);
  sim::SimSensor& a = sensors.OnHart(line, 2);
  sensors.OnHart(line, 9);
  Steps steps;
  std::vector<HartSensor> found;
  ASSERT_TRUE(SearchHartSensors(w.device, 1, 5, found, steps.Progress()));
  ASSERT_EQ(steps.seen.size(), 16u);
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(steps.seen[n - 1], std::make_pair(n, 16));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].polling_address, 2);
  EXPECT_EQ(found[1].polling_address, 9);
  // The long address is the one the sensor's command 0 gives.
  uint8_t id[12];
  sim::HartIdentity(a.model, id);
  uint8_t expected[5];
  transport::HartLongAddressFromCommand0(id, expected);
  EXPECT_TRUE(std::equal(expected, expected + 5, found[0].long_address));
}

TEST_F(SearchTest, AStoppedHartSearchKeepsWhatItFoundAndAsksNoFurther) {
  sim::HartFrontend& line = sensors.HartLine(2);
  sensors.OnHart(line, 2);
  sensors.OnHart(line, 9);
  Steps steps;
  steps.stop_after = 4;  // the user cancels while address 3 is asked
  std::vector<HartSensor> found;
  const uint64_t start = w.clock.Now();
  EXPECT_TRUE(SearchHartSensors(w.device, 1, 5, found, steps.Progress()));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].polling_address, 2);
  EXPECT_EQ(steps.seen.size(), 4u);
  // Far less than the 16 addresses' 26 s; the port is closed again.
  EXPECT_LT(w.clock.Now() - start, 8000u);
  EXPECT_EQ(w.transport.state.port, nullptr);
}

// Family devices that connect slowly, so that the window's events can be seen while they do.
struct DiscoveryInWindow : SearchTest {
  DiscoveryInWindow() {
    sim::SensorConfig a, b, c;
    a.serial_number = 11111111;
    a.device_name = "Tank A";
    b.serial_number = 22222222;
    b.device_name = "Tank B";
    c.serial_number = 33333333;
    c.device_name = "Tank C";
    sensors.Bluetooth(4, 0xA1, a);
    sensors.Bluetooth(4, 0xB2, b);
    sensors.Bluetooth(4, 0xC3, c);
    w.bluetooth.connect_ms = 3000;
  }
};

TEST_F(DiscoveryInWindow, TellsEachDeviceOfTheFamily) {
  Steps steps;
  std::vector<BluetoothSensor> found;
  ASSERT_TRUE(DiscoverBluetoothSensors(w.device, found, steps.Progress()));
  EXPECT_EQ(steps.seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(found.size(), 3u);
}

TEST_F(DiscoveryInWindow, TheWindowStaysLiveWhileADeviceConnectsAndAnswers) {
  // Timers and user actions fall due during the connect, the settling pause and the reply wait,
  // not only when the discovery has ended.
  const uint64_t start = w.toolkit.Now();
  std::vector<uint64_t> acted;
  for (uint64_t at : {1000u, 3500u, 4350u})
    w.toolkit.ActAt(start + at, [&](ui::HeadlessToolkit& t) { acted.push_back(t.Now() - start); });
  std::vector<BluetoothSensor> found;
  ASSERT_TRUE(DiscoverBluetoothSensors(w.device, found));
  EXPECT_EQ(acted, (std::vector<uint64_t>{1000u, 3500u, 4350u}));
}

// --- in the properties dialog ------------------------------------------------------------------

// Opens the properties dialog and runs `steps` in it; the dialog is cancelled afterwards.
void RunProperties(vtest::AppWorld& w, CPropertiesNew& dlg,
                   const std::function<void(CPropertiesNew&)>& steps) {
  w.Step([&](ui::HeadlessToolkit&) {
    steps(dlg);
    dlg.UserClick(ui::kIdCancel);
  });
  dlg.DoModal();
}

// Presses Cancel of the progress window `at_ms` after now, and notes what it showed then.
struct CancelAt {
  std::string text_before;
  int shown_dialog = 0;
  bool cancel_enabled_after = true;
  void Arm(vtest::AppWorld& w, uint64_t at_ms) {
    w.toolkit.ActAt(w.toolkit.Now() + at_ms, [this](ui::HeadlessToolkit& t) {
      ui::Dialog* top = t.Topmost();
      shown_dialog = top->resource_id();
      text_before = top->GetText(res::progress::kText);
      top->UserClick(ui::kIdCancel);
      cancel_enabled_after = top->IsEnabled(ui::kIdCancel);
    });
  }
};

TEST_F(SearchTest, CancelEndsTheHartSearchAndTheListKeepsWhatWasFound) {
  sim::HartFrontend& line = sensors.HartLine(2);
  sensors.OnHart(line, 1);
  sensors.OnHart(line, 12);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  CancelAt cancel;
  uint64_t took = 0;
  RunProperties(w, dlg, [&](CPropertiesNew& d) {
    d.UserClick(kHart);
    d.UserSelect(kPort, 1);
    d.UserType(kPreambles, "5");
    cancel.Arm(w, 6000);  // a few addresses in
    const uint64_t before = w.clock.Now();
    d.UserClick(kSearch);
    took = w.clock.Now() - before;
    ASSERT_EQ(d.ItemCount(kResult), 1);
    EXPECT_EQ(d.ItemText(kResult, 0).rfind("SlaveAddress1, long address ", 0), 0u);
  });
  EXPECT_EQ(cancel.shown_dialog, 240);
  EXPECT_NE(cancel.text_before.find("Polling address "), std::string::npos);
  EXPECT_NE(cancel.text_before.find(" of 16"), std::string::npos);
  EXPECT_FALSE(cancel.cancel_enabled_after);
  // It stopped within the exchange under way, long before the sixteen addresses' time.
  EXPECT_LT(took, 6000u + 1000u);
  EXPECT_TRUE(w.toolkit.messages().empty());
  EXPECT_FALSE(w.transport.abandoned);
  EXPECT_NE(w.transcript.str().find("open 240 \"Searching\""), std::string::npos);
  EXPECT_NE(w.transcript.str().find("close 240 2"), std::string::npos);
}

TEST_F(SearchTest, ACancelledSearchThatFoundNothingSaysNothingAndKeepsTheList) {
  sensors.HartLine(2);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  CancelAt cancel;
  RunProperties(w, dlg, [&](CPropertiesNew& d) {
    d.UserClick(kHart);
    d.UserSelect(kPort, 1);
    d.UserType(kPreambles, "5");
    cancel.Arm(w, 2500);
    d.UserClick(kSearch);
    EXPECT_EQ(d.ItemCount(kResult), 0);
  });
  EXPECT_TRUE(w.toolkit.messages().empty());
}

TEST_F(DiscoveryInWindow, CancelDuringAConnectEndsTheDiscoveryWithTheSensorsFound) {
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  CancelAt cancel;
  RunProperties(w, dlg, [&](CPropertiesNew& d) {
    d.UserClick(kBluetooth);
    // The first sensor answers after a little over 4.3 s; the second is connecting at 6 s.
    cancel.Arm(w, 6000);
    d.UserClick(kSearch);
    ASSERT_EQ(d.ItemCount(kResult), 1);
    EXPECT_EQ(d.ItemText(kResult, 0), "Tank A, S/N 11111111, 00:00:00:00:00:A1");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(cancel.text_before, "Device 2 of 3");
  EXPECT_TRUE(dlg.accepted);
  EXPECT_EQ(dlg.selected_device.address, 0xA1u);
  // The third sensor was never tried, and every socket is closed again.
  for (platform::BtSocket s = 0; s <= w.bluetooth.last_socket(); ++s)
    EXPECT_FALSE(w.bluetooth.is_open(s));
  int connects = 0;
  for (const std::string& e : w.bluetooth.events()) connects += e.rfind("connect ", 0) == 0;
  EXPECT_EQ(connects, 2);
  EXPECT_TRUE(w.toolkit.messages().empty());
  EXPECT_FALSE(w.transport.abandoned);
}

TEST_F(DiscoveryInWindow, ResultListTellsSensorsApartAndOkStoresTheChosenOne) {
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  RunProperties(w, dlg, [&](CPropertiesNew& d) {
    d.UserClick(kBluetooth);
    d.UserClick(kSearch);
    ASSERT_EQ(d.ItemCount(kResult), 3);
    EXPECT_EQ(d.ItemText(kResult, 0), "Tank A, S/N 11111111, 00:00:00:00:00:A1");
    EXPECT_EQ(d.ItemText(kResult, 1), "Tank B, S/N 22222222, 00:00:00:00:00:B2");
    EXPECT_EQ(d.ItemText(kResult, 2), "Tank C, S/N 33333333, 00:00:00:00:00:C3");
    d.UserSelect(kResult, 2);
    d.UserClick(ui::kIdOk);
  });
  ASSERT_TRUE(dlg.accepted);
  EXPECT_EQ(dlg.selected_device.address, 0xC3u);
  EXPECT_EQ(NameEntryText(dlg.selected_device.name), "LUMEN_33333333Tank C");
  // Reopened, the dialog offers the chosen sensor with the same line.
  CPropertiesNew again(w.toolkit, w.device, app::kCommParameterIni);
  RunProperties(w, again, [&](CPropertiesNew& d) {
    ASSERT_EQ(d.ItemCount(kResult), 1);
    EXPECT_EQ(d.ItemText(kResult, 0), "Tank C, S/N 33333333, 00:00:00:00:00:C3");
  });
}

// Each channel keeps its own search results: the list shows the chosen channel's, or nothing,
// and OK stores only what that list shows. Once a HART search's lines stood under the Bluetooth
// choice, and OK with HART chosen stored a polling address from a list of Bluetooth sensors.
TEST_F(DiscoveryInWindow, EachChannelShowsOnlyItsOwnSearchResults) {
  sim::HartFrontend& line = sensors.HartLine(1);
  sensors.OnHart(line, 2);
  CPropertiesNew dlg(w.toolkit, w.device, app::kCommParameterIni);
  RunProperties(w, dlg, [&](CPropertiesNew& d) {
    d.UserClick(kHart);
    d.UserSelect(kPort, 0);
    d.UserType(kPreambles, "5");
    d.UserClick(kSearch);
    ASSERT_EQ(d.ItemCount(kResult), 1);
    EXPECT_EQ(d.ItemText(kResult, 0).rfind("SlaveAddress2", 0), 0u);
    d.UserClick(kBluetooth);
    EXPECT_EQ(d.ItemCount(kResult), 0) << "the HART results under the Bluetooth choice";
    d.UserClick(kSearch);
    ASSERT_EQ(d.ItemCount(kResult), 3);
    d.UserSelect(kResult, 1);
    d.UserClick(kServiceKit);
    EXPECT_EQ(d.ItemCount(kResult), 0);
    d.UserClick(kHart);
    ASSERT_EQ(d.ItemCount(kResult), 1) << "the Bluetooth results under the HART choice";
    EXPECT_EQ(d.ItemText(kResult, 0).rfind("SlaveAddress2", 0), 0u);
    // Back on Bluetooth, its list comes back with the sensor chosen in it.
    d.UserClick(kBluetooth);
    ASSERT_EQ(d.ItemCount(kResult), 3);
    EXPECT_EQ(d.GetCurSel(kResult), 1);
    d.UserClick(kHart);
    d.UserClick(ui::kIdOk);
  });
  ASSERT_TRUE(dlg.accepted);
  EXPECT_EQ(dlg.channel(), transport::kModeHart);
  EXPECT_EQ(dlg.params.address, 2);
}

}  // namespace
}  // namespace connection
