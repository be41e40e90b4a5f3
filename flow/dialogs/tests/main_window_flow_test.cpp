// The main window's "Flow Settings" button, through the whole window in virtual time.
#include <gtest/gtest.h>

#include "app/tests/main_window_fixture.h"
#include "device/service_frames.h"
#include "flow/dialogs/messages.h"
#include "resources/flow_settings_ids.h"
#include "sim/model/sensor_model.h"
#include "units/unit_catalogue.h"

namespace app {
namespace {

namespace fs = res::flow_settings;

struct FlowButtonTest : MainWindowTest, ::testing::WithParamInterface<int> {
  std::vector<int> opened;
  // Notes the resource id of the window on top when the step runs, so the test can check that the
  // button opened the flow settings dialog and no other window.
  Step Record() {
    return [this](ui::HeadlessToolkit& t) { opened.push_back(t.Topmost()->resource_id()); };
  }
  // Hands the topmost dialog to `f`; static because it needs nothing of the fixture.
  static Step OnDialog(std::function<void(ui::Dialog&)> f) {
    return [f](ui::HeadlessToolkit& t) { f(*t.Topmost()); };
  }
};

// A new flow unit written through the dialog shows on the main window at once.
TEST_P(FlowButtonTest, OkHandsTheNewUnitsToTheWindow) {
  // The simulated sensor of the model under test, kept to look at what the write stored in it
  // afterwards.
  sim::SimSensor& sensor = sensors.ServiceKit(GetParam(), 1);
  UseServiceKit(0);
  // Connect, the steps, then disconnect, joined into one run.
  Run(ToggleConnection() +
      Steps{OnMain([](CVelmorDlg& d) {
              EXPECT_TRUE(d.IsEnabled(kFlowSettings));
              EXPECT_EQ(d.GetText(kFlowUnit), flow::UnitLabel(flow::unit::kNormCubicMetrePerHour));
            }),
            Click(kFlowSettings), Record(), OnDialog([](ui::Dialog& d) {
              // Clicking Norm takes it off, then m3/min and OK, so the window must show the plain
              // unit, not its norm form.
              d.UserClick(fs::kNormUnits);
              d.UserClick(fs::kUnitM3min);
              d.UserClick(ui::kIdOk);
            }),
            OnMain([this](CVelmorDlg& d) {
              EXPECT_EQ(w.device.units.flow, flow::unit::kCubicMetrePerMinute);
              EXPECT_EQ(d.GetText(kFlowUnit), flow::UnitLabel(flow::unit::kCubicMetrePerMinute));
              // The consumption unit follows the new flow unit: m3/min counts in m3.
              EXPECT_EQ(d.GetText(kConsumptionUnit), flow::UnitLabel(flow::unit::kCubicMetre));
            })} +
      ToggleConnection());
  EXPECT_EQ(opened, std::vector<int>{fs::kDialogId});
  // Model 6 keeps the flow unit as a code in its unit table; the other models keep it in the first
  // flag byte, where m3/min comes out as 0x25, as in the dialog's own write test.
  if (GetParam() == 6) {
    EXPECT_EQ(sensor.model.unit_codes[1], flow::unit::kCubicMetrePerMinute);
  } else {
    EXPECT_EQ(sim::CellByte(sensor.model, device::param::kUnitFlagsA), 0x25);
  }
}

TEST_P(FlowButtonTest, CancelKeepsTheWindowsUnits) {
  sim::SimSensor& sensor = sensors.ServiceKit(GetParam(), 1);
  UseServiceKit(0);
  Run(ToggleConnection() +
      Steps{Click(kFlowSettings), OnDialog([](ui::Dialog& d) {
              d.UserClick(fs::kUnitLs);
              d.UserClick(ui::kIdCancel);
            }),
            OnMain([this](CVelmorDlg& d) {
              // Cancel after picking l/s leaves the device and the window at Nm3/h.
              EXPECT_EQ(w.device.units.flow, flow::unit::kNormCubicMetrePerHour);
              EXPECT_EQ(d.GetText(kFlowUnit), flow::UnitLabel(flow::unit::kNormCubicMetrePerHour));
            })} +
      ToggleConnection());
  // Cancel never puts the sensor into update mode.
  EXPECT_FALSE(sensor.model.update_mode);
}

// Over Bluetooth the dialog sends a heartbeat before it reads, before it writes and after each
// of its two pauses; a refused heartbeat at the opening is a failed read.
struct BluetoothFlowTest : FlowButtonTest {
  int heartbeats = 0;
  Step CountHeartbeats() {
    return [this](ui::HeadlessToolkit&) {
      // Built once when the step runs and compared with every frame the transport reports.
      const device::ServiceRequest hb = device::BuildHeartbeat();
      w.transport.traffic = [this, hb](const transport::TrafficRecord& r) {
        // Counts only sent frames of the heartbeat's exact length and bytes; answers and other
        // frames are ignored.
        if (r.direction == transport::TrafficRecord::Direction::kSent &&
            static_cast<int>(r.bytes.size()) == hb.length &&
            std::equal(r.bytes.begin(), r.bytes.end(), hb.bytes.begin()))
          ++heartbeats;
      };
    };
  }
};

TEST_F(BluetoothFlowTest, HeartbeatsAroundReadsAndWrites) {
  sensors.Bluetooth(5, kBtAddress);
  Run(ChooseBluetooth() + ToggleConnection() +
      Steps{CountHeartbeats(), Click(kFlowSettings),
            OnDialog([](ui::Dialog& d) { d.UserClick(ui::kIdOk); }), OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  // The transcript is printed on failure, so the frames around a missing or extra heartbeat can be
  // seen.
  EXPECT_EQ(heartbeats, 4) << w.transcript.str();
  ASSERT_FALSE(w.toolkit.MessageTexts().empty());
  // The last message must not be the write failure: OK over Bluetooth went through.
  EXPECT_NE(w.toolkit.MessageTexts().back(), flow::kMsgWriteFailed);
}

TEST_F(BluetoothFlowTest, ARefusedHeartbeatIsAFailedRead) {
  sim::SimSensor& sensor = sensors.Bluetooth(4, kBtAddress);
  const device::ServiceRequest hb = device::BuildHeartbeat();
  Run(ChooseBluetooth() + ToggleConnection() +
      Steps{[&](ui::HeadlessToolkit&) {
              // Set before the button is clicked, so the very first heartbeat of the opening is
              // refused.
              sensor.faults.refuse = {
                  std::vector<uint8_t>(hb.bytes.begin(), hb.bytes.begin() + hb.length)};
            },
            Click(kFlowSettings), OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  // The read failure is the only message: the dialog never stays open for the user.
  EXPECT_EQ(w.toolkit.MessageTexts(), std::vector<std::string>{flow::kMsgReadFlowSettingFailed});
}

INSTANTIATE_TEST_SUITE_P(Models, FlowButtonTest, ::testing::Values(4, 5, 6));

}  // namespace
}  // namespace app
