#pragma once
// The main window in virtual time with virtual sensors: steps that act on the topmost dialog as
// a user would, and the ways of choosing each channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/velmor_dlg.h"
#include "resources/main_window_ids.h"
#include "resources/properties_ids.h"
#include "testing/user_steps.h"
#include "testing/virtual_sensors.h"

namespace app {

using namespace res::main_window;
namespace props = res::properties;
using vtest::TempWorkingDir;

constexpr uint64_t kBtAddress = 0x00802512ABCDull;
// Long enough for any connect sequence, also one that waits out its time-outs.
constexpr int kConnectMs = 120000;

using vtest::Click;
using vtest::Step;
using vtest::Steps;
using vtest::Wait;
using vtest::operator+;

// XDG_CONFIG_HOME is the folder "config" of the working directory while this lives (the
// recording folder setting goes there), and what it was afterwards.
class OwnConfigHome {
 public:
  OwnConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    saved_ = config ? config : "";
    setenv("XDG_CONFIG_HOME", (std::filesystem::current_path() / "config").c_str(), 1);
  }
  ~OwnConfigHome() {
    if (saved_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    }
  }
  OwnConfigHome(const OwnConfigHome&) = delete;
  OwnConfigHome& operator=(const OwnConfigHome&) = delete;

 private:
  std::string saved_;
};

struct MainWindowTest : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  std::unique_ptr<CVelmorDlg> dlg;

  // Runs the main window through `steps` (each acts on the topmost dialog, as a user would),
  // then closes it.
  void Run(const Steps& steps) {
    dlg = std::make_unique<CVelmorDlg>(w.context);
    for (const Step& step : steps) w.Step(step);
    w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
    dlg->DoModal();
    EXPECT_TRUE(dlg->missing_ids().empty());
  }
  // A step on the main window.
  Step OnMain(std::function<void(CVelmorDlg&)> f) {
    return [this, f](ui::HeadlessToolkit& t) {
      ASSERT_EQ(t.Topmost(), dlg.get());
      f(*dlg);
    };
  }
  // Connect (or Disconnect) and let the progress dialog run its sequence.
  static Steps ToggleConnection() { return {Click(kConnect), Wait(kConnectMs)}; }

  static void UseServiceKit(int port_index) {
    TempWorkingDir::Write(kCommunicationModeIni, {1});
    TempWorkingDir::Write(kCommParameterIni,
                          vtest::CommParameterBytes({1, port_index, 0, 0, 0, 0, 0}));
  }
  static void UseHart(int port_index, int polling_address, int preambles) {
    TempWorkingDir::Write(kCommunicationModeIni, {3});
    TempWorkingDir::Write(
        kCommParameterIni,
        vtest::CommParameterBytes({3, port_index, polling_address, 0, 0, 0, preambles}));
  }
  // Chooses Modbus in the properties dialog: COM1, 9600 baud, 8,E,1, RTU.
  static Steps ChooseModbus(int slave) {
    return {Click(kProperties), [slave](ui::HeadlessToolkit& t) {
              ui::Dialog& p = *t.Topmost();
              p.UserClick(props::kModbus);
              p.UserSelect(props::kPort, 0);
              p.UserSelect(props::kBaudrate, 3);
              p.UserType(props::kSlaveAddress, std::to_string(slave));
              p.UserSelect(props::kParity, 0);
              p.UserSelect(props::kTransmissionMode, 0);
              p.UserClick(ui::kIdOk);
            }};
  }
  // Chooses the first Bluetooth sensor the search finds.
  static Steps ChooseBluetooth() {
    return {Click(kProperties), [](ui::HeadlessToolkit& t) {
              ui::Dialog& p = *t.Topmost();
              p.UserClick(props::kBluetooth);
              p.UserClick(props::kSearch);
              p.UserClick(ui::kIdOk);
            }};
  }
};

}  // namespace app
