// The main window's calibration buttons: the service password, the pauses around the zero flow
// dialog, the system information afterwards, and the heartbeats of the Bluetooth channel.
#include <gtest/gtest.h>

#include <cstring>

#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "resources/password_ids.h"
#include "resources/pressure_ids.h"
#include "resources/zero_flow_ids.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

// The question with its reminder, before any values were read on the connection.
constexpr char kReally[] =
    "Do you really want to calibrate?\n\nThe pipe must have no flow: the signal measured now "
    "becomes the zero point.\nLast velocity read: none yet (switch the online values on to see "
    "it).";

// The fixture connects a virtual sensor through the main window and offers steps that check which
// dialog is on top.
struct CalibrationButtonsTest : MainWindowTest {
  sim::SimSensor* sensor = nullptr;

  // The sensor is created for the service kit before the kit is chosen. The returned steps perform
  // the connection through the window's toggle.
  Steps ConnectedServiceKit(int type) {
    sensor = &sensors.ServiceKit(type, 1);
    UseServiceKit(0);
    return ToggleConnection();
  }
  // Types `password` into the password dialog and confirms it.
  static Step EnterPassword(const std::string& password) {
    // The ASSERT returns only from this lambda, so a different topmost dialog fails the test
    // without the password being typed.
    return [password](ui::HeadlessToolkit& t) {
      ui::Dialog& d = *t.Topmost();
      ASSERT_EQ(d.resource_id(), 143);
      EXPECT_TRUE(d.UserType(res::password::kPassword, password));
      EXPECT_TRUE(d.UserClick(ui::kIdOk));
    };
  }
  static Step OnTop(int resource_id, std::function<void(ui::Dialog&)> f = {}) {
    return [resource_id, f](ui::HeadlessToolkit& t) {
      ASSERT_EQ(t.Topmost()->resource_id(), resource_id);
      if (f) f(*t.Topmost());
    };
  }
  // Whether a dialog was opened at all is judged by the toolkit transcript containing "open <id>".
  bool Opened(int resource_id) const {
    return w.transcript.str().find("open " + std::to_string(resource_id)) != std::string::npos;
  }
};

// The question reminds that the pipe must have no flow and shows the velocity the window read
// last, with its unit (the window clears its values with Off; the question still has it).
TEST_F(CalibrationButtonsTest, TheQuestionRemindsOfNoFlowAndShowsTheLastVelocityRead) {
  // The velocity is captured while the online values run. They are then switched off, and
  // Wait(1100) covers the main window's pause before dialog 134 appears. The confirmation must
  // still show the captured text, and exactly two messages may appear: the question and the
  // success of the main model.
  std::string shown_velocity;
  Run(ConnectedServiceKit(4) +
      Steps{Click(kOnOff), Wait(5000), OnMain([&](CVelmorDlg& d) {
              shown_velocity = d.GetText(kVelocity) + " " + d.GetText(kVelocityUnit);
            }),
            Click(kOnOff), Wait(3000), Click(kZeroFlowCal), EnterPassword("pavo"), Wait(1100),
            OnTop(134, [](ui::Dialog& d) { d.UserClick(ui::kIdOk); })} +
      ToggleConnection());
  ASSERT_GT(shown_velocity.size(), 2u);
  EXPECT_NE(shown_velocity.find("/"), std::string::npos) << shown_velocity;  // a unit
  const std::vector<std::string> texts = w.toolkit.MessageTexts();
  ASSERT_EQ(texts.size(), 2u) << w.transcript.str();
  EXPECT_EQ(texts[0],
            "Do you really want to calibrate?\n\nThe pipe must have no flow: the signal measured "
            "now becomes the zero point.\nLast velocity read: " +
                shown_velocity + ".");
  EXPECT_EQ(texts[1], "Successful!");
}

// The password differs only in the case of its first letter, so the comparison must be
// case-sensitive. The warning must be shown, and dialog 134 must never be opened.
TEST_F(CalibrationButtonsTest, AWrongPasswordShows117AndOpensNoCalibration) {
  Run(ConnectedServiceKit(4) + Steps{Click(kZeroFlowCal), EnterPassword("Pavo")} +
      ToggleConnection());
  ASSERT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{"Password is not valid!"}));
  EXPECT_EQ(w.toolkit.messages()[0].icon, platform::MbIcon::kWarning);
  EXPECT_FALSE(Opened(134));
}

// The checks cover the pause of at least a second between the click and the dialog, and a sensor
// output that is not empty after two ticks. After Cancel, the main window must have cleared the
// flow, re-read the device name over the typed one and filled the banner.
TEST_F(CalibrationButtonsTest, TheZeroFlowDialogRunsBetweenItsPausesAndTheWindowIsRefreshedAfter) {
  uint64_t clicked = 0, opened = 0, closed = 0;
  Run(ConnectedServiceKit(4) +
      Steps{OnMain([&](CVelmorDlg& d) {
              d.SetText(kFlow, "12.34");
              d.SetText(kDeviceName, "typed");
              clicked = w.clock.Now();
            }),
            Click(kZeroFlowCal), EnterPassword("pavo"),
            OnTop(134,
                  [&](ui::Dialog&) {
                    opened = w.clock.Now();
                    EXPECT_FALSE(w.toolkit.wait_cursor());  // only while it was built
                  }),
            Wait(1100),
            OnTop(134,
                  [&](ui::Dialog& d) {
                    EXPECT_FALSE(d.GetText(res::zero_flow::kSensorOutput).empty());
                    closed = w.clock.Now();
                    d.UserClick(ui::kIdCancel);
                  }),
            OnMain([&](CVelmorDlg& d) {
              // The Cancel pause, then two seconds before the window is refreshed.
              EXPECT_GE(w.clock.Now() - closed, 3000u);
              EXPECT_EQ(d.GetText(kFlow), "");
              EXPECT_NE(d.GetText(kDeviceName), "typed");
              EXPECT_FALSE(d.GetText(kBanner).empty());
            })} +
      ToggleConnection());
  EXPECT_GE(opened - clicked, 1000u);
  // The Cancel path shows no message, so any message here points to a failed exchange.
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
  // The password is not kept in the window's field that goes to velmor.ini.
  EXPECT_EQ(dlg->persistent().password[0], 0);
}

// Dialog 183 opens straight from the button: the password dialog 143 must never appear. Waiting
// 3100 ms gives it time to show a measured pressure before Cancel.
TEST_F(CalibrationButtonsTest, ZeroPressureOpensItsDialogWithoutAPassword) {
  Run(ConnectedServiceKit(5) +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_TRUE(d.IsEnabled(kZeroPressureCal)); }),
            Click(kZeroPressureCal), OnTop(183), Wait(3100),
            OnTop(183,
                  [](ui::Dialog& d) {
                    EXPECT_FALSE(d.GetText(res::pressure::kMeasuredPressure).empty());
                    d.UserClick(ui::kIdCancel);
                  }),
            OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  EXPECT_FALSE(Opened(143));
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
}

// The sensor is the same steady process as SteadyProcess(0.5), but reached over Bluetooth. The
// helpers give the first two bytes of the heartbeat request to refuse and the raw four bytes of
// the U0 cell to compare.
struct BluetoothCalibrationTest : CalibrationButtonsTest {
  Steps ConnectedBluetooth(int type) {
    sim::SensorConfig config;
    config.process.nominal_velocity_ms = 0.5;
    config.process.swing_fraction = 0.0;
    config.process.noise_ms = 0.0;
    sensor = &sensors.Bluetooth(type, kBtAddress, config);
    return ChooseBluetooth() + ToggleConnection();
  }
  std::vector<uint8_t> HeartbeatPrefix() {
    device::ServiceRequest r = device::BuildHeartbeat();
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 2);
  }
  std::array<uint8_t, 4> U0() {
    std::array<uint8_t, 4> out;
    std::memcpy(out.data(), sim::CellBytes(sensor->model, device::param::kZeroSignalU0), 4);
    return out;
  }
};

// The refusal is set only once the dialog is open, so the heartbeats of the connection still pass.
// Calibrate then fails its heartbeat before any question, and the dialog closes as cancelled. The
// warning with OK/Cancel must therefore be the only message, and U0 must stay unchanged byte for
// byte.
TEST_F(BluetoothCalibrationTest, AFailedHeartbeatBeforeCalibratingClosesTheDialogWithText124) {
  std::array<uint8_t, 4> before{};
  Run(ConnectedBluetooth(4) +
      Steps{Click(kZeroFlowCal), EnterPassword("pavo"), Wait(1100),
            OnTop(134,
                  [&](ui::Dialog& d) {
                    before = U0();
                    sensor->faults.refuse = {HeartbeatPrefix()};
                    d.UserClick(ui::kIdOk);
                  }),
            OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  ASSERT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{"Heart beat Failed!"}))
      << w.transcript.str();
  EXPECT_EQ(w.toolkit.messages()[0].icon, platform::MbIcon::kWarning);
  EXPECT_EQ(w.toolkit.messages()[0].buttons, platform::MbButtons::kOkCancel);
  EXPECT_EQ(U0(), before);
}

// Over Bluetooth a heartbeat is sent before the question and after the result. The test requires
// the question, then success, changed U0 bytes, and a sensor no longer in update mode.
TEST_F(BluetoothCalibrationTest, MainModelCalibratesOverBluetoothWithAHeartbeatOnEachSide) {
  std::array<uint8_t, 4> before{};
  Run(ConnectedBluetooth(4) +
      Steps{Click(kZeroFlowCal), EnterPassword("pavo"), Wait(1100),
            OnTop(134,
                  [&](ui::Dialog& d) {
                    before = U0();
                    d.UserClick(ui::kIdOk);
                  }),
            OnMain([](CVelmorDlg&) {})} +
      ToggleConnection());
  EXPECT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{kReally, "Successful!"}))
      << w.transcript.str();
  EXPECT_NE(U0(), before);
  EXPECT_FALSE(sensor->model.update_mode);
}

}  // namespace
}  // namespace app
